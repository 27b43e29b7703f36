#pragma once

// How the registry compares and bounds its names. Key names and value names compare without
// regard to the case of ASCII letters (bytes from 0x80 up compare as they are); a name keeps the
// spelling it was first written with. A full key name is its parts joined by backslashes, the
// first part one of the root keys.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace regedit {

// Bounds that keep any input, however hostile, to memory and output in proportion to its size.
inline constexpr size_t kMaxKeyPartLength = 255;     // one part of a key name, in bytes
inline constexpr size_t kMaxKeyNameLength = 1024;    // a full key name, in bytes
inline constexpr size_t kMaxValueNameLength = 16383; // a value name, in bytes

bool sameName(std::string_view a, std::string_view b);

// Orders names case-insensitively, for maps keyed by name.
struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// Splits a full key name into its parts. false, with the reason in `error`, for an empty name,
// an empty part (a leading, trailing or doubled backslash), a part or a whole name over its
// bound, a NUL or line-feed byte, or a first part that is not a root key.
bool splitKeyName(std::string_view name, std::vector<std::string_view>& parts, std::string* error);

// A name as a message shows it: in double quotes, control bytes as \xNN, cut after 60 bytes.
std::string shownName(std::string_view name);

} // namespace regedit
