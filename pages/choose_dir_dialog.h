// TChooseDirDialog: picks a directory from a tree. Change moves the tree to the
// entry under its cursor and copies that path into the Directory name line; New
// (when offered) creates a subdirectory of the directory named in the line; OK
// returns the line's text, but only when it names an existing directory.
#pragma once

#include "tv/dialog.h"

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
    // directory (260 bytes) into buffer and answers true.
    Boolean getDirectory(char* buffer);

    TInputLine* dirInput;
    TDirListBox* dirList;

private:
    void changeDir(TEvent& event);
    void newDirectory();
};
