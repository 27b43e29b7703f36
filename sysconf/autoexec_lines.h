// The KAVRO lines that the installer adds to C:/autoexec.bat, and whether a
// startup file holds them already: the dialog proposes them only once, and a
// dry run tells what a save would do.
#pragma once

#include <string>
#include <string_view>

// The added text for installDir: a line end that closes the old text, the REM
// line, the SET PATH and SET KAVRO lines, each ending with CR LF.
std::string autoexecAddedText(const char* installDir);

// True when `text` holds the REM, SET PATH and SET KAVRO lines for installDir,
// in this order and byte for byte as autoexecAddedText gives them, each a
// whole line (the last one may end the text without its line end).
bool holdsAutoexecLines(std::string_view text, const char* installDir);
