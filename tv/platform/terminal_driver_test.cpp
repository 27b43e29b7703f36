#include "tv/platform/terminal_driver.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tv/platform/system_calls.h"

namespace {

const std::string smcup = "\x1b[?1049h", rmcup = "\x1b[?1049l";
const std::string mouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
const std::string mouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
const std::string showCursor = "\x1b[?25h", hideCursor = "\x1b[?25l";

bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

// The settings of an xterm with UTF-8.
TTerminalSettings xtermUtf8() {
    TTerminalSettings s;
    s.term = "xterm-256color";
    s.ctypeLocale = "C.UTF-8";
    return s;
}

// A pseudo-terminal of 80 x 25, driven as an xterm with UTF-8.
class TerminalDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        saveEnv("TERMINFO");
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
        ASSERT_EQ(::tcgetattr(slave_, &cooked_), 0);
    }

    void TearDown() override {
        if (master_ >= 0) ::close(master_);
        ::close(slave_);
        for (auto& [name, value] : env_) {
            if (value.first)
                ::setenv(name.c_str(), value.second.c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    void saveEnv(const char* name) {
        const char* v = std::getenv(name);
        env_.push_back({name, {v != nullptr, v ? v : ""}});
    }

    // Everything the terminal was sent, once it has been quiet for a while.
    std::string drain(int quietMs = 60) {
        std::string out;
        char buf[4096];
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, quietMs) <= 0) return out;
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) return out;
            out.append(buf, size_t(n));
        }
    }

    void type(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

    tcflag_t localModes() {
        termios t{};
        ::tcgetattr(slave_, &t);
        return t.c_lflag;
    }

    int master_ = -1, slave_ = -1;
    termios cooked_{};
    TTerminalSettings settings_ = xtermUtf8();
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> env_;
};

// A real invalid memory access (not a signal sent), which the undefined
// behaviour checker must let happen.
__attribute__((no_sanitize("undefined"))) void writeThroughNull() {
    *static_cast<volatile int*>(nullptr) = 1;
}

int overflowStack(int depth) {
    volatile char frame[1024];
    frame[0] = char(depth);
    if (depth < 0) return 0; // never: keeps the recursion from being called infinite
    return overflowStack(depth + 1) + frame[0];
}

TScreenBuffer greeting(int w, int h) {
    TScreenBuffer s;
    s.resize(w, h);
    const char* text = "Hello";
    for (int i = 0; text[i]; ++i)
        s.at(2 + i, 1) = TScreenCell{char32_t(text[i]), 0x1F};
    return s;
}

// In a child process: shows "Hello" on the terminal until Ctrl+Q, painting it
// anew whenever asked to; exits 0 then (99: could not open, 98: input ended).
[[noreturn]] void showGreetingUntilCtrlQ(int terminal, const TTerminalSettings& settings) {
    TTerminalDriver d(terminal, terminal);
    std::string error;
    if (!d.open(settings, error)) ::_exit(99);
    TScreenBuffer s = greeting(80, 25);
    d.flush(s, TCursorState{});
    TEvent e;
    while (d.nextEvent(e, -1)) {
        if (e.what == evScreenResized) d.flush(s, TCursorState{});
        if (e.what == evKeyDown && e.keyDown.keyCode == kbCtrlQ) {
            d.shutdown();
            ::_exit(0);
        }
    }
    ::_exit(98);
}

TEST_F(TerminalDriverTest, OpenTakesTheTerminalAndShutdownGivesItBack) {
    TTerminalDriver d(slave_, slave_);
    std::string error;
    ASSERT_TRUE(d.open(settings_, error)) << error;
    std::string sent = drain();
    EXPECT_TRUE(contains(sent, smcup));
    EXPECT_TRUE(contains(sent, "\x1b[?1h\x1b=")); // keypad transmit
    EXPECT_TRUE(contains(sent, hideCursor));
    EXPECT_TRUE(contains(sent, mouseOn));
    tcflag_t raw = localModes();
    EXPECT_FALSE(raw & (ICANON | ECHO | ISIG));
    EXPECT_EQ(d.size(), TPoint(80, 25));
    EXPECT_TRUE(d.unicode());
    EXPECT_EQ(d.colors(), 256);

    d.shutdown();
    sent = drain();
    EXPECT_TRUE(contains(sent, mouseOff));
    EXPECT_TRUE(contains(sent, showCursor));
    EXPECT_TRUE(contains(sent, rmcup));
    EXPECT_EQ(localModes(), cooked_.c_lflag);
    d.shutdown();
    EXPECT_EQ(drain(), "");
}

