/*
 * Draws a caption with a highlighted shortcut letter, moves the focus to its linked view on a
 * click or on that shortcut, and redraws brighter or dimmer whenever a focus broadcast arrives and
 * the link is set.
 */
#include "tv/label.h"

#include <cctype>

#include "tv/group.h"

TLabel::TLabel(const TRect& bounds, const char* aText, TView* aLink)
    : TStaticText(bounds, aText), link(aLink) {
    // Pre-processing lets Alt+letter act before the focused view sees it; post-processing lets the
    // plain letter act only after the focused view leaves it unhandled.
    options |= ofPreProcess | ofPostProcess;
    eventMask |= evBroadcast;
}

void TLabel::shutDown() {
    link = nullptr;
    TStaticText::shutDown();
}

void TLabel::draw() {
    TColorAttr normal = colorOf(light ? ColorRole::labelSelected : ColorRole::labelNormal);
    TDrawBuffer b;
    b.moveChar(0, U' ', normal, size.x);
    b.moveCStr(1, text, normal, colorOf(ColorRole::labelShortcut));
    writeLine(0, 0, size.x, 1, b);
}

void TLabel::focusLink(TEvent& event) {
    if (link && (link->options & ofSelectable)) link->focus();
    clearEvent(event);
}

void TLabel::handleEvent(TEvent& event) {
    TStaticText::handleEvent(event);
    if (event.what == evMouseDown) {
        focusLink(event);
    } else if (event.what == evKeyDown) {
        char c = hotKey(text.c_str());
        if (!c) return;
        // The plain letter counts only in the post-process phase and only as a one-byte text,
        // matched in upper case; a line that takes the letter keeps it.
        if (event.keyDown.keyCode == getAltCode(c) ||
            (owner->phase == phPostProcess &&
             std::toupper(event.keyDown.charScan.charCode) == uchar(c) &&
             event.keyDown.textLength == 1))
            focusLink(event);
    } else if (event.what == evBroadcast && link &&
               (event.message.command == cmReceivedFocus ||
                event.message.command == cmReleasedFocus)) {
        // Any view's focus broadcast makes the label recheck its link's state and redraw.
        light = (link->state & sfFocused) != 0;
        drawView();
    }
}
