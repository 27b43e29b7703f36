// kirnex: the KAVRO installer. Its exit code tells how it ended (0 finished,
// 1 restart and run again, 2 left by the user, 3 fatal error). --help and
// --version print and leave the terminal alone; --answers FILE takes steps
// without their dialogs, --silent runs without a terminal at all, --dry-run
// says what such a run would do and changes nothing, --record FILE writes the
// answers given, --plain asks the steps as lines (also when the terminal
// cannot place the cursor); --uninstall [DIR] takes KAVRO away again as
// DIR/KIRNEX.LOG lists it; any other argument is an unknown option,
// reported before the terminal is touched.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/dos_seams.h"
#include "app/dry_run.h"
#include "app/installer_app.h"
#include "app/uninstall_app.h"
#include "app/usage.h"
#include "dos/drives.h"
#include "tv/line_driver.h"
#include "tv/line_prompt.h"
#include "tv/platform/terminal_driver.h"
#include "tv/platform/terminfo.h"
#include "tv/screen.h"
#include "tv/silent_driver.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The one place the environment is read: the drive map's settings, the
// terminal's (TERM, ESCDELAY, the locale, NO_COLOR) and the line mode's
// (COLUMNS, VISUAL or EDITOR) are handed down from here.
struct TProcessSettings {
    dos::Environment environment; // what the drive map reads
    TTerminalSettings terminal;
    std::string columns; // COLUMNS: the line mode's width when the terminal tells none
    std::string editor;  // VISUAL, else EDITOR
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
    // The convention: set and not empty, whatever its value.
    s.terminal.noColor = !value("NO_COLOR").empty();
    s.columns = value("COLUMNS");
    s.editor = value("VISUAL");
    if (s.editor.empty()) s.editor = value("EDITOR");
    return s;
}

// The line mode's width: the terminal's, else COLUMNS, else 0 (TLinePrompt
// takes 80).
int lineWidth(const std::string& columns) {
    winsize ws{};
    if (::isatty(1) && ::ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    char* end = nullptr;
    long n = std::strtol(columns.c_str(), &end, 10);
    return !columns.empty() && *end == '\0' && n > 0 && n < 10000 ? int(n) : 0;
}

// A standard stream closed by the caller (">&-") would give its number to the
// next file opened, and lines meant for it would land in that file. /dev/null
// takes the number instead, opened for reading on 1 and 2 so that a write
// there still fails (EBADF), as it would on the closed stream.
void holdStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            int held = ::open("/dev/null", O_RDONLY);
            if (held >= 0 && held != fd) ::close(held); // only the lowest free number is wanted
        }
}

// The two drivers, made on first use and kept to the end of the process.
TTerminalDriver& terminalDriver() {
    static TTerminalDriver terminal;
    return terminal;
}
TSilentDriver& silentDriver() {
    static TSilentDriver silent("kirnex: ");
    return silent;
}

// The line mode: asked for, or the terminal type cannot place the cursor
// (unset, "dumb", unknown to terminfo). A type that was named is said to be of
// no use, so that a typo does not go unnoticed.
bool linesWanted(const TArguments& arguments, const TProcessSettings& settings) {
    std::string noScreen;
    bool plain = arguments.plain || !TTerminfo::placesCursor(settings.terminal.term, 1, noScreen);
    if (plain && !arguments.plain && !settings.terminal.term.empty() &&
        settings.terminal.term != "dumb")
        std::fprintf(stderr, "kirnex: %s The questions are asked as lines.\n", noScreen.c_str());
    return plain;
}

// The line mode's prompt and driver, made on first use and kept to the end of
// the process.
TLinePrompt& linePrompt(const TProcessSettings& settings) {
    static TLinePrompt prompt(stdin, stdout, lineWidth(settings.columns));
    return prompt;
}
TLineDriver& lineDriver(TLinePrompt& prompt) {
    static TLineDriver lines(prompt, "kirnex: ");
    return lines;
}