TEST_F(TerminalDriverTest, RefusesWhatItCannotDrive) {
    struct Case {
        const char* term; // nullptr: unset
        bool useDevNull;
        std::string error;
    };
    const Case cases[] = {
        {"xterm-256color", true, "Standard input and output must be a terminal."},
        {nullptr, false,
         "The TERM environment variable is not set, so the terminal type is unknown."},
        {"no-such-terminal-kx", false,
         "The terminal type \"no-such-terminal-kx\" is not known to terminfo."},
        {"dumb", false, "The terminal type \"dumb\" cannot place the cursor."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        settings_.term = c.term ? c.term : "";
        int devNull = ::open("/dev/null", O_RDWR);
        int fd = c.useDevNull ? devNull : slave_;
        TTerminalDriver d(fd, fd);
        std::string error;
        EXPECT_FALSE(d.open(settings_, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(drain(20), "") << "the terminal is left alone";
        EXPECT_EQ(localModes(), cooked_.c_lflag);
        ::close(devNull);
    }
}

// The locale for characters decides between UTF-8 and ASCII line graphics; a
// UTF-8 locale that is not installed still means a UTF-8 terminal.
TEST_F(TerminalDriverTest, LocaleFromTheSettingsDecidesUnicode) {
    struct Case {
        const char* locale;
        bool unicode;
    };
    const Case cases[] = {
        {"C.UTF-8", true}, {"C.utf8", true}, {"xx_NOWHERE.UTF-8", true}, {"C", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        settings_.ctypeLocale = c.locale;
        TTerminalDriver d(slave_, slave_);
        std::string error;
        ASSERT_TRUE(d.open(settings_, error)) << error;
        EXPECT_EQ(d.unicode(), c.unicode);
        d.shutdown();
        drain(20);
    }
}

TEST_F(TerminalDriverTest, KeysArriveAsEvents) {
    TTerminalDriver d(slave_, slave_);
    std::string error;
    ASSERT_TRUE(d.open(settings_, error)) << error;
    TEvent e;
    EXPECT_FALSE(d.nextEvent(e, 0));
    EXPECT_FALSE(d.nextEvent(e, 30));

    type("\x1b[Ax\x1b[<0;3;4M");
    ASSERT_TRUE(d.nextEvent(e, 2000));
    EXPECT_EQ(e.keyDown.keyCode, kbUp);
    ASSERT_TRUE(d.nextEvent(e, 2000));
    EXPECT_EQ(e.keyDown.keyCode, 0x2D78); // 'x'
    ASSERT_TRUE(d.nextEvent(e, 2000));
    EXPECT_EQ(e.what, evMouseDown);
    EXPECT_EQ(e.mouse.where, TPoint(2, 3));

    type("\x1b"); // a lone Esc is settled after a short wait, also without a time-out
    ASSERT_TRUE(d.nextEvent(e, -1));
    EXPECT_EQ(e.keyDown.keyCode, kbEsc);

    type("\x03"); // Ctrl+C is a key, not a signal
    ASSERT_TRUE(d.nextEvent(e, 2000));
    EXPECT_EQ(e.keyDown.keyCode, kbCtrlC);
}

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// An arrow key must never become Esc (which leaves every page): a sequence
// split across two writes a few milliseconds apart is one key, also when this
// process was busy and reads the tail only after the delay has passed.
TEST_F(TerminalDriverTest, SplitSequenceIsStillOneKey) {
    TTerminalDriver d(slave_, slave_);
    std::string error;
    ASSERT_TRUE(d.open(settings_, error)) << error;
    TEvent e;
    type("\x1b[");
    EXPECT_FALSE(d.nextEvent(e, 0)); // the head is read, the decoder waits for more
    sleepMs(5);
    type("A");
    ASSERT_TRUE(d.nextEvent(e, 2000));
    EXPECT_EQ(e.keyDown.keyCode, kbUp);

    type("\x1b");
    EXPECT_FALSE(d.nextEvent(e, 0)); // the head is read, the decoder waits for more
    sleepMs(5);
    type("[B");
    sleepMs(TKeyDecoder::defaultEscapeDelayMs * 3); // busy elsewhere
    ASSERT_TRUE(d.nextEvent(e, 2000));
    EXPECT_EQ(e.keyDown.keyCode, kbDown);
    EXPECT_FALSE(d.nextEvent(e, 0));
}

// ESCDELAY (milliseconds, as curses reads it) sets how long a lone ESC waits.
TEST_F(TerminalDriverTest, EscDelayComesFromTheEnvironment) {
    struct Case {
        const char* value; // nullptr: unset
        int delay;
    };
    const Case cases[] = {
        {nullptr, TKeyDecoder::defaultEscapeDelayMs},
        {"400", 400},
        {"10", 10},
        {"0", 0},
        {"soon", TKeyDecoder::defaultEscapeDelayMs},
        {"-5", TKeyDecoder::defaultEscapeDelayMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        settings_.escDelay = c.value ? c.value : "";
        TTerminalDriver d(slave_, slave_);
        std::string error;
        ASSERT_TRUE(d.open(settings_, error)) << error;
        TEvent e;
        Clock::time_point start = Clock::now();
        type("\x1b");
        ASSERT_TRUE(d.nextEvent(e, 5000));
        long long took = msSince(start);
        EXPECT_EQ(e.keyDown.keyCode, kbEsc);
        // Not sooner than the delay; the driver's clock counts whole
        // milliseconds, so a reading may lag behind this one by one.
        EXPECT_GE(took + 1, c.delay);
        if (c.delay >= 400) {
            // A tail within the delay still makes one key.
            type("\x1b");
            sleepMs(150);
            type("[C");
            ASSERT_TRUE(d.nextEvent(e, 5000));
            EXPECT_EQ(e.keyDown.keyCode, kbRight);
        }
        d.shutdown();
        drain(20);
    }
}

// A held button repeats: a press without a release gives evMouseAuto at the
// last place, the first after the delay, then at the interval; the release
// ends them.
TEST_F(TerminalDriverTest, HeldButtonRepeatsUntilReleased) {
    TTerminalDriver d(slave_, slave_);
    std::string error;
    ASSERT_TRUE(d.open(settings_, error)) << error;
    TEvent e;
    Clock::time_point pressed = Clock::now();
    type("\x1b[<0;10;3M");
    ASSERT_TRUE(d.nextEvent(e, 2000));
    ASSERT_EQ(e.what, evMouseDown);
    type("\x1b[<32;12;3M");
    ASSERT_TRUE(d.nextEvent(e, 2000));
    ASSERT_EQ(e.what, evMouseMove);

    std::vector<long long> at;
    while (at.size() < 4) {
        ASSERT_TRUE(d.nextEvent(e, 5000)) << "no auto-repeat after " << at.size();
        ASSERT_EQ(e.what, evMouseAuto);
        EXPECT_EQ(e.mouse.where, TPoint(11, 2));
        EXPECT_EQ(e.mouse.buttons, mbLeftButton);
        at.push_back(msSince(pressed));
    }
    // Never early (both clocks count whole milliseconds); a late one does
    // not push the pace back.
    for (size_t i = 0; i < at.size(); ++i)
        EXPECT_GE(at[i] + 1,
                  TKeyDecoder::autoRepeatDelayMs + int(i) * TKeyDecoder::autoRepeatIntervalMs)
            << i;

    type("\x1b[<0;12;3m");
    do
        ASSERT_TRUE(d.nextEvent(e, 2000));
    while (e.what == evMouseAuto);
    EXPECT_EQ(e.what, evMouseUp);
    EXPECT_FALSE(d.nextEvent(e, 3 * TKeyDecoder::autoRepeatDelayMs)) << "still repeating";
}

TEST_F(TerminalDriverTest, FlushWritesOnlyWhatChanged) {
    TTerminalDriver d(slave_, slave_);
    std::string error;
    ASSERT_TRUE(d.open(settings_, error)) << error;
    drain();
    TScreenBuffer s = greeting(80, 25);
    d.flush(s, TCursorState{});
    EXPECT_TRUE(contains(drain(), "Hello"));
    d.flush(s, TCursorState{});
    EXPECT_EQ(drain(), "");
}

TEST_F(TerminalDriverTest, NoColorShowsTheScreenInBoldAndReverse) {
    // A grey dialog's bright text (white on light grey): colours with the
    // terminal's own; bold and reverse video, and no colour at all, with NO_COLOR.
    TScreenBuffer s;
    s.resize(80, 25);
    for (int i = 0; i < 5; ++i)
        s.at(2 + i, 1) = TScreenCell{char32_t("Hello"[i]), 0x7F};
    for (bool noColor : {false, true}) {
        SCOPED_TRACE(noColor ? "NO_COLOR" : "colours");
        TTerminalDriver d(slave_, slave_);
        TTerminalSettings settings = settings_;
        settings.noColor = noColor;
        std::string error;
        ASSERT_TRUE(d.open(settings, error)) << error;
        drain();
        d.flush(s, TCursorState{});
        std::string bytes = drain();
        EXPECT_TRUE(contains(bytes, "Hello"));
        EXPECT_EQ(d.colors(), noColor ? 1 : 256);
        // setaf/setab of xterm-256color: ESC [ 3x m / ESC [ 4x m, or their 256-colour forms.
        bool colour = contains(bytes, "\x1b[3") || contains(bytes, "\x1b[4") ||
                      contains(bytes, "\x1b[9") || contains(bytes, "\x1b[10");
        EXPECT_EQ(colour, !noColor) << bytes;
        if (noColor) {
            EXPECT_TRUE(contains(bytes, "\x1b[7m")) << bytes; // reverse
            EXPECT_TRUE(contains(bytes, "\x1b[1m")) << bytes; // bold
        }
        d.shutdown();
        drain();
    }
}

TEST_F(TerminalDriverTest, ResizeIsAnEventAndRepaintsFully) {
    TTerminalDriver d(slave_, slave_);
    std::string error;
    ASSERT_TRUE(d.open(settings_, error)) << error;
    d.flush(greeting(80, 25), TCursorState{});
    drain();

    winsize ws{};
    ws.ws_row = 30;
    ws.ws_col = 100;
    ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &ws), 0);
    ::raise(SIGWINCH); // the pseudo-terminal is not our controlling terminal
    TEvent e;
    ASSERT_TRUE(d.nextEvent(e, 2000));
    EXPECT_EQ(e.what, evScreenResized);
    EXPECT_EQ(d.size(), TPoint(100, 30));
    d.flush(greeting(100, 30), TCursorState{});
    EXPECT_TRUE(contains(drain(), "Hello"));
}

TEST_F(TerminalDriverTest, SuspendKeepsTheScreenEchoesNothingAndResumeDropsTypedKeys) {
    TTerminalDriver d(slave_, slave_);
    std::string error;
    ASSERT_TRUE(d.open(settings_, error)) << error;
    TScreenBuffer s = greeting(80, 25);
    d.flush(s, TCursorState{});
    drain();

    d.suspend();
    std::string sent = drain();
    EXPECT_TRUE(contains(sent, mouseOff));
    EXPECT_TRUE(contains(sent, showCursor));
    EXPECT_FALSE(contains(sent, rmcup)) << "the child's output shows over our screen";
    // The terminal's own modes, Ctrl+C and Ctrl+Z as signals, but no echo.
    EXPECT_EQ(localModes(), cooked_.c_lflag & ~tcflag_t(ECHO | ECHONL));
    d.flush(s, TCursorState{}); // nothing is drawn while the child has the terminal
    EXPECT_EQ(drain(), "");
    type("typed meanwhile\r\n");
    EXPECT_EQ(drain(), "") << "keys typed during the run are written over the screen";

    d.resume();
    sent = drain();
    EXPECT_TRUE(contains(sent, mouseOn));
    EXPECT_FALSE(localModes() & (ICANON | ECHO));
    type("y");
    TEvent e;
    ASSERT_TRUE(d.nextEvent(e, 2000));
    EXPECT_EQ(std::string(e.keyDown.text, e.keyDown.textLength), "y");

    d.flush(s, TCursorState{}); // redraws nothing, but sets cursor state anew
    sent = drain();
    EXPECT_FALSE(contains(sent, "Hello"));
    EXPECT_TRUE(contains(sent, hideCursor));
}

// Stopped and continued while a child runs: the shell that had the terminal
// meanwhile put its echo back, and the continue takes it away again.
TEST_F(TerminalDriverTest, ContinueWhileAChildRunsKeepsTheEchoOff) {
    TTerminalDriver d(slave_, slave_);
    std::string error;
    ASSERT_TRUE(d.open(settings_, error)) << error;
    d.suspend();
    ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &cooked_), 0);
    ::raise(SIGCONT);
    EXPECT_EQ(localModes(), cooked_.c_lflag & ~tcflag_t(ECHO | ECHONL));
    d.resume();
    EXPECT_FALSE(localModes() & (ICANON | ECHO));
    d.shutdown();
    EXPECT_EQ(localModes(), cooked_.c_lflag);
}

// What the terminal shows after the private modes in `sent` (CSI ? n h/l):
// alternate screen, mouse reporting, cursor keys' application mode, cursor.
struct ScreenModes {
    bool alternate = false, mouse = false, keypad = false, cursorHidden = false;
    friend bool operator==(const ScreenModes&, const ScreenModes&) = default;
};

ScreenModes screenModesAfter(const std::string& sent) {
    ScreenModes m;
    for (size_t at = sent.find("\x1b[?"); at != std::string::npos;
         at = sent.find("\x1b[?", at + 1)) {
        size_t end = sent.find_first_not_of("0123456789;", at + 3);
        if (end == std::string::npos || (sent[end] != 'h' && sent[end] != 'l')) continue;
        bool on = sent[end] == 'h';
        std::string params = sent.substr(at + 3, end - at - 3) + ";";
        for (size_t p = 0, semi; (semi = params.find(';', p)) != std::string::npos; p = semi + 1) {
            int mode = std::atoi(params.substr(p, semi - p).c_str());
            if (mode == 1049 || mode == 47 || mode == 1047) m.alternate = on;
            if (mode == 1000 || mode == 1002 || mode == 1003 || mode == 1006) m.mouse = on;
            if (mode == 1) m.keypad = on;
            if (mode == 25) m.cursorHidden = !on;
        }
    }
    return m;
}

std::string describe(const ScreenModes& m) {
    return std::string("alternate ") + (m.alternate ? "on" : "off") + ", mouse " +
           (m.mouse ? "on" : "off") + ", keypad " + (m.keypad ? "on" : "off") + ", cursor " +
           (m.cursorHidden ? "hidden" : "shown");
}

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// Every signal whose default action ends the process: all of them but the
// ones that stop, continue or are ignored by default, SIGKILL (nothing can
// catch it) and the two below SIGRTMIN that the C library keeps for itself.
std::vector<int> signalsThatEndTheProcess() {
    std::vector<int> list;
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
        if (sig > 31 && sig < SIGRTMIN) continue;
        if (sig == SIGKILL || sig == SIGSTOP || sig == SIGTSTP || sig == SIGTTIN ||
            sig == SIGTTOU || sig == SIGCONT || sig == SIGCHLD || sig == SIGURG || sig == SIGWINCH)
            continue;
        list.push_back(sig);
    }
    return list;
}

