/*
 * Undoes an installation recorded by the install log in its folder, removing only what the log
 * proves the installation made and still unchanged. load maps the DOS folder to a host path, opens
 * it as a descriptor kept for the object's life, and reads the log. plan sorts logged files into
 * removals and kept items, lists entries the log does not know, picks logged folders that will be
 * empty (deepest first), and finds the KAVRO block in C:/autoexec.bat. question and lines(true)
 * describe that plan; carryOut checks each file again, removes, then rewrites the log to what
 * stayed or deletes it with the top folder. Paths below the folder are reached with openat and
 * O_NOFOLLOW from the kept descriptor, so a symbolic link anywhere in a path stops the walk.
 */
#include "app/uninstall.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/drives.h"
#include "run/extraction_count.h"
#include "safefile/read.h"

namespace {

constexpr const char* autoexecFile = "C:/autoexec.bat";
constexpr const char* backupFile = "c:/autoexec.zqb";

// For example, plural(1, "file", "files") gives "1 file" and plural(0, ...) gives "0 files".
std::string plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// True when `line` appears as a whole line. It must begin at the start of the text or after '\n',
// and end at the end of the text or before "\r\n" or '\n'. "SET X=1" stands in "A\r\nSET X=1\r\n"
// but not in "SET X=10\r\n", where '0' follows. The search resumes one character on, so a later
// copy is still found after a partial match.
bool standsAsLine(const std::string& text, const std::string& line) {
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        bool start = at == 0 || text[at - 1] == '\n';
        size_t end = at + line.size();
        bool finish = end == text.size() || text.compare(end, 2, "\r\n") == 0 || text[end] == '\n';
        if (start && finish) return true;
    }
    return false;
}

} // namespace

TUninstall::TUninstall(std::string dir) : dir_(std::move(dir)) {}

TUninstall::~TUninstall() {
    if (rootFd_ >= 0) ::close(rootFd_);
}

// Must succeed before plan. An unmappable path or a folder that cannot be opened are reported just
// like a missing log; only a log that exists but cannot be used gets its own reason.
bool TUninstall::load(std::string& error) {
    std::string missing = dir_ + " has no " + installLogName + ": nothing was removed.";
    std::optional<std::string> host = dos::toHostPath(dir_);
    if (!host) {
        error = missing;
        return false;
    }
    hostDir_ = *host;
    // Later removals act on the folder opened here, through this descriptor, not by looking up the
    // path again.
    rootFd_ = ::open(hostDir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd_ < 0) {
        error = missing;
        return false;
    }
    std::string why;
    switch (readInstallLog(hostDir_, log_, why)) {
    case TLogRead::read: return true;
    case TLogRead::missing: error = missing; return false;
    case TLogRead::failed:
        error = dir_ + "/" + installLogName + " cannot be used, " + why + ": nothing was removed.";
        return false;
    }
    return false;
}

// Opens each component of `relative` except the last, one openat at a time from a copy of rootFd_,
// closing each step's descriptor. It returns the parent's descriptor, which the caller must close,
// and puts the last component in `leaf`. On failure it returns -1 with the failed openat's errno:
// ELOOP or ENOTDIR for a link or non-folder in the way, ENOENT for a missing one. "bin/kv.exe"
// opens "bin" with leaf "kv.exe"; "kavro.env" returns a copy of rootFd_.
int TUninstall::openParent(const std::string& relative, std::string& leaf) const {
    int fd = ::dup(rootFd_);
    size_t start = 0;
    for (size_t slash; fd >= 0 && (slash = relative.find('/', start)) != std::string::npos;
         start = slash + 1) {
        std::string part = relative.substr(start, slash - start);
        int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Callers read errno after the loop, so close must not overwrite it.
        int saved = errno;
        ::close(fd);
        errno = saved;
        fd = next;
    }
    leaf = relative.substr(start);
    return fd;
}

