/*
 * Builds the path page the wizard pages share and handles its Browse button. The constructor lays
 * out a centred 55 x 8 dialog whose path line starts with the default path and holds the focus.
 * Each concrete page then calls attachValidator, which hands the path line whatever its
 * initValidator returns. handleEvent catches cmBrowse and passes the data record through
 * TChooseDirDialog and back. Every event, cmBrowse included, then goes on to TDialog.
 */
#include "pages/path_dialog.h"

#include <cstring>

#include "pages/choose_dir_dialog.h"
#include "pages/path_record.h"
#include "tv/tv.h"

TPathDialog::TPathDialog(const char* title, const char* labelText, const char* defaultPath,
                         Boolean aAllowNew)
    : TWindowInit(&TDialog::initFrame), TDialog(TRect(0, 0, 55, 8), title) {
    options |= ofCentered;
    allowNew = aAllowNew;
    auto* pathLine = new TInputLine(TRect(2, 3, 38, 4), pathRecordSize);
    char record[pathRecordSize];
    // copyPath fills all pathRecordSize bytes: it cuts a default longer than 259 characters and
    // zero-pads the rest, so setData gets a full record.
    copyPath(record, sizeof record, defaultPath);
    pathLine->setData(record);
    insert(pathLine);
    insert(new TLabel(TRect(2, 2, 38, 3), labelText, pathLine));
    insert(new TButton(TRect(38, 3, 53, 5), "~B~rowse...", cmBrowse, bfNormal));
    insert(new TButton(TRect(10, 5, 20, 7), "~N~ext", cmOK, bfDefault));
    insert(new TButton(TRect(25, 5, 35, 7), "~E~xit", cmCancel, bfNormal));
    selectNext(False);
}

TPathDialog::~TPathDialog() = default;

TValidator* TPathDialog::initValidator() {
    return nullptr;
}

// The validator goes to the first TInputLine among the subviews. If the dialog has none, the
// validator is destroyed rather than left unowned. A null initValidator result attaches nothing.
void TPathDialog::attachValidator() {
    TValidator* v = initValidator();
    if (!v) return;
    for (TView* p : subviews())
        if (auto* line = dynamic_cast<TInputLine*>(p)) {
            line->setValidator(v);
            return;
        }
    TObject::destroy(v);
}

void TPathDialog::handleEvent(TEvent& event) {
    if (event.what == evCommand && event.message.command == cmBrowse) {
        char path[pathRecordSize];
        getData(path);
        // The chooser opens on the line's current text. Only when getDirectory returns true does
        // setData replace the whole record; otherwise the text stays byte for byte as it was.
        auto* chooser = new TChooseDirDialog(path, allowNew);
        if (chooser->getDirectory(path)) setData(path);
        TObject::destroy(chooser);
    }
    TDialog::handleEvent(event);
}
