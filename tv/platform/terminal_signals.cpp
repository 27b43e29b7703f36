#include "tv/platform/terminal_signals.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "tv/platform/system_calls.h"

namespace {

using Holder = TTerminalSignals::Holder;

// Everything a signal handler needs, prepared beforehand: handlers may only
// use async-signal-safe calls (write, tcgetattr, tcsetattr, tcgetpgrp,
// sigaction, sigprocmask, sigpending, raise).
struct SignalRestore {
    volatile sig_atomic_t armed = 0; // a driver is open: give the terminal back on a fatal signal
    volatile Holder holder = Holder::nobody;
    // A child program has the terminal (suspend), in `quiet` modes.
    volatile sig_atomic_t lent = 0;
    // Taking the terminal back after a continue failed.
    volatile sig_atomic_t lost = 0;
    int outFd = -1, inFd = -1;
    termios original{}, raw{}, quiet{};
    // Pre-built bytes, in a buffer that install() grows to fit (never cut):
    // `leave` gives the terminal back, `enter` takes it again; the first
    // `releaseLength` bytes of `leave` do so without leaving our screen.
    char* bytes = nullptr;
    size_t capacity = 0, leaveLength = 0, enterLength = 0, releaseLength = 0;
};
SignalRestore signalRestore;
// The pipe that wakes the event loop.
int wakeRead = -1, wakeWrite = -1;
TDriver* owner = nullptr;

// Every signal whose default action ends the process, SIGKILL aside (nothing
// can catch it), and the real-time ones from SIGRTMIN to SIGRTMAX.
constexpr int endingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#elif defined(SIGPOLL)
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// Stops at the first signal for which visit answers false; answers whether all were visited.
template <class Visit> bool forEachEndingSignal(Visit visit) {
    for (int sig : endingSignals)
        if (!visit(sig)) return false;
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        if (!visit(sig)) return false;
    return true;
}

struct sigaction previousFatal[NSIG];
bool installedFatal[NSIG];
struct sigaction previousWinch, previousContinue, previousStop;
bool installedWinch = false, installedContinue = false;
// SIGTSTP held pending while the event loop runs, and the signalfd it watches
// it through; whether the mask held it before.
bool holdingStops = false;
int stopFd = -1;
bool stopBlockedBefore = false;
// A crash from a stack overflow can only be handled on a stack of its own.
alignas(16) char alternateStack[64 * 1024];

bool ignored(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

// Held back while a handler gives the terminal back or takes it again. From a
// background process group (the shell took the terminal when our parent
// stopped first) tcsetattr, and write under `stty tostop`, would raise
// SIGTTOU and stop the process inside the handler; with SIGTTOU blocked they
// simply proceed.
void addTerminalStopSignals(sigset_t& set) {
    sigaddset(&set, SIGTTOU);
    sigaddset(&set, SIGTTIN);
}

void writeFromSignal(int fd, const char* bytes, size_t length) {
    size_t off = 0;
    while (off < length) {
        ssize_t r = ::write(fd, bytes + off, length - off);
        if (r > 0)
            off += size_t(r);
        else if (r < 0 && errno == EINTR)
            continue;
        else
            break;
    }
}

// True when our process group has the terminal, or when it is not our
// controlling terminal at all (then nobody else can take it).
bool inForeground() {
    pid_t foreground = ::tcgetpgrp(signalRestore.inFd);
    return foreground < 0 || foreground == ::getpgrp();
}

// The modes we set are still there: nobody (a shell that took the terminal)
// has put its own in their place.
bool stillRaw() {
    termios now{};
    if (::tcgetattr(signalRestore.inFd, &now) != 0) return false;
    const termios& raw = signalRestore.raw;
    return now.c_iflag == raw.c_iflag && now.c_oflag == raw.c_oflag && now.c_lflag == raw.c_lflag;
}

// The caller blocks SIGTTOU. A shell that has already taken the terminal has
// set its own modes (its line editor's): those are left alone. When the
// process goes on (a stop), a shell that has the terminal already may have
// written its "Stopped" line and prompt onto our screen: the screen stays, so
// that they stay in sight, as a child program's output does after suspend().
void giveBackFromSignal(bool processEnds) {
    bool foreground = inForeground();
    writeFromSignal(signalRestore.outFd, signalRestore.bytes,
                    processEnds || foreground ? signalRestore.leaveLength
                                              : signalRestore.releaseLength);
    if ((foreground || stillRaw()) &&
        tv::sys::tcsetattr(signalRestore.inFd, TCSANOW, signalRestore.original) != 0)
        TTerminalSignals::report("The terminal's settings cannot be put back", errno);
}

void restoreFromSignal() {
    if (!signalRestore.armed) return;
    signalRestore.armed = 0;
    giveBackFromSignal(true);
}

// Wakes the event loop: 'w' the size changed, 'c' continued after a stop.
void wake(char why) {
    if (wakeWrite < 0) return;
    [[maybe_unused]] ssize_t r = ::write(wakeWrite, &why, 1);
}

void onFatalSignal(int sig) {
    int savedErrno = errno;
    restoreFromSignal();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    if (tv::sys::sigaction(sig, &dfl, nullptr) != 0) {
        // Raised again, the signal would come back here for ever.
        TTerminalSignals::report("The program cannot end by its signal", errno);
        ::_exit(128 + sig);
    }
    // Delivered with the default action once this handler returns (a fault
    // signal strikes again at the same instruction).
    ::raise(sig);
    errno = savedErrno;
}

void onWinch(int) {
    int savedErrno = errno;
    wake('w');
    errno = savedErrno;
}

// Raw mode again, and our screen when it was given away, unless a child
// program has the terminal or we run in the background (the shell's fg sends
// SIGCONT once more, after giving us the terminal). The caller blocks SIGTTOU.
void takeBackFromSignal() {
    if (!signalRestore.armed) return;
    if (signalRestore.lent) {
        // A shell that had the terminal while the job was stopped has put its
        // own modes in place; the child's run goes on without echo.
        if (inForeground() &&
            tv::sys::tcsetattr(signalRestore.inFd, TCSANOW, signalRestore.quiet) != 0)
            TTerminalSignals::report("The terminal's settings cannot be changed", errno);
        return;
    }
    if (signalRestore.holder == Holder::nobody) return;
    if (!inForeground()) {
        // Continued in the background (bg, also after a SIGSTOP): nothing is
        // drawn or read until fg.
        signalRestore.holder = Holder::givenBackToStop;
        return;
    }
    // Also when the screen is still ours: whoever stopped us without asking
    // (SIGSTOP) and then ran a shell may have changed the modes.
    if (tv::sys::tcsetattr(signalRestore.inFd, TCSANOW, signalRestore.raw) != 0) {
        // Nothing is drawn any more; the event loop gives the terminal back
        // for good and ends the program.
        TTerminalSignals::report("The terminal's settings cannot be changed", errno);
        signalRestore.holder = Holder::nobody;
        signalRestore.lost = 1;
        return;
    }
    if (signalRestore.holder == Holder::givenBackToStop)
        writeFromSignal(signalRestore.outFd, signalRestore.bytes + signalRestore.leaveLength,
                        signalRestore.enterLength);
    signalRestore.holder = Holder::driver;
}

// SIGCONT: raw mode and our screen again at once (before anything else is
// written), then the event loop repaints the whole screen. In the background
// the terminal is left alone (taking it would stop us again); the SIGCONT of
// the shell's fg comes back here.
void onContinue(int) {
    int savedErrno = errno;
    takeBackFromSignal();
    wake('c');
    errno = savedErrno;
}

void onExit() {
    if (owner) owner->shutdown();
}

sigset_t onlyStop() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    return stop;
}

// SIGTSTP from outside (kill, a job-control shell; Ctrl+Z typed in raw mode
// is a key) keeps its default action but is held pending, and the event loop
// watches it through a signalfd. When it is there, the loop gives the terminal
// back and then lets that very signal through, which stops the process.
//
// Nothing is ever sent to stop the process anew. A stop generated now would
// throw away a SIGCONT that the shell's fg sent meanwhile (the kernel discards
// a pending continue when a stop is generated), and the process would stay
// stopped with nobody to continue it. The other way round, a SIGCONT that
// comes while the stop is held throws the held stop away: then the process
// simply goes on. Whatever order the stop and the continue reach the process
// and its parent in, it ends up running, or stopped with its shell knowing.
//
// On failure nothing stays changed: SIGTSTP is neither held nor handled
// differently, errno tells why.
bool holdStops() {
    sigset_t stop = onlyStop(), before;
    if (::sigprocmask(SIG_BLOCK, &stop, &before) != 0) return false;
    stopBlockedBefore = sigismember(&before, SIGTSTP);
    struct sigaction dfl {};
    sigemptyset(&dfl.sa_mask);
    dfl.sa_handler = SIG_DFL;
    if (tv::sys::sigaction(SIGTSTP, &dfl, nullptr) == 0) {
        stopFd = tv::sys::signalfd(stop, SFD_NONBLOCK | SFD_CLOEXEC);
        if (stopFd >= 0) {
            holdingStops = true;
            return true;
        }
        int error = errno;
        if (tv::sys::sigaction(SIGTSTP, &previousStop, nullptr) != 0)
            TTerminalSignals::report("The handling of SIGTSTP cannot be put back", errno);
        errno = error;
    }
    int error = errno;
    if (!stopBlockedBefore) ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    errno = error;
    return false;
}

void releaseStops() {
    if (!holdingStops) return;
    holdingStops = false;
    ::close(stopFd);
    stopFd = -1;
    if (tv::sys::sigaction(SIGTSTP, &previousStop, nullptr) != 0)
        TTerminalSignals::report("The handling of SIGTSTP cannot be put back", errno);
    if (stopBlockedBefore) return;
    sigset_t stop = onlyStop();
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr); // a stop still held happens now
}

