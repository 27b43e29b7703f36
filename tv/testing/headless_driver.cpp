/*
 * Implements the scripted, in-memory driver. The builder methods append Steps to a queue,
 * nextEvent pops them one at a time for the running loop, and flush keeps a copy of the last
 * screen for the reading methods. A Step carries an event, an action or a new size. nextEvent runs
 * actions as it reaches them and keeps going until it finds a real event, so a test's checks run
 * while a view waits. line, lines, text, region and find all read the flushed copy, so they see
 * only what was last flushed, not what views have drawn since.
 */
#include "tv/testing/headless_driver.h"

#include "tv/text.h"

THeadlessDriver::THeadlessDriver(int w, int h, bool unicode)
    : width(w), height(h), unicode_(unicode) {
    // Sized up front so that line() and attr() work before the first flush; a flush replaces this
    // copy with the screen it is given.
    shown.resize(w, h);
}

THeadlessDriver& THeadlessDriver::event(const TEvent& e) {
    // newSize {-1, -1} means no resize: nextEvent only applies a size whose x is 0 or more.
    script.push_back(Step{e, {}, {-1, -1}});
    return *this;
}

THeadlessDriver& THeadlessDriver::key(ushort keyCode, ushort controlKeyState) {
    return event(keyEvent(keyCode, controlKeyState));
}

THeadlessDriver& THeadlessDriver::alt(char letter) {
    return key(getAltCode(letter));
}

THeadlessDriver& THeadlessDriver::type(const std::string& utf8) {
    // Steps by whole UTF-8 sequences, so a multibyte character becomes one char event; an invalid
    // byte decodes with length 1 and is sent alone. For example, "aé" gives two events: "a" and
    // the two bytes of é.
    for (size_t i = 0; i < utf8.size();) {
        size_t n = size_t(tv::text::decode(utf8, i).length);
        event(charEvent(utf8.substr(i, n)));
        i += n;
    }
    return *this;
}

static TEvent mouseEvent(ushort what, int x, int y, uchar buttons, ushort flags = 0) {
    TEvent e;
    e.what = what;
    e.mouse.where = TPoint(x, y);
    e.mouse.buttons = buttons;
    e.mouse.eventFlags = flags;
    return e;
}

THeadlessDriver& THeadlessDriver::press(int x, int y, bool dbl) {
    return event(mouseEvent(evMouseDown, x, y, mbLeftButton, dbl ? meDoubleClick : 0));
}
THeadlessDriver& THeadlessDriver::move(int x, int y) {
    // The left button is reported held during the move, as in a drag.
    return event(mouseEvent(evMouseMove, x, y, mbLeftButton, meMouseMoved));
}
THeadlessDriver& THeadlessDriver::release(int x, int y) {
    return event(mouseEvent(evMouseUp, x, y, mbLeftButton));
}
THeadlessDriver& THeadlessDriver::hold(int x, int y, int times) {
    for (int i = 0; i < times; ++i)
        event(mouseEvent(evMouseAuto, x, y, mbLeftButton));
    return *this;
}
THeadlessDriver& THeadlessDriver::click(int x, int y) {
    return press(x, y).release(x, y);
}
THeadlessDriver& THeadlessDriver::doubleClick(int x, int y) {
    // A plain click comes first, then a press flagged meDoubleClick, so a view sees down, up, down
    // (double), up.
    return click(x, y).press(x, y, true).release(x, y);
}
THeadlessDriver& THeadlessDriver::wheel(int x, int y, short direction) {
    TEvent e = mouseEvent(evMouseWheel, x, y, 0);
    e.mouse.wheel = direction;
    return event(e);
}

THeadlessDriver& THeadlessDriver::resize(int w, int h) {
    TEvent e;
    e.what = evScreenResized;
    // The size is applied by nextEvent when this step is reached, not now, so size() changes only
    // as the evScreenResized event is delivered.
    script.push_back(Step{e, {}, {w, h}});
    return *this;
}

