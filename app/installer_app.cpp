#include "app/installer_app.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/clib.h"
#include "dos/version.h"
#include "pages/install_dir_dialog.h"
#include "pages/packages_dir_dialog.h"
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
    if (dos::dosMajorVersion() == 7 && numericTailsEnabled()) askDisableNumericTails();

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

    runPathPage(new TPackagesDirDialog, packagesDir);
    std::strcat(packagesDir, "/");

    std::string unzipErrors;
    int result = extractPackages(installDir, packagesDir, &unzipErrors);
    if (result == -1) fatalError("Package extraction (launching unzip) failed: %s");
    // unzip's 1 is a warning; 2 and above mean archives were not extracted.
    if (result >= 2) extractionFailed(result, unzipErrors);

    if (!numericTailsEnabled()) askEnableNumericTails();
    updateAutoexec(installDir);

    TObject::destroy(this);
    std::exit(0);
}

void TInstallerApp::welcome() {
    TDialog* d = makeWelcomeDialog();
    ushort command = deskTop->execView(d);
    TObject::destroy(d);
    exitIfCancelled(command);
}

void TInstallerApp::exitIfCancelled(ushort command) {
    if (command != cmCancel) return;
    TObject::destroy(this);
    std::exit(2);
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

bool TInstallerApp::registryContains(const char* key, const char* needle) {
    return ::registryContains(deskTop, exits(), key, needle);
}

bool TInstallerApp::numericTailsEnabled() {
    return ::numericTailsEnabled(deskTop, exits());
}

void TInstallerApp::updateRegistry(const char* fileName) {
    ::updateRegistry(deskTop, exits(), fileName);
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
        [this](const char* message) { endWithError(message); },
        [this](int code) {
            TObject::destroy(this);
            std::exit(code);
        },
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
    endWithError(message);
}

void TInstallerApp::extractionFailed(int code, const std::string& errorLine) {
    std::string message =
        "Package extraction failed: unzip ended with code " + std::to_string(code) + ".";
    if (!errorLine.empty()) message += " " + errorLine;
    endWithError(message.c_str());
}

void TInstallerApp::endWithError(const char* message) {
    messageBox(message, mfError | mfOKButton);
    TObject::destroy(this);
    std::exit(3);
}
