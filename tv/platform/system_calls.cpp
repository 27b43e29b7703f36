#include "tv/platform/system_calls.h"

#include <cerrno>
#include <sys/signalfd.h>

namespace tv::sys {

namespace {
// Set by tests before the calls it concerns; read in signal handlers.
FaultHook faultHook = nullptr;

// True, with errno set, when the hook says this call fails.
bool injected(Call call, int signal = 0) {
    FaultHook hook = faultHook;
    if (!hook) return false;
    int error = hook(call, signal);
    if (error == 0) return false;
    errno = error;
    return true;
}
} // namespace

void setFaultHook(FaultHook hook) {
    faultHook = hook;
}

int tcsetattr(int fd, int when, const termios& modes) {
    if (injected(Call::tcsetattr)) return -1;
    int r;
    // TCSADRAIN waits for the output to drain, which a signal may interrupt.
    while ((r = ::tcsetattr(fd, when, &modes)) != 0 && errno == EINTR) {
    }
    return r;
}

int sigaction(int signal, const struct sigaction* action, struct sigaction* previous) {
    return injected(Call::sigaction, signal) ? -1 : ::sigaction(signal, action, previous);
}

int signalfd(const sigset_t& mask, int flags) {
    return injected(Call::signalfd) ? -1 : ::signalfd(-1, &mask, flags);
}

} // namespace tv::sys
