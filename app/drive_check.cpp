/*
 * Turns a drive path whose letter is not set up into a message that names the letter in upper case
 * and its variable, or returns "" otherwise.
 */
#include "app/drive_check.h"

#include <cctype>

#include "dos/drives.h"

std::string driveNotSetUp(const std::string& path) {
    if (!dos::isDrivePath(path) || dos::driveValid(path[0])) return {};
    std::string letter(1, char(std::toupper(static_cast<unsigned char>(path[0]))));
    return "Drive " + letter + ": is not set up: set KIRNEX_DRIVE_" + letter +
           " to the folder that holds it.";
}
