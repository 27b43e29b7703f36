// TEditor: a text editor view over a gap buffer (TEditorBuffer, whose classic
// members buffer, bufSize, bufLen, gapLen and curPtr it shows as its own), for
// DOS text of any size. The gap always sits at the cursor: curPtr is the
// cursor's position in the text. The cursor never stops between the CR and the
// LF of a pair.
//
// It draws the lines in view white on blue, the selection highlighted, a tab up
// to the next multiple of 8 columns and every other byte in one column as its
// code page 437 glyph (control bytes too, a NUL as a visible mark), so nothing in
// the text is hidden. The terminal cursor stands at the editing position while
// the editor has the focus (a block in overwrite mode).
//
// Keys: arrows, Home/End, Ctrl+Home/Ctrl+End, PgUp/PgDn, Ctrl+Left/Right (word),
// Shift with any of them selects; typing (over a selection replaces it), Ins,
// Backspace, Del, Enter (CR LF), Tab (a tab byte), Ctrl+Y (delete the line).
// The same movements and edits come as evCommand events (cmCharLeft ...
// cmSelectAll), from message() too. Mouse: a press places the cursor, a drag
// selects (scrolling while the mouse is held outside), the wheel scrolls.
//
// The bars follow the view: the horizontal one spans the longest line, the
// vertical one the line count. A cmScrollBarChanged broadcast from either of its
// own bars scrolls the view to the bars' values and is consumed.
//
// Work per keystroke does not depend on the size of the text: the buffer keeps
// the line count and the line widths up to date from the lines an edit touches,
// drawing starts at a remembered top line, and the cursor's line number is kept.
#pragma once

#include "tv/editor_buffer.h"
#include "tv/view.h"

class TScrollBar;
// Shows the cursor position in a window frame; not provided, an editor accepts null.
class TIndicator;

// Editor dialogs, asked through TEditor::editorDialog.
constexpr int edOutOfMemory = 0, // no arguments
    edReadError = 1,             // the file name
    edWriteError = 2,            // the file name
    edSaveModify = 4;            // the file name; answers cmYes (save), cmNo or cmCancel

typedef ushort (*TEditorDialog)(int, ...);
// The default dialog: shows nothing and answers cmCancel.
ushort defEditorDialog(int dialog, ...);

// The buffer is the editor's own business (its edits keep the cursor, the
// selection and the view in step); only its classic members are public.
class TEditor : public TView, protected TEditorBuffer {
public:
    using TEditorBuffer::bufChar;
    using TEditorBuffer::buffer;
    using TEditorBuffer::bufLen;
    using TEditorBuffer::bufSize;
    using TEditorBuffer::curPtr;
    using TEditorBuffer::gapLen;
    using TEditorBuffer::lineCount;
    using TEditorBuffer::longestLine;
    using TEditorBuffer::text;

    TEditor(const TRect& bounds, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar,
            TIndicator* aIndicator, uint aBufSize);
    ~TEditor() override;

    void shutDown() override;
    void draw() override;
    void handleEvent(TEvent& event) override;
    void setState(ushort aState, Boolean enable) override;
    void changeBounds(const TRect& bounds) override;

    // Replaces the selection (if any) with length bytes of text; the cursor ends
    // behind them, and they are selected when selectText is true. False (and the
    // text unchanged) when no memory could be had.
    Boolean insertText(const void* text, uint length, Boolean selectText);
    // Selects [from, to) with the cursor at from (curStart) or at to.
    void setSelect(uint from, uint to, Boolean curStart);
    Boolean hasSelection() const { return selStart < selEnd; }

    // Position of the view: text column (x) and line (y) shown at the top left.
    TPoint delta;
    // The cursor's column (as drawn) and line.
    TPoint curPos;

    uint selStart = 0, selEnd = 0;
    Boolean modified = False;
    Boolean overwrite = False;

    TScrollBar* hScrollBar;
    TScrollBar* vScrollBar;
    TIndicator* indicator;

    static TEditorDialog editorDialog;

protected:
    // After the buffer's textRoom: makes the first n bytes of the room the text,
    // with the cursor at its start, unmodified, and shows it.
    void textLoaded(size_t n);

private:
    // The start of line `line`, found from the nearest known line start.
    uint startOfLine(int line) const;

    // Moves the cursor; `line` is its line when the caller knows it (-1: count).
    void moveCursor(uint pos, bool extend, long line = -1);
    // Replaces [from, to) with text; the cursor ends behind the new text (pushed
    // past a CR LF the edit joined, or back before it when nothing was inserted).
    bool replace(uint from, uint to, const char* text, uint length);
    void deleteSelection();
    void typeByte(char c);
    void moveToLine(long line, bool extend);
    void processCommand(ushort command, bool extend);

    // After a change: limits the view to the text, keeps the cursor in view when
    // asked, updates the bars and the cursor, redraws.
    void update(bool trackCursor);
    void scrollTo(int x, int y);
    void setTopLine(int line);
    void updateBars();
    uint mousePosition(TPoint local);
    int maxDeltaX() const;
    int maxDeltaY() const;

    uint topPtr = 0;     // start of line delta.y
    int goalColumn = -1; // column kept by vertical moves
    bool updatingBars = false;
};
