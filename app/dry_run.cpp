#include "app/dry_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/run_summary.h"
#include "dos/clib.h"
#include "dos/drives.h"
#include "dos/system.h"
#include "dos/version.h"
#include "run/archive_directory.h"
#include "run/extraction_count.h"
#include "sysconf/autoexec_dialog.h"
#include "sysconf/autoexec_lines.h"
#include "sysconf/numeric_tails.h"
#include "sysconf/sequence_exits.h"
#include "tv/event.h"
#include "tv/file_editor.h"

namespace {

using TTails = TRunSummary::TTails;
using TStartup = TRunSummary::TStartup;

class TDryRun {
public:
    TDryRun(const TAnswers& answers, FILE* out, FILE* err)
        : answers_(answers), out_(out), err_(err) {}

    [[noreturn]] void run();

private:
    void checkDrives();
    void checkFolder();
    void checkArchives();
    TRegistryAnswer checkRegistry();
    // The registry file an import would read is there.
    void checkImport(const char* fileName);
    void checkStartupFile();
    [[noreturn]] void finish();
    std::string path(TStep step) const {
        const std::string* p = answers_.path(step);
        return p ? *p : std::string();
    }
    ushort command(TStep step) const { return answers_.command(step).value_or(cmCancel); }
    void refuse(std::string reason) { reasons_.push_back(std::move(reason)); }

