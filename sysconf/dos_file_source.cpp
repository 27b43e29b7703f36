/*
 * Maps a DOS path to a host file with dos::userFileToRead and reads it there; a failed mapping
 * answers missing on ENOENT, otherwise failed, with errno kept.
 */
#include "sysconf/dos_file_source.h"

#include <cerrno>
#include <optional>
#include <string>

#include "dos/file_replacement.h"

TEditorReadResult readDosFile(const char* fileName, const std::function<char*(size_t)>& room) {
    std::optional<std::string> host = dos::userFileToRead(fileName);
    if (!host) {
        TEditorReadResult r;
        r.outcome = errno == ENOENT ? TEditorReadResult::missing : TEditorReadResult::failed;
        r.error = errno;
        return r;
    }
    return TFileEditor::readHostFile(host->c_str(), room);
}
