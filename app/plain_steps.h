// TPlainSteps: the install sequence's steps asked as lines (the line mode),
// with the words of the step table: a choice step as its title, its texts and
// its choices; a path page as its question with the current path, refused
// paths said and asked again, "?" listing the drives and the folders under a
// path; Update autoexec.bat as the lines a save would add, the choices, "v"
// for the whole proposed file and, with an editor named, "d" to edit it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "steps/steps.h"
#include "tv/line_prompt.h"

class TAutoexecDialog;

class TPlainSteps {
public:
    // `editor`: the editor for "d" (VISUAL, else EDITOR), empty for none.
    TPlainSteps(TLinePrompt& prompt, std::string editor);

    // The command the step's dialog would end with: a choice, or cmCancel at
    // end of input or "q".
    ushort askChoice(TStep step);
    // The path a page would deliver, starting from `current` (the page's text
    // when empty); none at end of input or "q". The installation path is held
    // to the page's validator.
    std::optional<std::string> askPath(TStep step, const std::string& current);
    // Update autoexec.bat on a dialog whose proposal has been made: asks until
    // a save has been carried out (cmSaveChanges, cmSaveBackup) or the user
    // leaves (cmCancel).
    ushort askAutoexec(TAutoexecDialog& dialog);

    // The editor's words: split at blanks when it holds nothing but letters,
    // digits, blanks and "-_./+=:,@%" (as a shell would split it), else the
    // whole text is one program's name; never read by a shell.
    static std::vector<std::string> editorWords(const std::string& editor);

private:
    // The drives, then the folders under `path`; false when it is no directory.
    bool listFolders(const std::string& path);
    // Opens the editor on the proposal; true when it ended well and its text
    // was taken, after saying what went wrong otherwise.
    bool editProposal(TAutoexecDialog& dialog);

    TLinePrompt& prompt_;
    std::string editor_;
};