// The way back: --dry-run lists, --silent removes without a screen, --plain
// (or a terminal that cannot place the cursor) asks its question as a line,
// else the dialogs. Never returns.
int uninstall(const TArguments& arguments) {
    TProcessSettings settings = readEnvironment();
    dos::configure(settings.environment);
    connectViewsToDos();
    TScreen::setDriver(&silentDriver());
    if (arguments.dryRun) uninstallDryRun(arguments.uninstallDir, stdout, stderr);
    TUninstallOptions options;
    options.dir = arguments.uninstallDir;
    options.silent = arguments.silent;
    if (!options.silent && linesWanted(arguments, settings)) {
        TLinePrompt& prompt = linePrompt(settings);
        TScreen::setDriver(&lineDriver(prompt));
        options.ask = [&prompt](TGroup*, const std::string& text) -> ushort {
            static const char* const choices[] = {"~R~emove", "~C~ancel"};
            prompt.heading("Remove KAVRO");
            prompt.say(text);
            std::optional<size_t> choice = prompt.choose(choices, 0);
            return choice && *choice == 0 ? cmOK : cmCancel;
        };
    } else if (!options.silent) {
        std::string error;
        if (!terminalDriver().open(settings.terminal, error)) {
            std::fprintf(stderr, "kirnex: %s\n", error.c_str());
            return 3;
        }
        TScreen::setDriver(&terminalDriver());
    }
    new TUninstallApp(std::move(options)); // ends the process itself
    std::abort();
}

} // namespace

int main(int argc, char** argv, char**) {
    // A write past the file-size limit or into a closed pipe fails with an
    // error the installer reports, instead of ending it.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    holdStandardStreams();
    TArguments arguments = parseArguments(argc, argv);
    if (arguments.printText) {
        std::fputs(arguments.printText, stdout);
        return std::fflush(stdout) == 0 ? 0 : 3;
    }
    if (!arguments.error.empty()) {
        std::fprintf(stderr, "kirnex: %s\n", arguments.error.c_str());
        return 3;
    }
    if (arguments.uninstall) return uninstall(arguments);
    TRunOptions options;
    options.silent = arguments.silent;
    options.recordFile = arguments.recordFile;
    options.summary = !arguments.answersFile.empty();
    std::string error;
    // The drive map first: the answers name drives.
    TProcessSettings settings = readEnvironment();
    dos::configure(settings.environment);
    // Checked whole before anything is changed or shown; the record's file is
    // written at the end, so whether it can be is found out now. A dry run has
    // no screen either (it takes the defaults a silent run takes) and writes
    // no record.
    if ((!arguments.answersFile.empty() &&
         !options.answers.load(arguments.answersFile, options.silent || arguments.dryRun, error)) ||
        (!arguments.dryRun && !options.recordFile.empty() &&
         !TAnswers::canSave(options.recordFile, error))) {
        std::fprintf(stderr, "kirnex: %s\n", error.c_str());
        return 3;
    }
    connectViewsToDos();
    TTerminalDriver& terminal = terminalDriver();
    TSilentDriver& silent = silentDriver();
    if (arguments.dryRun) {
        // Nothing is changed and no record is written.
        TScreen::setDriver(&silent);
        dryRun(options.answers, stdout, stderr);
    }
    if (options.silent) {
        TScreen::setDriver(&silent);
    } else if (linesWanted(arguments, settings)) {
        TLinePrompt& prompt = linePrompt(settings);
        options.plain = &prompt;
        options.editor = settings.editor;
        TScreen::setDriver(&lineDriver(prompt));
    } else {
        if (!terminal.open(settings.terminal, error)) {
            std::fprintf(stderr, "kirnex: %s\n", error.c_str());
            return 3;
        }
        TScreen::setDriver(&terminal);
    }
    // The installation runs inside the constructor and ends the process itself.
    auto* app = new TInstallerApp(std::move(options));
    app->run();
    TObject::destroy(app);
    return 0;
}
