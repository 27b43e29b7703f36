/*
 * Runs the Update autoexec.bat step as a dialog the size of the desktop, with two editor panes
 * loaded from the same file. The left pane shows the file and cannot be selected; the right pane
 * receives the proposed lines and can be edited. propose must come before run, and proposeAndRun
 * does both in that order. Save changes and Save as backup go through carryOut, both from button
 * presses in handleEvent and from takeAnswer, and end in dos::saveUserFile, whose outcome
 * reportNotSaved turns into a box. pairScrollBars keeps the two panes' scroll bars in step.
 */
#include "sysconf/autoexec_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "sysconf/autoexec_lines.h"
#include "tv/button.h"
#include "tv/desktop.h"
#include "tv/file_editor.h"
#include "tv/label.h"
#include "tv/message_box.h"
#include "tv/program.h"
#include "tv/scroll_bar.h"
#include "tv/static_text.h"

namespace {

// The startup file: loaded into both panes, replaced by Save changes.
constexpr const char* autoexecFile = "C:/autoexec.bat";
// Save as backup writes the proposal here, and Save changes copies the old text of the file here.
constexpr const char* backupFile = "c:/autoexec.zqb";

// Posted as the dialog starts: the box that says C:/autoexec.bat could not be
// read comes over the dialog, before the user acts.
constexpr ushort cmReportReadError = 10002;

// The editor's text as it lies around its gap.
dos::Text textOf(const TFileEditor* editor) {
    // The editor keeps a gap buffer: the text before the cursor lies at [0, curPtr), and the rest
    // lies after the gap from curPtr + gapLen. The two pieces are passed as they lie, without
    // being joined.
    return {std::string_view(editor->buffer, editor->curPtr),
            std::string_view(editor->buffer + editor->curPtr + editor->gapLen,
                             editor->bufLen - editor->curPtr)};
}

// How the error boxes name the file a save could not write or put back.
const char* savedName(dos::SaveOutcome::File file) {
    // Only copy names backupFile; every other value names the startup file.
    return file == dos::SaveOutcome::copy ? backupFile : "c:/autoexec.bat";
}

} // namespace

std::array<TRect, 11> TAutoexecDialog::controlBounds(int w, int h) {
    // Example with w=80, h=25: half=40 and quarter=20, so the left editor spans x 1..38 and the
    // right one 41..78, rows 3..20, and the buttons are centred at 20, 40 and 60, each 20 wide, on
    // rows 22..24. The array order is the insertion order that changeBounds relies on.
    int half = w / 2, quarter = w / 4;
    return {
        TRect(1, h - 5, half - 2, h - 4),                        // currentHScrollBar
        TRect(half - 2, 3, half - 1, h - 5),                     // currentVScrollBar
        TRect(1, 3, half - 2, h - 5),                            // currentEditor
        TRect(1, 1, half - 1, 2),                                // its label
        TRect(half + 1, h - 5, w - 2, h - 4),                    // proposedHScrollBar
        TRect(w - 2, 3, w - 1, h - 5),                           // proposedVScrollBar
        TRect(half + 1, 3, w - 2, h - 5),                        // proposedEditor
        TRect(half + 1, 1, w - 1, 2),                            // its heading
        TRect(quarter - 10, h - 3, quarter + 10, h - 1),         // Save changes
        TRect(half - 10, h - 3, half + 10, h - 1),               // Save as backup
        TRect(3 * quarter - 10, h - 3, 3 * quarter + 10, h - 1), // Exit
    };
}

