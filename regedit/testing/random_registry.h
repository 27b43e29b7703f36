#pragma once

// Random registries for the round-trip law: names rich in the bytes the text format must
// escape or could misread (quotes, backslashes in values, brackets, '=', ';', '@', '-', blanks,
// CR, bytes from 0x80 up), names that differ only in case, every kind of value, keys nested deep.

#include "regedit/registry.h"

#include <random>

namespace regedit::testing {

Registry randomRegistry(std::mt19937& random);

} // namespace regedit::testing
