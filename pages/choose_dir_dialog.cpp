/*
 * A modal dialog for picking a directory, built from an input line, a directory tree and OK,
 * Change, optional New and Cancel buttons. Change copies the tree's focused entry into the input
 * line and reopens the tree there. New creates a subdirectory of the path in the input line. valid
 * blocks OK while that path is not an existing directory, and getDirectory runs the dialog and
 * copies the input line out unless it was cancelled.
 */
#include "pages/choose_dir_dialog.h"

#include <cstdio>
#include <cstring>

#include "dos/clib.h"
#include "dos/drives.h"
#include "pages/path_record.h"
#include "tv/dir_list_box.h"
#include "tv/history.h"
#include "tv/scroll_bar.h"
#include "tv/text.h"
#include "tv/tv.h"

TChooseDirDialog::TChooseDirDialog(const char* initialPath, Boolean allowNew)
    : TWindowInit(&TDialog::initFrame), TDialog(TRect(0, 0, 50, 18), "Choose Directory") {
    options |= ofCentered;

    dirInput = new TInputLine(TRect(3, 3, 30, 4), pathRecordSize);
    char record[pathRecordSize];
    // setData reads a full record of the line's size, so initialPath goes through a record buffer
    // first.
    copyPath(record, sizeof record, initialPath);
    dirInput->setData(record);
    insert(dirInput);
    insert(new TLabel(TRect(2, 2, 19, 3), "Directory ~n~ame", dirInput));
    insert(new THistory(TRect(30, 3, 33, 4), dirInput, 111));

    auto* bar = new TScrollBar(TRect(32, 6, 33, 16));
    insert(bar);
    dirList = new TDirListBox(TRect(3, 6, 32, 16), bar);
    // A path with a separator opens the tree there; a bare name falls back to the current
    // directory.
    if (std::strchr(initialPath, '/') || std::strchr(initialPath, '\\')) {
        dirList->newDirectory(initialPath);
    } else {
        char cwd[dirNameSize];
        // Without a current directory (it was removed) the tree shows the drives.
        dirList->newDirectory(dos::getcwd(cwd, sizeof cwd) ? cwd : "Drives");
    }
    insert(dirList);
    insert(new TLabel(TRect(2, 5, 19, 6), "Directory ~t~ree", dirList));

    insert(new TButton(TRect(35, 6, 45, 8), "~O~K", cmOK, bfNormal));
    // Change is the default button, so Enter moves through the tree instead of closing.
    insert(new TButton(TRect(35, 9, 45, 11), "~C~hange", cmChangeDir, bfDefault));
    if (allowNew) insert(new TButton(TRect(35, 12, 45, 14), "~N~ew", cmNewDirectory, bfNormal));
    // Without New, Cancel takes New's place.
    insert(new TButton(allowNew ? TRect(35, 15, 45, 17) : TRect(35, 12, 45, 14), "Cancel", cmCancel,
                       bfNormal));
    selectNext(False);
}

TChooseDirDialog::~TChooseDirDialog() = default;

void TChooseDirDialog::shutDown() {
    // The children belong to the dialog, so the pointers are cleared before the base shutDown
    // destroys them.
    dirInput = nullptr;
    dirList = nullptr;
    TDialog::shutDown();
}

Boolean TChooseDirDialog::getDirectory(char* buffer) {
    ushort command = TProgram::deskTop->execView(this);
    if (command == cmCancel) return False;
    // buffer must hold pathRecordSize bytes. Any command other than cancel counts as accepted.
    dirInput->getData(buffer);
    return True;
}

Boolean TChooseDirDialog::valid(ushort command) {
    // Only OK is checked; Cancel closes without a check.
    if (command != cmOK) return True;
    char path[pathRecordSize];
    dirInput->getData(path);
    if (dos::dirExists(path)) return True;
    messageBox("Directory does not exist", mfError | mfOKButton);
    return False;
}

void TChooseDirDialog::handleEvent(TEvent& event) {
    TDialog::handleEvent(event);
    if (event.what != evCommand) return;
    if (event.message.command == cmChangeDir)
        changeDir(event);
    else if (event.message.command == cmNewDirectory)
        newDirectory();
}

void TChooseDirDialog::changeDir(TEvent& event) {
    if (dirList->list().empty()) return;
    char dir[dirNameSize] = {};
    std::snprintf(dir, sizeof dir, "%s", dirList->list()[size_t(dirList->focused)].dir());
    // The "Drives" entry skips the drive check and the slash. A real entry gets a trailing slash
    // when there is room.
    if (std::strcmp(dir, "Drives") != 0) {
        if (!dos::driveValid(dir[0])) return;
        size_t n = std::strlen(dir);
        if (n == 0 || (dir[n - 1] != '/' && n + 1 < sizeof dir)) std::strcat(dir, "/");
    }
    dirList->newDirectory(dir);
    size_t n = std::strlen(dir);
    // A drive root such as c:/ keeps its slash.
    if (n > 3 && dir[n - 1] == '/') dir[n - 1] = '\0';
    char record[pathRecordSize];
    copyPath(record, sizeof record, dir);
    dirInput->setData(record);
    dirInput->drawView();
    dirList->select();
    clearEvent(event);
}

void TChooseDirDialog::newDirectory() {
    char parent[dirNameSize] = {};
    dirInput->getData(parent);
    if (!dos::dirExists(parent)) {
        messageBox("Cannot create new subdirectory because parent directory does not exist",
                   mfError | mfOKButton);
        return;
    }
    // The format's own words and a parent of at most 511 characters.
    char prompt[dirNameSize + 64];
    std::snprintf(prompt, sizeof prompt, "Enter new subdirectory of '%s':", parent);
    // The width is capped two columns below the screen width.
    int w = std::min(tv::text::width(prompt) + 3, int(TScreen::screenWidth) - 2);

    auto* d = new TDialog(TRect(0, 0, w, 8), "New Directory");
    d->options |= ofCentered;
    auto* nameLine = new TInputLine(TRect(2, 3, w - 2, 4), dirNameSize);
    d->insert(new TLabel(TRect(1, 2, w - 2, 3), prompt, nameLine));
    d->insert(nameLine);
    // The two buttons are centred on the first and second thirds of the width.
    int t = w / 3;
    d->insert(new TButton(TRect(t - 5, 5, t + 5, 7), "~O~K", cmOK, bfDefault));
    d->insert(new TButton(TRect(2 * t - 5, 5, 2 * t + 5, 7), "Cancel", cmCancel, bfNormal));
    d->selectNext(False);

    if (TProgram::deskTop->execView(d) == cmOK) {
        char name[dirNameSize];
        d->getData(name);
        size_t parentLen = std::strlen(parent);
        bool slash = parentLen > 0 && parent[parentLen - 1] == '/';
        char path[dirNameSize];
        // For example, "c:/" plus "x" gives "c:/x", while "c:/games" plus "x" gives "c:/games/x".
        int n = std::snprintf(path, sizeof path, "%s%s%s", parent, slash ? "" : "/", name);
        // A negative result or one at least the buffer size means the path did not fit.
        if (n < 0 || size_t(n) >= sizeof path) {
            messageBox("The new directory's path is too long.", mfError | mfOKButton);
        } else {
            // 0777 before the umask, so that the user can enter and list it.
            dos::mkdir(path, 0777);
            // The tree is reopened at the parent so that the new folder shows.
            dirList->newDirectory(parent);
            dirList->select();
        }
    }
    // The data has already been read, so the dialog can be destroyed on either outcome.
    TObject::destroy(d);
}
