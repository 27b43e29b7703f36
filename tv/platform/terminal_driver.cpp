#include "tv/platform/terminal_driver.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <term.h> // included last: it defines many short macros

namespace {

// xterm mouse reporting: 1000 presses and releases, 1002 motion while a
// button is held, 1006 the SGR form (no 223-column limit, tells which button
// went up). Terminals without 1006 fall back to the X10 form, also decoded.
constexpr const char* mouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* mouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// Everything a signal handler needs, prepared beforehand: handlers may only
// use async-signal-safe calls (write, tcgetattr, tcsetattr, tcgetpgrp,
// sigaction, sigprocmask, sigpending, raise).
struct SignalRestore {
    volatile sig_atomic_t armed = 0; // a driver is open: give the terminal back on a fatal signal
    // Who has the terminal: nobody (a child program, or closed), us (raw mode,
    // our screen), or nobody because we gave it back to stop.
    enum : sig_atomic_t { notOurs, ours, givenBackToStop };
    volatile sig_atomic_t mode = notOurs;
    // A child program has the terminal (suspend), in `quiet` modes.
    volatile sig_atomic_t lent = 0;
    int outFd = -1, inFd = -1;
    termios original{}, raw{}, quiet{};
    // Pre-built bytes, in a buffer that open() grows to fit (never cut):
    // `leave` gives the terminal back, `enter` takes it again; the first
    // `releaseLength` bytes of `leave` do so without leaving our screen.
    char* bytes = nullptr;
    size_t capacity = 0, leaveLength = 0, enterLength = 0, releaseLength = 0;
};
SignalRestore signalRestore;
int wakeWrite = -1;
TTerminalDriver* activeDriver = nullptr;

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

template <class Visit> void forEachEndingSignal(Visit visit) {
    for (int sig : endingSignals)
        visit(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        visit(sig);
}

struct sigaction previousFatal[NSIG];
bool installedFatal[NSIG];
struct sigaction previousWinch, previousStop, previousContinue;
bool installedStop = false;
// SIGTSTP held pending while the event loop runs, and the signalfd it watches
// it through; whether the mask held it before open.
int stopFd = -1;
bool stopBlockedBefore = false;
// A crash from a stack overflow can only be handled on a stack of its own.
alignas(16) char alternateStack[64 * 1024];

// Held back while a handler gives the terminal back or takes it again. From a
// background process group (the shell took the terminal when our parent
// stopped first) tcsetattr, and write under `stty tostop`, would raise
// SIGTTOU and stop the process inside the handler; with SIGTTOU blocked they
// simply proceed.
void addTerminalStopSignals(sigset_t& set) {
    sigaddset(&set, SIGTTOU);
    sigaddset(&set, SIGTTIN);
}

void writeFromSignal(const char* bytes, size_t length) {
    size_t off = 0;
    while (off < length) {
        ssize_t r = ::write(signalRestore.outFd, bytes + off, length - off);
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
    writeFromSignal(signalRestore.bytes, processEnds || foreground ? signalRestore.leaveLength
                                                                   : signalRestore.releaseLength);
    if (foreground || stillRaw()) ::tcsetattr(signalRestore.inFd, TCSANOW, &signalRestore.original);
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
    ::sigaction(sig, &dfl, nullptr);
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
        if (inForeground()) ::tcsetattr(signalRestore.inFd, TCSANOW, &signalRestore.quiet);
        return;
    }
    if (signalRestore.mode == SignalRestore::notOurs) return;
    if (!inForeground()) {
        // Continued in the background (bg, also after a SIGSTOP): nothing is
        // drawn or read until fg.
        signalRestore.mode = SignalRestore::givenBackToStop;
        return;
    }
    // Also when the screen is still ours: whoever stopped us without asking
    // (SIGSTOP) and then ran a shell may have changed the modes.
    ::tcsetattr(signalRestore.inFd, TCSANOW, &signalRestore.raw);
    if (signalRestore.mode == SignalRestore::givenBackToStop)
        writeFromSignal(signalRestore.bytes + signalRestore.leaveLength, signalRestore.enterLength);
    signalRestore.mode = SignalRestore::ours;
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
void holdStops() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &stop, &before);
    stopBlockedBefore = sigismember(&before, SIGTSTP);
    struct sigaction dfl {};
    sigemptyset(&dfl.sa_mask);
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGTSTP, &dfl, nullptr);
    stopFd = ::signalfd(-1, &stop, SFD_NONBLOCK | SFD_CLOEXEC);
}

