/*
 * Keeps a vector of strings as the viewer's items. newList replaces the vector and resets range,
 * focus and scroll. setData goes through newList and then focuses the record's selection, clamped
 * to the list.
 */
#include "tv/list_box.h"

TListBox::TListBox(const TRect& bounds, ushort aNumCols, TScrollBar* aScrollBar)
    : TListViewer(bounds, aNumCols, nullptr, aScrollBar) {
    setRange(0);
}

std::string TListBox::getText(int item) {
    // An index outside the items reads as an empty string.
    if (item < 0 || size_t(item) >= items.size()) return std::string();
    return items[size_t(item)];
}

void TListBox::newList(std::vector<std::string> aList) {
    items = std::move(aList);
    topItem = 0;
    focused = 0;
    setRange(int(items.size()));
    if (range > 0) focusItem(0);
    drawView();
}

void TListBox::getData(void* rec) {
    auto* r = static_cast<TListBoxRec*>(rec);
    r->items = &items;
    r->selection = ushort(focused);
}

void TListBox::setData(void* rec) {
    auto* r = static_cast<TListBoxRec*>(rec);
    newList(r->items ? *r->items : std::vector<std::string>());
    focusItemNum(r->selection);
    drawView();
}

ushort TListBox::dataSize() {
    return sizeof(TListBoxRec);
}
