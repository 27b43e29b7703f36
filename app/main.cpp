// kirnex: the KAVRO installer. Its exit code tells how it ended (0 finished,
// 1 restart and run again, 2 left by the user, 3 fatal error). --help and
// --version print and leave the terminal alone; other arguments are ignored.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/dos_seams.h"
#include "app/installer_app.h"
#include "app/usage.h"
#include "dos/drives.h"
#include "tv/platform/terminal_driver.h"
#include "tv/screen.h"

#include <pwd.h>
#include <unistd.h>

namespace {

// The one place the environment is read: the drive map's settings and the
// terminal's (TERM, ESCDELAY, the locale) are handed down from here.
struct TProcessSettings {
    dos::Environment environment; // what the drive map reads
    TTerminalSettings terminal;
};

TProcessSettings readEnvironment() {
    TProcessSettings s;
    s.environment = dos::environmentFrom(environ);
    if (!s.environment.contains("HOME")) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            s.environment["HOME"] = pw->pw_dir;
    }
    auto value = [&s](const char* name) {
        auto found = s.environment.find(name);
        return found == s.environment.end() ? std::string() : found->second;
    };
    s.terminal.term = value("TERM");
    s.terminal.escDelay = value("ESCDELAY");
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (s.terminal.ctypeLocale.empty()) s.terminal.ctypeLocale = value(name);
    return s;
}

} // namespace

int main(int argc, char** argv, char**) {
    for (int i = 1; i < argc; ++i) {
        const char* text = std::strcmp(argv[i], "--help") == 0      ? usageText()
                           : std::strcmp(argv[i], "--version") == 0 ? versionText()
                                                                    : nullptr;
        if (text) {
            std::fputs(text, stdout);
            return std::fflush(stdout) == 0 ? 0 : 3;
        }
    }
    TProcessSettings settings = readEnvironment();
    dos::configure(settings.environment);
    connectViewsToDos();
    static TTerminalDriver terminal;
    std::string error;
    if (!terminal.open(settings.terminal, error)) {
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
