// kirnex: the KAVRO installer. Takes no arguments; its exit code tells how it
// ended (0 finished, 1 restart and run again, 2 left by the user, 3 fatal error).
#include <cstdio>
#include <string>

#include "app/dos_seams.h"
#include "app/installer_app.h"
#include "dos/drives.h"
#include "tv/platform/terminal_driver.h"
#include "tv/screen.h"

int main(int, char**, char**) {
    dos::configureFromProcess();
    connectViewsToDos();
    static TTerminalDriver terminal;
    std::string error;
    if (!terminal.open(error)) {
        std::fprintf(stderr, "kirnex: %s\n", error.c_str());
        return 3;
    }
    TScreen::setDriver(&terminal);
    // The installation runs inside the constructor and ends the process itself.
    auto* app = new TInstallerApp;
    app->run();
    TObject::destroy(app);
    return 0;
}
