// TInstallerApp: the one application object. Its constructor runs the whole
// install sequence, one modal dialog after another, and every way out of the
// sequence destroys the application and ends the process with its exit code:
// 0 finished, 1 restart and run again, 2 left by the user, 3 fatal error (or
// an error was shown and the sequence went on to its end).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/answers.h"
#include "app/install_logger.h"
#include "app/run_summary.h"
#include "steps/steps.h"
#include "tv/program.h"

class TLinePrompt;
class TPathDialog;
struct TSequenceExits;
enum class TRegistryAnswer;

// Sent by the application to itself at the end of its construction; runs the
// install sequence.
constexpr ushort cmStartInstall = 100;

// The sequence keeps each directory in a buffer of this size: a path page
// delivers at most 259 characters, and the packages directory gets a "/".
constexpr size_t installPathSize = 516;

// The message of a fatal error: a format of at most a few dozen characters
// and the C library's text for the error.
constexpr size_t fatalMessageSize = 304;

// How a run goes besides its dialogs.
struct TRunOptions {
    // Steps taken without their dialogs.
    TAnswers answers;
    // No screen at all: every step is answered (the answers hold the defaults
    // too), and texts that would be boxes are lines (see TSilentDriver).
    bool silent = false;
    // Where the answers given are written when the run ends ("": nowhere).
    std::string recordFile;
    // A line for each step and whether anything changed, on standard output
    // when the run ends (runs with an answers file).
    bool summary = false;
    // The line mode: the steps not answered are asked through this prompt
    // instead of their dialogs (the screen's driver says boxes as lines).
    TLinePrompt* plain = nullptr;
    // The editor the line mode offers for the proposed autoexec.bat (VISUAL,
    // else EDITOR); empty for none.
    std::string editor;
};

class TInstallerApp : public TApplication {
public:
    explicit TInstallerApp(TRunOptions options = {});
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
    void updateAutoexec(const char* installDir);

    // Runs a command line while a "Please Wait" window shows the message.
    // Returns -1 with errno set when the command cannot be started, otherwise
    // what the platform's system() returned.
    int runCommand(const char* commandLine, const char* message);
    // errorLine, when given, receives the last line unzip wrote to its standard
    // error, or the refusal when an archive was refused (extractRefused) and unzip not run.
    int extractPackages(const char* installDir, const char* packagesDir,
                        std::string* errorLine = nullptr);

    TRegistryAnswer registryContains(const char* key, const char* needle);
    TRegistryAnswer numericTailsEnabled();
    bool updateRegistry(const char* fileName);
    void askDisableNumericTails();
    void askEnableNumericTails();

private:
    // The packages page and the extraction, until unzip extracted the
    // archives: after a failed extraction the page comes again with what the
    // user typed. Leaves the packages directory, with its "/", in packagesDir.
    // false after a failed extraction in a silent run, which has no page to
    // come back to (the failure has been reported).
    bool installPackages(const char* installDir, char* packagesDir);
    // The command that ends a step: the answer when the answers give one, the
    // default in a silent run, the line mode's question, else what the
    // dialog ends with. Recorded either way. The one way a step is answered.
    ushort answerStep(TStep step, const std::function<ushort()>& runDialog);
    // The same for a path page: its answer (taken once, then cleared), the
    // line mode's question or the page, starting from `typed` (the page's own
    // text when empty); the path goes to `typed`. Exit ends the run.
    void answerPath(TStep step, const std::string*& answer, char* typed);
    // The installation page's path: the answer, or the page's.
    void installDirStep(char* installDir);
    // The check after the extraction and the offer to enable numeric tails
    // again, with the summary's line for what came of them.
    void enableNumericTailsStep();
    // What the extraction will do to the installation folder, counted before
    // unzip runs; `archives` receives the number of archives.
    TExtractionCount countExtraction(const char* installDir, const char* packagesDir,
                                     size_t& archives);
    // The summary's line for the startup file, from the command that ended
    // its step and whether the save found nothing to write.
    void summariseStartupFile(ushort command, bool wroteNothing);
    // false when the path is on a drive letter that is not set up, after an
    // error box that says so: the page comes again (a silent run ends with 3).
    bool driveSetUp(const char* path);
    // The ways out, for the steps that live below the application.
    TSequenceExits exits();
    // Shows the message in an error box; the run then ends with code 3.
    void reportError(const char* message);
    // Destroys the application, writes the notes to standard error and ends
    // the process with the code: the one way the program ends.
    [[noreturn]] void leave(int code);
    // Whether everything written to standard output and standard error got
    // there (flushed now).
    static bool outputWritten();

    TRunOptions options_;
    TAnswers given_;
    bool errorShown_ = false;
    std::vector<std::string> notes_;
    TRunSummary summary_;
    // KIRNEX.LOG, saved after the extraction and after each step that adds to it.
    TInstallLogger log_;
    void saveLog();
    // Counted before unzip ran, for the log.
    std::vector<TPackedFileFate> fates_;
    std::vector<std::string> made_;
    // The Question's Yes ends the process inside the step: its line stands
    // provisionally until the exit code tells how it went.
    bool disablePending_ = false;
};
