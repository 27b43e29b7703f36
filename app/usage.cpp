#include "app/usage.h"

#include <cstring>

#ifndef KIRNEX_VERSION
#define KIRNEX_VERSION "unknown"
#endif

const char* usageText() {
    return R"(Usage: kirnex [-h | --help | --version]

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

Exit status:
  0  the installation ran to its end
  1  numeric tails were disabled: restart (or start Windows) and run it again
  2  left through Exit, Cancel, Esc or a close icon
  3  a fatal error, shown in a message box (also: the terminal cannot be used,
     an unknown option)
)";
}

const char* versionText() {
    return "kirnex " KIRNEX_VERSION "\n";
}

namespace {

// The options: each a name, another spelling (or null) and what it does to
// the arguments read so far. A new option is a new row.
struct TOption {
    const char* name;
    const char* alias;
    void (*apply)(TArguments&);
};

void printOnce(TArguments& arguments, const char* text) {
    if (!arguments.printText) arguments.printText = text;
}

const TOption options[] = {
    {"--help", "-h", [](TArguments& a) { printOnce(a, usageText()); }},
    {"--version", nullptr, [](TArguments& a) { printOnce(a, versionText()); }},
};

const TOption* findOption(const char* argument) {
    for (const TOption& option : options)
        if (std::strcmp(argument, option.name) == 0 ||
            (option.alias && std::strcmp(argument, option.alias) == 0))
            return &option;
    return nullptr;
}

} // namespace

TArguments parseArguments(int argc, const char* const* argv) {
    TArguments arguments;
    for (int i = 1; i < argc; ++i) {
        if (const TOption* option = findOption(argv[i]))
            option->apply(arguments);
        else if (!arguments.unknown)
            arguments.unknown = argv[i];
    }
    return arguments;
}