// Child processes that leave in different ways; the terminal must be given
// back every time: the same termios and, from what was written, the main
// screen, no mouse reporting, normal cursor keys and a visible cursor. A
// signal ignored before the driver opens stays ignored.
TEST_F(TerminalDriverTest, TerminalIsRestoredOnEveryWayOut) {
    struct Case {
        std::string name;
        void (*leave)();      // nullptr: raise(sig)
        int sig;              // the signal raised, and the one that must end the child
        bool ignored = false; // sig is ignored before open: the child lives on and calls exit()
    };
    std::vector<Case> cases = {
        {"exit()", [] { std::exit(0); }, 0},
        {"abort()", [] { std::abort(); }, SIGABRT},
        {"segmentation fault", [] { writeThroughNull(); }, SIGSEGV},
        {"stack overflow", [] { overflowStack(0); }, SIGSEGV},
        {"SIGPIPE ignored", nullptr, SIGPIPE, true},
        {"SIGXFSZ ignored", nullptr, SIGXFSZ, true},
        {"SIGUSR1 ignored", nullptr, SIGUSR1, true},
    };
    for (int sig : signalsThatEndTheProcess())
        cases.push_back({std::string("raise ") + (sigabbrev_np(sig) ? sigabbrev_np(sig) : "RT") +
                             " (" + std::to_string(sig) + ")",
                         nullptr, sig});
    termios before{};
    ASSERT_EQ(::tcgetattr(slave_, &before), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            if (c.sig) ::signal(c.sig, c.ignored ? SIG_IGN : SIG_DFL);
            ::close(master_);
            // Never destroyed: only the driver's own exit handler can restore.
            auto* d = new TTerminalDriver(slave_, slave_);
            std::string error;
            if (!d->open(settings_, error)) ::_exit(99);
            if (c.leave)
                c.leave();
            else
                ::raise(c.sig);
            if (c.ignored) std::exit(0);
            ::_exit(98);
        }
        std::string sent;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0)
            sent += drain(10);
        sent += drain(10);
        if (c.sig && !c.ignored) {
            ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
            EXPECT_EQ(WTERMSIG(status), c.sig);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        size_t enter = sent.find(smcup);
        ASSERT_NE(enter, std::string::npos);
        ASSERT_NE(sent.find(mouseOn, enter), std::string::npos)
            << "the driver never took the terminal";
        EXPECT_EQ(describe(screenModesAfter(sent)), describe(ScreenModes{}));
        termios after{};
        ASSERT_EQ(::tcgetattr(slave_, &after), 0);
        EXPECT_TRUE(sameModes(after, before)) << "the terminal's modes were not put back";
    }
}