void releaseStops() {
    if (stopFd >= 0) ::close(stopFd);
    stopFd = -1;
    ::sigaction(SIGTSTP, &previousStop, nullptr);
    if (stopBlockedBefore) return;
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr); // a stop still held happens now
}

// The held SIGTSTP is there: the terminal goes back to its normal modes and
// the main screen, then the stop is let through. A continue that came
// meanwhile has taken the stop away and takes the terminal back (onContinue);
// otherwise the process stops in the unblocking call, and the continue that
// ends the stop takes it back. In an orphaned process group (no shell watches
// it) the kernel drops the stop, and the terminal is taken back here.
void stopForJobControl() {
    sigset_t block, previous;
    sigemptyset(&block);
    sigaddset(&block, SIGCONT);
    addTerminalStopSignals(block); // writing from the background must not stop us here
    ::sigprocmask(SIG_BLOCK, &block, &previous);
    if (signalRestore.armed && signalRestore.mode == SignalRestore::ours) {
        giveBackFromSignal(false);
        signalRestore.mode = SignalRestore::givenBackToStop;
    }
    sigset_t through = previous, held;
    sigdelset(&through, SIGTSTP);
    ::sigorset(&held, &previous, &block);
    ::sigprocmask(SIG_SETMASK, &through, nullptr); // stops here until SIGCONT
    ::sigprocmask(SIG_SETMASK, &held, nullptr);
    takeBackFromSignal();
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void onExit() {
    if (activeDriver) activeDriver->shutdown();
}

// A locale name such as "en_US.UTF-8" or "C.utf8".
bool namesUtf8(const std::string& locale) {
    return locale.find("UTF-8") != std::string::npos || locale.find("utf8") != std::string::npos;
}

long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// ESCDELAY, in milliseconds, as curses programs read it.
int escapeDelayFrom(const std::string& text) {
    if (text.empty()) return TKeyDecoder::defaultEscapeDelayMs;
    char* end = nullptr;
    long ms = std::strtol(text.c_str(), &end, 10);
    if (*end || ms < 0 || ms > 10000) return TKeyDecoder::defaultEscapeDelayMs;
    return int(ms);
}

std::string capString(const char* name) {
    const char* s = tigetstr(name);
    if (!s || s == reinterpret_cast<const char*>(-1)) return {};
    return s;
}

TTermCaps capsFromTerminfo() {
    TTermCaps c;
    c.cup = capString("cup");
    c.hpa = capString("hpa");
    c.vpa = capString("vpa");
    c.cuf = capString("cuf");
    c.cub = capString("cub");
    c.cuu = capString("cuu");
    c.cud = capString("cud");
    c.cuf1 = capString("cuf1");
    c.cub1 = capString("cub1");
    c.cuu1 = capString("cuu1");
    c.cud1 = capString("cud1");
    c.cr = capString("cr");
    c.rep = capString("rep");
    c.ech = capString("ech");
    c.el = capString("el");
    c.sgr0 = capString("sgr0");
    c.setaf = capString("setaf");
    c.setab = capString("setab");
    c.setf = capString("setf");
    c.setb = capString("setb");
    c.bold = capString("bold");
    c.rev = capString("rev");
    c.civis = capString("civis");
    c.cnorm = capString("cnorm");
    c.smam = capString("smam");
    c.rmam = capString("rmam");
    c.bce = tigetflag("bce") > 0;
    c.am = tigetflag("am") > 0;
    c.xenl = tigetflag("xenl") > 0;
    c.colors = std::max(tigetnum("colors"), 0);
    return c;
}

// Plain capability strings as written to the terminal: padding ("$<5>") is
// for tputs' delays and would show up as text.
std::string plain(const char* name) {
    std::string s = capString(name), r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
            size_t e = s.find('>', i);
            if (e != std::string::npos) {
                i = e;
                continue;
            }
        }
        r += s[i];
    }
    return r;
}

