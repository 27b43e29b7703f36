/*
 * Base behaviour of every view: owner-relative geometry, state flags, focus through the owner,
 * event passing, and writing into the global screen buffer. Drawing has two steps. drawView only
 * marks TScreen dirty; paint later calls draw with TScreen::clip narrowed to the view's screen
 * rectangle, and every write helper drops cells outside that clip. Events pass upward: getEvent
 * and putEvent go to the owner, and endModal goes to the top view. setState changes the flags and,
 * when there is an owner, redraws and broadcasts focus changes.
 */
#include "tv/view.h"

#include "tv/group.h"
#include "tv/screen.h"

// When set, TopView returns it whatever the owner chain is.
TView* TView::TheTopView = nullptr;

TView::TView(const TRect& bounds) {
    setBounds(bounds);
}

TView::~TView() = default;

void TView::shutDown() {
    // Hidden before removal so the owner still sees the visibility change, and resets its current
    // view, while this view is one of its views.
    hide();
    if (owner) owner->remove(this);
}

void TView::draw() {
    TDrawBuffer b;
    b.moveChar(0, U' ', colorOf(ColorRole::dialogText), size.x);
    // writeLine repeats the one blank buffer over all size.y rows.
    writeLine(0, 0, size.x, size.y, b);
}

void TView::drawView() {
    // Nothing is drawn here; paint does that later. A hidden view marks nothing.
    if (state & sfVisible) TScreen::dirty = true;
}

void TView::handleEvent(TEvent& event) {
    // A click on a selectable view that is neither selected nor disabled first tries to take the
    // focus. The click is consumed unless the focus succeeded and ofFirstClick asks for the click
    // to be handled as well.
    if (event.what == evMouseDown && !(state & (sfSelected | sfDisabled)) &&
        (options & ofSelectable)) {
        if (!focus() || !(options & ofFirstClick)) clearEvent(event);
    }
}

void TView::getData(void*) {}
void TView::setData(void*) {}
ushort TView::dataSize() {
    return 0;
}
Boolean TView::valid(ushort) {
    return True;
}

void TView::setState(ushort aState, Boolean enable) {
    if (enable)
        state |= aState;
    else
        state &= ~aState;
    // Without an owner, only the flags change: there is no redraw and no broadcast.
    if (!owner) return;
    switch (aState) {
    case sfVisible:
        drawView();
        // The owner may need another current view when a selectable view appears or disappears.
        if (options & ofSelectable) owner->resetCurrent();
        break;
    case sfCursorVis:
    case sfCursorIns:
    case sfShadow: drawView(); break;
    case sfFocused:
        drawView();
        // The owner gets cmReceivedFocus or cmReleasedFocus with this view as infoPtr.
        message(owner, evBroadcast, enable ? cmReceivedFocus : cmReleasedFocus, this);
        break;
    default: break;
    }
}

void TView::select() {
    if (!(options & ofSelectable) || !owner) return;
    if (options & ofTopSelect) owner->bringToFront(this);
    owner->setCurrent(this, normalSelect);
}

Boolean TView::focus() {
    if (state & (sfSelected | sfModal)) return True;
    if (!owner) return True;
    // The owner chain is focused from the top down first. The owner's current view may then refuse
    // to give up the focus through valid(cmReleasedFocus) when it has ofValidate.
    if (!owner->focus()) return False;
    TView* cur = owner->current;
    if (cur && (cur->options & ofValidate) && !cur->valid(cmReleasedFocus)) return False;
    select();
    return True;
}

void TView::show() {
    if (!(state & sfVisible)) setState(sfVisible, True);
}

void TView::hide() {
    if (state & sfVisible) setState(sfVisible, False);
}

void TView::makeFirst() {
    if (owner) owner->bringToFront(this);
}

// The view counts as exposed only when it and every owner are visible and the root has sfExposed.
Boolean TView::exposed() const {
    for (const TView* v = this; v; v = v->owner) {
        if (!(v->state & sfVisible)) return False;
        if (!v->owner) return (v->state & sfExposed) != 0;
    }
    return False;
}

void TView::setBounds(const TRect& bounds) {
    origin = bounds.a;
    size = bounds.b - bounds.a;
}

void TView::changeBounds(const TRect& bounds) {
    setBounds(bounds);
    drawView();
}

