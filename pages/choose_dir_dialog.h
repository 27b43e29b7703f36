// TChooseDirDialog: picks a directory from a tree. Change moves the tree to the
// entry under its cursor and copies that path into the Directory name line; New
// (when offered) creates a subdirectory of the directory named in the line; OK
// returns the line's text, but only when it names an existing directory.
#pragma once

#include <cstddef>

#include "tv/dialog.h"

// New: asks for the name of a subdirectory to create below the Directory name.
constexpr ushort cmNewDirectory = 555;

// Directory strings taken from the tree, the name of a new subdirectory and
// its whole path are handled in buffers of this size: at most 511 characters.
constexpr size_t dirNameSize = 512;

class TInputLine;
class TDirListBox;

class TChooseDirDialog : public TDialog {
public:
    TChooseDirDialog(const char* initialPath, Boolean allowNew);
    ~TChooseDirDialog() override;

    void shutDown() override;
    Boolean valid(ushort command) override;
    void handleEvent(TEvent& event) override;

    // Runs the dialog on the desktop; on any end but Cancel copies the chosen
    // directory (a path record of pathRecordSize bytes) into buffer and answers true.
    Boolean getDirectory(char* buffer);

    TInputLine* dirInput;
    TDirListBox* dirList;

private:
    void changeDir(TEvent& event);
    void newDirectory();
};