// A stop from outside (kill -TSTP, a job-control shell) gives the terminal
// back before the process stops; SIGCONT takes it again, and the screen is
// painted anew in full.
TEST_F(TerminalDriverTest, StopGivesTheTerminalBackAndContinueRedraws) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A process group of its own with its parent in the session: a stop
        // is not dropped as it is for an orphaned group.
        ::setpgid(0, 0);
        ::signal(SIGTSTP, SIG_DFL);
        ::close(master_);
        showGreetingUntilCtrlQ(slave_, settings_);
    }
    std::string sent;
    for (int i = 0; i < 200 && !contains(sent, "Hello"); ++i)
        sent += drain(10);
    ASSERT_TRUE(contains(sent, "Hello"));

    ASSERT_EQ(::kill(pid, SIGTSTP), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
    sent = drain();
    EXPECT_TRUE(contains(sent, rmcup));
    EXPECT_TRUE(contains(sent, mouseOff));
    EXPECT_TRUE(contains(sent, showCursor));
    EXPECT_EQ(localModes(), cooked_.c_lflag) << "raw mode while stopped";

    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    sent.clear();
    for (int i = 0; i < 200 && !contains(sent, "Hello"); ++i)
        sent += drain(10);
    size_t enter = sent.find(smcup);
    ASSERT_NE(enter, std::string::npos) << "not taken again: " << ::testing::PrintToString(sent);
    EXPECT_NE(sent.find(mouseOn, enter), std::string::npos);
    EXPECT_NE(sent.find("Hello", enter), std::string::npos) << "the screen was not painted again";
    EXPECT_FALSE(localModes() & (ICANON | ECHO));

    type("\x11"); // Ctrl+Q ends the child
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(localModes(), cooked_.c_lflag);
}

