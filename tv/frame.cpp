/*
 * Draws a window's border as three bands: a top line with corners, the owner window's title and
 * the close icon; middle rows with side bars over a dialog-text background; and a bottom line.
 * Double lines and the icon appear only while the frame is active, and setState redraws when that
 * or dragging changes. After painting, it redraws the borders of the owner's other subviews,
 * clipped to inside its edge. A press on the icon posts cmClose to the owner if the mouse is
 * released still over it.
 */
#include "tv/frame.h"

#include "tv/group.h"
#include "tv/screen.h"
#include "tv/text.h"
#include "tv/window.h"

TFrame::TFrame(const TRect& bounds) : TView(bounds) {
    growMode = gfGrowHiX | gfGrowHiY;
    eventMask |= evBroadcast;
}

void TFrame::setState(ushort aState, Boolean enable) {
    TView::setState(aState, enable);
    if (aState & (sfActive | sfDragging)) drawView();
}

void TFrame::draw() {
    bool active = state & sfActive;
    TColorAttr a = colorOf(active ? ColorRole::frameActive : ColorRole::framePassive);
    char32_t h = active ? U'═' : U'─', v = active ? U'║' : U'│';
    TDrawBuffer b;
    b.moveChar(0, h, a, size.x);
    b.putChar(0, active ? U'╔' : U'┌');
    b.putChar(size.x - 1, active ? U'╗' : U'┐');
    auto* w = dynamic_cast<TWindow*>(owner);
    if (w && !w->title.empty()) {
        // Room for a space on each side, centred but never left of the icon: with size.x 40 and a
        // title of width 6, tw is 8, x is max(6, 16) = 16, and room is 23.
        int tw = tv::text::width(w->title) + 2;
        int x = std::max(iconRight + 1, (size.x - tw) / 2);
        int room = size.x - 1 - x;
        if (room > 2) {
            b.moveChar(x, U' ', a, 1);
            int used = b.moveStr(x + 1, w->title, a, room - 2);
            // The closing space follows however many columns moveStr actually wrote, which is
            // capped at room − 2 so the title stops before the right corner.
            b.moveChar(x + 1 + used, U' ', a, 1);
        }
    }
    if (active && w && (w->flags & wfClose) && size.x > iconRight + 1) {
        b.moveStr(iconLeft, "[", a);
        b.moveChar(iconLeft + 1, U'■', colorOf(ColorRole::frameIcon), 1);
        b.moveStr(iconLeft + 2, "]", a);
    }
    writeLine(0, 0, size.x, 1, b);
    // The same buffer is reused, and all size.y − 2 middle rows are written by one call.
    b.moveChar(0, U' ', colorOf(ColorRole::dialogText), size.x);
    b.moveChar(0, v, a, 1);
    b.moveChar(size.x - 1, v, a, 1);
    writeLine(0, 1, size.x, size.y - 2, b);
    b.moveChar(0, h, a, size.x);
    b.putChar(0, active ? U'╚' : U'└');
    b.putChar(size.x - 1, active ? U'╝' : U'┘');
    writeLine(0, size.y - 1, size.x, 1, b);
    drawFramedViews();
}

void TFrame::drawFramedViews() {
    // The window's framed views have their borders on the background this
    // frame has just painted, inside its edge: the edge stays whole, and the
    // views drawn after the frame (scroll bars on a border line) cover them.
    auto* group = dynamic_cast<TGroup*>(owner);
    if (!group) return;
    const TRect saved = TScreen::clip;
    TPoint g = makeGlobal(TPoint(0, 0));
    // In global coordinates, one cell inside the frame on every side; intersecting with the saved
    // clip keeps it from ever widening.
    TScreen::clip = TRect(g.x + 1, g.y + 1, g.x + size.x - 1, g.y + size.y - 1);
    TScreen::clip.intersect(saved);
    for (TView* p : group->subviews())
        if (p != this) p->paintBorder();
    TScreen::clip = saved;
}

void TFrame::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (event.what != evMouseDown) return;
    auto onIcon = [this](const TEvent& e) {
        TPoint p = makeLocal(e.mouse.where);
        return p.y == 0 && p.x >= iconLeft && p.x < iconRight;
    };
    auto* w = dynamic_cast<TWindow*>(owner);
    if (onIcon(event) && (state & sfActive) && w && (w->flags & wfClose)) {
        // The icon acts on release, and only if the mouse is still on it.
        while (mouseEvent(event, evMouseMove)) {
        }
        if (onIcon(event)) {
            TEvent e = messageEvent(evCommand, cmClose, owner);
            putEvent(e);
        }
        clearEvent(event);
    }
}
