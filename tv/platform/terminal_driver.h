// The driver for a real terminal: shows the screen on the terminal the process
// runs in and reads its keyboard and mouse. It speaks to the terminal through
// its terminfo description (TTerminfo) and writes every byte itself (no curses
// windows): the screen writer decides what to write, the key decoder reads the
// input, and TTerminalSignals gives the terminal back and takes it again when
// signals and stops come.
//
// Use: construct, open() (false means no usable terminal: print the error,
// give up), flush and read events, shutdown() at the end. The terminal is also
// given back on exit() and on every signal that ends the process, and while
// the job is stopped (SIGTSTP stops the whole process group, as Ctrl+Z would);
// when it continues in the foreground the terminal is taken again and
// nextEvent delivers evScreenResized, so the whole screen is painted anew.
// Continued in the background (bg), the job stops again until fg. A held
// mouse button repeats as evMouseAuto. Only one driver can be open at a time.
#pragma once

#include <memory>
#include <string>
#include <termios.h>

#include "tv/driver.h"
#include "tv/platform/key_decoder.h"
#include "tv/platform/screen_writer.h"
#include "tv/platform/terminal_signals.h"

// What the driver takes from the process's environment. The program reads it
// once, at start-up; tests pass their own.
struct TTerminalSettings {
    std::string term;        // TERM: the terminfo entry; empty when unset
    std::string escDelay;    // ESCDELAY: how long a lone Esc waits, in ms; empty when unset
    std::string ctypeLocale; // the locale for characters (LC_ALL, else LC_CTYPE, else LANG)
    bool noColor = false;    // NO_COLOR set and not empty: the monochrome look, bold and reverse
};

class TTerminalDriver : public TDriver {
public:
    // The terminal's input and output; tests pass a pseudo-terminal.
    explicit TTerminalDriver(int inFd = 0, int outFd = 1);
    ~TTerminalDriver() override;
    TTerminalDriver(const TTerminalDriver&) = delete;
    TTerminalDriver& operator=(const TTerminalDriver&) = delete;

    // Takes the terminal: raw mode, alternate screen, mouse reporting, hidden
    // cursor. Sets the locale for characters (LC_CTYPE) from the settings. On
    // failure returns false and puts one sentence into `error`; the terminal is
    // left untouched then. Once open, a terminal whose modes cannot be set any
    // more is given back, with a line on standard error, and the process ends
    // with exit code 3.
    bool open(const TTerminalSettings& settings, std::string& error);

    TPoint size() const override { return size_; }
    int colors() const override { return colors_; }
    bool unicode() const override { return unicode_; }

    void flush(const TScreenBuffer& screen, const TCursorState& cursor) override;
    bool nextEvent(TEvent& event, int timeoutMs) override;
    void suspend() override;
    void resume() override;
    void shutdown() override;

private:
    void setLocale(const std::string& ctypeLocale);
    bool loadTerminal(const TTerminalSettings& settings, std::string& error);
    void readSize();
    void writeAll(const std::string& bytes);
    bool setModes(const termios& modes);
    termios rawModes() const;
    termios quietModes() const;
    // Reads what the terminal has sent, waiting up to waitMs for it; never
    // waits once poll has seen it.
    void readInput(int waitMs);
    [[noreturn]] void hangUp();
    // The terminal's modes cannot be set: it is given back, as far as it
    // can be, and the process ends as after a fatal error.
    [[noreturn]] void loseTerminal();

    int in_, out_;
    bool open_ = false, suspended_ = false;
    bool unicode_ = false;
    int colors_ = 1;
    TPoint size_{80, 24};
    TPoint fallbackSize_{80, 24};
    termios original_{};
    std::string enterBytes_, leaveBytes_, suspendBytes_, resumeBytes_;
    std::unique_ptr<TScreenWriter> writer_;
    TKeyDecoder decoder_;
    TTerminalSignals signals_;
};
