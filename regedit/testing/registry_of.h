#pragma once

// A registry written down as a list of keys with their values, for expected results in tests.
// Parents of a key are made with it, as the registry does.

#include "regedit/registry.h"

#include <string>
#include <utility>
#include <vector>

namespace regedit::testing {

struct KeyEntry {
    std::string key; // full key name
    std::vector<std::pair<std::string, Value>> values;
};

// Throws std::invalid_argument for a key name that splitKeyName refuses.
Registry registryOf(const std::vector<KeyEntry>& entries);

} // namespace regedit::testing
