#pragma once

// Writing files on DOS paths, over safefile/: the user's startup file and a copy beside it are
// saved through saveUserFile, the one way the installer writes them.

#include <optional>
#include <string_view>

#include "safefile/replacement.h"

namespace dos {

class FileReplacement : public safefile::Replacement {
public:
    // The writer of safefile/ on the host file that a DOS path names (C:/autoexec.bat finds
    // AUTOEXEC.BAT; see toHostFile); a path on a drive that does not exist fails with ENOENT.
    explicit FileReplacement(const char* path, const safefile::Options& options = {});
};

// A text in up to two pieces, written one after the other: an editor's text around its gap.
struct Text {
    std::string_view first, second;
};

struct SaveRequest {
    // The user's file (C:/autoexec.bat) and what it was when its text was loaded.
    const char* original = nullptr;
    safefile::Identity loaded;
    // The copy beside it (c:/autoexec.zqb) and its text. The copy is a new file with the
    // original's permission bits, owner, group, ACL and extended attributes; whatever had its
    // name, a link included, is replaced and never written through.
    const char* copy = nullptr;
    Text copyText;
    // The original's new text, saved together with the copy, both or neither. The copy is then
    // the original's old text: where there was no original, an existing copy is left alone.
    std::optional<Text> newText;
};

struct SaveOutcome {
    enum Result {
        saved,
        unreadable, // the original cannot be looked at (error says why): nothing was saved
        changed,    // the original is not the file that was loaded: nothing was saved
        sameFile,   // the original is a link to the copy's name: nothing was saved
        failed,     // a file could not be saved (file, error): nothing was saved
    };
    enum File { none, original, copy };
    Result result = saved;
    File file = none;
    int error = 0; // an errno or a safefile code
    // After `failed`: the file that could not be put back as it was, and why.
    File notPutBack = none;
    int putBackError = 0;
    // False when an existing copy was left alone (there was no original).
    bool copySaved = true;
};

// Saves the copy and, when asked, the original's new text. The original is looked at, and both
// are replaced, under a lock on the original's folder: of two installers saving at once, the
// second finds the original changed. Its symbolic links are followed only as safefile::followLinks
// allows.
SaveOutcome saveUserFile(const SaveRequest& request);

// The host file that reading the user's file `path` opens: toHostFile, its links followed as
// saveUserFile follows them. nullopt with errno set: ENOENT for a drive that does not exist,
// EACCES for a link that is not followed.
std::optional<std::string> userFileToRead(const char* path);

} // namespace dos
