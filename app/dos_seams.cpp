#include "app/dos_seams.h"

#include <cerrno>

#include "dos/clib.h"
#include "dos/drives.h"
#include "dos/file_replacement.h"
#include "tv/dir_list_box.h"
#include "tv/file_editor.h"

namespace {

TEditorReadResult readDosFile(const char* fileName, const std::function<char*(size_t)>& room) {
    std::optional<std::string> host = dos::userFileToRead(fileName);
    if (!host) {
        TEditorReadResult r;
        // A drive that does not exist holds no file, as on DOS.
        r.outcome = errno == ENOENT ? TEditorReadResult::missing : TEditorReadResult::failed;
        r.error = errno;
        return r;
    }
    return TFileEditor::readHostFile(host->c_str(), room);
}

} // namespace

void connectViewsToDos() {
    TDirListBox::setDirSource({dos::drives, dos::subdirectories, dos::currentDirectory});
    // Editors are only read: the installer writes files through dos::saveUserFile.
    TFileEditor::setFileSource({readDosFile, {}});
}
