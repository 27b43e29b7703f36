#include "app/dos_seams.h"

#include <cerrno>
#include <cstdio>

#include "dos/clib.h"
#include "dos/drives.h"
#include "dos/file_replacement.h"
#include "tv/dir_list_box.h"
#include "tv/file_editor.h"

namespace {

TEditorReadResult readDosFile(const char* fileName, const std::function<char*(size_t)>& room) {
    std::optional<std::string> host = dos::toHostPath(fileName);
    if (!host) {
        // A drive that does not exist holds no file, as on DOS.
        TEditorReadResult missing;
        missing.outcome = TEditorReadResult::missing;
        return missing;
    }
    return TFileEditor::readHostFile(host->c_str(), room);
}

int writeDosFile(const char* fileName, std::string_view first, std::string_view second) {
    dos::FileReplacement file(fileName);
    if (!file.stream()) return errno;
    for (std::string_view piece : {first, second}) {
        errno = 0;
        if (std::fwrite(piece.data(), 1, piece.size(), file.stream()) != piece.size())
            return errno ? errno : EIO;
    }
    return file.commit() ? 0 : errno;
}

} // namespace

void connectViewsToDos() {
    TDirListBox::setDirSource({dos::drives, dos::subdirectories, dos::currentDirectory});
    TFileEditor::setFileSource({readDosFile, writeDosFile});
}
