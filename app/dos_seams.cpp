#include "app/dos_seams.h"

#include "dos/clib.h"
#include "dos/drives.h"
#include "sysconf/dos_file_source.h"
#include "tv/dir_list_box.h"
#include "tv/file_editor.h"

void connectViewsToDos() {
    TDirListBox::setDirSource({dos::drives, dos::subdirectories, dos::currentDirectory});
    // Editors are only read: the installer writes files through dos::saveUserFile.
    TFileEditor::setFileSource({readDosFile, {}});
}