void addTerminfoKeys(TKeyDecoder& d) {
    struct Key {
        const char* cap;
        ushort code;
        ushort state;
    };
    static constexpr Key keys[] = {
        {"kcuu1", kbUp, 0},
        {"kcud1", kbDown, 0},
        {"kcub1", kbLeft, 0},
        {"kcuf1", kbRight, 0},
        {"khome", kbHome, 0},
        {"kend", kbEnd, 0},
        {"kpp", kbPgUp, 0},
        {"knp", kbPgDn, 0},
        {"kich1", kbIns, 0},
        {"kdch1", kbDel, 0},
        {"kcbt", kbShiftTab, kbShift},
        {"kf1", kbF1, 0},
        {"kf2", kbF2, 0},
        {"kf3", kbF3, 0},
        {"kf4", kbF4, 0},
        {"kf5", kbF5, 0},
        {"kf6", kbF6, 0},
        {"kf7", kbF7, 0},
        {"kf8", kbF8, 0},
        {"kf9", kbF9, 0},
        {"kf10", kbF10, 0},
        {"kf11", kbF11, 0},
        {"kf12", kbF12, 0},
    };
    for (const Key& k : keys)
        d.addSequence(capString(k.cap), k.code, k.state);
}

} // namespace

TTerminalDriver::TTerminalDriver(int inFd, int outFd) : in_(inFd), out_(outFd) {}

TTerminalDriver::~TTerminalDriver() {
    shutdown();
}

bool TTerminalDriver::open(const TTerminalSettings& settings, std::string& error) {
    if (open_) return true;
    if (activeDriver) {
        error = "The terminal is already in use by another driver.";
        return false;
    }
    if (!::isatty(in_) || !::isatty(out_)) {
        error = "Standard input and output must be a terminal.";
        return false;
    }
    setLocale(settings.ctypeLocale);
    if (!loadTerminal(settings, error)) return false;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        del_curterm(cur_term);
        error = std::string("The terminal cannot be watched for size changes: ") +
                std::strerror(errno) + ".";
        return false;
    }
    wakeRead_ = pipeFds[0];
    wakeWrite = pipeFds[1];
    prepareSignalRestore();
    installSignalHandlers();

    activeDriver = this;
    open_ = true;
    suspended_ = false;
    setRaw();
    signalRestore.armed = 1;
    writeAll(enterBytes_);
    signalRestore.mode = SignalRestore::ours;
    writer_->forgetTerminalState(true);
    return true;
}

