#include "app/installer_app.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/plain_steps.h"
#include "dos/clib.h"
#include "dos/drives.h"
#include "dos/version.h"
#include "pages/install_dir_dialog.h"
#include "pages/packages_dir_dialog.h"
#include "pages/path_record.h"
#include "pages/welcome_dialog.h"
#include "run/extract_packages.h"
#include "run/extraction_count.h"
#include "run/run_command.h"
#include "sysconf/autoexec_dialog.h"
#include "sysconf/numeric_tails.h"
#include "sysconf/sequence_exits.h"
#include "tv/tv.h"

TInstallerApp::TInstallerApp(TRunOptions options)
    : TProgInit(&TInstallerApp::initStatusLine, &TInstallerApp::initMenuBar,
                &TInstallerApp::initDeskTop),
      options_(std::move(options)), log_(KIRNEX_VERSION, TInstallLogger::timeNow()) {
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

    installDirStep(installDir);
    // 0777 before the umask: the user must be able to list and enter it.
    bool created = dos::mkdir(installDir, 0777) == 0;
    if (!created) {
        if (errno != EEXIST) fatalError("KAVRO directory creation failed: %s\n");
        // A file of that name is in the way: nothing could be extracted into it.
        if (!dos::dirExists(installDir)) {
            errno = ENOTDIR;
            fatalError("KAVRO directory creation failed: %s\n");
        }
    }
    summary_.folder(installDir, created);
    log_.folder(installDir, created);

    bool extracted = installPackages(installDir, packagesDir);

    enableNumericTailsStep();
    // Nothing was installed: the startup file is left as it is.
    if (!extracted) leave(3);
    updateAutoexec(installDir);

    leave(errorShown_ ? 3 : 0);
}

void TInstallerApp::installDirStep(char* installDir) {
    // The page's record, kept so that the page comes back with what was typed.
    char typed[pathRecordSize] = "";
    const std::string* answer = options_.answers.path(TStep::installDir);
    do {
        answerPath(TStep::installDir, answer, typed);
    } while (!driveSetUp(typed));
    std::snprintf(installDir, installPathSize, "%s", typed);
    given_.record(TStep::installDir, installDir);
}

void TInstallerApp::answerPath(TStep step, const std::string*& answer, char* typed) {
    if (answer) {
        std::snprintf(typed, pathRecordSize, "%s", answer->c_str());
        answer = nullptr;
    } else if (options_.plain) {
        std::optional<std::string> path =
            TPlainSteps(*options_.plain, options_.editor).askPath(step, typed);
        if (!path) exitIfCancelled(cmCancel);
        std::snprintf(typed, pathRecordSize, "%s", path->c_str());
    } else {
        TPathDialog* page = step == TStep::installDir
                                ? static_cast<TPathDialog*>(new TInstallDirDialog)
                                : new TPackagesDirDialog;
        if (typed[0]) page->setData(typed);
        runPathPage(page, typed);
    }
}

bool TInstallerApp::driveSetUp(const char* path) {
    std::string notSetUp = dos::driveNotSetUp(path);
    if (notSetUp.empty()) return true;
    messageBox(notSetUp.c_str(), mfError | mfOKButton);
    // Without a screen there is no page to come back to.
    if (options_.silent) leave(3);
    return false;
}

bool TInstallerApp::installPackages(const char* installDir, char* packagesDir) {
    // The page's record, kept so that a retry shows what the user typed.
    char typed[pathRecordSize] = "";
    // Taken once: after a failure the page shows it for a retry.
    const std::string* answer = options_.answers.path(TStep::packagesDir);
    for (;;) {
        answerPath(TStep::packagesDir, answer, typed);
        if (!driveSetUp(typed)) continue;
        given_.record(TStep::packagesDir, typed);
        std::snprintf(packagesDir, installPathSize, "%s/", typed);

        // What each file finds before unzip runs: for the summary and the log.
        size_t archives = 0;
        TExtractionCount count = countExtraction(installDir, packagesDir, archives);
        std::string unzipErrors;
        int result = extractPackages(installDir, packagesDir, &unzipErrors);
        if (result == -1) fatalError("Package extraction (launching unzip) failed: %s");
        // unzip's 1 is a warning; 2 and above mean archives were not extracted.
        if (result >= 0 && result < 2) {
            summary_.extraction(typed, installDir, archives, count);
            log_.extraction(fates_, made_);
            saveLog();
            return true;
        }
        // A refused archive: unzip did not run, and the refusal says why.
        std::string message = unzipErrors;
        if (result != extractRefused) {
            message =
                "Package extraction failed: unzip ended with code " + std::to_string(result) + ".";
            if (!unzipErrors.empty()) message += " " + unzipErrors;
        }
        messageBox(message.c_str(), mfError | mfOKButton);
        if (options_.silent) {
            errorShown_ = true;
            if (result == extractRefused)
                summary_.extractionRefused(typed);
            else
                summary_.extractionFailed(typed, result, count);
            return false;
        }
    }
}

ushort TInstallerApp::answerStep(TStep step, const std::function<ushort()>& runDialog) {
    std::optional<ushort> answer = options_.answers.command(step);
    ushort command = answer            ? *answer
                     : options_.silent ? stepInfo(step).defaultCommand
                     : options_.plain
                         ? TPlainSteps(*options_.plain, options_.editor).askChoice(step)
                         : runDialog();
    given_.record(step, command);
    return command;
}

