/*
 * Supplies the installer's help and version texts and turns the command line into a TArguments.
 * Each option is a row of a table that pairs its spellings with a lambda that sets one field, so
 * parseArguments only walks argv, looks each word up and calls the row's lambda, feeding it the
 * next word when the row takes a value. Problems never stop the walk: only the first message is
 * kept, so the error names the earliest fault. After the walk, the option combinations are
 * checked, and --uninstall skips the checks that tie --silent and --dry-run to --answers.
 */
#include "app/usage.h"

#include <cstring>

#ifndef KIRNEX_VERSION
// A build that does not define the version still compiles, and --version then prints "kirnex
// unknown".
#define KIRNEX_VERSION "unknown"
#endif

// Returns a pointer to a string literal, so the text lives for the whole run and the caller must
// not free it.
const char* usageText() {
    return R"(Usage: kirnex [--plain] [--answers FILE [--silent]] [--record FILE]
       kirnex --answers FILE --dry-run
       kirnex --uninstall [DIR] [--plain | --silent | --dry-run]
       kirnex -h | --help | --version

Kirnex, the KAVRO installer: a full-screen wizard that asks for an
installation directory and a packages directory, extracts every *.zip archive
of the packages directory into the installation directory with unzip, offers
to change the numeric-tail setting of the registry, and offers to add the
KAVRO lines to C:/autoexec.bat. Keyboard and mouse both work.

Start it from any folder: its registry files, nonumtl.reg and onnumtl.reg,
are read from the current folder when they are there, else from beside the
installer; the registry editor regedit is looked up beside the installer
first, then on PATH.

Paths are DOS paths: C:/KAVRO, c:\dev, A:/. A path without a drive letter is
a host path, relative to the folder the installer was started from.

Options:
  --plain         ask every step as plain lines on standard output and read
                  the answers from standard input: for a terminal that cannot
                  place the cursor, a serial console, a script or a screen
                  reader. Enter takes the default in brackets, a letter or a
                  word chooses, "q" or end of input is Exit; "?" at a path
                  lists its folders. Also used when TERM is unset, "dumb", or
                  names no terminal that can place the cursor.
  --answers FILE  take each step that FILE answers without its dialog; the
                  others show their dialogs. The whole file is checked first.
  --silent        with --answers: no screen and no terminal needed. Errors and
                  progress go to standard error as "kirnex: TEXT", other
                  messages to standard output. packages-dir and autoexec must
                  be answered; the other steps take their dialog's default.
  --dry-run       with --answers: check everything the run needs and say
                  what it would do, changing nothing (no screen, like
                  --silent). Ends with 0 when the run would succeed, 3 with
                  a line for each reason when it would not.
  --record FILE   write the answers given in this run to FILE (mode 0600)
                  when it ends, as an answers file.
  --uninstall [DIR]
                  remove KAVRO from DIR (a DOS path, default C:/KAVRO) as
                  DIR/KIRNEX.LOG lists it: a dialog says what will go, with
                  Remove and Cancel. Files changed since the installation,
                  files that were there before it and files it did not put
                  there stay and are listed; the KAVRO lines leave
                  C:/autoexec.bat only as they were added (the file before
                  is kept as c:/autoexec.zqb); numeric tails stay as they
                  are. With --silent: no dialogs, only lines; with
                  --plain: the question as a line; with --dry-run: only
                  the list, nothing changed.
  -h, --help      print this text.   --version  print the version.

An answers file: "key = value" lines, '#' starts a comment line, blanks around
key and value are dropped. The keys, in the order of the steps:
  disable-numeric-tails = yes | no        (asked on DOS 7 only; default no)
  install-dir = PATH                      (default C:/KAVRO)
  packages-dir = PATH
  enable-numeric-tails = yes | no         (default yes)
  autoexec = save | backup | leave        (Save changes, Save as backup, Exit)
For example:
  # kirnex --answers kavro.txt --silent
  install-dir = C:/KAVRO
  packages-dir = A:/
  autoexec = save

Environment:
  KIRNEX_DRIVE_A ... KIRNEX_DRIVE_Z
                      the host folder of each drive letter. With none set,
                      drive C: is ${XDG_DATA_HOME:-$HOME/.local/share}/kirnex/drive_c
                      and no other drive exists.
  KIRNEX_DOS_VERSION  the DOS major version (a whole number; default none).
                      On 7 the installer offers to disable numeric tails first.
  KIRNEX_WINDOWS      1: Windows is running (picks the restart message).
  KIRNEX_REGISTRY     the registry file of regedit (default
                      ${XDG_STATE_HOME:-$HOME/.local/state}/kirnex/registry.reg).
  TMPDIR              where the private temporary folder is made (default /tmp).
  ESCDELAY            milliseconds to wait after Esc for the rest of a key
                      sequence.
  TERM, LANG          the terminal type and the locale (UTF-8 for line graphics).
  NO_COLOR            set and not empty: no colours, only bold and reverse.
  VISUAL, EDITOR      --plain: "d" at Update autoexec.bat edits the proposed
                      file with this editor (started without a shell).
  COLUMNS             --plain: the width texts are wrapped to when the terminal
                      tells none (default 80).

Every run that extracts the archives writes KIRNEX.LOG in the installation
directory: the files it put there (size, CRC-32, new or replacing a file),
the folders it made, the lines it added to C:/autoexec.bat, what it did to
numeric tails. A rerun adds to it, and leaves it alone when it changed nothing.

A run with --answers ends with a summary on standard output: a line for each
step that ran, then "kirnex: changes made" or "kirnex: nothing changed" (a
dry run: "kirnex: changes would be made" or "kirnex: nothing would change").

Exit status:
  0  the installation ran to its end (also with autoexec = leave); with
     --dry-run: the run would succeed
  1  numeric tails were disabled: restart (or start Windows) and run it again
  2  left through Exit, Cancel, Esc or a close icon
  3  a fatal error, shown in a message box (also: no terminal and no --plain,
     an unknown option, a faulty answers file); or an error was shown and the
     installation went on to its end; with --dry-run: the run would fail
With --uninstall: 0 everything was removed, 2 cancelled, 3 something stayed
or could not be removed (said in a line each), or DIR/KIRNEX.LOG is missing
or wrong (nothing removed).
)";
}

