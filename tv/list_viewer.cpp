/*
 * Shows range items in numCols columns of size.y rows each, filled top to bottom from topItem.
 * Keys, the wheel and the mouse each work out a wanted index and pass it to focusItemNum, which
 * clamps it to the list and calls focusItem. focusItem stores focused, moves topItem so the item
 * shows, and sets the vertical bar's value. When the bar reports a change, handleEvent feeds its
 * value back through focusItemNum, which does nothing for an item already focused and in view.
 */
#include "tv/list_viewer.h"

#include <algorithm>

#include "tv/group.h"
#include "tv/scroll_bar.h"
#include "tv/text.h"

TListViewer::TListViewer(const TRect& bounds, ushort aNumCols, TScrollBar* aHScrollBar,
                         TScrollBar* aVScrollBar)
    : TView(bounds), hScrollBar(aHScrollBar), vScrollBar(aVScrollBar),
      numCols(std::max<ushort>(aNumCols, 1)) {
    options |= ofFirstClick | ofSelectable;
    eventMask |= evBroadcast | evMouseWheel;
    updateSteps();
}

void TListViewer::shutDown() {
    // The bars belong to the owner, which destroys them on its own.
    hScrollBar = nullptr;
    vScrollBar = nullptr;
    TView::shutDown();
}

// This is one more than the share of the width. In a single 20-wide column the divider at x = 20
// falls outside the view; two columns in 20 are 11 wide, with a divider drawn at x = 10 only.
int TListViewer::columnWidth() const {
    return std::max(1, size.x / numCols + 1);
}

void TListViewer::updateSteps() {
    if (vScrollBar) {
        // One column pages by all rows but one (5 rows give 4); several columns page by every
        // visible item. The horizontal step is a column's share of the width.
        int page = numCols == 1 ? std::max(1, size.y - 1) : std::max(1, size.y * numCols);
        vScrollBar->setStep(page, 1);
    }
    if (hScrollBar) hScrollBar->setStep(std::max(1, size.x / numCols), 1);
}

void TListViewer::changeBounds(const TRect& bounds) {
    setBounds(bounds);
    updateSteps();
    // Refocusing keeps the focused item in view at the new size.
    if (range > 0) focusItem(focused);
    drawView();
}

std::string TListViewer::getText(int) {
    return std::string();
}

Boolean TListViewer::isSelected(int item) {
    return item == focused;
}

void TListViewer::selectItem(int) {
    message(owner, evBroadcast, cmListItemSelected, this);
}

void TListViewer::draw() {
    TColorAttr normal = colorOf(ColorRole::listNormal);
    TColorAttr focusedColor = colorOf(ColorRole::listFocused);
    TColorAttr selectedColor = colorOf(ColorRole::listSelected);
    TColorAttr divider = colorOf(ColorRole::listDivider);
    bool active = (state & sfFocused) != 0;
    int colWidth = columnWidth();
    int indent = hScrollBar ? std::max(0, hScrollBar->value) : 0;
    TDrawBuffer b;
    for (int row = 0; row < size.y; ++row) {
        b.moveChar(0, U' ', normal, size.x);
        for (int col = 0; col < numCols; ++col) {
            // Items run down each column first: with 5 rows, topItem 5 and two columns, row 0 of
            // column 1 is item 10.
            int item = topItem + col * size.y + row;
            int x = col * colWidth;
            TColorAttr color = normal;
            if (item < range) {
                // A view without the focus draws its focused item in the selected colour, because
                // isSelected defaults to the focused item, so that item stays marked.
                if (active && item == focused)
                    color = focusedColor;
                else if (isSelected(item))
                    color = selectedColor;
            }
            b.moveChar(x, U' ', color, colWidth - 1);
            if (item < range) {
                std::string text = getText(item);
                // The horizontal bar shifts every item by whole characters.
                size_t from = 0;
                for (int i = 0; i < indent && from < text.size(); ++i)
                    from = tv::text::nextChar(text, from);
                b.moveStr(x + 1, std::string_view(text).substr(from), color, colWidth - 2);
            } else if (item == 0 && range == 0) {
                b.moveStr(x + 1, "<empty>", normal, colWidth - 2);
            }
            if (x + colWidth - 1 < size.x) b.moveChar(x + colWidth - 1, U'│', divider, 1);
        }
        writeLine(0, row, size.x, 1, b);
    }
}

// item is not checked against range here; focusItemNum does that. One column scrolls just enough:
// with 5 rows, focusing 6 from top 0 gives topItem 6 - 5 + 1 = 2. Several columns keep topItem at
// a column's start, and an item past the last column makes its column the last one: with 5 rows
// and two columns, item 10 gives 10 - 0 - 5 = 5.
void TListViewer::focusItem(int item) {
    focused = item;
    if (vScrollBar) vScrollBar->setValue(item);
    int rows = std::max(1, int(size.y));
    if (item < topItem)
        topItem = numCols == 1 ? item : item - item % rows;
    else if (item >= topItem + rows * numCols)
        topItem = numCols == 1 ? item - rows + 1 : item - item % rows - rows * (numCols - 1);
    // A negative item passed in would otherwise leave topItem negative.
    topItem = std::max(0, topItem);
    drawView();
}

