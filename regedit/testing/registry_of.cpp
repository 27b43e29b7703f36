/*
 * Builds a test registry entry by entry: splitKeyName checks and splits the full name, createKey
 * makes the key, and values are set in list order, so a repeated name keeps its last value.
 */
#include "regedit/testing/registry_of.h"

#include <stdexcept>

namespace regedit::testing {

Registry registryOf(const std::vector<KeyEntry>& entries) {
    Registry registry;
    for (const KeyEntry& entry : entries) {
        std::vector<std::string_view> parts;
        std::string error;
        if (!splitKeyName(entry.key, parts, &error))
            throw std::invalid_argument(entry.key + ": " + error);
        RegistryKey& key = registry.createKey(parts);
        for (const auto& [name, value] : entry.values)
            key.setValue(name, value);
    }
    return registry;
}

} // namespace regedit::testing
