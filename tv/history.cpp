/*
 * Keeps one process-wide list of entered texts per history id and builds the modal picker on top
 * of those lists. THistory is the icon beside a line: a click on it, or Down while its line has
 * the focus, records the line's text and sizes a THistoryWindow under or above the line inside the
 * desktop (or the icon's owner). It then runs the window with execView and, on cmOK, copies the
 * chosen entry into the line's data record. THistoryWindow ends its loop on Enter, Esc, cmCancel,
 * a click outside it, or the item-selected broadcast from its own viewer. The line's text is also
 * recorded when the linked line releases the focus and on every cmRecordHistory broadcast.
 */
#include "tv/history.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "tv/desktop.h"
#include "tv/group.h"
#include "tv/input_line.h"
#include "tv/program.h"
#include "tv/scroll_bar.h"

namespace {

// Newest first.
std::map<ushort, std::deque<std::string>>& store() {
    // A function-local static is built on first use, so every caller gets an initialized map
    // whatever the order of static initialization.
    static std::map<ushort, std::deque<std::string>> lists;
    return lists;
}

// The window is sized for at most this many entries; further entries are reached through the
// scroll bar.
constexpr int maxVisibleRows = 8;

} // namespace

// Example: the list {"b", "a"} plus "a" erases the old "a" and puts it in front, giving {"a",
// "b"}. operator[] creates an empty list for a new id.
void historyAdd(ushort id, std::string_view text) {
    if (text.empty()) return;
    auto& list = store()[id];
    auto it = std::find(list.begin(), list.end(), text);
    if (it != list.end()) list.erase(it);
    list.emplace_front(text);
    // Trims from the oldest end, so the list never holds more than historyLimit texts.
    while (int(list.size()) > historyLimit)
        list.pop_back();
}

int historyCount(ushort id) {
    auto it = store().find(id);
    return it == store().end() ? 0 : int(it->second.size());
}

std::string historyStr(ushort id, int index) {
    auto it = store().find(id);
    // find is used instead of operator[] so that a lookup never creates a list; an unknown id, a
    // negative index or an index past the end all give an empty string.
    if (it == store().end() || index < 0 || size_t(index) >= it->second.size()) return {};
    return it->second[size_t(index)];
}

void clearHistory() {
    store().clear();
}

THistoryViewer::THistoryViewer(const TRect& bounds, TScrollBar* aHScrollBar,
                               TScrollBar* aVScrollBar, ushort aHistoryId)
    : TListViewer(bounds, 1, aHScrollBar, aVScrollBar), historyId(aHistoryId) {
    // The range is taken once, here; the list shows the entries that exist when the window is
    // built.
    setRange(historyCount(historyId));
    // The cursor starts on the newest entry when there is one.
    if (range > 0) focusItem(0);
}

std::string THistoryViewer::getText(int item) {
    return historyStr(historyId, item);
}

THistoryWindow::THistoryWindow(const TRect& bounds, ushort historyId)
    : TWindowInit(&THistoryWindow::initFrame), TWindow(bounds, "", wnNoNumber) {
    // The assignment replaces whatever window flags the base set, leaving only the close icon.
    flags = wfClose;
    TRect r = getExtent();
    // The scroll bar takes the right frame column between the top and bottom frame rows, and the
    // viewer fills the interior to its left.
    auto* bar = new TScrollBar(TRect(r.b.x - 1, 1, r.b.x, r.b.y - 1));
    insert(bar);
    viewer = new THistoryViewer(TRect(1, 1, r.b.x - 1, r.b.y - 1), nullptr, bar, historyId);
    insert(viewer);
}

// After this, getSelection returns an empty string instead of reading the viewer.
void THistoryWindow::shutDown() {
    viewer = nullptr;
    TWindow::shutDown();
}

std::string THistoryWindow::getSelection() {
    if (!viewer || viewer->range == 0) return {};
    return viewer->getText(viewer->focused);
}

void THistoryWindow::handleEvent(TEvent& event) {
    // Checked before the base class sees the event: a press outside the window cancels the list
    // and is consumed.
    if (event.what == evMouseDown && !containsMouse(event)) {
        endModal(cmCancel);
        clearEvent(event);
        return;
    }
    // The base runs first, so the viewer gets its keys; Esc and Enter are acted on here only if
    // they are still uncleared, mapping Esc to cmCancel and Enter to cmOK.
    TWindow::handleEvent(event);
    switch (event.what) {
    case evKeyDown:
        if (event.keyDown.keyCode == kbEsc || event.keyDown.keyCode == kbEnter) {
            endModal(event.keyDown.keyCode == kbEsc ? cmCancel : cmOK);
            clearEvent(event);
        }
        break;
    case evCommand:
        if (event.message.command == cmCancel) {
            endModal(cmCancel);
            clearEvent(event);
        }
        break;
    case evBroadcast:
        // The infoPtr check limits this to this window's own viewer; a double click on an entry
        // arrives here.
        if (event.message.command == cmListItemSelected && event.message.infoPtr == viewer) {
            endModal(cmOK);
            clearEvent(event);
        }
        break;
    default: break;
    }
}

