#include "app/usage.h"

#ifndef KIRNEX_VERSION
#define KIRNEX_VERSION "unknown"
#endif

const char* usageText() {
    return R"(Usage: kirnex [--help | --version]

Kirnex, the KAVRO installer: a full-screen wizard that asks for an
installation directory and a packages directory, extracts every *.zip archive
of the packages directory into the installation directory with unzip, offers
to change the numeric-tail setting of the registry, and offers to add the
KAVRO lines to C:/autoexec.bat. Keyboard and mouse both work.

Start it from the folder that holds its registry files, nonumtl.reg and
onnumtl.reg (the folder it was installed into); the registry editor regedit
is looked up beside the installer first, then on PATH.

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
  3  a fatal error, shown in a message box (also: the terminal cannot be used)
)";
}

const char* versionText() {
    return "kirnex " KIRNEX_VERSION "\n";
}