THeadlessDriver& THeadlessDriver::then(std::function<void()> action) {
    // An action step carries an empty event; nextEvent runs the action and moves on without
    // returning the event.
    script.push_back(Step{TEvent(), std::move(action), {-1, -1}});
    return *this;
}

void THeadlessDriver::flush(const TScreenBuffer& screen, const TCursorState& c) {
    // The count lets a test check that a change caused a redraw.
    ++flushes;
    shown = screen;
    shownCursor = c;
}

bool THeadlessDriver::nextEvent(TEvent& e, int) {
    for (;;) {
        if (script.empty())
            throw ScriptExhausted(
                "headless script ran dry while " +
                (waitingView.empty() ? std::string("a view") : "\"" + waitingView + "\"") +
                " was waiting for an event");
        // Moved out and popped before the action runs, so an action may push more steps onto the
        // script without touching this one.
        Step step = std::move(script.front());
        script.pop_front();
        if (step.action) {
            step.action();
            continue;
        }
        // The size changes before the event is returned, so the program already sees the new
        // size() while it handles evScreenResized.
        if (step.newSize.x >= 0) {
            width = step.newSize.x;
            height = step.newSize.y;
        }
        e = step.event;
        return true;
    }
}

void THeadlessDriver::suspend() {
    ++suspends;
    suspended = true;
}

void THeadlessDriver::resume() {
    suspended = false;
}

std::string THeadlessDriver::line(int y) const {
    std::string s;
    // A row outside the flushed screen reads as an empty string.
    if (y < 0 || y >= shown.height) return s;
    for (int x = 0; x < shown.width; ++x) {
        char32_t c = shown.at(x, y).ch;
        if (!unicode_) {
            // One byte per cell: the right half of a wide character is a blank.
            char a = c == 0 ? ' ' : tv::text::asciiFallback(c);
            // Control characters and DEL become '?' so the text stays printable; a cell holding
            // 0x1B reads "?".
            s += a < 0x20 || a == 0x7F ? '?' : a;
            continue;
        }
        // In Unicode mode, a cell with code 0 (the right half of a wide character) adds nothing,
        // so a wide character appears once.
        if (c == 0) continue;
        tv::text::appendUtf8(s, c);
    }
    return s;
}

std::vector<std::string> THeadlessDriver::lines() const {
    std::vector<std::string> v;
    for (int y = 0; y < shown.height; ++y)
        v.push_back(line(y));
    return v;
}

std::string THeadlessDriver::text() const {
    std::string s;
    for (int y = 0; y < shown.height; ++y)
        s += line(y) + "\n";
    return s;
}

std::vector<std::string> THeadlessDriver::region(const TRect& r) const {
    std::vector<std::string> v;
    for (int y = r.a.y; y < r.b.y; ++y) {
        std::string full = line(y);
        // Cells map to code points one to one except continuation cells; count cells.
        std::string out;
        int x = 0;
        // Columns are counted in cells by adding each decoded character's width, so a wide
        // character at x moves on to x + 2. A character is kept when its first cell is at or after
        // r.a.x.
        for (size_t i = 0; i < full.size() && x < r.b.x;) {
            size_t n = size_t(tv::text::decode(full, i).length);
            if (x >= r.a.x) out += full.substr(i, n);
            x += tv::text::charWidth(tv::text::decode(full, i).ch);
            i += n;
        }
        v.push_back(out);
    }
    return v;
}

TColorAttr THeadlessDriver::attr(int x, int y) const {
    // Coordinates off the screen give 0 instead of reading the buffer.
    if (x < 0 || y < 0 || x >= shown.width || y >= shown.height) return 0;
    return shown.at(x, y).attr;
}

TPoint THeadlessDriver::find(const std::string& utf8) const {
    for (int y = 0; y < shown.height; ++y) {
        std::string l = line(y);
        size_t pos = l.find(utf8);
        // The byte offset of the match becomes a column by measuring the text before it, so a
        // match after a wide character reports its cell column.
        if (pos != std::string::npos) return TPoint(tv::text::width(l.substr(0, pos)), y);
    }
    return TPoint(-1, -1);
}