TAutoexecDialog::TAutoexecDialog()
    : TWindowInit(&TDialog::initFrame),
      TDialog(TProgram::deskTop->getExtent(), stepInfo(TStep::autoexec).title) {
    TRect extent = TProgram::deskTop->getExtent();
    // The dialog fills the desktop, so the far corner of the desktop extent gives its width and
    // height.
    std::array<TRect, 11> r = controlBounds(extent.b.x, extent.b.y);

    currentHScrollBar = new TScrollBar(r[0]);
    insert(currentHScrollBar);
    currentVScrollBar = new TScrollBar(r[1]);
    insert(currentVScrollBar);
    currentEditor =
        new TFileEditor(r[2], currentHScrollBar, currentVScrollBar, nullptr, autoexecFile);
    currentEditor->options |= ofFramed;
    // The current pane cannot be selected, so it takes no keys and stays as loaded.
    currentEditor->options &= ~ofSelectable;
    insert(currentEditor);
    insert(new TLabel(r[3], "Your current autoexec.bat file:", currentEditor));

    proposedHScrollBar = new TScrollBar(r[4]);
    insert(proposedHScrollBar);
    proposedVScrollBar = new TScrollBar(r[5]);
    insert(proposedVScrollBar);
    proposedEditor =
        new TFileEditor(r[6], proposedHScrollBar, proposedVScrollBar, nullptr, autoexecFile);
    proposedEditor->options |= ofFramed;
    insert(proposedEditor);
    insert(new TStaticText(r[7], "Proposed autoexec.bat file:"));

    // Save changes (the default), Save as backup, Exit.
    const std::span<const TStepChoice> choices = stepInfo(TStep::autoexec).choices;
    // The buttons take r[8], r[9] and r[10] in the table's choice order; the one whose command is
    // the step's default gets bfDefault, so Enter presses it.
    for (size_t i = 0; i < choices.size(); ++i)
        insert(new TButton(
            r[8 + i], choices[i].button, choices[i].command,
            choices[i].command == stepInfo(TStep::autoexec).defaultCommand ? bfDefault : bfNormal));
    selectNext(False);
    // It covers the desktop, also after the screen changed size.
    growMode = gfGrowHiX | gfGrowHiY;
}

void TAutoexecDialog::changeBounds(const TRect& bounds) {
    TDialog::changeBounds(bounds);
    // The frame has followed; the controls are placed anew, as the
    // constructor placed them.
    std::array<TRect, 11> r = controlBounds(size.x, size.y);
    const std::vector<TView*>& views = subviews();
    // This relies on the subviews being in insertion order with the frame first: subview 0 is
    // skipped, and subview i+1 gets r[i].
    for (size_t i = 0; i + 1 < views.size() && i < r.size(); ++i)
        views[i + 1]->changeBounds(r[i]);
}

TAutoexecDialog::~TAutoexecDialog() = default;

void TAutoexecDialog::shutDown() {
    // The pointers are cleared before the base shuts the subviews down, so nothing later reaches
    // the panes through them.
    currentHScrollBar = currentVScrollBar = nullptr;
    proposedHScrollBar = proposedVScrollBar = nullptr;
    currentEditor = proposedEditor = nullptr;
    TDialog::shutDown();
}

ushort TAutoexecDialog::proposeAndRun(const char* installDir) {
    propose(installDir);
    return run();
}

void TAutoexecDialog::propose(const char* installDir) {
    // cmTextEnd moves the proposed pane's cursor to the end of its text, where the lines are
    // added.
    message(proposedEditor, evCommand, cmTextEnd, this);
    // Run again: the file holds the lines already, and adding them twice would
    // put the folder twice on PATH. The proposal is the file as it is.
    if (currentEditor->readError().empty() && holdsAutoexecLines(currentEditor->text(), installDir))
        return;
    // The lines are added when the file was read and lacks them, and also when it could not be
    // read at all.
    std::string added = autoexecAddedText(installDir);
    proposedEditor->insertText(added.data(), uint(added.size()), False);
}

ushort TAutoexecDialog::run() {
    // infoPtr names this dialog, and handleEvent clears the posted event before it shows the box.
    if (!currentEditor->readError().empty()) {
        TEvent report;
        report.what = evCommand;
        report.message.command = cmReportReadError;
        report.message.infoPtr = this;
        TProgram::deskTop->putEvent(report);
    }
    // Answers the command that ended the modal loop, e.g. cmSaveChanges after a save that went
    // through, or cmCancel from Exit.
    return TProgram::deskTop->execView(this);
}

std::string TAutoexecDialog::currentText() const {
    return currentEditor->text();
}

std::string TAutoexecDialog::proposedText() const {
    return proposedEditor->text();
}

