/*
 * Keeps the key tree under an unnamed top key, together with a running count of the keys in it.
 * createKey walks the parts, creating and counting each missing key. findKey walks without
 * creating anything. removeKey finds the parent and subtracts whatever removeSubkey reports.
 */
#include "regedit/registry.h"

#include <utility>

namespace regedit {

RegistryKey& Registry::createKey(const std::vector<std::string_view>& parts) {
    RegistryKey* key = &top_;
    for (std::string_view part : parts) {
        RegistryKey* next = key->subkey(part);
        if (!next) {
            next = &key->createSubkey(part);
            ++keyCount_;
        }
        key = next;
    }
    return *key;
}

const RegistryKey* Registry::findKey(const std::vector<std::string_view>& parts) const {
    // Empty parts give nullptr rather than the unnamed top key.
    if (parts.empty()) return nullptr;
    const RegistryKey* key = &top_;
    for (std::string_view part : parts) {
        key = key->subkey(part);
        if (!key) return nullptr;
    }
    return key;
}

RegistryKey* Registry::findKey(const std::vector<std::string_view>& parts) {
    return const_cast<RegistryKey*>(std::as_const(*this).findKey(parts));
}

void Registry::removeKey(const std::vector<std::string_view>& parts) {
    if (parts.empty()) return;
    std::vector<std::string_view> parentParts(parts.begin(), parts.end() - 1);
    RegistryKey* parent = parentParts.empty() ? &top_ : findKey(parentParts);
    // A missing parent leaves the tree and the count unchanged.
    if (parent) keyCount_ -= parent->removeSubkey(parts.back());
}

} // namespace regedit