// Reads /proc/PID/stat's state letter ('T' stopped), or '?' when it is gone.
char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t paren = text.rfind(')');
    return paren == std::string::npos || paren + 2 >= text.size() ? '?' : text[paren + 2];
}

// True while PID waits in a write(2): the driver giving the terminal back
// to a terminal whose output is full.
bool waitsInWrite(pid_t pid) {
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    return (call >> number) && number == SYS_write;
}

// A job-control shell in miniature, with the pseudo-terminal as its
// controlling terminal. It runs a job as `bash -c './kirnex; ...'` does: a
// script process in a group of its own that starts a driver process and
// waits for it. On request it waits for the script to stop, takes the
// terminal back as a shell does when its job stops, and gives it to the job
// again with SIGCONT, as fg does.
class MiniShell {
public:
    MiniShell(int slave, int master) {
        int toShell[2], fromShell[2];
        if (::pipe(toShell) != 0 || ::pipe(fromShell) != 0) return;
        shell_ = ::fork();
        if (shell_ == 0) {
            ::close(master);
            ::close(toShell[1]);
            ::close(fromShell[0]);
            runShell(slave, toShell[0], fromShell[1]);
        }
        ::close(toShell[0]);
        ::close(fromShell[1]);
        commands_ = toShell[1];
        replies_ = fromShell[0];
        for (int i = 0; i < 2; ++i) {
            Message m{};
            if (::read(replies_, &m, sizeof m) != ssize_t(sizeof m)) return;
            (m.tag == 'j' ? job_ : driver_) = m.value;
        }
    }
    ~MiniShell() {
        if (job_ > 0) ::kill(-job_, SIGKILL);
        if (shell_ > 0) {
            ::kill(shell_, SIGKILL);
            ::waitpid(shell_, nullptr, 0);
        }
        if (commands_ >= 0) ::close(commands_);
        ::close(replies_);
    }

    bool started() const { return shell_ > 0 && job_ > 0 && driver_ > 0; }
    pid_t job() const { return job_; }
    pid_t driver() const { return driver_; }
    // Waits until the script has stopped and takes the terminal.
    bool scriptStoppedAndTerminalTaken() { return ask('s') == 1; }
    // fg: the terminal to the job, then SIGCONT to it.
    void fg() { ask('f'); }
    // bg: SIGCONT to the job, the terminal stays with the shell.
    void bg() { ask('g'); }
    // Waits for the job to end: the script's exit code.
    int finish() {
        int code = ask('q');
        ::close(commands_); // the shell's end of input: it leaves
        commands_ = -1;
        ::waitpid(shell_, nullptr, 0);
        shell_ = job_ = -1;
        return code;
    }

private:
    struct Message {
        char tag;
        int value;
    };

    int ask(char command) {
        if (::write(commands_, &command, 1) != 1) return -1;
        Message m{};
        return ::read(replies_, &m, sizeof m) == ssize_t(sizeof m) ? m.value : -1;
    }

    [[noreturn]] static void runShell(int slave, int commands, int replies) {
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        ::signal(SIGTTOU, SIG_IGN); // as shells do, to hand the terminal around
        pid_t job = ::fork();
        if (job == 0) runScript(slave, replies);
        ::setpgid(job, job);
        send(replies, 'j', job);
        for (char c; ::read(commands, &c, 1) == 1;) {
            int status = 0, answer = 0;
            if (c == 's') { // up to 5 seconds
                pid_t r = 0;
                for (int i = 0; i < 500 && (r = ::waitpid(job, &status, WUNTRACED | WNOHANG)) == 0;
                     ++i)
                    ::usleep(10000);
                ::tcsetpgrp(slave, ::getpgrp());
                answer = r == job && WIFSTOPPED(status) ? 1 : 0;
            } else if (c == 'f' || c == 'g') {
                if (c == 'f') ::tcsetpgrp(slave, job);
                ::kill(-job, SIGCONT);
            } else if (c == 'q') {
                while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
                }
                answer = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            send(replies, 'r', answer);
        }
        ::_exit(0);
    }