std::string failure(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error) + ".";
}

} // namespace

bool TTerminalSignals::inUse() {
    return owner != nullptr;
}

bool TTerminalSignals::install(const Terminal& terminal, TDriver& driver, std::string& error) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = failure("The terminal cannot be watched for size changes", errno);
        return false;
    }
    wakeRead = pipeFds[0];
    wakeWrite = pipeFds[1];
    installed_ = true;
    owner = &driver;

    // A signal may arrive in the middle of a flush: CAN first aborts a
    // half-written escape sequence, so the restoring bytes are not swallowed
    // as its parameters. The buffer grows to fit whatever the terminal's
    // description makes of them; no handler reads it while disarmed.
    std::string leave = "\x18" + terminal.leave, enter = "\x18" + terminal.enter;
    size_t needed = leave.size() + enter.size();
    if (needed > signalRestore.capacity) {
        delete[] signalRestore.bytes;
        signalRestore.bytes = new char[needed];
        signalRestore.capacity = needed;
    }
    std::memcpy(signalRestore.bytes, leave.data(), leave.size());
    std::memcpy(signalRestore.bytes + leave.size(), enter.data(), enter.size());
    signalRestore.leaveLength = leave.size();
    signalRestore.releaseLength = 1 + terminal.release.size();
    signalRestore.enterLength = enter.size();
    signalRestore.outFd = terminal.outFd;
    signalRestore.inFd = terminal.inFd;
    signalRestore.original = terminal.original;
    signalRestore.raw = terminal.raw;
    signalRestore.quiet = terminal.quiet;
    signalRestore.lost = 0;

    stack_t altStack{};
    altStack.ss_sp = alternateStack;
    altStack.ss_size = sizeof alternateStack;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    addTerminalStopSignals(sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGTSTP);
    sa.sa_handler = onFatalSignal;
    sa.sa_flags = SA_ONSTACK;
    bool fatalHandled =
        ::sigaltstack(&altStack, nullptr) == 0 && forEachEndingSignal([&sa](int sig) {
            installedFatal[sig] = false;
            if (tv::sys::sigaction(sig, nullptr, &previousFatal[sig]) != 0) return false;
            // A signal ignored on purpose (nohup, a shell's background job, a
            // program that wants EPIPE and EFBIG as errors) stays ignored.
            if (ignored(previousFatal[sig])) return true;
            installedFatal[sig] = tv::sys::sigaction(sig, &sa, nullptr) == 0;
            return installedFatal[sig];
        });
    if (!fatalHandled) {
        error =
            failure("The terminal cannot be given back on a signal that ends the program", errno);
        uninstall();
        return false;
    }

    struct sigaction winch {};
    sigemptyset(&winch.sa_mask);
    winch.sa_handler = onWinch;
    winch.sa_flags = SA_RESTART;
    installedWinch = tv::sys::sigaction(SIGWINCH, &winch, &previousWinch) == 0;
    if (!installedWinch) {
        error = failure("The terminal cannot be watched for size changes", errno);
        uninstall();
        return false;
    }

    struct sigaction cont = winch;
    sigaddset(&cont.sa_mask, SIGTSTP);
    addTerminalStopSignals(cont.sa_mask);
    cont.sa_handler = onContinue;
    cont.sa_flags = SA_RESTART | SA_ONSTACK;
    installedContinue = tv::sys::sigaction(SIGCONT, &cont, &previousContinue) == 0;
    // Stopping stays possible only where it was meant to be (SIGTSTP not ignored).
    if (!installedContinue || tv::sys::sigaction(SIGTSTP, nullptr, &previousStop) != 0 ||
        (!ignored(previousStop) && !holdStops())) {
        error = failure("The terminal cannot be given back while the program is stopped", errno);
        uninstall();
        return false;
    }

    static bool atexitRegistered = false;
    if (!atexitRegistered) atexitRegistered = std::atexit(onExit) == 0;
    return true;
}

