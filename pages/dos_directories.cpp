/*
 * Connects the directory trees to the DOS platform layer: useDosDirectories fills a TDirSource
 * with three callbacks and installs it through the static TDirListBox::setDirSource.
 */
#include "pages/dos_directories.h"

#include "dos/clib.h"
#include "dos/drives.h"
#include "tv/dir_list_box.h"

void useDosDirectories() {
    TDirSource source;
    source.drives = [] { return dos::drives(); };
    source.subdirectories = [](const char* path, std::vector<std::string>& names) {
        return dos::subdirectories(path, names);
    };
    source.currentDirectory = [] {
        char buf[512];
        // When getcwd fails, the callback answers an empty string rather than the buffer's
        // contents.
        return dos::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
    };
    TDirListBox::setDirSource(source);
}
