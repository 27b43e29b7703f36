// TListViewer: a scrolling list of `range` items in one or more columns, with a
// focused item. Subclasses say what an item reads (getText) and what choosing
// one does (selectItem). Only the visible rows are drawn, so the length of the
// list does not matter. The vertical bar's value is the focused item: the bar
// follows the list and the list follows the bar.
//
// Keys: Up/Down, Left/Right (a column at a time), PgUp/PgDn, Home/End and
// Ctrl+PgUp/Ctrl+PgDn (first/last item); Space chooses the focused item.
// Mouse: a click focuses the item under it, a drag follows the mouse, a double
// click chooses the item; the wheel moves through the list.
#pragma once

#include <string>

#include "tv/view.h"

class TScrollBar;

class TListViewer : public TView {
public:
    TListViewer(const TRect& bounds, ushort aNumCols, TScrollBar* aHScrollBar,
                TScrollBar* aVScrollBar);

    void draw() override;
    void handleEvent(TEvent& event) override;
    void setState(ushort aState, Boolean enable) override;
    void changeBounds(const TRect& bounds) override;
    void shutDown() override;

    // The text shown for an item (index < range).
    virtual std::string getText(int item);
    virtual Boolean isSelected(int item);
    // Called on a double click or Space; the default broadcasts
    // cmListItemSelected with this list as infoPtr to the owner.
    virtual void selectItem(int item);
    // Makes item the focused one and scrolls it into view.
    virtual void focusItem(int item);
    // focusItem with item limited to the list (nothing happens on an empty list).
    void focusItemNum(int item);
    void setRange(int aRange);
    // Cells of one column, divider included.
    int columnWidth() const;

    TScrollBar* hScrollBar;
    TScrollBar* vScrollBar;
    ushort numCols;
    int topItem = 0;
    int focused = 0;
    int range = 0;

private:
    int itemAt(TPoint local) const;
    void updateSteps();
};
