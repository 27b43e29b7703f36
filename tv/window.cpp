/*
 * Builds a shadowed, selectable window that grows with its owner, inserting a frame only when a
 * creation function exists and returns non-null. Subviews see each event first; then cmClose and
 * the Tab keys are handled.
 */
#include "tv/window.h"

#include "tv/frame.h"

// TWindowInit is a virtual base, so this initFrame choice applies only when TWindow is the
// most-derived class.
TWindow::TWindow(const TRect& bounds, const char* aTitle, short aNumber)
    : TWindowInit(&TWindow::initFrame), TGroup(bounds), title(aTitle ? aTitle : ""),
      number(aNumber) {
    state |= sfShadow;
    options |= ofSelectable | ofTopSelect;
    growMode = gfGrowAll | gfGrowRel;
    if (createFrame && (frame = createFrame(getExtent())) != nullptr) insert(frame);
}

TWindow::~TWindow() = default;

TFrame* standardFrame(TRect r) {
    return new TFrame(r);
}

TFrame* TWindow::initFrame(TRect r) {
    return new TFrame(r);
}

void TWindow::shutDown() {
    frame = nullptr;
    TGroup::shutDown();
}

const char* TWindow::getTitle(short) {
    return title.c_str();
}

void TWindow::close() {
    if (valid(cmClose)) TObject::destroy(this);
}

void TWindow::setState(ushort aState, Boolean enable) {
    TGroup::setState(aState, enable);
    // The frame shows the focused window as active (double lines, close icon).
    if (aState & sfFocused) setState(sfActive, enable);
}

void TWindow::handleEvent(TEvent& event) {
    TGroup::handleEvent(event);
    if (event.what == evCommand && event.message.command == cmClose) {
        // Acts only on a close aimed at no particular view or at this window.
        if ((flags & wfClose) &&
            (event.message.infoPtr == nullptr || event.message.infoPtr == this)) {
            clearEvent(event);
            if (!(state & sfModal)) {
                close();
            } else {
                // A modal window is not destroyed here; cmCancel is queued instead.
                TEvent e = messageEvent(evCommand, cmCancel, nullptr);
                putEvent(e);
            }
        }
    } else if (event.what == evKeyDown) {
        if (event.keyDown.keyCode == kbTab) {
            selectNext(False);
            clearEvent(event);
        } else if (event.keyDown.keyCode == kbShiftTab) {
            selectNext(True);
            clearEvent(event);
        }
    }
}
