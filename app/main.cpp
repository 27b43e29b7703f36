// kirnex: the KAVRO installer. Its exit code tells how it ended (0 finished,
// 1 restart and run again, 2 left by the user, 3 fatal error). --help and
// --version print and leave the terminal alone; other arguments are ignored.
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
    for (int i = 1; i < argc; ++i) {
        const char* text = std::strcmp(argv[i], "--help") == 0      ? usageText()
                           : std::strcmp(argv[i], "--version") == 0 ? versionText()
                                                                    : nullptr;
        if (text) {
            std::fputs(text, stdout);
            return std::fflush(stdout) == 0 ? 0 : 3;
        }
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
