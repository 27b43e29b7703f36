/*
 * Gathers what one install run did into a TInstallLog and merges it with the install log already
 * in the installation folder. The install sequence reports the folder first, then the extraction,
 * the numeric tails and the startup file. save does nothing until extraction has recorded files,
 * because only then is the folder's host path known. The merge joins folders and files by path and
 * keeps an earlier file's isNew. It writes only when the facts differ from the log it read, so
 * version and time change only with content.
 */
#include "app/install_logger.h"

#include <cerrno>
#include <ctime>
#include <map>
#include <set>
#include <string_view>
#include <sys/stat.h>

#include "dos/drives.h"
#include "dos/file_replacement.h"
#include "safefile/read.h"
#include "sysconf/autoexec_lines.h"

namespace {

// Splits on CRLF only, so a bare LF stays inside a line. A trailing CRLF adds no empty line:
// "a\r\nb\r\n" gives {"a","b"}.
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        size_t end = text.find("\r\n");
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 2);
    }
    return lines;
}

} // namespace

TInstallLogger::TInstallLogger(std::string version, std::string time) {
    run_.version = std::move(version);
    run_.time = std::move(time);
}

std::string TInstallLogger::timeNow() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    // The 32-byte buffer holds the 23 characters of "YYYY-MM-DD HH:MM:SS UTC" for four-digit
    // years.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

void TInstallLogger::folder(const std::string& installDir, bool made) {
    run_.installDir = installDir;
    run_.folderMade = made;
}

void TInstallLogger::extraction(const std::vector<TPackedFileFate>& fates,
                                const std::vector<std::string>& made) {
    std::optional<std::string> host = dos::toHostPath(run_.installDir);
    // Without a host path save could not find the folder either, so extracted_ stays false and
    // nothing is written.
    if (!host) return;
    run_.addExtraction(*host, fates, made);
    extracted_ = true;
}

void TInstallLogger::numericTails(TRunSummary::TTails what) {
    using TTails = TRunSummary::TTails;
    switch (what) {
    case TTails::leftEnabled: run_.numericTails = "left enabled"; break;
    case TTails::enabledAgain: run_.numericTails = "enabled again"; break;
    case TTails::leftDisabled: run_.numericTails = "left disabled"; break;
    case TTails::updateFailed:
        run_.numericTails = "left disabled (regedit refused to enable them)";
        break;
    case TTails::unknown: run_.numericTails = "not known (the registry could not be read)"; break;
    case TTails::disabled: run_.numericTails = "disabled"; break;
    }
    // Only enabledAgain counts as a change; otherwise save keeps the numeric-tails text an earlier
    // log already holds.
    tailsChanged_ = what == TTails::enabledAgain;
}

void TInstallLogger::beforeStartupFile() {
    std::optional<std::string> host = dos::userFileToRead("C:/autoexec.bat");
    struct stat st {};
    // False only when the path maps and stat fails with ENOENT. An unmapped drive or any other
    // stat error counts as present, so the log never claims the run made the file.
    autoexecThere_ = !host || ::stat(host->c_str(), &st) == 0 || errno != ENOENT;
}

void TInstallLogger::startupFileSaved() {
    std::optional<std::string> host = dos::userFileToRead("C:/autoexec.bat");
    if (!host) return;
    safefile::FileRead read = safefile::readWholeFile(*host, size_t(64) << 20);
    // Lines the user edited in the dialog before saving are the user's own.
    if (read.status != safefile::FileRead::Status::Read ||
        !holdsAutoexecLines(read.content, run_.installDir.c_str()))
        return;
    std::string added = autoexecAddedText(run_.installDir.c_str());
    run_.autoexecLines = linesOf(std::string_view(added).substr(2));
    // The file counts as made only when beforeStartupFile found it missing.
    run_.autoexecMade = !autoexecThere_;
}

bool TInstallLogger::save(std::string& error) {
    if (!extracted_) return true;
    std::optional<std::string> host = dos::toHostPath(run_.installDir);
    if (!host) {
        error = "the installation folder cannot be found";
        return false;
    }
    TInstallLog before;
    std::string readError;
    // A missing or unreadable log leaves hadLog false, and the merge starts empty with this run's
    // folder.
    bool hadLog = readInstallLog(*host, before, readError) == TLogRead::read;
    // A log that cannot be read says nothing this run could keep.
    TInstallLog merged = hadLog ? before : TInstallLog();
    if (!hadLog) merged.installDir = run_.installDir;
    merged.folderMade = merged.folderMade || run_.folderMade;
    std::set<std::string> folders(merged.folders.begin(), merged.folders.end());
    folders.insert(run_.folders.begin(), run_.folders.end());
    merged.folders.assign(folders.begin(), folders.end());
    // Keyed by path, so the merged list comes out sorted with one entry per path, and this run's
    // entry replaces the earlier one.
    std::map<std::string, TLoggedFile> files;
    for (const TLoggedFile& f : merged.files)
        files[f.path] = f;
    for (TLoggedFile f : run_.files) {
        // A file that was new when an earlier run made it stays new.
        auto earlier = files.find(f.path);
        if (earlier != files.end()) f.isNew = earlier->second.isNew;
        files[f.path] = f;
    }
    merged.files.clear();
    for (auto& [path, f] : files)
        merged.files.push_back(f);
    // An earlier run's startup lines stay unless this run saved its own.
    if (!run_.autoexecLines.empty()) {
        merged.autoexecLines = run_.autoexecLines;
        merged.autoexecMade = run_.autoexecMade;
    }
    if (tailsChanged_ || merged.numericTails.empty()) merged.numericTails = run_.numericTails;
    // Returns before version and time are set, so a rerun leaves the file byte for byte.
    if (hadLog && merged.sameFacts(before)) return true;
    merged.version = run_.version;
    merged.time = run_.time;
    return writeInstallLog(*host, merged, error);
}