void TAutoexecDialog::setProposedText(std::string_view text) {
    // Selecting the whole buffer first makes insertText replace the text instead of adding to it.
    proposedEditor->setSelect(0, proposedEditor->bufLen, False);
    proposedEditor->insertText(text.data(), uint(text.size()), False);
}

bool TAutoexecDialog::carryOut(ushort command) {
    // Any other command does nothing and returns false, so handleEvent keeps the dialog open.
    bool changes = command == cmSaveChanges;
    if (!changes && command != cmSaveBackup) return false;
    // A proposal equal to the file counts as done: true is returned and nothing is written.
    if (proposalIsTheFile()) return true;
    bool backupKept = false;
    // Save changes writes both files through saveBoth; Save as backup writes only the proposal to
    // the backup file. Each failure has already been shown in a box, and false keeps the dialog
    // open for another try.
    if (!panesLoaded() ||
        !(changes ? saveBoth(backupKept) : saveEditor(proposedEditor, backupFile)))
        return false;
    // backupKept is set when saveUserFile reports that the copy was not saved, and that choice
    // picks the middle message.
    messageBox(!changes ? "Changes have been saved to autoexec.zqb. Your old autoexec.bat is left "
                          "unaltered."
               : backupKept
                   ? "Changes have been saved to autoexec.bat. There was no autoexec.bat before, "
                     "so autoexec.zqb is left unaltered."
                   : "Changes have been saved to autoexec.bat. Your old autoexec.bat file is "
                     "saved as autoexec.zqb ",
               mfInformation | mfOKButton);
    return true;
}

bool TAutoexecDialog::takeAnswer(ushort command) {
    // The read error, if any, is shown first, as run would show it through its posted event.
    reportReadError();
    return carryOut(command);
}

void TAutoexecDialog::handleEvent(TEvent& event) {
    // The base handles the event first, and a Save command still reaches the switch; endModal is
    // called only when carryOut succeeds, so a failed save leaves the dialog open.
    TDialog::handleEvent(event);
    if (event.what == evCommand) {
        switch (event.message.command) {
        case cmReportReadError:
            clearEvent(event);
            reportReadError();
            break;
        case cmSaveChanges:
        case cmSaveBackup: {
            ushort command = event.message.command;
            clearEvent(event);
            if (carryOut(command)) endModal(command);
            break;
        }
        }
    } else if (event.what == evBroadcast && (event.message.command == cmScrollBarChanged ||
                                             event.message.command == cmScrollBarClicked)) {
        // A change to either pane's bar is mirrored to the other pane's bar of the same direction,
        // so the panes scroll together.
        pairScrollBars(event);
    }
}

void TAutoexecDialog::reportReadError() {
    if (currentEditor->readError().empty()) return;
    std::string text =
        std::string("Could not read ") + autoexecFile + ": " + currentEditor->readError();
    messageBox(text.c_str(), mfError | mfOKButton);
}

void TAutoexecDialog::pairScrollBars(TEvent& event) {
    auto* sender = static_cast<TScrollBar*>(event.message.infoPtr);
    // A sender that is none of the four bars has no partner and is ignored.
    TScrollBar* partner = sender == proposedHScrollBar   ? currentHScrollBar
                          : sender == currentHScrollBar  ? proposedHScrollBar
                          : sender == currentVScrollBar  ? proposedVScrollBar
                          : sender == proposedVScrollBar ? currentVScrollBar
                                                         : nullptr;
    if (!partner) return;
    // May come back here, re-entered through the partner's own broadcast.
    partner->setValue(sender->value);
    bool horizontal = sender == currentHScrollBar || sender == proposedHScrollBar;
    // Once both bars hold the same value, each editor is told that its own bar changed, so both
    // redraw at that position.
    message(currentEditor, evBroadcast, cmScrollBarChanged,
            horizontal ? currentHScrollBar : currentVScrollBar);
    message(proposedEditor, evBroadcast, cmScrollBarChanged,
            horizontal ? proposedHScrollBar : proposedVScrollBar);
}

