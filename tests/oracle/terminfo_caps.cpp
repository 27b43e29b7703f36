/*
 * Loads the terminfo entry that TERM names with setupterm, then copies into a ColourCaps the
 * colour count, which colour-setting strings exist, bold, reverse, attribute reset and back-colour
 * erase; an unset, empty or unknown TERM fails with a reason.
 */
#include "tests/oracle/terminfo_caps.h"

#include <algorithm>
#include <cstdlib>
#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace oracle {

namespace {

// A string capability counts only when tigetstr gives a real string: null means absent, (char*)-1
// means not a string capability, and an empty string is treated as absent too.
bool has(const char* name) {
    char* s = tigetstr(name);
    return s != nullptr && s != reinterpret_cast<char*>(-1) && *s != '\0';
}

} // namespace

bool readColourCaps(ColourCaps& caps, std::string& error) {
    const char* term = std::getenv("TERM");
    int status = 0;
    if (!term || !*term || setupterm(term, STDOUT_FILENO, &status) != OK) {
        error = std::string("no terminfo entry for TERM=") + (term ? term : "");
        return false;
    }
    // tigetnum gives a negative value for a missing or non-numeric capability, so max turns that
    // into zero colours.
    caps.colors = std::max(tigetnum("colors"), 0);
    caps.ansiColours = has("setaf") && has("setab");
    caps.pcColours = has("setf") && has("setb");
    caps.bold = has("bold");
    caps.reverse = has("rev");
    caps.attributesOff = has("sgr0");
    caps.bce = tigetflag("bce") > 0;
    return true;
}

} // namespace oracle