    [[noreturn]] static void runScript(int slave, int replies) {
        ::setpgid(0, 0);
        sigset_t ttou, previous;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        ::sigprocmask(SIG_BLOCK, &ttou, &previous);
        ::tcsetpgrp(slave, ::getpgrp());
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        ::signal(SIGTTOU, SIG_DFL);
        ::signal(SIGTSTP, SIG_DFL);
        pid_t driver = ::fork();
        if (driver == 0) showGreetingUntilCtrlQ(slave, xtermUtf8());
        send(replies, 'd', driver);
        int status = 0;
        while (::waitpid(driver, &status, 0) < 0 && errno == EINTR) {
        }
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }

    static void send(int fd, char tag, int value) {
        Message m{tag, value};
        [[maybe_unused]] ssize_t r = ::write(fd, &m, sizeof m);
    }

    pid_t shell_ = -1, job_ = -1, driver_ = -1;
    int commands_ = -1, replies_ = -1;
};

// Started by a script in an interactive shell, the job stopped and fg typed:
// the driver gives the terminal back while it is stopped and takes it again
// at fg, whichever order the stop and the continue reach it and its parent.
TEST_F(TerminalDriverTest, StoppedUnderAScriptComesBackAtFg) {
    enum class Order {
        together,      // kill -TSTP -- -PGID
        scriptFirst,   // the shell has the terminal before the driver sees the stop
        continueEarly, // fg while the driver is still giving the terminal back
        background     // bg first: the job stops again as it asks for the terminal
    };
    struct Case {
        const char* name;
        Order order;
    };
    const Case cases[] = {
        {"the whole job stopped", Order::together},
        {"the whole job stopped, again", Order::together},
        {"the script stops first", Order::scriptFirst},
        {"fg before the driver has stopped", Order::continueEarly},
        {"bg, then fg", Order::background},
    };
    auto waitFor = [](auto done) {
        for (int i = 0; i < 500; ++i) {
            if (done()) return true;
            sleepMs(10);
        }
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MiniShell shell(slave_, master_);
        ASSERT_TRUE(shell.started());
        pid_t driver = shell.driver();
        std::string sent;
        ASSERT_TRUE(waitFor([&] { return contains(sent += drain(0), "Hello"); }));

        int filler = -1;
        if (c.order == Order::continueEarly) {
            // Fill the terminal's output, so that the driver, giving the
            // terminal back before it stops, waits in its first write.
            filler = ::open(::ptsname(master_), O_WRONLY | O_NOCTTY | O_NONBLOCK);
            ASSERT_GE(filler, 0);
            // The kernel moves written bytes on to the reading side a little
            // later, which makes room again: fill until it stays full.
            std::string block(4096, 'x');
            int quietRounds = 0;
            for (int round = 0; round < 500 && quietRounds < 3; ++round) {
                bool wrote = false;
                for (size_t size : {size_t(4096), size_t(1)})
                    while (::write(filler, block.data(), size) > 0)
                        wrote = true;
                ASSERT_EQ(errno, EAGAIN);
                quietRounds = wrote ? 0 : quietRounds + 1;
                sleepMs(10);
            }
            ASSERT_EQ(quietRounds, 3) << "the terminal's output never stayed full";
        }
        // The script alone, or the whole job.
        pid_t target = c.order == Order::scriptFirst ? shell.job() : -shell.job();
        ASSERT_EQ(::kill(target, SIGTSTP), 0);
        ASSERT_TRUE(shell.scriptStoppedAndTerminalTaken());
        sent.clear();
        if (c.order == Order::scriptFirst) {
            ASSERT_EQ(::kill(driver, SIGTSTP), 0);
        }

        if (c.order == Order::continueEarly) {
            ASSERT_TRUE(waitFor([&] { return waitsInWrite(driver); }))
                << "the driver never began to give the terminal back";
            shell.fg();
            ::close(filler);
        } else {
            ASSERT_TRUE(waitFor([&] {
                sent += drain(0);
                return processState(driver) == 'T';
            })) << "the driver did not stop";
            sent += drain();
            EXPECT_TRUE(contains(sent, mouseOff));
            EXPECT_TRUE(contains(sent, showCursor));
            // The shell had the terminal first and may have written on our
            // screen: it stays, with the shell's lines in sight.
            if (c.order == Order::scriptFirst) {
                EXPECT_FALSE(contains(sent, rmcup));
            }
            EXPECT_EQ(localModes(), cooked_.c_lflag) << "raw mode while stopped";
            sent.clear();
            if (c.order == Order::background) {
                shell.bg();
                ASSERT_TRUE(shell.scriptStoppedAndTerminalTaken())
                    << "the job ran on in the background";
                ASSERT_TRUE(waitFor([&] { return processState(driver) == 'T'; }));
                EXPECT_EQ(localModes(), cooked_.c_lflag) << "raw mode set from the background";
                EXPECT_EQ(screenModesAfter(sent += drain()).mouse, false);
            }
            shell.fg();
        }

        bool back = waitFor([&] {
            sent += drain(0);
            size_t enter = sent.rfind(smcup);
            return processState(driver) != 'T' && enter != std::string::npos &&
                   sent.find("Hello", enter) != std::string::npos;
        });
        ASSERT_TRUE(back) << "not back after fg: state " << processState(driver) << ", sent "
                          << ::testing::PrintToString(sent.substr(0, 300));
        EXPECT_FALSE(localModes() & (ICANON | ECHO | ISIG));
        type("\x11"); // Ctrl+Q: keys work
        EXPECT_EQ(shell.finish(), 0);
        drain();
        EXPECT_EQ(localModes(), cooked_.c_lflag);
    }
}

