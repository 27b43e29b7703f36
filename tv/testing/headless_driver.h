// THeadlessDriver: an in-memory screen and a scripted event source, for tests.
// The script is a queue of events and actions; an action runs when a modal loop
// asks for its next event, after the screen was brought up to date, so a test
// can look at a dialog while it waits. A loop that asks for an event when the
// script is empty throws ScriptExhausted naming the waiting dialog: a test never hangs.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tv/driver.h"

class THeadlessDriver : public TDriver {
public:
    struct ScriptExhausted : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // unicode false: a terminal that shows only ASCII (a locale without
    // UTF-8); the screen text then shows what such a terminal shows.
    THeadlessDriver(int width, int height, bool unicode = true);

    // Script.
    THeadlessDriver& key(ushort keyCode, ushort controlKeyState = 0);
    THeadlessDriver& alt(char letter);
    THeadlessDriver& type(const std::string& utf8); // one key event per character
    THeadlessDriver& press(int x, int y, bool doubleClick = false);
    THeadlessDriver& move(int x, int y);
    THeadlessDriver& release(int x, int y);
    // The left button still held at (x, y) after the repeat delay: evMouseAuto,
    // as the terminal driver repeats it.
    THeadlessDriver& hold(int x, int y, int times = 1);
    THeadlessDriver& click(int x, int y);
    THeadlessDriver& doubleClick(int x, int y);
    THeadlessDriver& wheel(int x, int y, short direction);
    THeadlessDriver& resize(int width, int height);
    THeadlessDriver& event(const TEvent& e);
    THeadlessDriver& then(std::function<void()> action);
    bool scriptEmpty() const { return script.empty(); }

    // The screen as last flushed (in ASCII, as the terminal shows it, when
    // the driver reports no Unicode).
    std::string line(int y) const;
    std::vector<std::string> lines() const;
    std::string text() const;
    // Text of a rectangle, one string per row.
    std::vector<std::string> region(const TRect& r) const;
    TColorAttr attr(int x, int y) const;
    TCursorState cursor() const { return shownCursor; }
    // Finds text on the screen; (-1, -1) when absent.
    TPoint find(const std::string& utf8) const;

    int flushes = 0;
    int suspends = 0;
    bool suspended = false;
    bool shutDownCalled = false;
    std::string waitingView;

    // TDriver
    TPoint size() const override { return TPoint(width, height); }
    int colors() const override { return 16; }
    bool unicode() const override { return unicode_; }
    void flush(const TScreenBuffer& screen, const TCursorState& cursor) override;
    bool nextEvent(TEvent& event, int timeoutMs) override;
    void suspend() override;
    void resume() override;
    void shutdown() override { shutDownCalled = true; }
    void setWaitingView(const char* title) override { waitingView = title ? title : ""; }

private:
    struct Step {
        TEvent event;
        std::function<void()> action;
        TPoint newSize{-1, -1};
    };
    int width, height;
    bool unicode_;
    std::deque<Step> script;
    TScreenBuffer shown;
    TCursorState shownCursor;
};