void TListViewer::focusItemNum(int item) {
    if (range <= 0) return;
    item = std::clamp(item, 0, range - 1);
    // Skipping an item that is already focused and visible ends the round trip when the bar
    // reports back the value focusItem has just set.
    if (item != focused || item < topItem || item >= topItem + std::max(1, int(size.y)) * numCols)
        focusItem(item);
}

// A negative range counts as empty. focused is pulled into 0..range-1 (0 when empty), and topItem
// is not left past it. An empty list gives the bar a maximum of -1.
void TListViewer::setRange(int aRange) {
    range = std::max(0, aRange);
    if (focused >= range) focused = std::max(0, range - 1);
    if (focused < 0) focused = 0;
    topItem = std::min(topItem, focused);
    if (vScrollBar)
        vScrollBar->setParams(focused, 0, range - 1, vScrollBar->pgStep, vScrollBar->arStep);
    drawView();
}

void TListViewer::setState(ushort aState, Boolean enable) {
    TView::setState(aState, enable);
    // The colours depend on sfFocused, so these state changes need a redraw.
    if (aState & (sfSelected | sfActive | sfFocused)) drawView();
}

// A point on a divider belongs to the column on its left. The result can lie past range, for
// example a click below the last of three items; callers clamp it.
int TListViewer::itemAt(TPoint local) const {
    return topItem + size.y * (local.x / columnWidth()) + local.y;
}

void TListViewer::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    switch (event.what) {
    // The first pass handles the press itself. mouseEvent then hands in each move and auto-repeat
    // until it returns false, so a drag or a held button keeps moving the focus. Outside the view,
    // only moves and repeats scroll.
    case evMouseDown: {
        bool doubleClick = (event.mouse.eventFlags & meDoubleClick) != 0;
        int newItem = focused;
        do {
            TPoint m = makeLocal(event.mouse.where);
            if (getExtent().contains(m)) {
                newItem = itemAt(m);
            } else if (event.what != evMouseDown) {
                // Dragging past an edge scrolls one item (or column) per mouse event.
                if (m.y < 0)
                    newItem = focused - 1;
                else if (m.y >= size.y)
                    newItem = focused + 1;
                else if (numCols > 1 && m.x < 0)
                    newItem = focused - size.y;
                else if (numCols > 1 && m.x >= size.x)
                    newItem = focused + size.y;
            }
            focusItemNum(newItem);
        } while (mouseEvent(event, evMouseMove | evMouseAuto));
        // newItem is the item under the mouse before clamping. A double click below the last item
        // therefore focuses the last item but chooses nothing.
        if (doubleClick && newItem >= 0 && newItem < range && newItem == focused)
            selectItem(focused);
        clearEvent(event);
        break;
    }
    case evMouseWheel:
        // Moves three items per step of the wheel; focusItemNum clamps at either end.
        focusItemNum(focused + event.mouse.wheel * 3);
        clearEvent(event);
        break;
    case evKeyDown: {
        ushort key = event.keyDown.keyCode;
        // An empty list has focused 0 and range 0, so Space chooses nothing there.
        if (key == kbSpace) {
            if (focused < range) selectItem(focused);
            clearEvent(event);
            break;
        }
        // A key's page is every visible item (5 in one 5-row column), which is one more than the
        // bar's page step.
        int page = std::max(1, int(size.y)) * numCols;
        int newItem;
        switch (key) {
        case kbUp: newItem = focused - 1; break;
        case kbDown: newItem = focused + 1; break;
        case kbLeft:
            // Returning leaves the event uncleared, so the key is not used up here; the default
            // case does the same.
            if (numCols == 1) return;
            newItem = focused - size.y;
            break;
        case kbRight:
            if (numCols == 1) return;
            newItem = focused + size.y;
            break;
        case kbPgUp: newItem = focused - page; break;
        case kbPgDn: newItem = focused + page; break;
        case kbHome:
        case kbCtrlHome:
        case kbCtrlPgUp: newItem = 0; break;
        case kbEnd:
        case kbCtrlEnd:
        case kbCtrlPgDn: newItem = range - 1; break;
        default: return;
        }
        focusItemNum(newItem);
        clearEvent(event);
        break;
    }
    case evBroadcast:
        // A list that cannot be selected, or is disabled, ignores its bars.
        if (!(options & ofSelectable) || (state & sfDisabled)) break;
        if (event.message.command == cmScrollBarClicked &&
            (event.message.infoPtr == hScrollBar || event.message.infoPtr == vScrollBar) &&
            event.message.infoPtr) {
            focus();
        } else if (event.message.command == cmScrollBarChanged && event.message.infoPtr) {
            if (event.message.infoPtr == vScrollBar)
                focusItemNum(vScrollBar->value);
            else if (event.message.infoPtr == hScrollBar)
                drawView();
        }
        break;
    default: break;
    }
}