void TView::calcBounds(TRect& bounds, TPoint delta) {
    bounds = getBounds();
    // Each gfGrow flag makes that edge follow the owner's change in size: with gfGrowHiX and
    // delta.x = 10, a view spanning 0 to 20 becomes 0 to 30.
    if (growMode & gfGrowLoX) bounds.a.x += delta.x;
    if (growMode & gfGrowHiX) bounds.b.x += delta.x;
    if (growMode & gfGrowLoY) bounds.a.y += delta.y;
    if (growMode & gfGrowHiY) bounds.b.y += delta.y;
    if (owner) {
        // A centred view stays centred; its top-left corner never leaves the
        // owner, so a title stays readable on a screen too small for the view.
        int w = bounds.b.x - bounds.a.x, h = bounds.b.y - bounds.a.y;
        // With an owner 80 wide and a view 60 wide, a.x = 10. A view 100 wide gets (80 - 100) / 2
        // = -10, clamped to 0, so it spills out on the right, not the left.
        if (options & ofCenterX)
            bounds.a.x = std::max(0, (owner->size.x - w) / 2), bounds.b.x = bounds.a.x + w;
        if (options & ofCenterY)
            bounds.a.y = std::max(0, (owner->size.y - h) / 2), bounds.b.y = bounds.a.y + h;
    }
}

void TView::locate(TRect& bounds) {
    changeBounds(bounds);
}

void TView::moveTo(int x, int y) {
    TRect r(x, y, x + size.x, y + size.y);
    locate(r);
}

void TView::growTo(int x, int y) {
    TRect r(origin.x, origin.y, origin.x + x, origin.y + y);
    locate(r);
}

TPoint TView::makeGlobal(TPoint p) const {
    // Adds each origin up the owner chain; makeLocal below subtracts the same origins.
    for (const TView* v = this; v; v = v->owner)
        p += v->origin;
    return p;
}

TPoint TView::makeLocal(TPoint p) const {
    for (const TView* v = this; v; v = v->owner)
        p -= v->origin;
    return p;
}

Boolean TView::mouseInView(TPoint mouse) const {
    return getExtent().contains(makeLocal(mouse));
}

Boolean TView::containsMouse(const TEvent& event) const {
    return (state & sfVisible) && mouseInView(event.mouse.where);
}

Boolean TView::mouseEvent(TEvent& event, ushort mask) {
    // The last mouse report is kept so a key can end the tracking there; it starts empty when
    // tracking did not begin with a mouse event.
    MouseEventType last = event.what & evMouse ? event.mouse : MouseEventType();
    for (;;) {
        getEvent(event);
        if (event.what == evKeyDown) {
            // A terminal may never report the release (the pointer left the
            // window, a report was lost): a key ends the tracking as a release
            // where the mouse was last, and is handled next (Esc still cancels).
            putEvent(event);
            event.what = evMouseUp;
            event.mouse = last;
            return False;
        }
        if (event.what & evMouse) last = event.mouse;
        // True for an event in mask, False for the release; every other event is swallowed.
        if (event.what & (mask | evMouseUp)) return event.what != evMouseUp;
    }
}

void TView::clearEvent(TEvent& event) {
    event.what = evNothing;
    // infoPtr is set to this view so message() can return which view handled the event.
    event.message.infoPtr = this;
}

void TView::getEvent(TEvent& event) {
    if (owner) owner->getEvent(event);
}

void TView::putEvent(TEvent& event) {
    if (owner) owner->putEvent(event);
}

void TView::endModal(ushort command) {
    if (TView* top = TopView()) top->endModal(command);
}

ushort TView::execute() {
    return cmCancel;
}

TView* TView::TopView() {
    if (TheTopView) return TheTopView;
    TView* p = this;
    // Climbs to the nearest owner with sfModal; the result is null when none is modal.
    while (p && !(p->state & sfModal))
        p = p->owner;
    return p;
}

void TView::setCursor(int x, int y) {
    cursor = TPoint(x, y);
    drawView();
}

void TView::showCursor() {
    setState(sfCursorVis, True);
}
void TView::hideCursor() {
    setState(sfCursorVis, False);
}
void TView::normalCursor() {
    setState(sfCursorIns, False);
}
void TView::blockCursor() {
    setState(sfCursorIns, True);
}

TRect TView::globalClip() const {
    // The view's rectangle in screen coordinates, cut by each owner's rectangle in turn.
    TPoint g = makeGlobal(TPoint(0, 0));
    TRect r(g, g + size);
    for (const TView* v = owner; v; v = v->owner) {
        TPoint o = v->makeGlobal(TPoint(0, 0));
        r.intersect(TRect(o, o + v->size));
    }
    return r;
}