void TInstallerApp::welcome() {
    // Without a screen, Welcome takes its default: there is nobody to greet.
    exitIfCancelled(answerStep(TStep::welcome, [] {
        TDialog* d = makeWelcomeDialog();
        ushort command = deskTop->execView(d);
        TObject::destroy(d);
        return command;
    }));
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
    summary_.numericTails(TRunSummary::TTails::disabled);
    disablePending_ = true;
    ::askDisableNumericTails(deskTop, exits());
    // Returned: the answer was No. The check after the extraction has the
    // line for the setting.
    disablePending_ = false;
    summary_.dropLast();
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
        [this](TStep step, const std::function<ushort()>& runDialog) {
            return answerStep(step, runDialog);
        },
    };
}

void TInstallerApp::updateAutoexec(const char* installDir) {
    std::optional<ushort> answer = options_.answers.command(TStep::autoexec);
    ushort command = cmCancel; // "leave": nothing to show or to write
    bool wroteNothing = false;
    log_.beforeStartupFile();
    if (answer != cmCancel) {
        auto* d = new TAutoexecDialog;
        d->propose(installDir);
        bool answered = answer && d->takeAnswer(*answer);
        if (answered)
            command = *answer;
        else if (options_.plain && !options_.silent)
            command = TPlainSteps(*options_.plain, options_.editor).askAutoexec(*d);
        else if (!options_.silent)
            command = d->run();
        wroteNothing = d->wroteNothing();
        TObject::destroy(d);
        // Without a screen there is nothing to fall back on; why has been said.
        if (!answered && options_.silent) {
            summary_.startupFile(TRunSummary::TStartup::notSaved);
            leave(3);
        }
    }
    given_.record(TStep::autoexec, command);
    summariseStartupFile(command, wroteNothing);
    if (command == cmSaveChanges && !wroteNothing) {
        log_.startupFileSaved();
        saveLog();
    }
    // An answered "leave" is what the run was asked to do; Exit in the dialog
    // is the user leaving.
    if (answer != cmCancel) exitIfCancelled(command);
}

void TInstallerApp::summariseStartupFile(ushort command, bool wroteNothing) {
    using TStartup = TRunSummary::TStartup;
    summary_.startupFile(wroteNothing               ? TStartup::alreadyThere
                         : command == cmSaveChanges ? TStartup::added
                         : command == cmSaveBackup  ? TStartup::backedUp
                                                    : TStartup::left);
}

void TInstallerApp::enableNumericTailsStep() {
    using TTails = TRunSummary::TTails;
    TRegistryAnswer enabled = numericTailsEnabled();
    if (enabled != TRegistryAnswer::no) {
        TTails tails = enabled == TRegistryAnswer::yes ? TTails::leftEnabled : TTails::unknown;
        summary_.numericTails(tails);
        log_.numericTails(tails);
        saveLog();
        return;
    }
    // A failed import has been reported as an error: that is how it shows here.
    bool errorBefore = errorShown_;
    askEnableNumericTails();
    TTails tails = given_.command(TStep::enableNumericTails) != cmYes ? TTails::leftDisabled
                   : errorShown_ && !errorBefore                      ? TTails::updateFailed
                                                                      : TTails::enabledAgain;
    summary_.numericTails(tails);
    log_.numericTails(tails);
    saveLog();
}

void TInstallerApp::saveLog() {
    std::string error;
    if (!log_.save(error))
        notes_.push_back(std::string("could not write ") + installLogName + ": " + error);
}

TExtractionCount TInstallerApp::countExtraction(const char* installDir, const char* packagesDir,
                                                size_t& archives) {
    archives = 0;
    fates_.clear();
    made_.clear();
    std::optional<std::string> target = dos::toHostPath(installDir);
    std::optional<std::string> packages = dos::toHostPath(packagesDir);
    if (!target || !packages) return {};
    std::vector<std::string> folderEntries;
    std::vector<TPackedFile> files = packedFiles(*packages, archives, &folderEntries);
    fates_ = classifyAgainstFolder(*target, files);
    made_ = foldersToMake(*target, files, folderEntries);
    return countFates(fates_);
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

bool TInstallerApp::outputWritten() {
    bool out = std::fflush(stdout) == 0 && !std::ferror(stdout);
    bool err = std::fflush(stderr) == 0 && !std::ferror(stderr);
    if (!out && err) std::fprintf(stderr, "kirnex: could not write to standard output\n");
    return out && err;
}

void TInstallerApp::leave(int code) {
    if (disablePending_ && code != 1) {
        // The Question did not end in a restart: Yes whose import failed, or Exit.
        summary_.dropLast();
        if (given_.command(TStep::disableNumericTails) == cmYes)
            summary_.numericTails(TRunSummary::TTails::updateFailed);
    }
    std::vector<std::string> summary;
    if (options_.summary) summary = summary_.lines(TRunSummary::TMood::done);
    std::vector<std::string> notes = std::move(notes_);
    TRunOptions options = std::move(options_);
    TAnswers given = std::move(given_);
    TObject::destroy(this);
    // The terminal is the user's again: lines written now stay readable.
    for (const std::string& line : notes)
        std::fprintf(stderr, "kirnex: %s\n", line.c_str());
    if (!options.recordFile.empty()) {
        std::string error;
        if (!given.save(options.recordFile, error)) {
            std::fprintf(stderr, "kirnex: could not write the answers to %s: %s\n",
                         options.recordFile.c_str(), error.c_str());
            // A run whose record is missing did not do all it was asked to.
            if (code == 0) code = 3;
        }
    }
    for (const std::string& line : summary)
        std::printf("%s\n", line.c_str());
    // A silent run's lines are all it has to say: lost on a full disk or a
    // closed stream, the run did not finish as asked.
    if (options.silent && code == 0 && !outputWritten()) code = 3;
    std::exit(code);
}