// However long the terminal's description makes the bytes that give it back,
// a signal sends all of them.
TEST_F(TerminalDriverTest, LongRestoreBytesAreNeverCut) {
    std::string filler;
    for (int i = 0; i < 300; ++i)
        filler += "\\E[39m";
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kirnex-terminfo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "src") << "kirnex-long|restore strings longer than any fixed buffer,\n"
                               << "\trmcup=" << filler << "\\E[?1049l,\n\tuse=xterm-256color,\n";
    std::string tic =
        "tic -x -o '" + dir.string() + "' '" + (dir / "src").string() + "' 2>/dev/null";
    if (std::system(tic.c_str()) != 0) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "tic cannot build a terminfo entry here";
    }
    ::setenv("TERMINFO", dir.c_str(), 1);
    settings_.term = "kirnex-long";
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGTERM, SIG_DFL);
        ::close(master_);
        auto* d = new TTerminalDriver(slave_, slave_);
        std::string error;
        if (!d->open(settings_, error)) ::_exit(99);
        ::raise(SIGTERM);
        ::_exit(98);
    }
    std::string sent;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0)
        sent += drain(10);
    sent += drain(10);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    std::string longRmcup;
    for (int i = 0; i < 300; ++i)
        longRmcup += "\x1b[39m";
    longRmcup += rmcup;
    size_t enter = sent.find(smcup);
    ASSERT_NE(enter, std::string::npos);
    EXPECT_NE(sent.find(longRmcup, enter), std::string::npos) << "the restoring bytes were cut";
    EXPECT_EQ(localModes(), cooked_.c_lflag);
}

// One injected failure: the call of kind `call` (for sigaction: on `signal`)
// that comes after `skip` others of its kind fails with `error`, once.
struct Fault {
    tv::sys::Call call;
    int signal = 0;
    int skip = 0;
    int error = EIO;
};

// Read from signal handlers too: plain, async-signal-safe state.
Fault injectedFault;
volatile sig_atomic_t faultCalls = 0, faultHit = 0;

int failInjected(tv::sys::Call call, int signal) {
    const Fault& f = injectedFault;
    if (faultHit || call != f.call || (f.signal && signal != f.signal)) return 0;
    int calls = faultCalls;
    faultCalls = calls + 1;
    if (calls < f.skip) return 0;
    faultHit = 1;
    return f.error;
}

// Makes the fault happen while it lives.
class InjectedFault {
public:
    explicit InjectedFault(const Fault& fault) {
        injectedFault = fault;
        faultCalls = 0;
        faultHit = 0;
        tv::sys::setFaultHook(failInjected);
    }
    ~InjectedFault() { tv::sys::setFaultHook(nullptr); }
    InjectedFault(const InjectedFault&) = delete;
    InjectedFault& operator=(const InjectedFault&) = delete;
    bool hit() const { return faultHit; }
};

const char* callName(tv::sys::Call call) {
    switch (call) {
    case tv::sys::Call::tcsetattr: return "tcsetattr";
    case tv::sys::Call::sigaction: return "sigaction";
    case tv::sys::Call::signalfd: return "signalfd";
    }
    return "?";
}

// The signals whose handling the driver changes while open.
const int watchedSignals[] = {SIGTSTP, SIGCONT, SIGWINCH, SIGTERM, SIGHUP, SIGSEGV, SIGRTMAX};

struct Dispositions {
    void (*handler[NSIG])(int) = {};
    bool stopBlocked = false;
};

Dispositions currentDispositions() {
    Dispositions d;
    for (int sig : watchedSignals) {
        struct sigaction now {};
        ::sigaction(sig, nullptr, &now);
        d.handler[sig] = now.sa_handler;
    }
    sigset_t mask;
    ::sigprocmask(SIG_BLOCK, nullptr, &mask);
    d.stopBlocked = sigismember(&mask, SIGTSTP);
    return d;
}

