// THistory: the small icon beside an input line that opens the list of texts
// entered in lines of the same history id. A click on the icon, or Down while
// the line has the focus, opens the list under the line (newest first); Enter
// or a double click copies the chosen text into the line, Esc leaves it alone.
// The line's text is recorded when the line loses the focus and when a button
// is pressed (cmRecordHistory), so a text is kept when its dialog closes.
//
// The lists live as long as the process, one per id: empty texts are not kept,
// a repeated text moves to the newest place, and the oldest text goes beyond
// historyLimit entries.
#pragma once

#include <string>
#include <string_view>

#include "tv/list_viewer.h"
#include "tv/window.h"

class TInputLine;

constexpr int historyLimit = 50;

void historyAdd(ushort id, std::string_view text);
int historyCount(ushort id);
// The index-th text of the id, 0 being the newest; empty when there is none.
std::string historyStr(ushort id, int index);
// Forgets every list.
void clearHistory();

// The list of one history id, as shown in the history window.
class THistoryViewer : public TListViewer {
public:
    THistoryViewer(const TRect& bounds, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar,
                   ushort aHistoryId);
    std::string getText(int item) override;

    ushort historyId;
};

// The window THistory runs modally: a framed list with its scroll bar. Ends with
// cmOK on Enter or a double click, with cmCancel on Esc, its close icon or a
// click outside it.
class THistoryWindow : public TWindow {
public:
    THistoryWindow(const TRect& bounds, ushort historyId);
    void handleEvent(TEvent& event) override;
    void shutDown() override;
    // The text under the cursor; empty when the list is empty.
    std::string getSelection();

    THistoryViewer* viewer = nullptr;
};

class THistory : public TView {
public:
    THistory(const TRect& bounds, TInputLine* aLink, ushort aHistoryId);

    void draw() override;
    void handleEvent(TEvent& event) override;
    void shutDown() override;
    // Where the history window goes, in the coordinates of `host`.
    virtual TRect windowBounds(TView* host);
    virtual THistoryWindow* initHistoryWindow(const TRect& bounds);
    virtual void recordHistory(std::string_view text);

    TInputLine* link;
    ushort historyId;
};
