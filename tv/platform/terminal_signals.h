// What the process's signals do to the terminal while a driver has it. Every
// signal that ends the process, and exit(), gives the terminal back first. A
// stop (SIGTSTP from outside) is held pending and watched through a signalfd:
// the event loop gives the terminal back and then lets the stop through, and
// the continue (SIGCONT) takes the terminal again. A size change or a continue
// wakes the event loop through a pipe.
//
// A signal handler can reach only what the whole process can, so the state
// behind this class is the process's: one can be installed at a time. The
// handlers make only async-signal-safe calls.
#pragma once

#include <csignal>
#include <string>
#include <termios.h>

#include "tv/driver.h"

class TTerminalSignals {
public:
    // Who has the terminal: nobody (a child program, or closed), the driver
    // (raw mode, its screen), or nobody because it was given back to stop.
    enum class Holder : sig_atomic_t { nobody, driver, givenBackToStop };

    // Everything the handlers write and set, prepared before any of them runs.
    struct Terminal {
        int inFd = -1, outFd = -1;
        termios original{}, raw{}, quiet{};
        std::string enter;   // takes the terminal again
        std::string release; // gives it back, leaving the driver's screen in sight
        std::string leave;   // gives it back and leaves the screen; begins with `release`
    };

    TTerminalSignals() = default;
    ~TTerminalSignals() { uninstall(); }
    TTerminalSignals(const TTerminalSignals&) = delete;
    TTerminalSignals& operator=(const TTerminalSignals&) = delete;

    // Some driver has them installed.
    static bool inUse();

    // Installs the handlers, holds SIGTSTP and opens the pipe and the
    // signalfd; exit() calls owner.shutdown(). On failure returns false, puts
    // one sentence into `error` and undoes what it did. Nothing is given back
    // or taken until arm().
    bool install(const Terminal& terminal, TDriver& owner, std::string& error);
    // Puts back every disposition and the signal mask as install found them
    // (a stop held meanwhile happens now) and closes the pipe and the
    // signalfd. A failure to put one back is a line on standard error.
    void uninstall();

    // From now on (the terminal is raw), a signal gives the terminal back.
    void arm();
    // The terminal is given back for good: no handler touches it any more.
    void disarm();

    Holder holder() const;
    void setHolder(Holder holder);
    // A child program has the terminal, in the `quiet` modes.
    void setLent(bool lent);

    // Readable when the event loop is to be woken (size change, continue).
    int wakeFd() const;
    // Readable when a stop is held.
    int stopFd() const;
    // Reads what woke the event loop; true when the process was continued.
    bool readWakes();

    // The held SIGTSTP is there: gives the terminal back, lets the stop
    // through and takes the terminal again once continued.
    void stopForJobControl();
    // Continued in the background: asks for the terminal as any job does.
    void claimFromBackground();
    // Taking the terminal back after a continue failed (the handler has said
    // so on standard error): the driver cannot go on.
    bool lost() const;

    // Writes one line on standard error: the program's name, `what` and the
    // text for `error`. Async-signal-safe.
    static void report(const char* what, int error);

private:
    bool installed_ = false;
};
