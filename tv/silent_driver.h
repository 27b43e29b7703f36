// TSilentDriver: the driver of a run without a terminal. Nothing is drawn and
// nothing is read: texts that would be boxes or windows become lines, errors
// and progress on standard error as "kirnex: TEXT" (the prefix given), other
// information on standard output; the outcome of a program run is not said
// (a failure comes as an error of its own). A modal view that waits for input cannot be
// answered without a terminal: the driver says so and ends the process with
// code 3, so that a run never hangs.
#pragma once

#include <cstdio>
#include <string>

#include "tv/driver.h"

class TSilentDriver : public TDriver {
public:
    // `prefix` starts each line on standard error ("kirnex: ").
    explicit TSilentDriver(std::string prefix, FILE* out = stdout, FILE* err = stderr);

    TPoint size() const override { return {80, 25}; }
    int colors() const override { return 1; }
    bool unicode() const override { return false; }
    void flush(const TScreenBuffer&, const TCursorState&) override {}
    bool nextEvent(TEvent& event, int timeoutMs) override;
    void suspend() override {}
    void resume() override {}
    void shutdown() override {}
    void setWaitingView(const char* title) override;
    bool sayLine(const char* text, TLineKind kind) override;

protected:
    // The title of the view that waits for input, and the prefix of lines on
    // standard error.
    const std::string& waitingView() const { return waiting_; }
    const std::string& prefix() const { return prefix_; }
    FILE* errorStream() const { return err_; }

private:
    std::string prefix_, waiting_;
    FILE* out_;
    FILE* err_;
};
