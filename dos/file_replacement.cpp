/*
 * Maps DOS paths to host files for the safefile writer, and saves the user's file and its copy as
 * one step. saveUserFile resolves both DOS paths and locks the original's folder. It follows the
 * original's links and compares what it finds with the identity recorded at load time. Then it
 * writes each text into a replacement and commits both together, or the single one that is needed.
 * Every refusal or failure becomes a SaveOutcome naming the result, the file and the error.
 * userFileToRead resolves the original the same way for reading.
 */
#include "dos/file_replacement.h"

#include "dos/drives.h"
#include "safefile/folder_lock.h"
#include "safefile/links.h"

#include <cerrno>
#include <sys/stat.h>

namespace dos {

namespace {

// "/a/b" gives "/a", "/a" gives "/", and "a" with no slash gives ".".
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// "/a/b" gives "b"; a path with no slash is its own name.
std::string nameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether two host paths are one entry of one folder.
bool sameEntry(const std::string& a, const std::string& b) {
    // Names must match exactly; the folders are compared by device and inode, so two spellings of
    // one folder count as the same.
    struct stat folderA, folderB;
    return nameOf(a) == nameOf(b) && ::stat(folderOf(a).c_str(), &folderA) == 0 &&
           ::stat(folderOf(b).c_str(), &folderB) == 0 && folderA.st_dev == folderB.st_dev &&
           folderA.st_ino == folderB.st_ino;
}

// The second piece is written only if the first succeeded.
bool writeText(safefile::Replacement& file, const Text& text) {
    return file.write(text.first.data(), text.first.size()) &&
           file.write(text.second.data(), text.second.size());
}

SaveOutcome outcome(SaveOutcome::Result result, SaveOutcome::File file = SaveOutcome::none,
                    int error = 0) {
    SaveOutcome o;
    o.result = result;
    o.file = file;
    o.error = error;
    return o;
}

} // namespace

// A null path, or one toHostFile cannot resolve, hands an empty host path to
// safefile::Replacement.
FileReplacement::FileReplacement(const char* path, const safefile::Options& options)
    : safefile::Replacement(path ? toHostFile(path).value_or("") : "", options) {}

SaveOutcome saveUserFile(const SaveRequest& request) {
    using safefile::Identity;
    // The file that a busy lock is reported against: the original when it gets new text, else the
    // copy.
    const SaveOutcome::File main = request.newText ? SaveOutcome::original : SaveOutcome::copy;
    std::optional<std::string> originalHost = toHostFile(request.original);
    std::optional<std::string> copyHost = toHostFile(request.copy);
    if (!originalHost) return outcome(SaveOutcome::unreadable, SaveOutcome::original, ENOENT);
    if (!copyHost) return outcome(SaveOutcome::failed, SaveOutcome::copy, ENOENT);

    // Held until both files are replaced. A folder this process may not read cannot be locked;
    // the check below still holds for everything but a second installer at the same moment.
    safefile::FolderLock lock(folderOf(*originalHost));
    // Only a lock held elsewhere stops the save; other lock errors let it go on.
    if (lock.error() == EWOULDBLOCK) return outcome(SaveOutcome::failed, main, lock.error());

    safefile::FollowedPath followed = safefile::followLinks(*originalHost);
    if (followed.error)
        return outcome(SaveOutcome::unreadable, SaveOutcome::original, followed.error);
    // Left default when the original is missing (ENOENT), so a missing file matches a load that
    // found none.
    Identity now;
    struct stat st;
    if (::stat(followed.path.c_str(), &st) == 0) {
        now = Identity::of(st);
    } else if (errno != ENOENT) {
        return outcome(SaveOutcome::unreadable, SaveOutcome::original, errno);
    }
    if (!(now == request.loaded)) return outcome(SaveOutcome::changed);
    // Replacing the copy would replace the file the original's link leads to.
    if (followed.viaLink && sameEntry(followed.path, *copyHost))
        return outcome(SaveOutcome::sameFile);

    SaveOutcome result;
    // With new text and no original, an existing copy is kept; lstat counts a link as existing.
    bool keepCopy = request.newText && !now.exists && ::lstat(copyHost->c_str(), &st) == 0;
    result.copySaved = !keepCopy;
    safefile::Options copyOptions, originalOptions;
    // The copy takes its attributes from the link's target, and from nothing when there is no
    // original.
    copyOptions.copyOf = now.exists ? followed.path : std::string();
    // Lets the original's commit notice a change since loading; that comes back as
    // changedSinceRead below.
    originalOptions.expected = request.loaded;
    std::optional<FileReplacement> copy, original;
    // Write results are not checked here; commit and error() report them.
    if (!keepCopy) {
        copy.emplace(request.copy, copyOptions);
        writeText(*copy, request.copyText);
    }
    if (request.newText) {
        original.emplace(request.original, originalOptions);
        writeText(*original, *request.newText);
    }
    // At least one replacement always exists: without new text keepCopy is false, so the copy is
    // made.
    bool done = copy && original ? safefile::commitBoth(*copy, *original)
                : copy           ? copy->commit()
                                 : original->commit();
    if (done) return result;
    result.result = SaveOutcome::failed;
    // The copy is blamed when it has its own error; otherwise the original failed, and the copy
    // may already have been committed and then could not be restored.
    if (copy && copy->error()) {
        result.file = SaveOutcome::copy;
        result.error = copy->error();
    } else {
        result.file = SaveOutcome::original;
        result.error = original->error();
        if (copy && copy->putBackError()) {
            result.notPutBack = SaveOutcome::copy;
            result.putBackError = copy->putBackError();
        }
    }
    // The original changed under the save: said as such, not as an error of one file.
    if (result.error == safefile::changedSinceRead && result.notPutBack == SaveOutcome::none)
        return outcome(SaveOutcome::changed);
    return result;
}

// A null path is resolved as ""; a path toHostFile cannot resolve sets ENOENT.
std::optional<std::string> userFileToRead(const char* path) {
    std::optional<std::string> host = toHostFile(path ? path : "");
    if (!host) {
        errno = ENOENT;
        return std::nullopt;
    }
    safefile::FollowedPath followed = safefile::followLinks(*host);
    if (followed.error) {
        errno = followed.error;
        return std::nullopt;
    }
    return followed.path;
}

} // namespace dos