    const TAnswers& answers_;
    FILE* out_;
    FILE* err_;
    std::vector<std::string> reasons_;
    TRunSummary summary_;
};

// A folder the current user can make files in.
bool writable(const std::string& hostFolder) {
    return ::access(hostFolder.c_str(), W_OK | X_OK) == 0;
}

// The host folder that holds a host path, trailing slashes left out.
std::string parentOf(std::string hostPath) {
    while (hostPath.size() > 1 && hostPath.back() == '/')
        hostPath.pop_back();
    std::string::size_type slash = hostPath.rfind('/');
    if (slash == std::string::npos) return ".";
    std::string::size_type end = hostPath.find_last_not_of('/', slash);
    return end == std::string::npos ? "/" : hostPath.substr(0, end + 1);
}

// The host path of a DOS path. The default drive C:, which the real run makes
// on first need, is not made here: its paths are where it would be.
std::optional<std::string> hostPathOf(const std::string& dosPath) {
    if (std::optional<std::string> root = dos::driveToBeMade(dosPath)) {
        std::string rest = dosPath.substr(2);
        std::replace(rest.begin(), rest.end(), '\\', '/');
        while (!rest.empty() && rest.front() == '/')
            rest.erase(0, 1);
        return rest.empty() ? *root : *root + "/" + rest;
    }
    return dos::toHostPath(dosPath);
}

// 0 when files can be made in the host folder, else why not. A folder that
// is made with its parents first (the default drive C:) stands for the
// nearest folder above it that is there.
int folderError(const std::string& hostFolder, bool madeWithParents) {
    std::string folder = hostFolder;
    struct stat st {};
    while (madeWithParents && folder != "/" && ::stat(folder.c_str(), &st) != 0 && errno == ENOENT)
        folder = parentOf(folder);
    if (::stat(folder.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    return writable(folder) ? 0 : errno;
}

void TDryRun::checkDrives() {
    std::string seen;
    for (const std::string& p :
         {path(TStep::installDir), path(TStep::packagesDir), std::string("C:/")}) {
        std::string why = dos::driveNotSetUp(p);
        if (why.empty() || seen.find(char(p[0] & ~0x20)) != std::string::npos) continue;
        seen += char(p[0] & ~0x20);
        refuse(why);
    }
}

void TDryRun::checkFolder() {
    std::string dir = path(TStep::installDir);
    std::optional<std::string> host = hostPathOf(dir);
    if (!host) return; // its drive has been named
    struct stat st {};
    if (::stat(host->c_str(), &st) == 0) {
        // The real run takes a folder that is there, and extracts into it.
        if (!S_ISDIR(st.st_mode))
            refuse(std::string("KAVRO directory creation failed: ") + std::strerror(ENOTDIR));
        else if (!writable(*host))
            refuse("Package extraction would fail: " + dir +
                   " cannot be written: " + std::strerror(errno));
        summary_.folder(dir, false);
        return;
    }
    // Only the last part of the path is made, as the real run's mkdir does.
    std::string parent = parentOf(*host);
    std::optional<std::string> root = dos::driveToBeMade(dir);
    int error = folderError(parent, root && parent == *root);
    if (error) refuse(std::string("KAVRO directory creation failed: ") + std::strerror(error));
    summary_.folder(dir, true);
}

void TDryRun::checkArchives() {
    std::string typed = path(TStep::packagesDir);
    std::string packages = typed + "/";
    std::optional<std::string> host = hostPathOf(packages);
    if (!host) return;
    // Names as the user sees them: the folder as typed, one slash, the archive.
    std::string shown = typed;
    if (shown.back() != '/' && shown.back() != '\\') shown += '/';
    struct stat st {};
    int error = ::stat(host->c_str(), &st) != 0 ? errno : !S_ISDIR(st.st_mode) ? ENOTDIR : 0;
    if (error) {
        refuse("No archive to extract: " + typed + ": " + std::strerror(error));
        return;
    }
    std::vector<std::string> names = listArchives(*host);
    if (names.empty()) {
        refuse("No archive to extract: " + typed + " holds no *.zip file");
        return;
    }
    for (const std::string& name : names)
        if (std::string why = archiveProblem(std::string(*host).append("/").append(name));
            !why.empty())
            refuse(std::string(shown).append(name).append(" ").append(why));
    if (int error = dos::programStartError("unzip"))
        refuse(std::string("Package extraction (launching unzip) failed: ") + std::strerror(error));
    size_t archives = 0;
    std::optional<std::string> target = hostPathOf(path(TStep::installDir));
    TExtractionCount count =
        target ? countExtraction(*target, *host, archives) : TExtractionCount{};
    summary_.extraction(typed, path(TStep::installDir), archives, count);
}

TRegistryAnswer TDryRun::checkRegistry() {
    // The checks of the real run, its failures becoming reasons. One that
    // cannot go on (regedit cannot be started) ends the dry run at once, as
    // it ends the real one.
    TSequenceExits exits;
    exits.fatalError = [this](const char* format) {
        char message[304];
        std::snprintf(message, sizeof message, format, std::strerror(errno));
        refuse(message);
        finish();
    };
    exits.reportError = [this](const char* message) { refuse(message); };
    exits.note = [this](const char* line) { std::fprintf(err_, "kirnex: %s\n", line); };
    exits.exit = [this](int) { finish(); };
    exits.exitIfCancelled = [](ushort) {};
    return numericTailsEnabled(nullptr, exits);
}

void TDryRun::checkImport(const char* fileName) {
    std::string file = dos::dataFile(fileName);
    if (::access(file.c_str(), R_OK) != 0)
        refuse(std::string("Registry update would fail: ") + file + ": " + std::strerror(errno));
}

void TDryRun::checkStartupFile() {
    ushort answer = command(TStep::autoexec);
    if (answer == cmCancel) {
        summary_.startupFile(TStartup::left);
        return;
    }
    std::optional<std::string> host = hostPathOf("C:/autoexec.bat");
    std::optional<std::string> root = hostPathOf("C:/");
    if (!host || !root) return; // drive C: has been named
    std::string text;
    TEditorReadResult read = TFileEditor::readHostFile(host->c_str(), [&text](size_t n) {
        text.resize(n);
        return text.data();
    });
    if (read.outcome == TEditorReadResult::read) {
        text.resize(read.length);
    } else if (read.outcome != TEditorReadResult::missing) {
        refuse(std::string("Could not read C:/autoexec.bat: ") +
               (read.outcome == TEditorReadResult::notRegular
                    ? "not a regular file"
                    : std::strerror(read.error ? read.error : EIO)));
        return;
    } else {
        text.clear();
    }
    if (holdsAutoexecLines(text, path(TStep::installDir).c_str())) {
        // The save would find the proposal equal to the file and write nothing.
        summary_.startupFile(TStartup::alreadyThere);
        return;
    }
    if (int error = folderError(*root, dos::driveToBeMade("C:/").has_value()))
        refuse(std::string("Could not save ") +
               (answer == cmSaveChanges ? "c:/autoexec.bat" : "c:/autoexec.zqb") + ": " +
               std::strerror(error));
    summary_.startupFile(answer == cmSaveChanges ? TStartup::added : TStartup::backedUp);
}

void TDryRun::finish() {
    if (!reasons_.empty()) {
        for (const std::string& reason : reasons_)
            std::fprintf(err_, "kirnex: %s\n", reason.c_str());
        std::fflush(err_);
        std::fflush(out_);
        std::exit(3);
    }
    for (const std::string& line : summary_.lines(TRunSummary::TMood::dryRun))
        std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
    std::exit(0);
}

void TDryRun::run() {
    checkDrives();
    std::optional<TRegistryAnswer> tails;
    if (dos::dosMajorVersion() == 7) {
        tails = checkRegistry();
        if (*tails == TRegistryAnswer::yes && command(TStep::disableNumericTails) == cmYes) {
            // The real run ends here, asking for a restart.
            checkImport(disableNumericTailsFile);
            summary_.numericTails(TTails::disabled);
            finish();
        }
    }
    checkFolder();
    checkArchives();
    // In a dry run nothing has changed the setting since the first check.
    if (!tails) tails = checkRegistry();
    if (*tails == TRegistryAnswer::yes) {
        summary_.numericTails(TTails::leftEnabled);
    } else if (*tails == TRegistryAnswer::unknown) {
        summary_.numericTails(TTails::unknown);
    } else if (command(TStep::enableNumericTails) == cmYes) {
        checkImport(enableNumericTailsFile);
        summary_.numericTails(TTails::enabledAgain);
    } else {
        summary_.numericTails(TTails::leftDisabled);
    }
    checkStartupFile();
    finish();
}

} // namespace

void dryRun(const TAnswers& answers, FILE* out, FILE* err) {
    TDryRun(answers, out, err).run();
}
