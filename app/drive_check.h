// Whether the drive a DOS path names is set up: a drive letter that is not
// mapped (or whose folder is missing) holds nothing, and a run that needs it
// cannot do its work.
#pragma once

#include <string>

// "Drive A: is not set up: set KIRNEX_DRIVE_A to the folder that holds it."
// for a drive path whose drive is not valid; "" for any other path.
std::string driveNotSetUp(const std::string& path);
