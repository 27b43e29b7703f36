#pragma once

// Writes registry keys in the REGEDIT4 text format that RegParser reads: the line REGEDIT4, an
// empty line, then for each key a "[full key name]" line, one line per value (the default value
// first, as @=..., then the others in case-insensitive order) and an empty line. Subkeys follow
// their parent in case-insensitive order. Every line ends in CR LF; a list of bytes stays on one
// line, so a value holding the one byte 01 reads exactly `"name"=hex:01`.
//
// For every registry R that RegParser can produce, parsing the text written for R gives R again,
// and writing that gives the same text.

#include "regedit/registry.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace regedit {

class RegWriter {
public:
    // The key named by `parts` and everything below it, under its stored spelling; the header
    // alone when there is no such key.
    static std::string exportKey(const Registry& registry,
                                 const std::vector<std::string_view>& parts);
    // Every key of the registry.
    static std::string exportAll(const Registry& registry);

    // As above, but nullopt as soon as the text grows past `maxSize` bytes. Deep keys are
    // written with their full names, so the text can be far larger than the text it was read
    // from; this keeps it within what can be read back.
    static std::optional<std::string> exportKeyWithin(const Registry& registry,
                                                      const std::vector<std::string_view>& parts,
                                                      size_t maxSize);
    static std::optional<std::string> exportAllWithin(const Registry& registry, size_t maxSize);

private:
    static bool writeKey(const RegistryKey& key, std::string& fullName, size_t maxSize,
                         std::string& out);
    static void writeValue(const std::string& name, const Value& value, std::string& out);
    static void writeQuoted(std::string_view text, std::string& out);
};

} // namespace regedit