// An empty result with `gone` false means the file may be removed; `gone` true means it is no
// longer there. Otherwise the result is why it stays. Only a file marked new that is still a
// regular file with the logged size and CRC-32 qualifies. Size is compared first, so the file is
// read only when the sizes match.
std::string TUninstall::fileVerdict(const TLoggedFile& file, bool& gone) const {
    gone = false;
    std::string leaf;
    int parent = openParent(file.path, leaf);
    if (parent < 0) {
        if (errno == ENOENT) {
            gone = true;
            return "";
        }
        return errno == ELOOP || errno == ENOTDIR ? "reached through a symbolic link"
                                                  : std::strerror(errno);
    }
    std::string why;
    struct stat st {};
    if (::fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            gone = true;
        else
            why = std::strerror(errno);
    } else if (!file.isNew) {
        why = "there before the installation";
    } else if (!S_ISREG(st.st_mode)) {
        why = "no longer a regular file";
    } else if (uint64_t(st.st_size) != file.size) {
        why = "changed since the installation";
    } else {
        uint32_t crc = 0;
        // O_NONBLOCK keeps the open from waiting if the entry became a FIFO after the stat.
        int fd = ::openat(parent, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        bool read = fd >= 0 && fdCrc32(fd, crc);
        if (fd >= 0) ::close(fd);
        if (!read)
            why = std::string("cannot be read: ") + std::strerror(errno);
        else if (crc != file.crc32)
            why = "changed since the installation";
    }
    ::close(parent);
    return why;
}

// Rebuilds the plan from the log. Files already gone are neither removed nor kept. The order
// matters: planFolders judges emptiness against the final removeFiles_.
void TUninstall::plan() {
    removeFiles_.clear();
    kept_.clear();
    for (const TLoggedFile& file : log_.files) {
        bool gone = false;
        std::string why = fileVerdict(file, gone);
        if (gone) continue;
        if (why.empty())
            removeFiles_.push_back(file.path);
        else
            kept_.push_back({log_.dosPath(file.path), why});
    }
    listForeign(rootFd_, "");
    planFolders();
    planAutoexec();
}

// Adds to kept_ every entry the log does not list, skipping the log itself at the top. A folder is
// entered only when it is logged or holds a logged path; an unknown folder is kept as a whole
// without listing its contents. Names are sorted so the report keeps a fixed order. Entries that
// cannot be examined or opened are passed over.
void TUninstall::listForeign(int fd, const std::string& relative) {
    // fdopendir takes over the descriptor it is given and closedir closes it, so a copy is used
    // and the caller's fd stays open. The copy shares the file offset, hence the rewind.
    int copy = ::dup(fd);
    DIR* folder = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!folder) {
        if (copy >= 0) ::close(copy);
        return;
    }
    ::rewinddir(folder);
    std::set<std::string> logged;
    for (const TLoggedFile& f : log_.files)
        logged.insert(f.path);
    std::set<std::string> folders(log_.folders.begin(), log_.folders.end());
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(folder)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = relative.empty() ? name : std::string(relative).append("/").append(name);
        if (relative.empty() && name == installLogName) continue;
        if (logged.count(path)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        bool holdsLogged = false;
        if (S_ISDIR(st.st_mode)) {
            std::string prefix = path + "/";
            // The first logged path not below "doc/" in order; if it starts with "doc/", something
            // logged lies inside. For example, logged "doc/faq.txt" marks "doc" as holding logged
            // files.
            auto below = logged.lower_bound(prefix);
            holdsLogged = folders.count(path) ||
                          (below != logged.end() && below->compare(0, prefix.size(), prefix) == 0);
        }
        if (!holdsLogged) {
            kept_.push_back({log_.dosPath(path), "not put there by the installation"});
            continue;
        }
        int sub = ::openat(::dirfd(folder), name.c_str(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        listForeign(sub, path);
        ::close(sub);
    }
    ::closedir(folder);
}

// A logged folder goes when everything in it is either planned for removal or is a folder already
// chosen. At the top level the log is ignored, since finishLog deletes it last. Sorting in reverse
// puts "a/b" before "a", so a folder chosen here counts as going when its parent is judged.
void TUninstall::planFolders() {
    removeFolders_.clear();
    std::set<std::string> going(removeFiles_.begin(), removeFiles_.end());
    // Deepest first: a folder empties once what lies in it is gone.
    std::vector<std::string> folders = log_.folders;
    std::sort(folders.rbegin(), folders.rend());
    auto empties = [&going](int fd, const std::string& relative) {
        int copy = ::dup(fd);
        DIR* folder = copy >= 0 ? ::fdopendir(copy) : nullptr;
        if (!folder) {
            if (copy >= 0) ::close(copy);
            return false;
        }
        // The copy shares the position of `fd`, which may have been read before.
        ::rewinddir(folder);
        bool empty = true;
        while (dirent* entry = ::readdir(folder)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            std::string path =
                relative.empty() ? name : std::string(relative).append("/").append(name);
            if (!going.count(path) && !(relative.empty() && name == installLogName)) empty = false;
        }
        ::closedir(folder);
        return empty;
    };
    for (const std::string& relative : folders) {
        std::string leaf;
        int parent = openParent(relative, leaf);
        // Any failure to reach the parent other than its absence is reported as a symbolic link in
        // the way.
        if (parent < 0) {
            if (errno != ENOENT)
                kept_.push_back({log_.dosPath(relative), "reached through a symbolic link"});
            continue;
        }
        int fd = ::openat(parent, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int saved = errno;
        ::close(parent);
        if (fd < 0) {
            if (saved != ENOENT)
                kept_.push_back({log_.dosPath(relative), saved == ELOOP || saved == ENOTDIR
                                                             ? "no longer a folder"
                                                             : std::strerror(saved)});
            continue;
        }
        if (empties(fd, relative)) {
            removeFolders_.push_back(relative);
            going.insert(relative);
        } else {
            kept_.push_back({log_.dosPath(relative), "not empty"});
        }
        ::close(fd);
    }
    // The installation folder itself goes only when the installation created it and it empties.
    // finishLog removes it after the log.
    removeTop_ = log_.folderMade && empties(rootFd_, "");
    if (log_.folderMade && !removeTop_) kept_.push_back({log_.installDir, "not empty"});
}

// Sets autoexec_ to one of four states. none means the log has no lines. gone means the file or
// every line is absent. kept means the file is unreadable or its lines were changed. remove means
// the exact block was found. The identity is taken before the read so the later save can notice
// another program's change. The read is capped at 64 MiB.
void TUninstall::planAutoexec() {
    autoexec_ = TAutoexec::none;
    if (log_.autoexecLines.empty()) return;
    std::optional<std::string> host = dos::userFileToRead(autoexecFile);
    struct stat st {};
    if (!host || ::stat(host->c_str(), &st) != 0) {
        autoexec_ = TAutoexec::gone;
        return;
    }
    autoexecLoaded_ = safefile::Identity::of(st);
    safefile::FileRead read = safefile::readWholeFile(*host, size_t(64) << 20);
    if (read.status == safefile::FileRead::Status::Missing) {
        autoexec_ = TAutoexec::gone;
        return;
    }
    if (read.status != safefile::FileRead::Status::Read) {
        autoexec_ = TAutoexec::kept;
        kept_.push_back({autoexecFile, "cannot be read: " + read.error});
        return;
    }
    autoexecText_ = read.content;
    // The lines as the save added them: a line end that closed the old text, then each line.
    std::string block = "\r\n";
    for (const std::string& line : log_.autoexecLines)
        block += line + "\r\n";
    size_t at = autoexecText_.rfind(block);
    if (at != std::string::npos) {
        autoexec_ = TAutoexec::remove;
        autoexecNewText_ = autoexecText_;
        autoexecNewText_.erase(at, block.size());
        return;
    }
    // Without the exact block, any logged line still standing alone makes the file kept and is
    // listed by lines(). If none stand, there is nothing to remove.
    autoexecStanding_.clear();
    for (const std::string& line : log_.autoexecLines)
        if (standsAsLine(autoexecText_, line)) autoexecStanding_.push_back(line);
    autoexec_ = autoexecStanding_.empty() ? TAutoexec::gone : TAutoexec::kept;
}

// Runs after plan. Files are judged again because time passed since the question; a changed file
// joins kept_, and a failed unlink joins failed_. Folders are removed in the planned deepest-first
// order. ENOTEMPTY and EEXIST both mean the folder is not empty, and a folder already gone is not
// reported.
void TUninstall::carryOut() {
    std::set<std::string> removed;
    for (const std::string& relative : removeFiles_) {
        // The entry plan took this path from, needed for its logged size and CRC.
        auto logged = std::find_if(log_.files.begin(), log_.files.end(),
                                   [&](const TLoggedFile& f) { return f.path == relative; });
        bool gone = false;
        // Looked at again: the file may have changed since the question.
        std::string why = fileVerdict(*logged, gone);
        if (gone) continue;
        std::string leaf;
        int parent = why.empty() ? openParent(relative, leaf) : -1;
        if (!why.empty()) {
            kept_.push_back({log_.dosPath(relative), why});
        } else if (parent < 0 || ::unlinkat(parent, leaf.c_str(), 0) != 0) {
            failed_.push_back({log_.dosPath(relative), std::strerror(errno)});
        } else {
            ++filesRemoved_;
            removed.insert(relative);
        }
        if (parent >= 0) ::close(parent);
    }
    for (const std::string& relative : removeFolders_) {
        std::string leaf;
        int parent = openParent(relative, leaf);
        if (parent >= 0 && ::unlinkat(parent, leaf.c_str(), AT_REMOVEDIR) == 0) {
            ++foldersRemoved_;
            removed.insert(relative);
        } else if (errno == ENOTEMPTY || errno == EEXIST) {
            kept_.push_back({log_.dosPath(relative), "not empty"});
        } else if (errno != ENOENT) {
            failed_.push_back({log_.dosPath(relative), std::strerror(errno)});
        }
        if (parent >= 0) ::close(parent);
    }
    if (autoexec_ == TAutoexec::remove) removeAutoexecLines();

    // What stays is what the log now says.
    TInstallLog rest = log_;
    rest.files.clear();
    for (const TLoggedFile& f : log_.files)
        if (!removed.count(f.path)) rest.files.push_back(f);
    rest.folders.clear();
    for (const std::string& folder : log_.folders)
        if (!removed.count(folder)) rest.folders.push_back(folder);
    if (autoexec_ == TAutoexec::removed || autoexec_ == TAutoexec::gone) {
        rest.autoexecLines.clear();
        rest.autoexecMade = false;
    }
    log_ = rest;
    finishLog();
}

// Asks saveUserFile to write the loaded text to autoexec.zqb and the reduced text to autoexec.bat,
// checked against the identity recorded when it was read. If the installation made the file and
// only the block was in it, no new text is given. The file is then unlinked, but only if it is
// still a regular file with that identity.
void TUninstall::removeAutoexecLines() {
    dos::SaveRequest request;
    request.original = autoexecFile;
    request.loaded = autoexecLoaded_;
    request.copy = backupFile;
    request.copyText = {autoexecText_, {}};
    // The installation made the file for these lines alone: it goes, its
    // last text kept as the backup.
    bool removeFile = log_.autoexecMade && autoexecNewText_.empty();
    if (!removeFile) request.newText = dos::Text{autoexecNewText_, {}};
    dos::SaveOutcome outcome = dos::saveUserFile(request);
    if (outcome.result == dos::SaveOutcome::saved && removeFile) {
        std::optional<std::string> host = dos::toHostFile(autoexecFile);
        struct stat st {};
        if (host && ::lstat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            safefile::Identity::of(st) == autoexecLoaded_ && ::unlink(host->c_str()) == 0) {
            autoexec_ = TAutoexec::removed;
            autoexecFileRemoved_ = true;
        } else {
            autoexec_ = TAutoexec::kept;
            failed_.push_back(
                {autoexecFile, "the installation made it, and it could not be removed"});
        }
        return;
    }
    if (outcome.result == dos::SaveOutcome::saved) {
        autoexec_ = TAutoexec::removed;
        return;
    }
    autoexec_ = TAutoexec::kept;
    std::string why = outcome.result == dos::SaveOutcome::changed
                          ? "changed by another program while it was read; nothing was saved"
                      : outcome.result == dos::SaveOutcome::sameFile
                          ? std::string("the same file as ") + backupFile + "; nothing was saved"
                          : "could not be saved: " + safefile::errorText(outcome.error);
    failed_.push_back({autoexecFile, why});
}

// A kept autoexec counts against the result even though it has no kept_ entry of its own.
bool TUninstall::everythingWent() const {
    return kept_.empty() && failed_.empty() && autoexec_ != TAutoexec::kept;
}

// If anything stayed, the log is rewritten with remarks naming each kept and failed item.
// Otherwise the log is deleted through rootFd_ and then the top folder is removed by host path;
// the log has to go first, since it is the one entry that would keep the folder from being empty.
void TUninstall::finishLog() {
    if (!everythingWent()) {
        log_.remarks = {"kirnex --uninstall kept these, and what stayed of the above:"};
        for (const TKept& k : kept_)
            log_.remarks.push_back("kept " + k.path + ": " + k.why);
        for (const TKept& k : failed_)
            log_.remarks.push_back("could not remove " + k.path + ": " + k.why);
        std::string error;
        if (!writeInstallLog(hostDir_, log_, error))
            failed_.push_back({dir_ + "/" + installLogName, "could not be written: " + error});
        return;
    }
    if (::unlinkat(rootFd_, installLogName, 0) != 0) {
        failed_.push_back({dir_ + "/" + installLogName, std::strerror(errno)});
        return;
    }
    if (removeTop_) {
        if (::rmdir(hostDir_.c_str()) == 0)
            ++foldersRemoved_;
        else
            failed_.push_back({dir_, std::strerror(errno)});
    }
}

// For 3 files, 1 logged folder and the top folder, this reads "3 files and 2 folders that the
// installation made". The trailing newline is dropped.
std::string TUninstall::question() const {
    size_t folders = removeFolders_.size() + (removeTop_ ? 1 : 0);
    std::string q = "Remove KAVRO from " + dir_ + "?\n" +
                    plural(removeFiles_.size(), "file", "files") + " and " +
                    plural(folders, "folder", "folders") + " that the installation made";
    q += autoexec_ == TAutoexec::remove ? ",\nand the KAVRO lines of C:/autoexec.bat.\n" : ".\n";
    if (!kept_.empty() || autoexec_ == TAutoexec::kept) {
        size_t kept = kept_.size() + (autoexec_ == TAutoexec::kept ? 1 : 0);
        q += plural(kept, "thing stays", "things stay") +
             ": changed since, there before, or not from it.\n";
    }
    if (!log_.numericTails.empty()) q += "Numeric tails stay as they are.";
    if (q.back() == '\n') q.pop_back();
    return q;
}

std::string TUninstall::outcome() const {
    if (everythingWent()) return "KAVRO was removed from " + dir_ + ".";
    // Failures are counted with what was kept, since the log lists both.
    size_t kept = kept_.size() + failed_.size() + (autoexec_ == TAutoexec::kept ? 1 : 0);
    return "KAVRO was removed in part: " + plural(kept, "thing", "things") + " stayed. " + dir_ +
           "/" + installLogName + " lists them.";
}

// With dryRun the lines describe the plan; otherwise they report the counts carryOut reached. Each
// line starts with "kirnex: ". Standing autoexec lines are listed only when the file is kept for
// them.
std::vector<std::string> TUninstall::lines(bool dryRun) const {
    std::vector<std::string> out;
    auto say = [&out](const std::string& line) { out.push_back("kirnex: " + line); };
    if (dryRun) {
        for (const std::string& f : removeFiles_)
            say("would remove " + log_.dosPath(f));
        for (const std::string& f : removeFolders_)
            say("would remove the folder " + log_.dosPath(f));
        if (removeTop_) say("would remove the folder " + dir_);
        if (autoexec_ == TAutoexec::remove && log_.autoexecMade && autoexecNewText_.empty())
            say(std::string("would remove ") + autoexecFile +
                ", which the installation made for the KAVRO lines (its text kept as " +
                backupFile + ")");
        else if (autoexec_ == TAutoexec::remove)
            say(std::string("would remove the KAVRO lines from ") + autoexecFile +
                " (the file before kept as " + backupFile + ")");
    } else {
        say("removed " + plural(filesRemoved_, "file", "files") + " and " +
            plural(foldersRemoved_, "folder", "folders") + " from " + dir_);
        if (autoexec_ == TAutoexec::removed && autoexecFileRemoved_)
            say(std::string("removed ") + autoexecFile +
                ", which the installation made for the KAVRO lines; its text is kept as " +
                backupFile);
        else if (autoexec_ == TAutoexec::removed)
            say(std::string("removed the KAVRO lines from ") + autoexecFile +
                "; the file before is kept as " + backupFile);
    }
    const char* keep = dryRun ? "would keep " : "kept ";
    for (const TKept& k : kept_)
        say(keep + k.path + ": " + k.why);
    if (autoexec_ == TAutoexec::kept && !autoexecStanding_.empty()) {
        say(std::string(keep) + "the KAVRO lines of " + autoexecFile +
            ": they were changed since the installation");
        for (const std::string& line : autoexecStanding_)
            say(std::string(keep) + "in " + autoexecFile + ": " + line);
    }
    for (const TKept& f : failed_)
        say("could not remove " + f.path + ": " + f.why);
    if (!log_.numericTails.empty())
        say("numeric tails stay as they are (the installation: " + log_.numericTails +
            "); regedit can change them");
    if (dryRun)
        say(everythingWent() ? "KAVRO would be removed" : "KAVRO would be removed in part");
    else
        say(everythingWent() ? "KAVRO was removed"
                             : "KAVRO was removed in part; " + dir_ + "/" + installLogName +
                                   " lists what was kept");
    return out;
}

// 0 when everything went, 3 when anything stayed or failed.
int TUninstall::exitCode() const {
    return everythingWent() ? 0 : 3;
}