void TTerminalSignals::uninstall() {
    if (!installed_) return;
    forEachEndingSignal([](int sig) {
        // Put back only what is still ours: a disposition set since (SIGPIPE
        // ignored after open) stays.
        struct sigaction now {};
        if (installedFatal[sig] && tv::sys::sigaction(sig, nullptr, &now) == 0 &&
            !(now.sa_flags & SA_SIGINFO) && now.sa_handler == onFatalSignal &&
            tv::sys::sigaction(sig, &previousFatal[sig], nullptr) != 0) {
            const char* abbreviation = sigabbrev_np(sig);
            std::string what = "The handling of " +
                               (abbreviation ? std::string("SIG") + abbreviation
                                             : "signal " + std::to_string(sig)) +
                               " cannot be put back";
            report(what.c_str(), errno);
        }
        installedFatal[sig] = false;
        return true;
    });
    if (installedWinch && tv::sys::sigaction(SIGWINCH, &previousWinch, nullptr) != 0)
        report("The handling of SIGWINCH cannot be put back", errno);
    if (installedContinue && tv::sys::sigaction(SIGCONT, &previousContinue, nullptr) != 0)
        report("The handling of SIGCONT cannot be put back", errno);
    installedWinch = installedContinue = false;
    releaseStops();
    ::close(wakeRead);
    ::close(wakeWrite);
    wakeRead = wakeWrite = -1;
    owner = nullptr;
    installed_ = false;
}

