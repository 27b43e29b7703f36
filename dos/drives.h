#pragma once

// Drive letters on a POSIX host: each mapped letter is a host directory, and DOS paths
// (`C:/KAVRO`, `c:\DEV\tools`, `X:rest`) are translated to host paths through this map.
//
// The map is read by `configure` (the installer passes its environment once at start-up; tests
// pass their own). Before any `configure` no drive is mapped.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

using Environment = std::map<std::string, std::string>;

// Reads KIRNEX_DRIVE_A..KIRNEX_DRIVE_Z (absolute host directories), XDG_DATA_HOME, HOME,
// KIRNEX_DOS_VERSION, KIRNEX_WINDOWS, TMPDIR and PATH (where `system` looks for programs),
// replacing whatever an earlier call read.
// Without any KIRNEX_DRIVE_*, drive C: is ${XDG_DATA_HOME:-$HOME/.local/share}/kirnex/drive_c,
// created (mode 0700, with parents) when first needed, and no other drive exists.
void configure(const Environment& env);

// The NAME=VALUE entries of an environment block (such as `environ`) as a map; the first of
// duplicate names wins, as getenv finds it, and an entry without `=` is skipped.
Environment environmentFrom(const char* const* entries);

// True for `X:` followed by anything, X an ASCII letter of either case.
bool isDrivePath(std::string_view path);

// The host path a DOS path names. Backslashes are separators; `X:rest` is `X:/rest`; `.` and
// `..` are resolved inside the drive and never climb above its root. Each existing component is
// matched exactly, else by a unique ASCII-case-insensitive match, else kept as given; a
// component holding `*` or `?` is kept as written. A path that is not a drive path is a host
// path (backslashes turned into slashes). nullopt when the drive is unmapped or its directory
// is missing, or the path holds a NUL byte.
std::optional<std::string> toHostPath(std::string_view dosPath);

// For a drive path whose drive has no folder (not mapped, mapped to a relative path or to a
// folder that does not exist): "Drive A: is not set up: set KIRNEX_DRIVE_A to the folder that
// holds it." Empty for a drive that is set up (the default drive C: counts, as it is created when
// first needed; nothing is created here) and for any path that is not a drive path.
std::string driveNotSetUp(std::string_view dosPath);

// The host file a DOS file name reads and replaces: toHostPath, except that where the last
// component matches nothing exactly but several entries ignoring case (AUTOEXEC.BAT and
// autoexec.BAT), the first of them in byte order is taken, so that a file is read and saved
// rather than a new spelling created beside them.
std::optional<std::string> toHostFile(std::string_view dosPath);

// The host folder of the drive a drive path names when that drive is the default drive C:, not
// made yet (it would be on first need); nullopt otherwise. Nothing is created here.
std::optional<std::string> driveToBeMade(std::string_view dosPath);

// Every valid mapped drive as "a:/", "c:/" ... in letter order, then "/" for the host root.
std::vector<std::string> drives();

// True for a valid mapped letter (either case) and for '/'.
bool driveValid(char letter);

// The drive path of a host path inside a mapped drive ("C:/KAVRO", the root itself "C:/"); the
// drive whose directory is the longest prefix wins. Any other path is returned unchanged.
std::string hostToDosPath(const std::string& hostPath);

} // namespace dos
