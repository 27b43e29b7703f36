// The system calls with which the terminal driver sets the terminal's modes
// and the process's signal handling, each behind one seam: a test can make any
// of them fail with an errno of its choosing, to see that the failure is
// reported and the terminal left as it was.
#pragma once

#include <csignal>
#include <termios.h>

namespace tv::sys {

enum class Call { tcsetattr, sigaction, signalfd };

// Consulted before each call, with the signal for sigaction (0 otherwise): 0
// lets the call run, anything else is the errno it fails with. Signal handlers
// make these calls too, so the hook must be async-signal-safe. Null (the
// default) lets every call run.
using FaultHook = int (*)(Call call, int signal);
void setFaultHook(FaultHook hook);

// tcsetattr, carried on when a signal interrupts it. Async-signal-safe.
int tcsetattr(int fd, int when, const termios& modes);
// Async-signal-safe.
int sigaction(int signal, const struct sigaction* action, struct sigaction* previous);
// A new signalfd for `mask`, or -1.
int signalfd(const sigset_t& mask, int flags);

} // namespace tv::sys
