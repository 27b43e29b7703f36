// TInstallerApp: the one application object. Its constructor runs the whole
// install sequence, one modal dialog after another, and every way out of the
// sequence destroys the application and ends the process with its exit code:
// 0 finished, 2 left by the user, 3 fatal error.
#pragma once

#include "tv/program.h"

class TPathDialog;

class TInstallerApp : public TApplication {
public:
    TInstallerApp();
    ~TInstallerApp() override;

    static TStatusLine* initStatusLine(TRect r);
    static TMenuBar* initMenuBar(TRect r);
    static TDeskTop* initDeskTop(TRect r);

    void handleEvent(TEvent& event) override;

    [[noreturn]] void install();
    void welcome();
    void exitIfCancelled(ushort command);
    void runPathPage(TPathDialog* page, char* destination);
    [[noreturn]] void fatalError(const char* format);

    // Runs a command line while a "Please Wait" window shows the message.
    // Returns -1 with errno set when the command cannot be started, otherwise
    // what the platform's system() returned.
    int runCommand(const char* commandLine, const char* message);
    int extractPackages(const char* installDir, const char* packagesDir);

protected:
    // For tests of single operations: builds the application without starting
    // the install sequence.
    explicit TInstallerApp(bool startInstall);

private:
    // Ends the process after an extraction that unzip reported as failed.
    [[noreturn]] void extractionFailed(int code);
    // Shows the message in an error box, then ends the process with code 3.
    [[noreturn]] void endWithError(const char* message);
};
