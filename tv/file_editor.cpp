/*
 * Loads a file into an editor's buffer and writes it back through one process-wide, replaceable
 * file source whose empty read or write falls back to direct POSIX calls. readHostFile fills
 * memory from a room callback, grows it when the file proves longer than stat said, and reports
 * outcome, length, device, inode and modification time. loadFile ties room to textRoom, keeps the
 * result in lastRead for readError, and treats a missing file as an empty but loaded buffer. save
 * writes the text on both sides of the gap, and valid asks about unsaved changes before a command
 * proceeds.
 */
#include "tv/file_editor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Space asked for beyond the size a file reports, so that the read meets the
// end of the file without asking for more (and finds out if the file grew).
constexpr size_t probeBytes = 1;
// The least room asked for again when a file turns out longer than it was.
constexpr size_t growthRoom = size_t{64} * 1024;

TEditorReadResult failedWith(int error) {
    TEditorReadResult r;
    r.outcome = TEditorReadResult::failed;
    r.error = error;
    return r;
}

} // namespace

// room(n) must return at least n bytes that keep the bytes already read, or null, which ends the
// read with ENOMEM. A failing stat is not reported here; the open call then reports the cause.
TEditorReadResult TFileEditor::readHostFile(const char* fileName,
                                            const std::function<char*(size_t)>& room) {
    TEditorReadResult notRegular;
    notRegular.outcome = TEditorReadResult::notRegular;
    // Only a regular file is opened: opening a pipe or a device could wait for
    // ever or do something to the device. O_NONBLOCK covers a file that is
    // swapped for a pipe in between.
    struct stat st;
    if (::stat(fileName, &st) == 0 && !S_ISREG(st.st_mode)) return notRegular;
    int fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A missing file or path component is reported as missing, not failed, so the caller can
        // start an empty buffer.
        if (errno == ENOENT || errno == ENOTDIR) {
            TEditorReadResult r;
            r.outcome = TEditorReadResult::missing;
            return r;
        }
        return failedWith(errno);
    }
    if (::fstat(fd, &st) != 0) {
        int error = errno;
        ::close(fd);
        return failedWith(error);
    }
    // Checked again on the open descriptor, because the path may name something else by now.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegular;
    }
    // A 1000-byte file gets capacity 1001; if it has not grown, read returns 0 before the buffer
    // fills, so no second room call is made.
    size_t capacity = size_t(st.st_size) + probeBytes;
    char* data = room(capacity);
    size_t length = 0;
    for (;;) {
        if (!data) {
            ::close(fd);
            return failedWith(ENOMEM);
        }
        if (length == capacity) {
            // Grows by half or by growthRoom, whichever is more: a full 1001-byte buffer becomes
            // 1001 + 65536 = 66537.
            capacity += std::max(capacity / 2, growthRoom);
            data = room(capacity);
            continue;
        }
        ssize_t n = ::read(fd, data + length, capacity - length);
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            return failedWith(error);
        }
        if (n == 0) break;
        length += size_t(n);
    }
    // Identity and modification time are taken after the read ends, while the size comes from the
    // bytes actually read, not st_size.
    int statError = ::fstat(fd, &st) != 0 ? errno : 0;
    ::close(fd);
    if (statError) return failedWith(statError);
    TEditorReadResult r;
    r.outcome = TEditorReadResult::read;
    r.length = length;
    r.device = st.st_dev;
    r.inode = st.st_ino;
    r.size = off_t(length);
    r.modified = st.st_mtim;
    return r;
}

namespace {

// Writes first and then second, retrying partial writes and EINTR, and returns 0 or the first
// errno. O_TRUNC empties any existing file as soon as open succeeds.
int defaultWrite(const char* fileName, std::string_view first, std::string_view second) {
    int fd = ::open(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    if (fd < 0) return errno;
    for (std::string_view piece : {first, second}) {
        while (!piece.empty()) {
            ssize_t n = ::write(fd, piece.data(), piece.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                int error = errno;
                ::close(fd);
                return error;
            }
            piece.remove_prefix(size_t(n));
        }
    }
    return ::close(fd) == 0 ? 0 : errno;
}

TEditorFileSource& source() {
    static TEditorFileSource s;
    return s;
}

} // namespace

void TFileEditor::setFileSource(TEditorFileSource aSource) {
    source() = std::move(aSource);
}

TFileEditor::TFileEditor(const TRect& bounds, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar,
                         TIndicator* aIndicator, const char* aFileName)
    : TEditor(bounds, aHScrollBar, aVScrollBar, aIndicator, 0),
      fileName(aFileName ? aFileName : "") {
    loadFile();
}

// given records the last size textRoom granted, and one failed textRoom forces a failure even if
// the source carries on. On failure the buffer is emptied; only a missing file is loaded without
// the read-error dialog.
Boolean TFileEditor::loadFile() {
    size_t given = 0;
    bool noMemory = false;
    auto room = [&](size_t n) -> char* {
        char* p = textRoom(n);
        if (p)
            given = n;
        else
            noMemory = true;
        return p;
    };
    TEditorReadResult r = source().read ? source().read(fileName.c_str(), room)
                                        : readHostFile(fileName.c_str(), room);
    if (noMemory) {
        r.outcome = TEditorReadResult::failed;
        r.error = ENOMEM;
    }
    lastRead = r;
    if (r.outcome == TEditorReadResult::read) {
        // The length is clamped in case a source reports more bytes than it had room for.
        textLoaded(std::min(r.length, given));
        loaded = True;
        return True;
    }
    textRoom(0);
    textLoaded(0);
    loaded = r.outcome == TEditorReadResult::missing;
    if (!loaded) editorDialog(edReadError, fileName.c_str());
    return loaded;
}

std::string TFileEditor::readError() const {
    switch (lastRead.outcome) {
    case TEditorReadResult::notRegular: return "not a regular file";
    // An error of 0 falls back to EIO, so a failure never shows the no-error message.
    case TEditorReadResult::failed: return std::strerror(lastRead.error ? lastRead.error : EIO);
    default: return "";
    }
}

Boolean TFileEditor::save() {
    // The text before curPtr and the text after the gap are written as two pieces, so the gap
    // never reaches the file; bufLen counts the text without the gap.
    std::string_view first(buffer, curPtr), second(buffer + curPtr + gapLen, bufLen - curPtr);
    int error = source().write ? source().write(fileName.c_str(), first, second)
                               : defaultWrite(fileName.c_str(), first, second);
    if (error != 0) {
        editorDialog(edWriteError, fileName.c_str());
        return False;
    }
    modified = False;
    return True;
}

// cmValid only reports whether loading succeeded. For other commands an unmodified editor passes;
// otherwise cmYes depends on the save, cmNo drops the changes, cmCancel refuses, and any other
// reply lets the command go ahead.
Boolean TFileEditor::valid(ushort command) {
    if (command == cmValid) return loaded;
    if (!modified) return True;
    switch (editorDialog(edSaveModify, fileName.c_str())) {
    case cmYes: return save();
    case cmNo: modified = False; return True;
    case cmCancel: return False;
    default: return True;
    }
}
