/*
 * Turns a Registry tree into REGEDIT4 text. Each export starts a buffer with the header, finds its
 * starting key or keys, and hands each one to writeKey. writeKey writes the bracketed full name
 * and each value (through writeValue), then recurses into the subkeys, adding to and trimming one
 * shared fullName buffer as it goes. The bounded variants check the length after each key's lines
 * and give up with nullopt once it passes the bound. The unbounded ones pass SIZE_MAX, so their
 * optional always holds text.
 */
#include "regedit/reg_writer.h"

#include <cstdint>

namespace regedit {

namespace {

constexpr std::string_view kHeader = "REGEDIT4\r\n\r\n";
constexpr char kHexDigits[] = "0123456789abcdef";

} // namespace

std::string RegWriter::exportKey(const Registry& registry,
                                 const std::vector<std::string_view>& parts) {
    // Dereferencing is sound here: out.size() can never exceed SIZE_MAX, so writeKey never reports
    // failure.
    return *exportKeyWithin(registry, parts, SIZE_MAX);
}

std::string RegWriter::exportAll(const Registry& registry) {
    return *exportAllWithin(registry, SIZE_MAX);
}

std::optional<std::string> RegWriter::exportKeyWithin(const Registry& registry,
                                                      const std::vector<std::string_view>& parts,
                                                      size_t maxSize) {
    std::string out(kHeader);
    // No parts names no key, so the result is the header alone.
    if (parts.empty()) return out;
    std::string fullName;
    const RegistryKey::Subkeys* level = &registry.rootKeys();
    const RegistryKey* key = nullptr;
    for (std::string_view part : parts) {
        auto found = level->find(part);
        // Any missing part gives the header alone, not nullopt, even when maxSize is 0.
        if (found == level->end()) return out;
        key = found->second.get();
        if (!fullName.empty()) fullName += '\\';
        // The stored name is used, not the requested part, so a lookup of
        // "hkey_local_machine\SOFTWARE" still writes "[HKEY_LOCAL_MACHINE\Software]".
        fullName += key->name();
        level = &key->subkeys();
    }
    if (!writeKey(*key, fullName, maxSize, out)) return std::nullopt;
    return out;
}

std::optional<std::string> RegWriter::exportAllWithin(const Registry& registry, size_t maxSize) {
    std::string out(kHeader);
    std::string fullName;
    for (const auto& [name, root] : registry.rootKeys()) {
        fullName = root->name();
        if (!writeKey(*root, fullName, maxSize, out)) return std::nullopt;
    }
    return out;
}

// Recursion is bounded: a full key name is at most kMaxKeyNameLength bytes, so keys nest at most
// half that deep.
bool RegWriter::writeKey(const RegistryKey& key, std::string& fullName, size_t maxSize,
                         std::string& out) {
    out += '[';
    out += fullName;
    out += "]\r\n";
    for (const auto& [name, value] : key.values())
        writeValue(name, value, out);
    out += "\r\n";
    // The bound is checked once per key, after its values and before its subkeys, so a failure
    // stops the walk at the first key whose lines cross it.
    if (out.size() > maxSize) return false;
    for (const auto& [name, subkey] : key.subkeys()) {
        size_t length = fullName.size();
        fullName += '\\';
        fullName += subkey->name();
        if (!writeKey(*subkey, fullName, maxSize, out)) return false;
        // Cuts fullName back to this key's own name so that the next sibling is not appended after
        // the previous one.
        fullName.resize(length);
    }
    return true;
}

void RegWriter::writeValue(const std::string& name, const Value& value, std::string& out) {
    // An empty name is the default value, written as @.
    if (name.empty())
        out += '@';
    else
        writeQuoted(name, out);
    out += '=';
    switch (value.type()) {
    case Value::Type::Text: writeQuoted(value.data(), out); break;
    case Value::Type::Binary:
        out += "hex:";
        for (size_t i = 0; i < value.data().size(); ++i) {
            unsigned char byte = static_cast<unsigned char>(value.data()[i]);
            if (i) out += ',';
            // High nibble first, then low, with a comma before every byte but the first: 0xab
            // becomes "ab".
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 15];
        }
        break;
    case Value::Type::Dword:
        out += "dword:";
        // Eight digits from the most significant nibble down, zero-padded: 0x200 becomes
        // "00000200".
        for (int shift = 28; shift >= 0; shift -= 4)
            out += kHexDigits[(value.number() >> shift) & 15];
        break;
    }
    out += "\r\n";
}

void RegWriter::writeQuoted(std::string_view text, std::string& out) {
    out += '"';
    for (char c : text) {
        // Backslashes and quotes get a backslash before them: c:\dos becomes "c:\\dos".
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

} // namespace regedit