THistory::THistory(const TRect& bounds, TInputLine* aLink, ushort aHistoryId)
    : TView(bounds), link(aLink), historyId(aHistoryId) {
    // Post-processing lets the icon see a Down that the focused line leaves unhandled; broadcasts
    // carry the focus and record notices.
    options |= ofPostProcess;
    eventMask |= evBroadcast;
}

void THistory::shutDown() {
    link = nullptr;
    TView::shutDown();
}

void THistory::draw() {
    TDrawBuffer b;
    b.moveCStr(0, "▐~↓~▌", colorOf(ColorRole::historySides), colorOf(ColorRole::historyArrow));
    writeLine(0, 0, size.x, size.y, b);
}

void THistory::recordHistory(std::string_view text) {
    historyAdd(historyId, text);
}

TRect THistory::windowBounds(TView* host) {
    // Just under the line, as wide as the line plus the frame; above it when
    // there is no room below; always inside the host.
    TPoint at = host->makeLocal(link->makeGlobal(TPoint(0, 0)));
    // An empty list still gets one row. Example: 3 entries give rows = 3 and h = 5 with the frame;
    // the width is at least 12 and at least the line plus 2, capped by the host width.
    int rows = std::clamp(historyCount(historyId), 1, maxVisibleRows);
    int w = std::min(std::max(link->size.x + 2, 12), int(host->size.x));
    int h = std::min(rows + 2, int(host->size.y));
    // Starting one column left of the line puts the frame's left edge there, so the list interior
    // lines up with the line. The clamp keeps the window inside the host.
    int x = std::clamp(at.x - 1, 0, std::max(0, host->size.x - w));
    int y = at.y + 1;
    // Example: host 25 rows high, line at row 22, h = 5: y = 23 would end at 28, so the window
    // goes above at 22 - 5 = 17. If it fits neither below nor above, it is pinned to the bottom,
    // or to row 0.
    if (y + h > host->size.y) y = at.y - h >= 0 ? at.y - h : std::max(0, host->size.y - h);
    return TRect(x, y, x + w, y + h);
}

THistoryWindow* THistory::initHistoryWindow(const TRect& bounds) {
    return new THistoryWindow(bounds, historyId);
}

void THistory::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    // Any press on the icon opens the list; Down opens it only while the linked line is focused.
    bool open =
        event.what == evMouseDown || (event.what == evKeyDown && event.keyDown.keyCode == kbDown &&
                                      link && (link->state & sfFocused));
    if (open) {
        // If the line cannot take the focus, the event is swallowed and nothing opens.
        if (!link || !link->focus()) {
            clearEvent(event);
            return;
        }
        // Copied because text() views the line's buffer, which setData rewrites further down.
        std::string current(link->text());
        // Recording first makes the line's current text the newest entry of the list the window is
        // about to show.
        recordHistory(current);
        // windowBounds works in the host's coordinates, so the same host both places and runs the
        // window.
        TGroup* host = TProgram::deskTop ? static_cast<TGroup*>(TProgram::deskTop) : owner;
        THistoryWindow* w = initHistoryWindow(windowBounds(host));
        // The line's own text is the newest entry: start on the one before it.
        if (w->viewer && w->viewer->range > 1 && historyStr(historyId, 0) == current)
            w->viewer->focusItem(1);
        ushort result = host->execView(w);
        // The selection is read while the window still exists; it is destroyed on the next line.
        std::string chosen = result == cmOK ? w->getSelection() : std::string();
        TObject::destroy(w);
        if (result == cmOK && !chosen.empty() && link) {
            // The record is zero-filled and the copy is limited to size - 1 bytes, so it always
            // ends in a NUL; a longer choice is cut, and setData then drops any half character
            // left at the cut.
            std::vector<char> rec(link->dataSize(), '\0');
            std::memcpy(rec.data(), chosen.data(), std::min(chosen.size(), rec.size() - 1));
            link->setData(rec.data());
            link->selectAll(True);
            link->drawView();
        }
        clearEvent(event);
    } else if (event.what == evBroadcast && link) {
        // Only the linked line's own focus release counts, but any cmRecordHistory broadcast
        // records the line.
        if ((event.message.command == cmReleasedFocus && event.message.infoPtr == link) ||
            event.message.command == cmRecordHistory)
            recordHistory(link->text());
    }
}