void TTerminalSignals::arm() {
    signalRestore.armed = 1;
}

void TTerminalSignals::disarm() {
    signalRestore.armed = 0;
    signalRestore.holder = Holder::nobody;
    signalRestore.lent = 0;
}

TTerminalSignals::Holder TTerminalSignals::holder() const {
    return signalRestore.holder;
}

void TTerminalSignals::setHolder(Holder holder) {
    signalRestore.holder = holder;
}

void TTerminalSignals::setLent(bool lent) {
    signalRestore.lent = lent ? 1 : 0;
}

int TTerminalSignals::wakeFd() const {
    return wakeRead;
}

int TTerminalSignals::stopFd() const {
    return ::stopFd;
}

bool TTerminalSignals::lost() const {
    return signalRestore.lost;
}

bool TTerminalSignals::readWakes() {
    bool continued = false;
    char buf[64];
    for (ssize_t n; (n = ::read(wakeRead, buf, sizeof buf)) > 0;)
        continued |= std::memchr(buf, 'c', size_t(n)) != nullptr;
    return continued;
}

// The held SIGTSTP is there: the terminal goes back to its normal modes and
// the main screen, then the stop is let through. A continue that came
// meanwhile has taken the stop away and takes the terminal back (onContinue);
// otherwise the process stops in the unblocking call, and the continue that
// ends the stop takes it back. In an orphaned process group (no shell watches
// it) the kernel drops the stop, and the terminal is taken back here.
void TTerminalSignals::stopForJobControl() {
    sigset_t block, previous;
    sigemptyset(&block);
    sigaddset(&block, SIGCONT);
    addTerminalStopSignals(block); // writing from the background must not stop us here
    ::sigprocmask(SIG_BLOCK, &block, &previous);
    if (signalRestore.armed && signalRestore.holder == Holder::driver) {
        giveBackFromSignal(false);
        signalRestore.holder = Holder::givenBackToStop;
    }
    sigset_t through = previous, held;
    sigdelset(&through, SIGTSTP);
    ::sigorset(&held, &previous, &block);
    ::sigprocmask(SIG_SETMASK, &through, nullptr); // stops here until SIGCONT
    ::sigprocmask(SIG_SETMASK, &held, nullptr);
    takeBackFromSignal();
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Continued in the background (bg): a full-screen program can do nothing
// there, so it asks for the terminal as any job does. Setting the modes from
// the background stops the job with SIGTTOU, so the shell shows it stopped,
// and its fg sends SIGCONT, which takes the terminal. When the job is in
// front already (fg of a running job sends no signal) this takes it at once.
void TTerminalSignals::claimFromBackground() {
    struct sigaction ttou {};
    sigset_t mask;
    if (tv::sys::sigaction(SIGTTOU, nullptr, &ttou) != 0 ||
        ::sigprocmask(SIG_BLOCK, nullptr, &mask) != 0)
        return;
    // Then the modes would change under the shell without a stop: wait for a SIGCONT instead.
    if (ignored(ttou) || sigismember(&mask, SIGTTOU)) return;
    // Stops here while in the background. Its failure is left to the
    // takeBackFromSignal below: from an orphaned process group the kernel
    // refuses (EIO) instead of stopping, and then the terminal stays given back.
    tv::sys::tcsetattr(signalRestore.inFd, TCSADRAIN, signalRestore.raw);
    sigset_t block, previous;
    sigemptyset(&block);
    sigaddset(&block, SIGTSTP);
    sigaddset(&block, SIGCONT);
    addTerminalStopSignals(block);
    ::sigprocmask(SIG_BLOCK, &block, &previous);
    takeBackFromSignal();
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void TTerminalSignals::report(const char* what, int error) {
    const char* name = program_invocation_short_name;
    // strerrordesc_np reads a table: no locale, no buffer, safe in a handler.
    const char* why = strerrordesc_np(error);
    const char* parts[] = {name, ": ", what, ": ", why ? why : "Unknown error", ".\n"};
    for (const char* part : parts)
        writeFromSignal(STDERR_FILENO, part, std::strlen(part));
}