// The macro is joined to the literals at compile time, so the result is one static string such as
// "kirnex unknown" followed by a newline.
const char* versionText() {
    return "kirnex " KIRNEX_VERSION "\n";
}

namespace {

// The options: each a name, another spelling (or null), whether it takes a
// value (the next argument), and what it does to the arguments read so far.
// A new option is a new row.
struct TOption {
    const char* name;
    // Null when the option has only one spelling; findOption tests it before comparing.
    const char* alias;
    // When true, parseArguments consumes the following argv word and passes it as the value, and
    // the word can never be empty or start with '-'.
    bool takesValue;
    // Receives null for options without a value.
    void (*apply)(TArguments&, const char* value);
};

// The first of --help and --version wins wherever it stands: "kirnex --version --help" keeps the
// version text.
void printOnce(TArguments& arguments, const char* text) {
    if (!arguments.printText) arguments.printText = text;
}

// The lookup returns the first row that matches, and every name and alias here differs from the
// others, so the row order changes nothing.
const TOption options[] = {
    {"--help", "-h", false, [](TArguments& a, const char*) { printOnce(a, usageText()); }},
    {"--version", nullptr, false, [](TArguments& a, const char*) { printOnce(a, versionText()); }},
    {"--answers", nullptr, true, [](TArguments& a, const char* file) { a.answersFile = file; }},
    {"--record", nullptr, true, [](TArguments& a, const char* file) { a.recordFile = file; }},
    {"--silent", nullptr, false, [](TArguments& a, const char*) { a.silent = true; }},
    {"--dry-run", nullptr, false, [](TArguments& a, const char*) { a.dryRun = true; }},
    {"--plain", nullptr, false, [](TArguments& a, const char*) { a.plain = true; }},
    {"--uninstall", nullptr, false, [](TArguments& a, const char*) { a.uninstall = true; }},
};

// Comparison is exact and byte for byte, so "--HELP" or "--answers=FILE" match no row and count as
// unknown options.
const TOption* findOption(const char* argument) {
    for (const TOption& option : options)
        if (std::strcmp(argument, option.name) == 0 ||
            (option.alias && std::strcmp(argument, option.alias) == 0))
            return &option;
    return nullptr;
}

// A later problem never overwrites an earlier one, so "kirnex --x --y" reports only '--x'.
void failOnce(TArguments& arguments, const std::string& error) {
    if (arguments.error.empty()) arguments.error = error;
}

} // namespace

// Starts at index 1 to skip the program name. The walk goes on after an error, so "kirnex --bogus
// --help" sets both error and printText, and which one takes effect is up to the caller.
TArguments parseArguments(int argc, const char* const* argv) {
    TArguments arguments;
    for (int i = 1; i < argc; ++i) {
        const TOption* option = findOption(argv[i]);
        if (!option) {
            failOnce(arguments,
                     std::string("unknown option '") + argv[i] + "' (see kirnex --help)");
        } else if (!option->takesValue) {
            // Every option without a value is handled here; --uninstall is the only one that may
            // also take the word after it.
            option->apply(arguments, nullptr);
            // The folder is optional: a word after --uninstall that is no option is it.
            if (std::strcmp(option->name, "--uninstall") == 0 && i + 1 < argc &&
                argv[i + 1][0] != '-' && argv[i + 1][0] != '\0')
                arguments.uninstallDir = argv[++i];
        } else if (i + 1 < argc && argv[i + 1][0] == '-') {
            // Most likely an option after a forgotten file name ("--record
            // --silent"), left to be read as one; a file named so is ./-NAME.
            failOnce(arguments, std::string(option->name) + " needs a file, not '" + argv[i + 1] +
                                    "' (a file of that name is given as ./" + argv[i + 1] + ")");
        } else if (i + 1 < argc && argv[i + 1][0] != '\0') {
            // The pre-increment makes the loop skip the consumed value, e.g. "--answers a.txt
            // --silent" reads a.txt as the file and --silent as the next option.
            option->apply(arguments, argv[++i]);
        } else {
            // Reached when the option is the last word or its value is an empty string. Because an
            // empty value never reaches apply, an empty answersFile or recordFile below always
            // means the option was not given.
            failOnce(arguments, std::string(option->name) + " needs a file (see kirnex --help)");
        }
    }
    // The combination checks run even after an argument error, but failOnce keeps that earlier
    // message.
    if (arguments.uninstall && (!arguments.answersFile.empty() || !arguments.recordFile.empty()))
        failOnce(arguments, "--uninstall takes no --answers or --record (see kirnex --help)");
    if (arguments.uninstall && arguments.silent && arguments.dryRun)
        failOnce(arguments, "--uninstall takes --silent or --dry-run, not both");
    // With --uninstall, --silent or --dry-run alone is allowed without --answers, so the checks
    // below must not run for it.
    if (arguments.uninstall) return arguments;
    if (arguments.silent && arguments.answersFile.empty())
        failOnce(arguments, "--silent needs --answers FILE (see kirnex --help)");
    if (arguments.dryRun && arguments.answersFile.empty())
        failOnce(arguments, "--dry-run needs --answers FILE (see kirnex --help)");
    return arguments;
}
