// The one interface between the views and whatever shows them: a screen of
// cells to flush, a cursor, the next input event, and suspend/resume around a
// child program. The terminal driver and the headless driver implement it.
#pragma once

#include <vector>

#include "tv/event.h"
#include "tv/geometry.h"
#include "tv/types.h"

// One screen cell. A wide character occupies its cell and the one to its right,
// which then holds ch == 0 (a continuation cell).
struct TScreenCell {
    char32_t ch = U' ';
    TColorAttr attr = 0x07; // foreground in the low nibble, background in the high nibble
    friend bool operator==(const TScreenCell&, const TScreenCell&) = default;
};

// A whole screen's worth of cells, row by row.
struct TScreenBuffer {
    int width = 0, height = 0;
    std::vector<TScreenCell> cells;
    void resize(int w, int h) {
        width = w;
        height = h;
        cells.assign(size_t(w) * size_t(h), TScreenCell());
    }
    TScreenCell& at(int x, int y) { return cells[size_t(y) * size_t(width) + size_t(x)]; }
    const TScreenCell& at(int x, int y) const {
        return cells[size_t(y) * size_t(width) + size_t(x)];
    }
};

struct TCursorState {
    bool visible = false;
    bool insertMode = true; // an overwrite cursor may be shown as a block
    TPoint where;
    friend bool operator==(const TCursorState&, const TCursorState&) = default;
};

// What nextEvent delivers besides ordinary events: the screen size changed.
constexpr ushort evScreenResized = 0x4000;

// A text that a screen would show in a box or a window of its own; `outcome`
// is how the program run under a progress text ended, which a screen does not
// show (its window simply goes).
enum class TLineKind { error, information, progress, outcome };

class TDriver {
public:
    virtual ~TDriver() = default;

    virtual TPoint size() const = 0;
    // Number of colours: 1 (monochrome), 8, 16 or more.
    virtual int colors() const = 0;
    // Box-drawing and other non-ASCII glyphs can be shown.
    virtual bool unicode() const = 0;

    // Brings the visible screen up to `screen` (only what changed needs writing)
    // and places the cursor.
    virtual void flush(const TScreenBuffer& screen, const TCursorState& cursor) = 0;

    // Waits for the next event. timeoutMs < 0 waits for ever; returns false on
    // time-out. A size change, or a screen that must be painted anew in full,
    // is delivered as evScreenResized. While a mouse button is held,
    // evMouseAuto repeats with the last mouse position and buttons.
    virtual bool nextEvent(TEvent& event, int timeoutMs) = 0;

    // Hands the terminal to a child program (normal mode but for echo, screen
    // left as it is) and takes it back, discarding what was typed meanwhile:
    // the programs run read no keys, and an echo would write over the screen.
    virtual void suspend() = 0;
    virtual void resume() = 0;

    // The application is going away: give the terminal back for good.
    virtual void shutdown() = 0;

    // Called by the modal loop when it must wait; the headless driver uses the
    // title of the waiting view in its "script ran dry" failure.
    virtual void setWaitingView(const char* /*title*/) {}

    // A driver without a screen shows such a text as a line of its own and
    // answers true: the caller then builds no view for it. A screen answers
    // false and the text goes into a box or window as usual.
    virtual bool sayLine(const char* /*text*/, TLineKind /*kind*/) { return false; }
};
