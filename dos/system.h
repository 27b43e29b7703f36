#pragma once

// A `system` that runs a command line as DOS's C library does, without any shell: the line is
// split into words (command_line.h), drive paths among the words and the redirection target
// are translated to host paths (drives.h), and the program is started with posix_spawn.

#include "dos/command_line.h"

#include <functional>
#include <string>

namespace dos {

// The program (first word) is looked up beside the running executable, then on $PATH; a word
// holding '/' is a path. Standard output goes to the `>`/`>>` target (mode 0666 before the
// umask); standard input is the caller's. SIGINT and SIGQUIT are ignored while the child runs
// and are at their defaults in the child. The child stays in the caller's process group (a stop
// of the job stops both); SIGTERM or SIGHUP that reaches the caller meanwhile ends the child
// first (that signal, SIGKILL after a second), then takes its course with the caller's handler.
//
// Standard error is the caller's when `errorTail` is null. Otherwise it never reaches the
// caller's terminal: it is read through a pipe while the child runs (so a child that floods it
// neither blocks nor fills a disk), and its last errorTailLimit bytes end up in *errorTail.
//
// Returns -1 with errno set when the program cannot be started (EINVAL: bad or empty line;
// ENOENT: not found, or a word or the redirection target on a drive that cannot be resolved;
// EACCES: not executable), else its exit code, or 128 plus the signal number that ended it. A
// null line answers 1 (a command processor is available).
int system(const char* commandLine, std::string* errorTail = nullptr);

constexpr size_t errorTailLimit = 8192;

// 0 when `system` would find the program `name` (a first word) and may start it, else the errno
// it would fail with (ENOENT: not found, EACCES: not executable). Starts nothing.
int programStartError(const std::string& name);

// A data file the program is shipped with, by its plain name: the name itself when such a file
// is in the current directory, else the path beside the running executable (the directory
// `system` searches first) when it is there, else the name unchanged, so that whoever opens it
// reports it missing under that name.
std::string dataFile(const std::string& name);

// Seam for tests: a runner that is set receives every command line (and the caller's errorTail,
// which may be null) instead of the spawning implementation, and its result is returned. An
// empty runner restores the real one.
using Runner = std::function<int(const char* commandLine, std::string* errorTail)>;
void setRunner(Runner runner);

// Seam for tests: the directory searched before $PATH. Empty restores the directory of the
// running executable.
void setProgramDirectory(std::string directory);

} // namespace dos
