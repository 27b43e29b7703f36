/*
 * Implements the registry's name rules: ASCII-only case folding for equality and ordering,
 * splitting and bounding of full key names, and quoting names for messages. folded lowercases only
 * 'A' to 'Z', so sameName and NameLess agree with each other and leave bytes from 0x80 up as they
 * are. splitKeyName checks the whole name first, then each backslash-separated part, then the
 * first part against the root keys. It writes to the caller's vector only when every check passes.
 */
#include "regedit/names.h"

#include <algorithm>
#include <array>

namespace regedit {

namespace {

// Works on the unsigned value, so bytes from 0x80 up never fall in the 'A' to 'Z' range.
unsigned char folded(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

constexpr std::array<std::string_view, 6> kRootKeys = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE",
    "HKEY_USERS",        "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA",
};

} // namespace

bool sameName(std::string_view a, std::string_view b) {
    // Sizes are compared first, since folding never changes a length; "a" and "ab" differ at once.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return folded(x) == folded(y);
           });
}

bool NameLess::operator()(std::string_view a, std::string_view b) const {
    // Compares folded bytes, so "ab" sorts before "ABC" as a prefix. Neither "ABC" nor "abc" is
    // less than the other, so a map keyed with NameLess treats them as one key.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return folded(x) < folded(y); });
}

bool splitKeyName(std::string_view name, std::vector<std::string_view>& parts, std::string* error) {
    auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    if (name.empty()) return fail("empty key name");
    // The whole-name checks come before any splitting, so an over-long input is refused without
    // being scanned part by part.
    if (name.size() > kMaxKeyNameLength)
        return fail("key name longer than " + std::to_string(kMaxKeyNameLength) + " bytes");
    if (name.find('\0') != std::string_view::npos) return fail("NUL byte in key name");
    if (name.find('\n') != std::string_view::npos) return fail("line feed in key name");
    std::vector<std::string_view> found;
    for (size_t start = 0;;) {
        size_t slash = name.find('\\', start);
        // When no backslash remains, slash is npos and npos - start exceeds the rest, so substr
        // takes the remainder.
        std::string_view part = name.substr(start, slash - start);
        // An empty part comes from a leading, trailing or doubled backslash.
        if (part.empty()) return fail("empty part in key name");
        if (part.size() > kMaxKeyPartLength)
            return fail("part of key name longer than " + std::to_string(kMaxKeyPartLength) +
                        " bytes");
        // The parts are views into the caller's text and stay valid only while that text does.
        found.push_back(part);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    // found[0] always exists here, since the name is non-empty and every part was checked to be
    // non-empty.
    bool knownRoot = std::any_of(kRootKeys.begin(), kRootKeys.end(),
                                 [&](std::string_view root) { return sameName(root, found[0]); });
    if (!knownRoot) return fail("unknown root key " + shownName(found[0]));
    // parts is assigned only here, so a refused name leaves the caller's vector as it was.
    parts = std::move(found);
    return true;
}

std::string shownName(std::string_view name) {
    constexpr size_t kShown = 60;
    static const char kDigits[] = "0123456789abcdef";
    std::string out = "\"";
    for (size_t i = 0; i < name.size() && i < kShown; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // Control bytes and DEL become \xNN, so a tab becomes \x09. Bytes from 0x80 up pass
        // unchanged.
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    // The ellipsis marks a cut: 61 bytes show 60 and "...", while exactly 60 show all of them and
    // no ellipsis.
    out += name.size() > kShown ? "...\"" : "\"";
    return out;
}

} // namespace regedit