void TTerminalDriver::setLocale(const std::string& ctypeLocale) {
    const char* name = ctypeLocale.empty() ? "C" : ctypeLocale.c_str();
    if (!std::setlocale(LC_CTYPE, name) && namesUtf8(ctypeLocale)) {
        // The environment names a UTF-8 locale that is not installed (common in
        // containers): the terminal still speaks UTF-8, and C.UTF-8 is built in.
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    unicode_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// Terminfo's description of the terminal, what the screen writer and the key
// decoder make of it, and the bytes that take the terminal and give it back.
bool TTerminalDriver::loadTerminal(const TTerminalSettings& settings, std::string& error) {
    const std::string& term = settings.term;
    if (term.empty()) {
        error = "The TERM environment variable is not set, so the terminal type is unknown.";
        return false;
    }
    int err = 0;
    if (setupterm(term.c_str(), out_, &err) != 0) {
        error = err == 1   ? "The terminal type \"" + term + "\" cannot show a screen."
                : err == 0 ? "The terminal type \"" + term + "\" is not known to terminfo."
                           : "No terminfo database was found for terminal type \"" + term + "\".";
        return false;
    }
    TTermCaps caps = capsFromTerminfo();
    if (caps.cup.empty()) {
        del_curterm(cur_term);
        error = "The terminal type \"" + term + "\" cannot place the cursor.";
        return false;
    }
    if (::tcgetattr(in_, &original_) != 0) {
        del_curterm(cur_term);
        error =
            std::string("The terminal's settings cannot be read: ") + std::strerror(errno) + ".";
        return false;
    }

    writer_ = std::make_unique<TScreenWriter>(caps, unicode_);
    colors_ = writer_->colorCount() == 1 ? 1 : std::max(caps.colors, writer_->colorCount());
    int cols = tigetnum("cols"), rows = tigetnum("lines");
    fallbackSize_ = TPoint(cols > 0 ? cols : 80, rows > 0 ? rows : 24);
    readSize();
    writer_->resize(size_.x, size_.y);

    decoder_ = TKeyDecoder(unicode_, escapeDelayFrom(settings.escDelay));
    addTerminfoKeys(decoder_);

    // smkx switches the cursor keys and the keypad into the "application"
    // forms that terminfo's key strings describe; both forms are decoded.
    bool mouse = !capString("kmous").empty();
    std::string smkx = plain("smkx"), rmkx = plain("rmkx");
    std::string sgr0 = plain("sgr0"), cnorm = plain("cnorm");
    enterBytes_ = plain("smcup") + smkx + plain("civis") + (mouse ? mouseOn : "");
    suspendBytes_ = (mouse ? mouseOff : "") + sgr0 + cnorm + rmkx;
    resumeBytes_ = smkx + (mouse ? mouseOn : "");
    // Without an alternate screen (linux console, vt100) the last dialog would
    // stay under the shell's prompt: clear it instead.
    std::string rmcup = plain("rmcup");
    leaveBytes_ = suspendBytes_ + (rmcup.empty() ? plain("clear") : rmcup);
    return true;
}

// Everything the signal handlers use, copied where they can reach it.
void TTerminalDriver::prepareSignalRestore() {
    // A signal may arrive in the middle of a flush: CAN first aborts a
    // half-written escape sequence, so the restoring bytes are not swallowed
    // as its parameters. The buffer grows to fit whatever the terminal's
    // description makes of them; no handler reads it while disarmed.
    std::string leave = "\x18" + leaveBytes_, enter = "\x18" + enterBytes_;
    size_t needed = leave.size() + enter.size();
    if (needed > signalRestore.capacity) {
        delete[] signalRestore.bytes;
        signalRestore.bytes = new char[needed];
        signalRestore.capacity = needed;
    }
    std::memcpy(signalRestore.bytes, leave.data(), leave.size());
    std::memcpy(signalRestore.bytes + leave.size(), enter.data(), enter.size());
    signalRestore.leaveLength = leave.size();
    signalRestore.releaseLength = 1 + suspendBytes_.size();
    signalRestore.enterLength = enter.size();
    signalRestore.outFd = out_;
    signalRestore.inFd = in_;
    signalRestore.original = original_;
    signalRestore.raw = rawModes();
    signalRestore.quiet = quietModes();
}

void TTerminalDriver::installSignalHandlers() {
    stack_t altStack{};
    altStack.ss_sp = alternateStack;
    altStack.ss_size = sizeof alternateStack;
    ::sigaltstack(&altStack, nullptr);
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    addTerminalStopSignals(sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGTSTP);
    sa.sa_handler = onFatalSignal;
    sa.sa_flags = SA_ONSTACK;
    forEachEndingSignal([&sa](int sig) {
        installedFatal[sig] = false;
        if (::sigaction(sig, nullptr, &previousFatal[sig]) != 0) return;
        // A signal ignored on purpose (nohup, a shell's background job, a
        // program that wants EPIPE and EFBIG as errors) stays ignored.
        const struct sigaction& previous = previousFatal[sig];
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) return;
        installedFatal[sig] = ::sigaction(sig, &sa, nullptr) == 0;
    });
    struct sigaction winch {};
    sigemptyset(&winch.sa_mask);
    winch.sa_handler = onWinch;
    winch.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &winch, &previousWinch);
    struct sigaction cont = winch;
    sigaddset(&cont.sa_mask, SIGTSTP);
    addTerminalStopSignals(cont.sa_mask);
    cont.sa_handler = onContinue;
    cont.sa_flags = SA_RESTART | SA_ONSTACK;
    ::sigaction(SIGCONT, &cont, &previousContinue);
    // Stopping stays impossible where it was meant to be (SIGTSTP ignored).
    installedStop = ::sigaction(SIGTSTP, nullptr, &previousStop) == 0 &&
                    ((previousStop.sa_flags & SA_SIGINFO) || previousStop.sa_handler != SIG_IGN);
    if (installedStop) holdStops();
    static bool atexitRegistered = false;
    if (!atexitRegistered) atexitRegistered = std::atexit(onExit) == 0;
}

void TTerminalDriver::setRaw() {
    termios raw = rawModes();
    ::tcsetattr(in_, TCSADRAIN, &raw);
}

termios TTerminalDriver::quietModes() const {
    // The terminal's own modes (Ctrl+C and Ctrl+Z reach the job as signals)
    // without echo: what is typed while a child runs is dropped at resume(),
    // and echoed it would only be written over our screen.
    termios quiet = original_;
    quiet.c_lflag &= ~tcflag_t(ECHO | ECHONL);
    return quiet;
}

