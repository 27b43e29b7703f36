// TListBox: a list viewer over a vector of strings, drawn black on cyan with
// the focused item highlighted, and with a vertical scroll bar that follows it.
#pragma once

#include <string>
#include <vector>

#include "tv/list_viewer.h"

// The data record of a list box: the items and the focused index.
struct TListBoxRec {
    std::vector<std::string>* items;
    ushort selection;
};

class TListBox : public TListViewer {
public:
    TListBox(const TRect& bounds, ushort aNumCols, TScrollBar* aScrollBar);

    std::string getText(int item) override;
    // Replaces the items; the focus goes to the first one.
    virtual void newList(std::vector<std::string> aList);
    std::vector<std::string>& list() { return items; }

    // getData/setData exchange a TListBoxRec: setData copies the items it points to
    // (none when null) and focuses `selection`; getData hands out this box's own items.
    void getData(void* rec) override;
    void setData(void* rec) override;
    ushort dataSize() override;

protected:
    std::vector<std::string> items;
};
