// The colour capabilities of the terminal type in TERM, read from terminfo the
// way the terminal driver reads them. Kept apart: <term.h> defines macros
// (lines, columns) that clash with ordinary names.
#pragma once

#include <string>

#include "tests/oracle/screen_looks.h"

namespace oracle {

// False, with the reason in `error`, when TERM has no terminfo entry.
bool readColourCaps(ColourCaps& caps, std::string& error);

} // namespace oracle
