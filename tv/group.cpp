/*
 * Keeps its subviews in a vector from back to front and owns them: shutDown destroys each one.
 * Drawing paints every border first and then the views in order. Focused events pass through three
 * phases: pre-process views from the top, then the current view, then post-process views.
 * Positional events go to the topmost view under the mouse, and all other events go to every view
 * from the top. lock/unlock nest; only the outermost unlock redraws and flushes to the screen. A
 * modal group runs execute until endModal sets a command that valid accepts. current is the
 * selected view, kept by setCurrent and resetCurrent.
 */
#include "tv/group.h"

#include <algorithm>
#include <cstring>

#include "tv/screen.h"

TGroup::TGroup(const TRect& bounds) : TView(bounds) {
    options |= ofSelectable | ofBuffered;
    // Every event class reaches the group, which then filters per subview in routeTo.
    eventMask = 0xFFFF;
}

TGroup::~TGroup() = default;

void TGroup::shutDown() {
    // Destroy from the top down; each subview is already detached so that its
    // own shut-down does not come back to this group.
    std::vector<TView*> doomed;
    doomed.swap(views);
    current = nullptr;
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        (*it)->owner = nullptr;
        TObject::destroy(*it);
    }
    TView::shutDown();
}

void TGroup::draw() {
    // The borders of framed views lie under every subview, so that views
    // placed on a border line (scroll bars) stay whole; a window's frame
    // paints them again on its background (TFrame).
    for (TView* p : views)
        p->paintBorder();
    // Back to front: later insertions paint over earlier ones.
    for (TView* p : std::vector<TView*>(views))
        p->paint();
}

void TGroup::routeTo(TView* p, TEvent& event) {
    if (!p) return;
    // Disabled views get no mouse or keyboard events but still receive broadcasts.
    if ((p->state & sfDisabled) && (event.what & (positionalEvents | focusedEvents))) return;
    // In the pre- and post-process phases only views with the matching option are visited; in the
    // focused phase every view is.
    switch (phase) {
    case phPreProcess:
        if (!(p->options & ofPreProcess)) return;
        break;
    case phPostProcess:
        if (!(p->options & ofPostProcess)) return;
        break;
    default: break;
    }
    if (event.what & p->eventMask) p->handleEvent(event);
}

void TGroup::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    // Pre-processing, post-processing and broadcasts visit the subviews from
    // the topmost (last inserted) down, as hot keys have always been resolved.
    auto eachFromTop = [&](TEvent& ev) {
        std::vector<TView*> snapshot(views.rbegin(), views.rend());
        for (TView* p : snapshot) {
            // Stops as soon as a handler clears the event; views removed by an earlier handler are
            // skipped.
            if (ev.what == evNothing) return;
            if (std::find(views.begin(), views.end(), p) == views.end()) continue;
            routeTo(p, ev);
        }
    };
    if (event.what & focusedEvents) {
        phase = phPreProcess;
        eachFromTop(event);
        phase = phFocused;
        // The current view is skipped if pre-processing already consumed the event; the phase is
        // reset afterwards so later routing defaults to focused.
        if (event.what != evNothing) routeTo(current, event);
        phase = phPostProcess;
        eachFromTop(event);
        phase = phFocused;
    } else {
        phase = phFocused;
        if (event.what & positionalEvents) {
            for (auto it = views.rbegin(); it != views.rend(); ++it)
                if ((*it)->containsMouse(event)) {
                    routeTo(*it, event);
                    break;
                }
        } else {
            eachFromTop(event);
        }
    }
}

void TGroup::setState(ushort aState, Boolean enable) {
    TView::setState(aState, enable);
    if (aState & (sfActive | sfDragging)) {
        // Locked so the subviews' redraws appear as one update at unlock.
        lock();
        for (TView* p : views)
            p->setState(aState, enable);
        unlock();
    }
    if ((aState & sfFocused) && current) current->setState(sfFocused, enable);
}

Boolean TGroup::valid(ushort command) {
    // cmReleasedFocus asks only the current view, and only if it has ofValidate; any other command
    // asks every view and stops at the first refusal.
    if (command == cmReleasedFocus) {
        if (current && (current->options & ofValidate)) return current->valid(command);
        return True;
    }
    for (TView* p : std::vector<TView*>(views))
        if (!p->valid(command)) return False;
    return True;
}

void TGroup::changeBounds(const TRect& bounds) {
    // The change in size; for example, going from 40×10 to 50×12 gives (10, 2), which each
    // subview's calcBounds applies.
    TPoint delta((bounds.b.x - bounds.a.x) - size.x, (bounds.b.y - bounds.a.y) - size.y);
    setBounds(bounds);
    for (TView* p : views) {
        TRect r;
        p->calcBounds(r, delta);
        p->changeBounds(r);
    }
    drawView();
}

// The record is the subviews' data laid end to end in insertion order, each taking dataSize bytes;
// setData and dataSize follow the same layout.
void TGroup::getData(void* rec) {
    char* p = static_cast<char*>(rec);
    for (TView* v : views) {
        v->getData(p);
        p += v->dataSize();
    }
}

void TGroup::setData(void* rec) {
    char* p = static_cast<char*>(rec);
    for (TView* v : views) {
        v->setData(p);
        p += v->dataSize();
    }
}

ushort TGroup::dataSize() {
    ushort n = 0;
    // The sum is kept in ushort and wraps past 65535.
    for (TView* v : views)
        n = ushort(n + v->dataSize());
    return n;
}

void TGroup::endModal(ushort command) {
    // A modal group stores the command, which ends its execute loop; any other group passes it up.
    if (state & sfModal)
        endState = command;
    else
        TView::endModal(command);
}

