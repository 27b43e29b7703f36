#include "app/dos_seams.h"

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
    file.write(first.data(), first.size());
    file.write(second.data(), second.size());
    file.commit();
    return file.error();
}

} // namespace

void connectViewsToDos() {
    TDirListBox::setDirSource({dos::drives, dos::subdirectories, dos::currentDirectory});
    TFileEditor::setFileSource({readDosFile, writeDosFile});
}