// A call that fails while open sets the terminal up: open says which and
// why, and leaves the terminal, the signals' handling and the signal mask as
// they were (a stop is not held back for good); a later open works.
TEST_F(TerminalDriverTest, FailedCallInOpenLeavesEverythingAsItWas) {
    using tv::sys::Call;
    const std::string stopped = "The terminal cannot be given back while the program is stopped: ";
    const std::string ending =
        "The terminal cannot be given back on a signal that ends the program: ";
    struct Case {
        const char* name;
        Fault fault;
        std::string error;
    };
    const Case cases[] = {
        {"raw mode",
         {Call::tcsetattr},
         "The terminal's settings cannot be changed: Input/output error."},
        {"stops watched", {Call::signalfd, 0, 0, EMFILE}, stopped + "Too many open files."},
        {"SIGTSTP read", {Call::sigaction, SIGTSTP, 0, EINVAL}, stopped + "Invalid argument."},
        {"SIGTSTP held", {Call::sigaction, SIGTSTP, 1, EINVAL}, stopped + "Invalid argument."},
        {"SIGCONT", {Call::sigaction, SIGCONT, 0, EINVAL}, stopped + "Invalid argument."},
        {"SIGWINCH",
         {Call::sigaction, SIGWINCH, 0, EINVAL},
         "The terminal cannot be watched for size changes: Invalid argument."},
        {"SIGHUP read", {Call::sigaction, SIGHUP, 0, EINVAL}, ending + "Invalid argument."},
        {"SIGTERM", {Call::sigaction, SIGTERM, 1, EINVAL}, ending + "Invalid argument."},
        {"the last real-time signal",
         {Call::sigaction, SIGRTMAX, 1, EINVAL},
         ending + "Invalid argument."},
    };
    // Stops are held back only where they are not ignored; a handler of the
    // program's own shows that its disposition is put back.
    struct sigaction stopHandled {};
    struct sigaction stopBefore {};
    stopHandled.sa_handler = [](int) {};
    ASSERT_EQ(::sigaction(SIGTSTP, &stopHandled, &stopBefore), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + callName(c.fault.call));
        termios before{};
        ASSERT_EQ(::tcgetattr(slave_, &before), 0);
        Dispositions handlingBefore = currentDispositions();
        // The driver that failed lives on, as a program's may.
        TTerminalDriver d(slave_, slave_);
        {
            InjectedFault fault(c.fault);
            std::string error;
            EXPECT_FALSE(d.open(settings_, error));
            EXPECT_TRUE(fault.hit()) << "the call was never made";
            EXPECT_EQ(error, c.error);
        }
        EXPECT_EQ(drain(20), "") << "the terminal is left alone";
        termios after{};
        ASSERT_EQ(::tcgetattr(slave_, &after), 0);
        EXPECT_TRUE(sameModes(after, before));
        Dispositions handlingAfter = currentDispositions();
        EXPECT_FALSE(handlingAfter.stopBlocked) << "SIGTSTP held back for good";
        for (int sig : watchedSignals)
            EXPECT_EQ(handlingAfter.handler[sig], handlingBefore.handler[sig]) << sigabbrev_np(sig);

        TTerminalDriver again(slave_, slave_);
        std::string error;
        EXPECT_TRUE(again.open(settings_, error)) << error;
        again.shutdown();
        drain(20);
    }
    ::sigaction(SIGTSTP, &stopBefore, nullptr);
}

// A call that fails once the terminal is ours: a line on standard error says
// why, the terminal is given back, and the process ends as after a fatal
// error (or by the signal that was ending it).
TEST_F(TerminalDriverTest, FailedCallAfterOpenGivesTheTerminalBack) {
    using tv::sys::Call;
    const std::string name = program_invocation_short_name;
    const std::string cannotChange =
        name + ": The terminal's settings cannot be changed: Input/output error.\n";
    const std::string cannotPutBack =
        name + ": The terminal's settings cannot be put back: Input/output error.\n";
    struct Case {
        const char* name;
        int skip; // tcsetattr calls that succeed first (open's is one)
        void (*act)(TTerminalDriver&);
        std::string line;      // on standard error
        int exitCode = 3;      // or, negative, the signal that ends the process
        bool modesBack = true; // the last tcsetattr, the one that gives them back, works
    };
    const Case cases[] = {
        {"suspend", 1, [](TTerminalDriver& d) { d.suspend(); }, cannotChange},
        {"resume", 2,
         [](TTerminalDriver& d) {
             d.suspend();
             d.resume();
         },
         cannotChange},
        {"continued", 1,
         [](TTerminalDriver& d) {
             ::raise(SIGCONT);
             TEvent e;
             while (d.nextEvent(e, 2000)) {
             }
         },
         cannotChange},
        {"shutdown", 1,
         [](TTerminalDriver& d) {
             d.shutdown();
             std::exit(0);
         },
         cannotPutBack, 0, false},
        {"SIGTERM", 1, [](TTerminalDriver&) { ::raise(SIGTERM); }, cannotPutBack, -SIGTERM, false},
    };
    termios before{};
    ASSERT_EQ(::tcgetattr(slave_, &before), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int errors[2];
        ASSERT_EQ(::pipe(errors), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(errors[1], STDERR_FILENO);
            ::close(errors[0]);
            ::close(master_);
            ::signal(SIGTERM, SIG_DFL);
            InjectedFault fault({Call::tcsetattr, 0, c.skip, EIO});
            auto* d = new TTerminalDriver(slave_, slave_); // only its own ways out restore
            std::string error;
            if (!d->open(settings_, error)) ::_exit(99);
            c.act(*d);
            ::_exit(98);
        }
        ::close(errors[1]);
        std::string sent;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0)
            sent += drain(10);
        sent += drain(10);
        std::string line;
        char buf[512];
        for (ssize_t n; (n = ::read(errors[0], buf, sizeof buf)) > 0;)
            line.append(buf, size_t(n));
        ::close(errors[0]);
        if (c.exitCode >= 0) {
            ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
            EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
            EXPECT_EQ(WTERMSIG(status), -c.exitCode);
        }
        EXPECT_EQ(line, c.line);
        size_t enter = sent.find(smcup);
        ASSERT_NE(enter, std::string::npos) << "the driver never took the terminal";
        EXPECT_EQ(describe(screenModesAfter(sent)), describe(ScreenModes{}));
        termios after{};
        ASSERT_EQ(::tcgetattr(slave_, &after), 0);
        if (c.modesBack) {
            EXPECT_TRUE(sameModes(after, before)) << "the terminal's modes were not put back";
        } else {
            // The call that was to put them back failed.
            ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &before), 0);
        }
    }
}

TEST_F(TerminalDriverTest, LostTerminalEndsTheProcess) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGHUP, SIG_DFL);
        ::close(master_);
        TTerminalDriver d(slave_, slave_);
        std::string error;
        if (!d.open(settings_, error)) ::_exit(99);
        TEvent e;
        while (d.nextEvent(e, -1)) {
        }
        ::_exit(98);
    }
    // The terminal goes once the child has taken it.
    std::string sent;
    for (int i = 0; i < 500 && !contains(sent, mouseOn); ++i)
        sent += drain(10);
    ASSERT_TRUE(contains(sent, mouseOn));
    ::close(master_);
    master_ = -1;
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
}

} // namespace
