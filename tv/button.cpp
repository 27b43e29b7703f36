/*
 * Draws and operates a push button. drawState paints a face one column narrower than the bounds
 * over a shadow, and while the button is held down it shifts the face one column right and drops
 * the shadow glyphs. handleEvent turns these into press: a click released on the face, the title's
 * hot key, Space while focused, or the cmDefault broadcast when this is the default button. press
 * broadcasts cmRecordHistory, then broadcasts or queues the command. setState and makeDefault let
 * a focused non-default button take Enter from the bfDefault button through cmGrabDefault and
 * cmReleaseDefault broadcasts.
 */
#include "tv/button.h"

#include <cctype>

#include "tv/group.h"
#include "tv/text.h"

TButton::TButton(const TRect& bounds, const char* aTitle, ushort aCommand, uchar aFlags)
    : TView(bounds), title(aTitle ? aTitle : ""), command(aCommand), flags(aFlags),
      amDefault((aFlags & bfDefault) != 0) {
    options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
    eventMask |= evBroadcast;
}

void TButton::draw() {
    drawState(down);
}

void TButton::drawState(Boolean isDown) {
    // The checks run in this order: disabled wins, then active and selected, then active and
    // default, otherwise the normal colour.
    ColorRole text = ColorRole::buttonNormal;
    if (state & sfDisabled)
        text = ColorRole::buttonDisabled;
    else if ((state & sfActive) && (state & sfSelected))
        text = ColorRole::buttonSelected;
    else if ((state & sfActive) && amDefault)
        text = ColorRole::buttonDefault;
    TColorAttr face = colorOf(text), shortcut = colorOf(ColorRole::buttonShortcut);
    // A disabled button shows its hot-key letter in the face colour, so no shortcut stands out.
    if (state & sfDisabled) shortcut = face;
    // The shadow takes the colour of what lies around the button.
    TColorAttr shadow = colorOf(ColorRole::buttonShadow);
    int faceWidth = size.x - 1;
    int shift = isDown ? 1 : 0;
    TDrawBuffer b;
    for (int y = 0; y < size.y - 1; ++y) {
        b.moveChar(0, U' ', shadow, size.x);
        b.moveChar(shift, U' ', face, faceWidth);
        // The shadow column has a lower-half block on the top row and a full block below it, so it
        // starts half a row lower than the face.
        if (!isDown) b.moveChar(faceWidth, y == 0 ? U'▄' : U'█', shadow, 1);
        // The title goes on the middle face row: with size.y = 3 the face rows are 0 and 1, and (3
        // - 2) / 2 = 0 picks row 0.
        if (y == (size.y - 2) / 2) {
            int w = tv::text::cstrWidth(title);
            // Centred in the face: with faceWidth 11 and a title 5 cells wide, x = 3. bfLeftJust
            // puts the title at column 1 instead, and a title wider than the face starts at 0.
            int x = (flags & bfLeftJust) ? 1 : std::max(0, (faceWidth - w) / 2);
            b.moveCStr(shift + x, title, face, shortcut);
            // Nothing of the title may spill onto the shadow column.
            if (!isDown) b.moveChar(faceWidth, y == 0 ? U'▄' : U'█', shadow, 1);
        }
        writeLine(0, y, size.x, 1, b);
    }
    b.moveChar(0, U' ', shadow, size.x);
    // The bottom shadow row starts at column 1, so the shadow appears offset one column right of
    // the face.
    if (!isDown) b.moveChar(1, U'▀', shadow, size.x - 1);
    writeLine(0, size.y - 1, size.x, 1, b);
}

void TButton::setState(ushort aState, Boolean enable) {
    TView::setState(aState, enable);
    if (aState & (sfSelected | sfActive)) drawView();
    if (aState & sfFocused) makeDefault(enable);
}

void TButton::makeDefault(Boolean enable) {
    // While a button other than the default one has the focus, it takes over
    // Enter; the default button gets it back when the focus leaves.
    if (flags & bfDefault) return;
    // Sent to the owner before amDefault changes, so the bfDefault button has already given up or
    // taken back its role by the time this one redraws.
    message(owner, evBroadcast, enable ? cmGrabDefault : cmReleaseDefault, this);
    amDefault = enable;
    drawView();
}

void TButton::press() {
    message(owner, evBroadcast, cmRecordHistory, nullptr);
    if (flags & bfBroadcast) {
        message(owner, evBroadcast, command, this);
    } else {
        TEvent e = messageEvent(evCommand, command, this);
        putEvent(e);
    }
}

void TButton::handleEvent(TEvent& event) {
    TRect clickRect = getExtent();
    // The click area is the face only, excluding the shadow column and the shadow row.
    clickRect.b.x--; // the shadow column
    clickRect.b.y--; // the shadow row
    // A press on the shadow is cleared here and is not handled any further.
    if (event.what == evMouseDown && !clickRect.contains(makeLocal(event.mouse.where))) {
        clearEvent(event);
        return;
    }
    TView::handleEvent(event);
    char c = hotKey(title.c_str());
    switch (event.what) {
    case evMouseDown:
        if (!(state & sfDisabled)) {
            Boolean isDown = False;
            // Tracks the mouse until it is released, redrawing only when the pointer crosses the
            // face edge.
            do {
                Boolean over = clickRect.contains(makeLocal(event.mouse.where));
                if (isDown != over) {
                    isDown = over;
                    down = isDown;
                    drawView();
                }
            } while (mouseEvent(event, evMouseMove));
            // The button is pressed only if the mouse is released over the face.
            isDown = clickRect.contains(makeLocal(event.mouse.where));
            down = False;
            drawView();
            if (isDown) press();
        }
        clearEvent(event);
        break;
    case evKeyDown:
        if (state & sfDisabled) break;
        // Alt plus the hot letter works anywhere. The plain letter counts only in the owner's
        // post-process phase with a single typed character, so a focused view that uses the letter
        // gets it first. Space works only on the focused button.
        if ((c && event.keyDown.keyCode == getAltCode(c)) ||
            (c && owner->phase == phPostProcess && event.keyDown.textLength == 1 &&
             std::toupper(event.keyDown.charScan.charCode) == uchar(c)) ||
            ((state & sfFocused) && event.keyDown.keyCode == kbSpace)) {
            press();
            clearEvent(event);
        }
        break;
    case evBroadcast:
        switch (event.message.command) {
        case cmDefault:
            if (amDefault && !(state & sfDisabled)) {
                press();
                clearEvent(event);
            }
            break;
        case cmGrabDefault:
        case cmReleaseDefault:
            if (flags & bfDefault) {
                // The bfDefault button becomes the default again only when the other button
                // releases it.
                amDefault = event.message.command == cmReleaseDefault;
                drawView();
            }
            break;
        default: break;
        }
        break;
    default: break;
    }
}
