#include "app/dos_seams.h"

#include "dos/clib.h"
#include "dos/drives.h"
#include "tv/dir_list_box.h"

void connectViewsToDos() {
    TDirListBox::setDirSource({dos::drives, dos::subdirectories, dos::currentDirectory});
}
