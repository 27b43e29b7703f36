// Runs an external program while a small "Please Wait" window, drawn on a
// desktop group, shows what is going on.
#pragma once

#include <string>

class TGroup;
class TDialog;

// The "Please Wait" window alone, for work done in-process: drawn at once,
// complete, on `desktop` (len + 4 columns wide, centred, rows 8 to 12), not
// run modally. Without a screen the message is a line of progress and
// nothing is built (nullptr). closeWaitWindow removes and destroys it.
TDialog* openWaitWindow(TGroup* desktop, const char* message);
void closeWaitWindow(TGroup* desktop, TDialog* wait);

// Runs a command line (the platform's shell-free system) while a window titled
// "Please Wait" shows `message` on `desktop`, rows 8 to 12, centred. Event
// handling is suspended for the run; the window is gone when this returns.
// Returns -1 with errno set when the command cannot be started, otherwise
// what system() returned.
//
// What the program writes to its standard error never reaches the screen;
// the last line of it that is not blank goes to *errorLine when that is given.
int runCommand(TGroup* desktop, const char* commandLine, const char* message,
               std::string* errorLine = nullptr);