static void putCell(int x, int y, const TScreenCell& cell) {
    // Every write goes through here, so cells outside the current clip are dropped and writes made
    // during draw stay inside the view.
    if (TScreen::clip.contains(TPoint(x, y))) TScreen::buffer.at(x, y) = cell;
}

void TView::writeBuf(int x, int y, int w, int h, const TScreenCell* cells) {
    TPoint g = makeGlobal(TPoint(x, y));
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            putCell(g.x + col, g.y + row, cells[row * w + col]);
}

void TView::writeLine(int x, int y, int w, int h, const TDrawBuffer& b) {
    TPoint g = makeGlobal(TPoint(x, y));
    // Capped at the draw buffer's width; every row repeats the same buffer.
    w = std::min(w, TDrawBuffer::maxWidth);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            putCell(g.x + col, g.y + row, b.data[col]);
}

void TView::writeChar(int x, int y, char32_t c, TColorAttr attr, int count) {
    TPoint g = makeGlobal(TPoint(x, y));
    for (int i = 0; i < count; ++i)
        putCell(g.x + i, g.y, TScreenCell{c, attr});
}

void TView::writeStr(int x, int y, std::string_view str, TColorAttr attr) {
    TDrawBuffer b;
    // Only as many cells as moveStr returns are written.
    int w = b.moveStr(0, str, attr);
    writeLine(x, y, w, 1, b);
}

void TView::paintBorder() {
    if (!(state & sfVisible) || !(options & ofFramed)) return;
    // A single-line border one cell outside the view, in the owner's colours.
    TColorAttr a = colorOf(ColorRole::framePassive);
    TPoint g = makeGlobal(TPoint(0, 0));
    TRect f(g, g + size);
    // grow(1, 1) puts the frame one cell outside each side, on the owner's area, still cut by
    // TScreen::clip.
    f.grow(1, 1);
    for (int x = f.a.x + 1; x < f.b.x - 1; ++x) {
        putCell(x, f.a.y, {U'─', a});
        putCell(x, f.b.y - 1, {U'─', a});
    }
    for (int y = f.a.y + 1; y < f.b.y - 1; ++y) {
        putCell(f.a.x, y, {U'│', a});
        putCell(f.b.x - 1, y, {U'│', a});
    }
    putCell(f.a.x, f.a.y, {U'┌', a});
    putCell(f.b.x - 1, f.a.y, {U'┐', a});
    putCell(f.a.x, f.b.y - 1, {U'└', a});
    putCell(f.b.x - 1, f.b.y - 1, {U'┘', a});
}

void TView::paint() {
    if (!(state & sfVisible)) return;
    // The incoming clip is the owner's. draw runs with the view's rectangle cut by that clip, and
    // the owner's clip comes back for the shadow and the next view.
    const TRect ownerClip = TScreen::clip;
    TPoint g = makeGlobal(TPoint(0, 0));
    TRect bounds(g, g + size);
    TScreen::clip = bounds;
    TScreen::clip.intersect(ownerClip);
    if (!TScreen::clip.isEmpty()) draw();
    TScreen::clip = ownerClip;
    if (state & sfShadow) {
        // Two columns right, one row below, darkening what lies under them.
        TColorAttr a = colorOf(ColorRole::shadow);
        auto darken = [&](TRect r) {
            r.intersect(ownerClip);
            for (int y = r.a.y; y < r.b.y; ++y)
                for (int x = r.a.x; x < r.b.x; ++x)
                    TScreen::buffer.at(x, y).attr = a;
        };
        // For bounds x 10 to 20, y 5 to 8: the right strip covers x 20 to 22, y 6 to 9, and the
        // bottom strip covers x 12 to 20, y 8 to 9. Only attributes change, so the characters
        // under the shadow stay.
        darken(TRect(bounds.b.x, bounds.a.y + 1, bounds.b.x + 2, bounds.b.y + 1));
        darken(TRect(bounds.a.x + 2, bounds.b.y, bounds.b.x, bounds.b.y + 1));
    }
}

// Returns the handling view's infoPtr when the event was cleared, and null otherwise; a null
// receiver gets nothing.
void* message(TView* receiver, ushort what, ushort command, void* infoPtr) {
    if (!receiver) return nullptr;
    TEvent event = messageEvent(what, command, infoPtr);
    receiver->handleEvent(event);
    return event.what == evNothing ? event.message.infoPtr : nullptr;
}
