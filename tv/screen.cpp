/*
 * Holds the one screen every view shares. init and resize size the cell buffer from the driver.
 * flush blanks the buffer and lets the root view paint into it, with the clip set to the whole
 * screen. It then repairs split wide characters and hands the buffer and the focused view's cursor
 * to the driver.
 */
#include "tv/screen.h"

#include <cstdio>
#include <cstdlib>

#include "tv/group.h"
#include "tv/text.h"

ushort TScreen::screenWidth = 80, TScreen::screenHeight = 25;
TDriver* TScreen::driver = nullptr;
TScreenBuffer TScreen::buffer;
TRect TScreen::clip;
bool TScreen::dirty = true;
TView* TScreen::root = nullptr;

void TScreen::setDriver(TDriver* d) {
    driver = d;
}

void TScreen::init() {
    if (!driver) {
        std::fputs("TScreen: no driver selected\n", stderr);
        std::abort();
    }
    TPoint s = driver->size();
    resize(s);
}

void TScreen::resize(TPoint newSize) {
    // Sizes below 1 are raised to 1, so a driver reporting 0 by 0 gives a 1 by 1 buffer.
    screenWidth = ushort(std::max(1, newSize.x));
    screenHeight = ushort(std::max(1, newSize.y));
    buffer.resize(screenWidth, screenHeight);
    dirty = true;
}

bool TScreen::unicode() {
    return driver ? driver->unicode() : true;
}

TCursorState TScreen::cursorState() {
    TCursorState c;
    if (!root) return c;
    // Follow the chain of current views down to the focused leaf.
    TView* v = root;
    while (auto* g = dynamic_cast<TGroup*>(v)) {
        if (!g->current) break;
        v = g->current;
    }
    if (!(v->state & sfFocused) || !(v->state & sfCursorVis) || !v->exposed()) return c;
    TPoint p = v->makeGlobal(v->cursor);
    if (!v->globalClip().contains(p)) return c;
    c.visible = true;
    c.where = p;
    c.insertMode = !(v->state & sfCursorIns);
    return c;
}

static void mendWideCells(TScreenBuffer& b) {
    // A wide character cut by a view edge leaves half a pair; show a blank there.
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            TScreenCell& c = b.at(x, y);
            if (c.ch == 0) {
                // A zero cell is the right half of a wide character and is kept only when its left
                // neighbour has width 2; a wide character on the last column or followed by a
                // non-zero cell is blanked too.
                if (x == 0 || tv::text::charWidth(b.at(x - 1, y).ch) != 2) c.ch = U' ';
            } else if (c.ch > 0x7F && tv::text::charWidth(c.ch) == 2) {
                if (x + 1 == b.width || b.at(x + 1, y).ch != 0) c.ch = U' ';
            }
        }
}

void TScreen::flush() {
    if (!driver || !root) return;
    clip = TRect(0, 0, buffer.width, buffer.height);
    for (auto& c : buffer.cells)
        c = TScreenCell();
    root->paint();
    mendWideCells(buffer);
    clip = TRect();
    dirty = false;
    driver->flush(buffer, cursorState());
}

void TScreen::flushIfDirty() {
    if (dirty) flush();
}
