/*
 * Keeps a value within minVal..maxVal and maps it to a thumb cell between the two arrows, and
 * back. Every setter goes through setParams, which redraws on any change of value or range. It
 * calls scrollDraw, broadcasting to the owner, only when the value moves. handleEvent turns mouse
 * presses, drags, auto-repeats, wheel turns and arrow keys into new values through setValue.
 */
#include "tv/scroll_bar.h"

#include <algorithm>
#include <cstdint>

#include "tv/group.h"

TScrollBar::TScrollBar(const TRect& bounds) : TView(bounds) {
    eventMask |= evMouseWheel;
    growMode =
        vertical() ? (gfGrowLoX | gfGrowHiX | gfGrowHiY) : (gfGrowLoY | gfGrowHiX | gfGrowHiY);
}

int TScrollBar::getSize() const {
    return std::max(3, vertical() ? size.y : size.x);
}

// Rounds to the nearest cell: with 0..100 on a bar of 10 cells the track is 7, so value 50 gives 1
// + (350 + 50) / 100 = 5, value 0 gives 1 and value 100 gives 8.
int TScrollBar::getPos() const {
    int range = maxVal - minVal;
    int track = getSize() - 3; // thumb positions beyond the first
    if (range <= 0 || track <= 0) return 1;
    // 64-bit: a long list times a tall bar may not fit an int.
    return 1 + int((int64_t(value - minVal) * track + range / 2) / range);
}

// Inverse of getPos with the same rounding: on that bar cell 3 gives 0 + (2 * 100 + 3) / 7 = 29. A
// bar of 3 cells has no track, so the value stays.
int TScrollBar::valueAt(int pos) const {
    int range = maxVal - minVal;
    int track = getSize() - 3;
    if (track <= 0) return value;
    return minVal + int((int64_t(pos - 1) * range + track / 2) / track);
}

int TScrollBar::getPartCode(TPoint local) const {
    if (!getExtent().contains(local)) return -1;
    int at = along(local), last = getSize() - 1, thumb = getPos();
    int part;
    if (at == 0)
        part = sbLeftArrow;
    else if (at >= last)
        part = sbRightArrow;
    else if (at < thumb)
        part = sbPageLeft;
    else if (at > thumb)
        part = sbPageRight;
    else
        return sbIndicator;
    // The vertical codes follow the horizontal ones at a distance of 4.
    return vertical() ? part + 4 : part;
}

void TScrollBar::draw() {
    int n = getSize();
    TColorAttr page = colorOf(ColorRole::scrollBarPage);
    TColorAttr controls = colorOf(ColorRole::scrollBarControls);
    TDrawBuffer b;
    b.moveChar(0, vertical() ? U'▲' : U'◄', controls, 1);
    b.moveChar(1, U'▒', page, n - 2);
    b.moveChar(getPos(), U'■', controls, 1);
    b.moveChar(n - 1, vertical() ? U'▼' : U'►', controls, 1);
    if (vertical())
        writeBuf(0, 0, 1, std::min(n, size.y), b.data);
    else
        writeLine(0, 0, std::min(n, size.x), 1, b);
}

void TScrollBar::scrollDraw() {
    message(owner, evBroadcast, cmScrollBarChanged, this);
}

int TScrollBar::scrollStep(int part) {
    // Parts 0, 1, 4 and 5 are arrows; odd parts move towards the maximum, so sbPageUp (6) gives
    // -pgStep.
    int step = (part % 4) < 2 ? arStep : pgStep; // arrows are 0/1 and 4/5
    return (part & 1) ? step : -step;
}

void TScrollBar::setParams(int aValue, int aMin, int aMax, int aPgStep, int aArStep) {
    aMax = std::max(aMax, aMin);
    aValue = std::clamp(aValue, aMin, aMax);
    int old = value;
    pgStep = aPgStep;
    arStep = aArStep;
    // New steps alone neither redraw nor broadcast; a range change that leaves the value redraws
    // without a broadcast.
    if (old != aValue || minVal != aMin || maxVal != aMax) {
        value = aValue;
        minVal = aMin;
        maxVal = aMax;
        drawView();
        if (old != aValue) scrollDraw();
    }
}

void TScrollBar::setValue(int aValue) {
    setParams(aValue, minVal, maxVal, pgStep, arStep);
}

void TScrollBar::setRange(int aMin, int aMax) {
    setParams(value, aMin, aMax, pgStep, arStep);
}

void TScrollBar::setStep(int aPgStep, int aArStep) {
    setParams(value, minVal, maxVal, aPgStep, aArStep);
}

void TScrollBar::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    switch (event.what) {
    case evMouseDown: {
        message(owner, evBroadcast, cmScrollBarClicked, this);
        int part = getPartCode(makeLocal(event.mouse.where));
        if (part == sbIndicator) {
            // The thumb follows the mouse along the bar until the button is released.
            // A cell stands for a span of values: the value changes only when the
            // thumb lands on another cell, so a press without a move keeps it.
            auto follow = [&] {
                // Clamped to the cells a thumb can occupy; the last call handles the event that
                // ended the loop, usually the release.
                int pos = std::clamp(along(makeLocal(event.mouse.where)), 1, getSize() - 2);
                if (pos != getPos()) setValue(valueAt(pos));
            };
            while (mouseEvent(event, evMouseMove))
                follow();
            follow();
        } else if (part >= 0) {
            // One step now, another for every auto-repeat while the mouse stays on that part.
            setValue(value + scrollStep(part));
            // A press in the page area repeats until the thumb reaches the mouse's cell, which
            // then reads as sbIndicator and stops the stepping.
            while (mouseEvent(event, evMouseAuto))
                if (getPartCode(makeLocal(event.mouse.where)) == part)
                    setValue(value + scrollStep(part));
        }
        clearEvent(event);
        break;
    }
    case evMouseWheel:
        // Each unit of wheel moves three arrow steps.
        setValue(value + event.mouse.wheel * 3 * arStep);
        clearEvent(event);
        break;
    case evKeyDown: {
        // A hidden bar leaves keys to others.
        if (!(state & sfVisible)) break;
        int v = value;
        ushort key = event.keyDown.keyCode;
        if (vertical()) {
            switch (key) {
            case kbUp: v -= arStep; break;
            case kbDown: v += arStep; break;
            case kbPgUp: v -= pgStep; break;
            case kbPgDn: v += pgStep; break;
            case kbCtrlPgUp: v = minVal; break;
            case kbCtrlPgDn: v = maxVal; break;
            // Other keys return without clearing, so the event stays for the owner.
            default: return;
            }
        } else {
            switch (key) {
            case kbLeft: v -= arStep; break;
            case kbRight: v += arStep; break;
            case kbCtrlLeft: v -= pgStep; break;
            case kbCtrlRight: v += pgStep; break;
            case kbHome: v = minVal; break;
            case kbEnd: v = maxVal; break;
            default: return;
            }
        }
        setValue(v);
        clearEvent(event);
        break;
    }
    default: break;
    }
}
