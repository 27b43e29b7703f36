#include "app/installer_app.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/clib.h"
#include "dos/version.h"
#include "pages/install_dir_dialog.h"
#include "pages/packages_dir_dialog.h"
#include "pages/path_record.h"
#include "pages/welcome_dialog.h"
#include "run/extract_packages.h"
#include "run/run_command.h"
#include "sysconf/autoexec_dialog.h"
#include "sysconf/numeric_tails.h"
#include "sysconf/sequence_exits.h"
#include "tv/tv.h"

TInstallerApp::TInstallerApp()
    : TProgInit(&TInstallerApp::initStatusLine, &TInstallerApp::initMenuBar,
                &TInstallerApp::initDeskTop) {
    // The whole installation runs from here; it ends the process itself.
    message(this, evCommand, cmStartInstall, nullptr);
}

TInstallerApp::~TInstallerApp() = default;

TStatusLine* TInstallerApp::initStatusLine(TRect) {
    return nullptr;
}
TMenuBar* TInstallerApp::initMenuBar(TRect) {
    return nullptr;
}
TDeskTop* TInstallerApp::initDeskTop(TRect r) {
    return new TDeskTop(r);
}

void TInstallerApp::handleEvent(TEvent& event) {
    TApplication::handleEvent(event);
    if (event.what == evCommand && event.message.command == cmStartInstall) install();
}

void TInstallerApp::install() {
    char installDir[installPathSize];
    char packagesDir[installPathSize];

    welcome();
    // A check that failed has been reported; nobody knows the setting, so
    // nothing is asked about it.
    if (dos::dosMajorVersion() == 7 && numericTailsEnabled() == TRegistryAnswer::yes)
        askDisableNumericTails();

    runPathPage(new TInstallDirDialog, installDir);
    // 0777 before the umask: the user must be able to list and enter it.
    if (dos::mkdir(installDir, 0777) != 0) {
        if (errno != EEXIST) fatalError("KAVRO directory creation failed: %s\n");
        // A file of that name is in the way: nothing could be extracted into it.
        if (!dos::dirExists(installDir)) {
            errno = ENOTDIR;
            fatalError("KAVRO directory creation failed: %s\n");
        }
    }

    installPackages(installDir, packagesDir);

    if (numericTailsEnabled() == TRegistryAnswer::no) askEnableNumericTails();
    updateAutoexec(installDir);

    leave(errorShown_ ? 3 : 0);
}

void TInstallerApp::installPackages(const char* installDir, char* packagesDir) {
    // The page's record, kept so that a retry shows what the user typed.
    char typed[pathRecordSize] = "";
    for (;;) {
        auto* page = new TPackagesDirDialog;
        page->setData(typed);
        runPathPage(page, typed);
        std::snprintf(packagesDir, installPathSize, "%s/", typed);

        std::string unzipErrors;
        int result = extractPackages(installDir, packagesDir, &unzipErrors);
        if (result == -1) fatalError("Package extraction (launching unzip) failed: %s");
        // unzip's 1 is a warning; 2 and above mean archives were not extracted.
        if (result < 2) return;
        std::string message =
            "Package extraction failed: unzip ended with code " + std::to_string(result) + ".";
        if (!unzipErrors.empty()) message += " " + unzipErrors;
        messageBox(message.c_str(), mfError | mfOKButton);
    }
}

void TInstallerApp::welcome() {
    TDialog* d = makeWelcomeDialog();
    ushort command = deskTop->execView(d);
    TObject::destroy(d);
    exitIfCancelled(command);
}

void TInstallerApp::exitIfCancelled(ushort command) {
    if (command == cmCancel) leave(2);
}

void TInstallerApp::runPathPage(TPathDialog* page, char* destination) {
    ushort command = deskTop->execView(page);
    if (command != cmCancel) page->getData(destination);
    TObject::destroy(page);
    if (command == cmCancel) exitIfCancelled(cmCancel);
}

int TInstallerApp::runCommand(const char* commandLine, const char* message) {
    return ::runCommand(deskTop, commandLine, message);
}

int TInstallerApp::extractPackages(const char* installDir, const char* packagesDir,
                                   std::string* errorLine) {
    return ::extractPackages(deskTop, installDir, packagesDir, errorLine);
}

TRegistryAnswer TInstallerApp::registryContains(const char* key, const char* needle) {
    return ::registryContains(deskTop, exits(), key, needle);
}

TRegistryAnswer TInstallerApp::numericTailsEnabled() {
    return ::numericTailsEnabled(deskTop, exits());
}

bool TInstallerApp::updateRegistry(const char* fileName) {
    return ::updateRegistry(deskTop, exits(), fileName);
}

void TInstallerApp::askDisableNumericTails() {
    ::askDisableNumericTails(deskTop, exits());
}

void TInstallerApp::askEnableNumericTails() {
    ::askEnableNumericTails(deskTop, exits());
}

TSequenceExits TInstallerApp::exits() {
    return {
        [this](ushort command) { exitIfCancelled(command); },
        [this](const char* format) { fatalError(format); },
        [this](const char* message) { reportError(message); },
        [this](int code) { leave(code); },
        [this](const char* line) { notes_.push_back(line); },
    };
}

void TInstallerApp::updateAutoexec(const char* installDir) {
    auto* d = new TAutoexecDialog;
    ushort command = d->proposeAndRun(installDir);
    TObject::destroy(d);
    exitIfCancelled(command);
}

void TInstallerApp::fatalError(const char* format) {
    char message[fatalMessageSize];
    std::snprintf(message, sizeof message, format, std::strerror(errno));
    messageBox(message, mfError | mfOKButton);
    leave(3);
}

void TInstallerApp::reportError(const char* message) {
    messageBox(message, mfError | mfOKButton);
    errorShown_ = true;
}

void TInstallerApp::leave(int code) {
    std::vector<std::string> notes = std::move(notes_);
    TObject::destroy(this);
    // The terminal is the user's again: lines written now stay readable.
    for (const std::string& line : notes)
        std::fprintf(stderr, "kirnex: %s\n", line.c_str());
    std::exit(code);
}