termios TTerminalDriver::rawModes() const {
    termios raw = original_;
    // ISIG off: Ctrl+C, Ctrl+Z and Ctrl+\ arrive as keys. IXON off: Ctrl+S and
    // Ctrl+Q too, instead of stopping the output. OPOST off: "\n" moves down
    // without a carriage return, as terminfo's cud1 expects.
    raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~tcflag_t(OPOST);
    raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~tcflag_t(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

void TTerminalDriver::readSize() {
    winsize ws{};
    if (::ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
        size_ = TPoint(ws.ws_col, ws.ws_row);
    else
        size_ = fallbackSize_; // a pseudo-terminal nobody gave a size
}

void TTerminalDriver::writeAll(const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t r = ::write(out_, bytes.data() + off, bytes.size() - off);
        if (r > 0) {
            off += size_t(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else if (r < 0 && errno == EAGAIN) {
            pollfd p{out_, POLLOUT, 0};
            ::poll(&p, 1, -1);
        } else {
            return; // the terminal is gone; input will tell
        }
    }
}

void TTerminalDriver::flush(const TScreenBuffer& screen, const TCursorState& cursor) {
    // While a child program has the terminal, or we are stopped in the
    // background, nothing is drawn; the copy of the screen stays as it was,
    // so the next flush after resume is exact.
    if (!open_ || suspended_ || signalRestore.mode != SignalRestore::ours) return;
    std::string bytes = writer_->compose(screen, cursor);
    if (!bytes.empty()) writeAll(bytes);
}

bool TTerminalDriver::nextEvent(TEvent& event, int timeoutMs) {
    if (!open_) return false;
    long long deadline = timeoutMs >= 0 ? nowMs() + timeoutMs : -1;
    for (;;) {
        // Before a pending sequence is settled as Esc, whatever has arrived
        // meanwhile is read: a tail that came while we were busy continues it.
        if (decoder_.settleDue(nowMs())) readInput(0);
        long long t = nowMs();
        if (decoder_.next(event, t)) return true;
        int pending = decoder_.waitMs(t);
        int limit = deadline < 0 ? -1 : int(std::max<long long>(deadline - t, 0));
        int wait = pending < 0 ? limit : limit < 0 ? pending : std::min(pending, limit);
        // Idle waiting blocks here with no time-out: no wake-ups at all
        // until a byte, a size change or a continue arrives. A held mouse
        // button wakes it at the pace of its auto-repeat.
        int input =
            signalRestore.mode == SignalRestore::givenBackToStop ? -1 : in_; // -1: not watched
        pollfd fds[3] = {{input, POLLIN, 0}, {wakeRead_, POLLIN, 0}, {stopFd, POLLIN, 0}};
        int r = ::poll(fds, 3, wait);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bool stopped = fds[2].revents & POLLIN;
        if (stopped) stopForJobControl(); // returns once continued
        if (stopped || (fds[1].revents & POLLIN)) {
            bool continued = stopped;
            char buf[64];
            for (ssize_t n; (n = ::read(wakeRead_, buf, sizeof buf)) > 0;)
                continued |= std::memchr(buf, 'c', size_t(n)) != nullptr;
            if (continued) decoder_.reset(); // what was typed while stopped was the shell's
            if (signalRestore.mode == SignalRestore::givenBackToStop) claimFromBackground();
            if (signalRestore.mode != SignalRestore::ours) continue;
            // A new size, or a screen that was given away while stopped: the
            // next flush paints every cell.
            readSize();
            writer_->resize(size_.x, size_.y);
            writer_->forgetTerminalState(); // a resizing terminal may move the cursor
            event = TEvent();
            event.what = evScreenResized;
            return true;
        }
        if (fds[0].revents & POLLNVAL) hangUp(); // input closed under us: never spin on it
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            readInput(0);
            continue;
        }
        if (r == 0 && deadline >= 0 && nowMs() >= deadline && !decoder_.settleDue(nowMs()))
            return false;
    }
}

// Continued in the background (bg): a full-screen program can do nothing
// there, so it asks for the terminal as any job does. Setting the modes from
// the background stops the job with SIGTTOU, so the shell shows it stopped,
// and its fg sends SIGCONT, which takes the terminal. When the job is in
// front already (fg of a running job sends no signal) this takes it at once.
void TTerminalDriver::claimFromBackground() {
    struct sigaction ttou {};
    sigset_t mask;
    if (::sigaction(SIGTTOU, nullptr, &ttou) != 0 || ::sigprocmask(SIG_BLOCK, nullptr, &mask) != 0)
        return;
    // Then the modes would change under the shell without a stop: wait for a SIGCONT instead.
    if ((!(ttou.sa_flags & SA_SIGINFO) && ttou.sa_handler == SIG_IGN) ||
        sigismember(&mask, SIGTTOU))
        return;
    termios raw = rawModes();
    ::tcsetattr(in_, TCSADRAIN, &raw); // stops here while in the background
    sigset_t block, previous;
    sigemptyset(&block);
    sigaddset(&block, SIGTSTP);
    sigaddset(&block, SIGCONT);
    addTerminalStopSignals(block);
    ::sigprocmask(SIG_BLOCK, &block, &previous);
    takeBackFromSignal();
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void TTerminalDriver::readInput(int waitMs) {
    // While the terminal is given back (stopped, or continued in the
    // background) what is typed is the shell's.
    if (signalRestore.mode == SignalRestore::givenBackToStop) return;
    pollfd p{in_, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return;
    if (p.revents & POLLNVAL) hangUp();
    // Never wait in read: another reader of the terminal (the shell, while we
    // ran in the background) may have taken the bytes poll saw, and a read
    // that waits would keep a continue from being seen until the next key.
    char buf[4096];
    size_t want = sizeof buf;
    int available = 0;
    if (!(p.revents & (POLLHUP | POLLERR)) && ::ioctl(in_, FIONREAD, &available) == 0) {
        if (available <= 0) return;
        want = std::min(want, size_t(available));
    }
    ssize_t n = ::read(in_, buf, want);
    if (n > 0)
        decoder_.feed(std::string_view(buf, size_t(n)), nowMs());
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        hangUp();
}

void TTerminalDriver::hangUp() {
    // The terminal is gone (end of input in raw mode means a hang-up). End
    // as the kernel's SIGHUP would; when SIGHUP is ignored, end as a fatal error.
    shutdown();
    ::raise(SIGHUP);
    std::exit(3);
}

void TTerminalDriver::suspend() {
    if (!open_ || suspended_) return;
    signalRestore.mode = SignalRestore::notOurs; // a stop now leaves the terminal to the child
    writeAll(suspendBytes_);
    termios quiet = quietModes();
    ::tcsetattr(in_, TCSADRAIN, &quiet);
    signalRestore.lent = 1;
    suspended_ = true;
}

void TTerminalDriver::resume() {
    if (!open_ || !suspended_) return;
    signalRestore.lent = 0;
    setRaw();
    signalRestore.mode = SignalRestore::ours;
    ::tcflush(in_, TCIFLUSH); // what was typed for the child is not for us
    decoder_.reset();
    writeAll(resumeBytes_);
    writer_->forgetTerminalState(); // the child moved the cursor and changed the pen
    suspended_ = false;
}

void TTerminalDriver::shutdown() {
    if (!open_) return;
    signalRestore.armed = 0;
    signalRestore.mode = SignalRestore::notOurs;
    signalRestore.lent = 0;
    writeAll(leaveBytes_);
    ::tcsetattr(in_, TCSADRAIN, &original_);
    forEachEndingSignal([](int sig) {
        // Put back only what is still ours: a disposition set since (SIGPIPE
        // ignored after open) stays.
        struct sigaction now {};
        if (installedFatal[sig] && ::sigaction(sig, nullptr, &now) == 0 &&
            !(now.sa_flags & SA_SIGINFO) && now.sa_handler == onFatalSignal)
            ::sigaction(sig, &previousFatal[sig], nullptr);
        installedFatal[sig] = false;
    });
    ::sigaction(SIGWINCH, &previousWinch, nullptr);
    ::sigaction(SIGCONT, &previousContinue, nullptr);
    if (installedStop) releaseStops();
    installedStop = false;
    ::close(wakeRead_);
    ::close(wakeWrite);
    wakeRead_ = wakeWrite = -1;
    del_curterm(cur_term);
    activeDriver = nullptr;
    open_ = false;
    suspended_ = false;
}
