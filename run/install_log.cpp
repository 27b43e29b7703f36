/*
 * Keeps the record of what an installation put into its folder, and reads and writes it as a text
 * file named installLogName in that folder. text() writes one fact per line, with paths as the
 * installation folder plus '/' plus a relative name. parse() reads those lines back: the
 * "installed" line must come before any path, every path must lie below that folder and appear
 * only once, and folders and files come out sorted by path. addExtraction merges what an unzip run
 * actually left on disk into the recorded files and folders. readInstallLog and writeInstallLog
 * refuse anything under the log's name that is not a regular file.
 */
#include "run/install_log.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/file_replacement.h"

namespace {

// Larger than any log of a real installation by far; a bigger file is no log.
constexpr size_t logSizeLimit = size_t(64) << 20;

// Each header line starts with '#', which parse skips, so the header never becomes a fact.
constexpr const char* header =
    "# Kirnex installation log: what the installation put here. kirnex --uninstall\n"
    "# reads it to take KAVRO away again; a file changed since stays.\n";

// Only ASCII letters are folded, with no locale involved, so "C:/Kavro" matches "c:/KAVRO" but
// accented letters must match exactly.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// The next word of `rest`, taken off it with the blank behind it.
std::string_view takeWord(std::string_view& rest) {
    // Example: from "new 12 0000abcd C:/K/x" it returns "new" and leaves "12 0000abcd C:/K/x".
    // With no blank left, the whole rest is the word and rest becomes empty. Two blanks in a row
    // yield an empty word.
    size_t blank = rest.find(' ');
    std::string_view word = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    return word;
}

} // namespace

