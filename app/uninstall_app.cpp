/*
 * Runs the uninstaller on the text-mode framework. The constructor sends cmStartUninstall, and
 * handleEvent turns it into uninstall. uninstall loads the log, plans, asks unless silent, carries
 * out behind a wait window and shows the outcome. Every path ends in leave, which destroys the
 * application before printing the lines, then exits with the code. uninstallDryRun goes through
 * the same load and plan with no screen and prints the would-be lines.
 */
#include "app/uninstall_app.h"

#include <cstdio>
#include <cstdlib>

#include "app/uninstall.h"
#include "run/run_command.h"
#include "tv/tv.h"

namespace {

// Lines of `text`, and the widest of them.
int lineCount(const std::string& text, int& widest) {
    // Lines are the newlines plus one, so "" is one line of width 0, and "ab\ncde" gives 2 lines
    // with widest 3.
    int lines = 1, width = 0;
    widest = 0;
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            width = 0;
        } else if (++width > widest) {
            widest = width;
        }
    }
    return lines;
}

} // namespace

TDialog* makeRemoveDialog(const std::string& text) {
    int widest = 0;
    int lines = lineCount(text, widest);
    // At least as wide as the installer's other questions; a long folder widens it.
    int w = std::max(60, widest + 4);
    // The height is the text plus six rows: two above it, the buttons at lines+3 to lines+5, and
    // the frame. Each button is 12 wide, 4 apart around mid; with w = 60 they stand at 16 to 28
    // and 32 to 44.
    auto* d = new TDialog(TRect(0, 0, w, lines + 6), "Remove KAVRO");
    d->options |= ofCentered;
    d->insert(new TStaticText(TRect(2, 2, w - 2, 2 + lines), text.c_str()));
    int mid = w / 2;
    d->insert(
        new TButton(TRect(mid - 14, lines + 3, mid - 2, lines + 5), "~R~emove", cmOK, bfDefault));
    d->insert(new TButton(TRect(mid + 2, lines + 3, mid + 14, lines + 5), "~C~ancel", cmCancel,
                          bfNormal));
    d->selectNext(False);
    return d;
}

ushort removeQuestion(TGroup* desktop, const std::string& text) {
    TDialog* d = makeRemoveDialog(text);
    ushort command = desktop->execView(d);
    // execView returns the command that ended the dialog. The dialog was built for this one
    // question, so it is destroyed before the command is returned.
    TObject::destroy(d);
    return command;
}

TUninstallApp::TUninstallApp(TUninstallOptions options)
    : TProgInit(&TUninstallApp::initStatusLine, &TUninstallApp::initMenuBar,
                &TUninstallApp::initDeskTop),
      options_(std::move(options)) {
    // Sends the start command through handleEvent from the constructor body, so the whole removal
    // runs, and the process ends, before the constructor returns.
    message(this, evCommand, cmStartUninstall, nullptr);
}

// There is no status line and no menu bar: the only views are the question, the wait window and
// the message box.
TStatusLine* TUninstallApp::initStatusLine(TRect) {
    return nullptr;
}
TMenuBar* TUninstallApp::initMenuBar(TRect) {
    return nullptr;
}
TDeskTop* TUninstallApp::initDeskTop(TRect r) {
    return new TDeskTop(r);
}

void TUninstallApp::handleEvent(TEvent& event) {
    TApplication::handleEvent(event);
    // The base handler runs first; the start command then leads into uninstall, which never
    // returns.
    if (event.what == evCommand && event.message.command == cmStartUninstall) uninstall();
}

void TUninstallApp::uninstall() {
    TUninstall way(options_.dir);
    std::string error;
    // A failed load ends with 3 before plan, so nothing is looked at or removed.
    if (!way.load(error)) {
        messageBox(error.c_str(), mfError | mfOKButton);
        leave(3);
    }
    way.plan();
    // Any answer but cmOK, such as Cancel or Esc, ends with 2 before carryOut. Silent mode skips
    // the question and removes at once.
    if (!options_.silent && options_.ask(deskTop, way.question()) != cmOK)
        leave(2, {"kirnex: nothing was removed"});
    TDialog* wait = openWaitWindow(deskTop, "Removing KAVRO...");
    way.carryOut();
    closeWaitWindow(deskTop, wait);
    // The box is Information only when exitCode is 0. The lines go to standard output in both
    // modes.
    if (!options_.silent)
        messageBox(way.outcome().c_str(),
                   (way.exitCode() == 0 ? mfInformation : mfError) | mfOKButton);
    leave(way.exitCode(), way.lines(false));
}

void TUninstallApp::leave(int code, const std::vector<std::string>& lines) {
    std::vector<std::string> out = lines;
    TObject::destroy(this);
    // The terminal is the user's again: lines written now stay readable.
    for (const std::string& line : out)
        std::printf("%s\n", line.c_str());
    // A failed flush turns a success into 3, so 0 never stands for output that did not arrive. A
    // nonzero code keeps its value.
    if (std::fflush(stdout) != 0 && code == 0) code = 3;
    std::exit(code);
}

void uninstallDryRun(const std::string& dir, FILE* out, FILE* err) {
    TUninstall way(dir);
    std::string error;
    if (!way.load(error)) {
        std::fprintf(err, "kirnex: %s\n", error.c_str());
        std::exit(3);
    }
    way.plan();
    for (const std::string& line : way.lines(true))
        std::fprintf(out, "%s\n", line.c_str());
    // The dry run ends with the code a real run would give, or 3 when its listing could not be
    // flushed.
    std::exit(std::fflush(out) == 0 ? way.exitCode() : 3);
}
