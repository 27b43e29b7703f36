// kirnex: the KAVRO installer. Its exit code tells how it ended (0 finished,
// 1 restart and run again, 2 left by the user, 3 fatal error). --help and
// --version print and leave the terminal alone; any other argument is an
// unknown option, reported before the terminal is touched.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/dos_seams.h"
#include "app/installer_app.h"
#include "app/usage.h"
#include "dos/drives.h"
#include "tv/platform/terminal_driver.h"
#include "tv/screen.h"

int main(int argc, char** argv, char**) {
    // A write past the file-size limit or into a closed pipe fails with an
    // error the installer reports, instead of ending it.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    TArguments arguments = parseArguments(argc, argv);
    if (arguments.printText) {
        std::fputs(arguments.printText, stdout);
        return std::fflush(stdout) == 0 ? 0 : 3;
    }
    if (arguments.unknown) {
        std::fprintf(stderr, "kirnex: unknown option '%s' (see kirnex --help)\n",
                     arguments.unknown);
        return 3;
    }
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
