// TAutoexecDialog: "Update autoexec.bat", over the whole desktop. Two editor
// panes side by side, each with its own two scroll bars: on the left
// C:/autoexec.bat as it is (read only), on the right the same text with the
// KAVRO lines added, which the user may edit. Save changes keeps the old text
// in c:/autoexec.zqb and writes the right pane to c:/autoexec.bat; Save as
// backup writes the right pane to c:/autoexec.zqb only; Exit writes nothing.
// When the file holds the KAVRO lines for the folder already (a second run),
// the right pane starts as the file is; a save whose right pane is the file as
// loaded writes nothing, keeps the earlier backup, and says so.
// Scrolling one pane with the mouse on its bars takes the other pane's bar of
// the same direction along.
//
// Files are written whole or not at all, and Save changes writes both files
// or neither; a save that fails says why in an error box and the dialog stays
// open. A save refuses when C:/autoexec.bat is no longer the file that was
// loaded, or is a link to c:/autoexec.zqb. C:/autoexec.bat that cannot be
// read (or is no regular file) is said so in an error box as the dialog
// opens, and both saves refuse. When the screen changes size, the dialog and
// its controls follow it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "dos/file_replacement.h"
#include "steps/steps.h"
#include "tv/dialog.h"

class TFileEditor;
class TScrollBar;

// The added text: its fixed words and an installation directory of at most 259
// characters, twice, fit with room to spare.
constexpr size_t addedTextSize = 700;

class TAutoexecDialog : public TDialog {
public:
    TAutoexecDialog();
    ~TAutoexecDialog() override;

    void shutDown() override;
    void changeBounds(const TRect& bounds) override;
    Boolean valid(ushort command) override;
    void handleEvent(TEvent& event) override;

    // Adds the KAVRO lines for installDir at the end of the right pane, runs
    // the dialog on the desktop and answers the command that ended it:
    // cmSaveChanges, cmSaveBackup or cmCancel.
    ushort proposeAndRun(const char* installDir);
    // The two halves of proposeAndRun: the KAVRO lines added at the end of
    // the right pane; the dialog run on the desktop.
    void propose(const char* installDir);
    ushort run();
    // What the button of `command` (cmSaveChanges, cmSaveBackup) does: the
    // saves and their message, or the box that says why not. True when the
    // files were saved.
    bool carryOut(ushort command);
    // The dialog answered without being run: the box that the opening would
    // show when C:/autoexec.bat could not be read, then carryOut.
    bool takeAnswer(ushort command);
    // The box that says why C:/autoexec.bat could not be read, when it could
    // not: what the dialog shows as it opens.
    void reportReadError();
    // After a save that carryOut took: true when the proposal was the file as
    // loaded, so that nothing was written (the earlier backup is kept).
    bool wroteNothing() const { return wroteNothing_; }

    // The left pane's text (the file as loaded) and the right pane's (the
    // proposal), read around their gaps; the proposal replaced whole, as an
    // edit of the right pane would replace it.
    std::string currentText() const;
    std::string proposedText() const;
    void setProposedText(std::string_view text);

    // Saves the editor's text as fileName, a copy of C:/autoexec.bat beside
    // it (its mode, owner, ACL and attributes), after making sure that
    // C:/autoexec.bat is still the file the dialog loaded; says why not in an
    // error box. True when it was saved.
    bool saveEditor(TFileEditor* editor, const char* fileName);

    TScrollBar* currentHScrollBar;
    TScrollBar* currentVScrollBar;
    TScrollBar* proposedHScrollBar;
    TScrollBar* proposedVScrollBar;
    TFileEditor* currentEditor;
    TFileEditor* proposedEditor;

private:
    // The right pane equals the file as loaded: says so in a box and notes
    // that nothing is written; false otherwise (or when a pane did not load).
    bool proposalIsTheFile();
    bool wroteNothing_ = false;
    // The eleven controls' bounds for a dialog of w x h cells, in the order
    // they are inserted.
    static std::array<TRect, 11> controlBounds(int w, int h);
    // Both panes hold the file as it is: a save would otherwise replace it
    // with the added lines alone.
    bool panesLoaded();
    // Save changes: the left pane to c:/autoexec.zqb and the right one to
    // c:/autoexec.bat, both or neither; shows why not; true when it worked.
    // Where there was no autoexec.bat, an existing autoexec.zqb is kept and
    // `backupKept` set.
    bool saveBoth(bool& backupKept);
    // What C:/autoexec.bat was when the left pane loaded it.
    safefile::Identity loadedIdentity() const;
    // The error box for a save that did not happen; false.
    bool reportNotSaved(const dos::SaveOutcome& outcome);
    void pairScrollBars(TEvent& event);
};
