#pragma once

// The whole registry: a forest of keys under the root keys (HKEY_LOCAL_MACHINE, ...). A root key
// exists here once something was written under it, like any other key. Keys are addressed by the
// parts of their full name (see splitKeyName); a key's parents exist whenever it does.

#include "regedit/registry_key.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace regedit {

// Keys per registry. Each key costs a few hundred bytes whatever the length of its name, so this
// (and not the size of a file) bounds the memory that a text of short, deep key names can cost.
inline constexpr size_t kMaxKeys = 100000;

class Registry {
public:
    Registry() : top_("") {}

    // The key, with every missing parent created on the way.
    RegistryKey& createKey(const std::vector<std::string_view>& parts);
    const RegistryKey* findKey(const std::vector<std::string_view>& parts) const;
    RegistryKey* findKey(const std::vector<std::string_view>& parts);
    // Removes the key with everything below it; a missing key is no error.
    void removeKey(const std::vector<std::string_view>& parts);

    const RegistryKey::Subkeys& rootKeys() const { return top_.subkeys(); }
    // All keys, the root keys included.
    size_t keyCount() const { return keyCount_; }

    bool operator==(const Registry& other) const { return top_ == other.top_; }

private:
    RegistryKey top_; // unnamed; its subkeys are the root keys
    size_t keyCount_ = 0;
};

} // namespace regedit
