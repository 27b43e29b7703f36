#pragma once

// Test helpers: the temporary folder and file helpers of safefile's tests, and
// reads and looks at files that throw on failure.

#include <string>
#include <sys/types.h>

#include "safefile/testing/files.h"

namespace regedit::testing {

using safefile::testing::listFolder;
using safefile::testing::TempFolder;
using safefile::testing::writeFile;

std::string readFile(const std::string& path);
bool exists(const std::string& path);
mode_t fileMode(const std::string& path);

} // namespace regedit::testing
