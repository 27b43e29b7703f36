#pragma once

// A key of the registry: its name (one part, as first spelled), its values and its subkeys,
// both looked up case-insensitively and kept in case-insensitive order.

#include "regedit/names.h"
#include "regedit/value.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace regedit {

class RegistryKey {
public:
    // The empty name is the key's default value (written `@`).
    using Values = std::map<std::string, Value, NameLess>;
    using Subkeys = std::map<std::string, std::unique_ptr<RegistryKey>, NameLess>;

    explicit RegistryKey(std::string_view name) : name_(name) {}

    const std::string& name() const { return name_; }
    const Values& values() const { return values_; }
    const Subkeys& subkeys() const { return subkeys_; }

    const Value* value(std::string_view name) const;
    // A value that exists already keeps the spelling of its name.
    void setValue(std::string_view name, Value value);
    void removeValue(std::string_view name);

    const RegistryKey* subkey(std::string_view name) const;
    RegistryKey* subkey(std::string_view name);
    // This key and every key below it.
    size_t keyCount() const;

    // Same names spelled alike, same values, same subkeys, all the way down.
    bool operator==(const RegistryKey& other) const;

private:
    friend class Registry; // keys are made and removed through it, which counts them

    // The subkey of that name, created when missing.
    RegistryKey& createSubkey(std::string_view name);
    // Removes the subkey with everything below it and answers how many keys went; a missing
    // one is no error.
    size_t removeSubkey(std::string_view name);

    std::string name_;
    Values values_;
    Subkeys subkeys_;
};

} // namespace regedit