Boolean TAutoexecDialog::valid(ushort command) {
    // The Save commands answer True without the base's check, which would ask each subview.
    if (command == cmSaveChanges || command == cmSaveBackup) return True;
    return TDialog::valid(command);
}

bool TAutoexecDialog::proposalIsTheFile() {
    // Writing the file over itself would change nothing but the backup, which
    // still holds the file from before the lines were added.
    if (!currentEditor->valid(cmValid) || !proposedEditor->valid(cmValid) ||
        currentEditor->text() != proposedEditor->text())
        return false;
    messageBox("C:/autoexec.bat already holds these lines; nothing was changed.",
               mfInformation | mfOKButton);
    // Records that this answer wrote no file.
    wroteNothing_ = true;
    return true;
}

bool TAutoexecDialog::panesLoaded() {
    // Saving needs both panes loaded; otherwise a box says nothing was saved, and false keeps the
    // dialog open.
    if (currentEditor->valid(cmValid) && proposedEditor->valid(cmValid)) return true;
    messageBox("Could not read C:/autoexec.bat; nothing was saved.", mfError | mfOKButton);
    return false;
}

safefile::Identity TAutoexecDialog::loadedIdentity() const {
    const TEditorReadResult& read = currentEditor->lastReadResult();
    safefile::Identity loaded;
    // The device, inode, size and modification time from the load let saveUserFile notice a change
    // made since then, which comes back as the changed outcome below.
    if (read.outcome != TEditorReadResult::read) return loaded; // there was no file
    loaded.exists = true;
    loaded.device = read.device;
    loaded.inode = read.inode;
    loaded.size = read.size;
    loaded.modified = read.modified;
    return loaded;
}

bool TAutoexecDialog::reportNotSaved(const dos::SaveOutcome& outcome) {
    std::string text;
    switch (outcome.result) {
    // A save that went through shows no box here; carryOut shows the success message.
    case dos::SaveOutcome::saved: return true;
    case dos::SaveOutcome::unreadable:
        text = std::string("Could not read ") + autoexecFile + ": " +
               safefile::errorText(outcome.error);
        break;
    case dos::SaveOutcome::changed:
        text = std::string(autoexecFile) +
               " was changed by another program after it was loaded; nothing was saved.";
        break;
    case dos::SaveOutcome::sameFile:
        text = std::string(autoexecFile) + " and " + backupFile +
               " are the same file; nothing was saved.";
        break;
    case dos::SaveOutcome::failed:
        text = std::string("Could not save ") + savedName(outcome.file) + ": " +
               safefile::errorText(outcome.error);
        // When the failed save could not restore a file, the box names that file too, e.g. "Could
        // not save c:/autoexec.bat: …; c:/autoexec.zqb could not be put back: …".
        if (outcome.notPutBack != dos::SaveOutcome::none)
            text += std::string("; ") + savedName(outcome.notPutBack) +
                    " could not be put back: " + safefile::errorText(outcome.putBackError);
        break;
    }
    messageBox(text.c_str(), mfError | mfOKButton);
    return false;
}

bool TAutoexecDialog::saveEditor(TFileEditor* editor, const char* fileName) {
    dos::SaveRequest request;
    // Only copy and copyText are set for the text, unlike saveBoth, which also sets newText for
    // the startup file.
    request.original = autoexecFile;
    request.loaded = loadedIdentity();
    request.copy = fileName;
    request.copyText = textOf(editor);
    return reportNotSaved(dos::saveUserFile(request));
}

bool TAutoexecDialog::saveBoth(bool& backupKept) {
    dos::SaveRequest request;
    request.original = autoexecFile;
    request.loaded = loadedIdentity();
    request.copy = backupFile;
    // The copy gets the current pane's text as loaded, and newText gets the proposal that takes
    // the startup file's place.
    request.copyText = textOf(currentEditor);
    request.newText = textOf(proposedEditor);
    dos::SaveOutcome outcome = dos::saveUserFile(request);
    // backupKept is true when the copy was not saved, and carryOut's message takes that as there
    // having been no earlier file.
    backupKept = !outcome.copySaved;
    return reportNotSaved(outcome);
}
