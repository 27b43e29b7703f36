// TFileEditor: an editor over the text of one file, loaded byte for byte when
// the editor is constructed. A missing file gives an empty text and no message;
// a file that exists but cannot be read, or is no regular file (a pipe, a
// device, a folder: never opened so that it could block), is reported through
// TEditor::editorDialog(edReadError, fileName), leaves the text empty, makes
// valid(cmValid) false and readError() say why. While the text is modified, valid() for any other
// command asks editorDialog(edSaveModify, fileName): cmYes saves, cmNo lets the
// changes go, cmCancel refuses.
//
// Files are reached through TEditorFileSource: by default plain POSIX calls on
// the host's paths; a program with its own path layer installs a source once at
// start-up with TFileEditor::setFileSource.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "tv/editor.h"

// What reading a whole file came to.
struct TEditorReadResult {
    enum Outcome { read, missing, failed, notRegular };
    Outcome outcome = failed;
    size_t length = 0; // bytes read, for `read`
    int error = 0;     // errno, for `failed`
    // For `read`: which file was read (device, inode), its length as read and the time it was last
    // modified, so that a save can tell the file is still the one read.
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};

// An empty function falls back to the default.
struct TEditorFileSource {
    // Reads the whole of a file into memory that room(n) hands out: space for n
    // bytes, where the bytes put by an earlier call are kept (a file that turns
    // out longer than expected asks again); null when there is no memory.
    // `missing` for a file that does not exist (ENOENT, ENOTDIR), `notRegular`
    // for a pipe, a device, a socket or a folder.
    std::function<TEditorReadResult(const char* fileName,
                                    const std::function<char*(size_t n)>& room)>
        read;
    // Replaces the file's content with first followed by second (created with
    // mode 0664 where missing); 0 or errno.
    std::function<int(const char* fileName, std::string_view first, std::string_view second)> write;
};

class TFileEditor : public TEditor {
public:
    TFileEditor(const TRect& bounds, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar,
                TIndicator* aIndicator, const char* aFileName);

    Boolean valid(ushort command) override;
    // Loads fileName again; false (and an empty text) when it could not be read.
    Boolean loadFile();
    // Writes the text to fileName; false after telling editorDialog(edWriteError, ...).
    Boolean save();
    // Why the last load failed, for a message ("not a regular file" or the C
    // library's text for the error); empty when it did not.
    std::string readError() const;
    // What the last load came to.
    const TEditorReadResult& lastReadResult() const { return lastRead; }

    std::string fileName;

    // Replaces the file access of every file editor (a default-constructed
    // source restores the defaults).
    static void setFileSource(TEditorFileSource source);
    // The default read: a host path, with plain POSIX calls; a source that
    // maps names of its own can hand the host path on to it.
    static TEditorReadResult readHostFile(const char* fileName,
                                          const std::function<char*(size_t n)>& room);

private:
    Boolean loaded = True;
    TEditorReadResult lastRead;
};