// Rejects an empty name, a leading '/', a backslash or NUL anywhere, and a drive-like second
// character ':'. Then every '/'-separated part must be non-empty and neither "." nor "..", so
// "a//b", "a/" and "doc/../x" all fail.
bool staysBelow(std::string_view relative) {
    if (relative.empty() || relative.front() == '/' ||
        relative.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos ||
        (relative.size() >= 2 && relative[1] == ':'))
        return false;
    for (size_t start = 0;;) {
        size_t end = relative.find('/', start);
        std::string_view part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// version, time and remarks are left out, so two logs written at different times with the same
// contents compare equal.
bool TInstallLog::sameFacts(const TInstallLog& other) const {
    return installDir == other.installDir && folderMade == other.folderMade &&
           folders == other.folders && files == other.files &&
           autoexecLines == other.autoexecLines && autoexecMade == other.autoexecMade &&
           numericTails == other.numericTails;
}

std::string TInstallLog::dosPath(const std::string& relative) const {
    return installDir + "/" + relative;
}

std::string TInstallLog::text() const {
    std::string t = header;
    t += "version " + version + "\n";
    t += "time " + time + "\n";
    t += "installed " + installDir + "\n";
    // The folder itself is written as the bare installation path, which parse's below() maps back
    // to an empty relative name and so to folderMade.
    if (folderMade) t += "folder made " + installDir + "\n";
    for (const std::string& folder : folders)
        t += "folder made " + dosPath(folder) + "\n";
    for (const TLoggedFile& f : files) {
        char crc[9];
        // The CRC is always eight lowercase hex digits, padded with zeros (0x1a2b gives
        // "00001a2b"), which is the width parse insists on.
        std::snprintf(crc, sizeof crc, "%08x", unsigned(f.crc32));
        t += std::string("file ") + (f.isNew ? "new " : "replaced ") + std::to_string(f.size) +
             " " + crc + " " + dosPath(f.path) + "\n";
    }
    for (const std::string& line : autoexecLines)
        t += "autoexec added " + line + "\n";
    if (autoexecMade) t += "autoexec made\n";
    if (!numericTails.empty()) t += "numeric-tails " + numericTails + "\n";
    for (const std::string& remark : remarks)
        t += "# " + remark + "\n";
    return t;
}

// Starts from an empty log, so a failed parse leaves no facts from earlier. Lines starting with
// '#' are skipped, so remarks always comes back empty. number counts every line, blank and comment
// lines too, so errors point at the true line.
bool TInstallLog::parse(std::string_view text, std::string& error) {
    *this = TInstallLog();
    std::set<std::string> paths;
    size_t number = 0;
    auto wrong = [&](const std::string& what) {
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (!text.empty()) {
        ++number;
        size_t end = text.find('\n');
        // A last line without '\n' is treated as a cut-off log and refused; text() ends every line
        // with one.
        if (end == std::string_view::npos) return wrong("the log ends in the middle of a line");
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        std::string_view rest = line;
        std::string_view key = takeWord(rest);
        // A path below the installation folder, made relative; empty for the folder itself.
        auto below = [&](std::string_view path, std::string& relative) {
            if (installDir.empty()) return wrong("a path before the \"installed\" line");
            if (sameIgnoringCase(path, installDir)) {
                relative.clear();
                return true;
            }
            // Example with installDir "C:/KAVRO": "c:/kavro/bin/x" gives "bin/x", keeping the
            // path's own case. "C:/KAVROX/a" fails because character 8 is not '/', and "C:/KAVRO/"
            // fails as too short.
            if (path.size() <= installDir.size() + 1 ||
                !sameIgnoringCase(path.substr(0, installDir.size()), installDir) ||
                path[installDir.size()] != '/' || !staysBelow(path.substr(installDir.size() + 1)))
                return wrong("the path " + std::string(path) + " leads outside " + installDir);
            relative = path.substr(installDir.size() + 1);
            // One set serves folder and file lines alike, so the same name listed as a folder and
            // as a file is also refused.
            if (!paths.insert(relative).second)
                return wrong("the path " + std::string(path) + " stands twice");
            return true;
        };
        if (key == "version") {
            version = rest;
        } else if (key == "time") {
            time = rest;
        } else if (key == "installed") {
            if (!installDir.empty()) return wrong("a second \"installed\" line");
            if (rest.empty() || rest.find('\0') != std::string_view::npos)
                return wrong("no installation folder");
            installDir = rest;
        } else if (key == "folder" && takeWord(rest) == "made") {
            std::string relative;
            if (!below(rest, relative)) return false;
            if (relative.empty())
                folderMade = true;
            else
                folders.push_back(relative);
        } else if (key == "file") {
            std::string_view kind = takeWord(rest);
            std::string_view size = takeWord(rest);
            std::string_view crc = takeWord(rest);
            TLoggedFile f;
            f.isNew = kind == "new";
            if (kind != "new" && kind != "replaced")
                return wrong("\"new\" or \"replaced\" expected, not \"" + std::string(kind) + "\"");
            auto [sizeEnd, sizeError] = std::from_chars(size.begin(), size.end(), f.size);
            // Base 16 parsing, together with the 8-character rule, rejects signs, a "0x" prefix
            // and values too large for the field.
            auto [crcEnd, crcError] = std::from_chars(crc.begin(), crc.end(), f.crc32, 16);
            if (size.empty() || sizeError != std::errc() || sizeEnd != size.end())
                return wrong("no size: \"" + std::string(size) + "\"");
            if (crc.size() != 8 || crcError != std::errc() || crcEnd != crc.end())
                return wrong("no CRC-32: \"" + std::string(crc) + "\"");
            std::string relative;
            if (!below(rest, relative)) return false;
            if (relative.empty()) return wrong("the installation folder listed as a file");
            f.path = relative;
            files.push_back(f);
        } else if (key == "autoexec" && rest.substr(0, 6) == "added ") {
            // Everything after "added " is kept as written, including blanks, so the added line
            // comes back unchanged.
            autoexecLines.emplace_back(rest.substr(6));
        } else if (key == "autoexec" && rest == "made") {
            autoexecMade = true;
        } else if (key == "numeric-tails") {
            numericTails = rest;
        } else {
            return wrong("\"" + std::string(line) + "\" is not a fact of the log");
        }
    }
    if (installDir.empty()) {
        number = 0;
        error = "no \"installed\" line";
        return false;
    }
    // Sorting makes folders and files independent of the order the lines stood in the file.
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end(),
              [](const TLoggedFile& a, const TLoggedFile& b) { return a.path < b.path; });
    return true;
}

void TInstallLog::addExtraction(const std::string& hostFolder,
                                const std::vector<TPackedFileFate>& fates,
                                const std::vector<std::string>& made) {
    // Entries already recorded are keyed by path, so an extracted file replaces its old entry
    // instead of appearing twice.
    std::map<std::string, TLoggedFile> byPath;
    for (const TLoggedFile& f : files)
        byPath[f.path] = f;
    for (const TPackedFileFate& fate : fates) {
        struct stat st {};
        // What unzip did not write as the archive has it is not the installation's.
        if (!staysBelow(fate.file.name) ||
            ::lstat((hostFolder + "/" + fate.file.name).c_str(), &st) != 0 ||
            !S_ISREG(st.st_mode) || uint64_t(st.st_size) != fate.file.size)
            continue;
        auto known = byPath.find(fate.file.name);
        TLoggedFile f{fate.file.name, fate.file.size, fate.file.crc32,
                      fate.fate == TFileFate::added};
        // A path already in the log keeps its earlier isNew, so a file the first installation
        // created stays "new" after a later extraction replaces it.
        if (known != byPath.end()) f.isNew = known->second.isNew;
        byPath[f.path] = f;
    }
    files.clear();
    for (auto& [path, f] : byPath)
        files.push_back(f);
    std::set<std::string> all(folders.begin(), folders.end());
    for (const std::string& folder : made) {
        struct stat st {};
        // Made folders are added only if they are now real directories below the folder; the set
        // merges them with those already recorded, sorted and without duplicates.
        if (staysBelow(folder) &&
            ::lstat(std::string(hostFolder).append("/").append(folder).c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode))
            all.insert(folder);
    }
    folders.assign(all.begin(), all.end());
}

TLogRead readInstallLog(const std::string& hostFolder, TInstallLog& log, std::string& error) {
    // O_NOFOLLOW makes a link fail with ELOOP, reported below; O_NONBLOCK keeps a pipe under the
    // log's name from blocking the open.
    int fd = ::open((hostFolder + "/" + installLogName).c_str(),
                    O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        // ENOTDIR, when the folder path itself is not a directory, counts as no log rather than as
        // a failure.
        if (errno == ENOENT || errno == ENOTDIR) return TLogRead::missing;
        error = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return TLogRead::failed;
    }
    struct stat st {};
    std::string text;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "it is not a regular file";
        return TLogRead::failed;
    }
    // The 64 MiB limit is checked on the stat size, and again while reading, so a file that grows
    // after fstat still stops being read once it passes the limit.
    if (ok && size_t(st.st_size) > logSizeLimit) {
        ::close(fd);
        error = "it is too large to be a log";
        return TLogRead::failed;
    }
    char buffer[1 << 16];
    while (ok) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || text.size() > logSizeLimit) {
            ok = n == 0;
            break;
        }
        text.append(buffer, size_t(n));
    }
    // errno is saved before close so that close cannot change the reported reason.
    int readErrno = errno;
    ::close(fd);
    if (!ok) {
        error = std::strerror(readErrno);
        return TLogRead::failed;
    }
    return log.parse(text, error) ? TLogRead::read : TLogRead::failed;
}

bool writeInstallLog(const std::string& hostFolder, const TInstallLog& log, std::string& error) {
    std::string path = hostFolder + "/" + installLogName;
    // The log is the installer's own file: whatever stands under its name
    // other than a regular file is not written through.
    struct stat st {};
    // A missing file passes this check; only something that already stands there and is not a
    // regular file, such as a link or a folder, is refused.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "it is not a regular file";
        return false;
    }
    // A path without a drive letter is taken as the host path it is.
    dos::FileReplacement replacement(path.c_str());
    std::string text = log.text();
    // Nothing counts as written unless both write and commit succeed; either failure's reason
    // comes from replacement.error().
    if (!replacement.write(text.data(), text.size()) || !replacement.commit()) {
        error = safefile::errorText(replacement.error());
        return false;
    }
    return true;
}
