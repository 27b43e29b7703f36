// TUninstallApp: `kirnex --uninstall DIR`, on the same framework as the
// installer: one question ("Remove KAVRO", with Remove and Cancel), a Please
// Wait window while the files go, and a message box with the outcome; then the
// outcome's lines on standard output once the terminal is the user's again.
// Silent: no question and no boxes, only the lines. Like the installer, it
// runs inside its constructor and ends the process itself: 0 everything was
// removed, 2 cancelled (nothing removed), 3 something stayed or failed, or
// the log is missing or wrong (nothing removed).
#pragma once

#include <functional>
#include <string>

#include "tv/program.h"

class TGroup;

constexpr ushort cmStartUninstall = 102;

// The one question of the way back: shows `text` and answers cmOK (Remove)
// or cmCancel. removeQuestion is the dialog; a line-mode asker takes its place.
using TRemoveAsker = std::function<ushort(TGroup* desktop, const std::string& text)>;

// The "Remove KAVRO" dialog: a plain TDialog, centred, the text above Remove
// (the default) and Cancel. Built, run on the desktop and destroyed.
ushort removeQuestion(TGroup* desktop, const std::string& text);
// The dialog alone, built and not run, for tests of its look.
class TDialog;
TDialog* makeRemoveDialog(const std::string& text);

struct TUninstallOptions {
    std::string dir = "C:/KAVRO"; // a DOS path
    bool silent = false;          // no screen: no question, the outcome as lines
    TRemoveAsker ask = removeQuestion;
};

class TUninstallApp : public TApplication {
public:
    explicit TUninstallApp(TUninstallOptions options);

    static TStatusLine* initStatusLine(TRect r);
    static TMenuBar* initMenuBar(TRect r);
    static TDeskTop* initDeskTop(TRect r);

    void handleEvent(TEvent& event) override;

private:
    [[noreturn]] void uninstall();
    // Destroys the application, writes the lines and ends with the code.
    [[noreturn]] void leave(int code, const std::vector<std::string>& lines = {});

    TUninstallOptions options_;
};

// `kirnex --uninstall DIR --dry-run`: the list of what would be removed and
// what would stay, on `out`; nothing changed. Ends with the code a real run
// would end with (3 with the reason on `err` for a missing or wrong log).
[[noreturn]] void uninstallDryRun(const std::string& dir, FILE* out, FILE* err);
