#include "tv/platform/terminal_driver.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "tv/platform/system_calls.h"
#include "tv/platform/terminfo.h"

namespace {

using Holder = TTerminalSignals::Holder;

// xterm mouse reporting: 1000 presses and releases, 1002 motion while a
// button is held, 1006 the SGR form (no 223-column limit, tells which button
// went up). Terminals without 1006 fall back to the X10 form, also decoded.
constexpr const char* mouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* mouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

constexpr const char* cannotChangeModes = "The terminal's settings cannot be changed";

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

} // namespace

TTerminalDriver::TTerminalDriver(int inFd, int outFd) : in_(inFd), out_(outFd) {}

TTerminalDriver::~TTerminalDriver() {
    shutdown();
}

bool TTerminalDriver::open(const TTerminalSettings& settings, std::string& error) {
    if (open_) return true;
    if (TTerminalSignals::inUse()) {
        error = "The terminal is already in use by another driver.";
        return false;
    }
    if (!::isatty(in_) || !::isatty(out_)) {
        error = "Standard input and output must be a terminal.";
        return false;
    }
    setLocale(settings.ctypeLocale);
    if (!loadTerminal(settings, error)) return false;
    TTerminalSignals::Terminal terminal;
    terminal.inFd = in_;
    terminal.outFd = out_;
    terminal.original = original_;
    terminal.raw = rawModes();
    terminal.quiet = quietModes();
    terminal.enter = enterBytes_;
    terminal.release = suspendBytes_;
    terminal.leave = leaveBytes_;
    if (!signals_.install(terminal, *this, error)) return false;
    if (!setModes(terminal.raw)) {
        error = std::string(cannotChangeModes) + ": " + std::strerror(errno) + ".";
        signals_.uninstall();
        return false;
    }

    open_ = true;
    suspended_ = false;
    signals_.arm();
    writeAll(enterBytes_);
    signals_.setHolder(Holder::driver);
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

// The terminal's description, what the screen writer and the key decoder make
// of it, and the bytes that take the terminal and give it back.
bool TTerminalDriver::loadTerminal(const TTerminalSettings& settings, std::string& error) {
    TTerminfo terminfo;
    if (!terminfo.load(settings.term, out_, error)) return false;
    if (::tcgetattr(in_, &original_) != 0) {
        error =
            std::string("The terminal's settings cannot be read: ") + std::strerror(errno) + ".";
        return false;
    }

    TTermCaps caps = terminfo.caps();
    if (settings.noColor) {
        // Without colour capabilities the writer shows the views as on a
        // vt100: light backgrounds in reverse video, bright text in bold.
        caps.setaf.clear();
        caps.setab.clear();
        caps.setf.clear();
        caps.setb.clear();
        caps.colors = 0;
    }
    writer_ = std::make_unique<TScreenWriter>(caps, unicode_);
    colors_ = writer_->colorCount() == 1 ? 1 : std::max(caps.colors, writer_->colorCount());
    fallbackSize_ = terminfo.size();
    readSize();
    writer_->resize(size_.x, size_.y);

    decoder_ = TKeyDecoder(unicode_, escapeDelayFrom(settings.escDelay));
    for (const TTerminfo::Key& key : terminfo.keys())
        decoder_.addSequence(key.sequence, key.code, key.state);

    // smkx switches the cursor keys and the keypad into the "application"
    // forms that terminfo's key strings describe; both forms are decoded.
    const TTerminfo::Switches& s = terminfo.switches();
    bool mouse = terminfo.mouse();
    enterBytes_ = s.smcup + s.smkx + s.civis + (mouse ? mouseOn : "");
    suspendBytes_ = (mouse ? mouseOff : "") + s.sgr0 + s.cnorm + s.rmkx;
    resumeBytes_ = s.smkx + (mouse ? mouseOn : "");
    // Without an alternate screen (linux console, vt100) the last dialog would
    // stay under the shell's prompt: clear it instead.
    leaveBytes_ = suspendBytes_ + (s.rmcup.empty() ? s.clear : s.rmcup);
    return true;
}

bool TTerminalDriver::setModes(const termios& modes) {
    return tv::sys::tcsetattr(in_, TCSADRAIN, modes) == 0;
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
    if (!open_ || suspended_ || signals_.holder() != Holder::driver) return;
    const std::string& bytes = writer_->compose(screen, cursor);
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
        int input = signals_.holder() == Holder::givenBackToStop ? -1 : in_; // -1: not watched
        pollfd fds[3] = {
            {input, POLLIN, 0}, {signals_.wakeFd(), POLLIN, 0}, {signals_.stopFd(), POLLIN, 0}};
        int r = ::poll(fds, 3, wait);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bool stopped = fds[2].revents & POLLIN;
        if (stopped) signals_.stopForJobControl(); // returns once continued
        if (stopped || (fds[1].revents & POLLIN)) {
            bool continued = signals_.readWakes() || stopped;
            if (continued) decoder_.reset(); // what was typed while stopped was the shell's
            if (signals_.holder() == Holder::givenBackToStop) signals_.claimFromBackground();
            if (signals_.lost()) loseTerminal(); // the handler has said why
            if (signals_.holder() != Holder::driver) continue;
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

void TTerminalDriver::readInput(int waitMs) {
    // While the terminal is given back (stopped, or continued in the
    // background) what is typed is the shell's.
    if (signals_.holder() == Holder::givenBackToStop) return;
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

void TTerminalDriver::loseTerminal() {
    shutdown();
    std::exit(3);
}

void TTerminalDriver::suspend() {
    if (!open_ || suspended_) return;
    signals_.setHolder(Holder::nobody); // a stop now leaves the terminal to the child
    writeAll(suspendBytes_);
    if (!setModes(quietModes())) {
        TTerminalSignals::report(cannotChangeModes, errno);
        loseTerminal();
    }
    signals_.setLent(true);
    suspended_ = true;
}

void TTerminalDriver::resume() {
    if (!open_ || !suspended_) return;
    signals_.setLent(false);
    if (!setModes(rawModes())) {
        TTerminalSignals::report(cannotChangeModes, errno);
        loseTerminal();
    }
    signals_.setHolder(Holder::driver);
    ::tcflush(in_, TCIFLUSH); // what was typed for the child is not for us
    decoder_.reset();
    writeAll(resumeBytes_);
    writer_->forgetTerminalState(); // the child moved the cursor and changed the pen
    suspended_ = false;
}

void TTerminalDriver::shutdown() {
    if (!open_) return;
    signals_.disarm();
    writeAll(leaveBytes_);
    if (!setModes(original_))
        TTerminalSignals::report("The terminal's settings cannot be put back", errno);
    signals_.uninstall();
    open_ = false;
    suspended_ = false;
}