// The inner loop runs until a handler sets a non-zero endState; if valid refuses it, endState is
// reset and events run again.
ushort TGroup::execute() {
    do {
        endState = 0;
        do {
            TEvent e;
            getEvent(e);
            handleEvent(e);
        } while (endState == 0);
    } while (!valid(endState));
    return endState;
}

// Links the view in only; there is no drawing and no state change.
void TGroup::insertView(TView* p) {
    p->owner = this;
    views.push_back(p);
}

void TGroup::removeView(TView* p) {
    auto it = std::find(views.begin(), views.end(), p);
    if (it != views.end()) views.erase(it);
}

void TGroup::insert(TView* p) {
    if (!p) return;
    if (p->options & ofCentered) {
        TRect r = p->getBounds();
        int w = r.b.x - r.a.x, h = r.b.y - r.a.y;
        // With size.x 60 and w 20, a.x becomes 20; a view wider than the group is placed at 0.
        if (p->options & ofCenterX) r.a.x = std::max(0, (size.x - w) / 2), r.b.x = r.a.x + w;
        if (p->options & ofCenterY) r.a.y = std::max(0, (size.y - h) / 2), r.b.y = r.a.y + h;
        p->setBounds(r);
    }
    ushort saveState = p->state;
    // Hidden while it is linked in, so show() draws it only once it is in the list.
    p->state &= ~sfVisible;
    insertView(p);
    if (saveState & sfVisible) p->show();
    if (state & sfActive) p->setState(sfActive, True);
}

void TGroup::remove(TView* p) {
    if (!p || p->owner != this) return;
    ushort saveState = p->state;
    p->hide();
    if (current == p) current = nullptr;
    removeView(p);
    p->owner = nullptr;
    // sfVisible is restored after hide, so inserting the view again shows it.
    if (saveState & sfVisible) p->state |= sfVisible;
    if (current == nullptr) resetCurrent();
    drawView();
}

ushort TGroup::execView(TView* p) {
    if (!p) return cmCancel;
    ushort saveOptions = p->options;
    TGroup* saveOwner = p->owner;
    TView* saveTopView = TheTopView;
    TView* saveCurrent = current;
    TheTopView = p;
    // While modal the view cannot be selected; its options are restored afterwards.
    p->options &= ~ofSelectable;
    p->setState(sfModal, True);
    // One flush shows the view with what it covers, not the screen without it first.
    lock();
    setCurrent(p, enterSelect);
    // Only a view that had no owner is inserted here, and it is removed again after execute.
    if (!saveOwner) insert(p);
    unlock();
    ushort result = p->execute();
    if (!saveOwner) remove(p);
    // With leaveSelect the modal view loses selection, and the earlier current view regains focus
    // without being selected again; it kept selection through enterSelect.
    setCurrent(saveCurrent, leaveSelect);
    p->setState(sfModal, False);
    p->options = saveOptions;
    TheTopView = saveTopView;
    return result;
}

void TGroup::selectNext(Boolean forwards) {
    if (views.empty()) return;
    int n = int(views.size());
    int start = n - 1;
    if (current) start = int(std::find(views.begin(), views.end(), current) - views.begin());
    int i = start;
    for (int step = 0; step < n; ++step) {
        // Forwards walks toward lower indices and wraps: with 3 views and current at 0, forwards
        // checks 2, then 1, and current itself last.
        i = forwards ? (i + n - 1) % n : (i + 1) % n;
        TView* p = views[size_t(i)];
        if ((p->state & sfVisible) && !(p->state & sfDisabled) && (p->options & ofSelectable)) {
            p->select();
            return;
        }
    }
}

void TGroup::setCurrent(TView* p, selectMode mode) {
    if (current == p) return;
    lock();
    // The old view loses focus before the new one gains it; enterSelect leaves the old one
    // selected, and leaveSelect does not select the new one.
    if (current && (state & sfFocused)) current->setState(sfFocused, False);
    if (mode != enterSelect && current) current->setState(sfSelected, False);
    if (mode != leaveSelect && p) p->setState(sfSelected, True);
    if (p && (state & sfFocused)) p->setState(sfFocused, True);
    current = p;
    unlock();
}

void TGroup::resetCurrent() {
    // Picks the topmost visible, selectable view, or null if there is none.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        TView* p = *it;
        if ((p->state & sfVisible) && (p->options & ofSelectable)) {
            setCurrent(p, normalSelect);
            return;
        }
    }
    setCurrent(nullptr, normalSelect);
}

void TGroup::lock() {
    ++lockFlag;
}

void TGroup::unlock() {
    // Only the unlock that brings the count to zero draws; an unlock at zero is ignored.
    if (lockFlag > 0 && --lockFlag == 0) {
        drawView();
        // The outermost unlock shows the result on the screen at once; a
        // group that is not on the screen yet has nothing to show.
        if (!isLocked() && onScreen()) TScreen::flushIfDirty();
    }
}

bool TGroup::onScreen() const {
    const TView* v = this;
    // Only a group whose chain of owners ends at TScreen::root counts as on screen.
    while (v->owner)
        v = v->owner;
    return v == TScreen::root;
}

Boolean TGroup::isLocked() const {
    // Locked while any enclosing group is locked, so an inner unlock leaves the flush to the outer
    // one.
    for (const TGroup* g = this; g; g = g->owner)
        if (g->lockFlag > 0) return True;
    return False;
}

void TGroup::bringToFront(TView* p) {
    auto it = std::find(views.begin(), views.end(), p);
    // A view that is not found, or is already last, is left as it is, with no redraw.
    if (it == views.end() || it + 1 == views.end()) return;
    views.erase(it);
    views.push_back(p);
    drawView();
}
