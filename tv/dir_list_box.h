// TDirListBox: a directory tree in a list. The first entry always stands for the
// list of drives; below it either the drives, or the components of one path as
// an indented tree followed by that directory's subdirectories, drawn with line
// graphics. Choosing an entry (double click, Space) sends cmChangeDir to the owner,
// which decides what to do with the entry under the cursor.
//
// The tree reads the file system through TDirSource: by default the host's root
// "/" as the only drive and plain opendir; a program with a drive map installs
// its own source once at start-up with TDirListBox::setDirSource.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tv/list_viewer.h"

// Sent by TDirListBox::selectItem to its owner, with the list box as infoPtr.
constexpr ushort cmChangeDir = 1005;

// One line of the tree: what is shown (tree graphics included) and the directory
// it stands for ("Drives", a drive root such as "c:/" or "/", or a full path).
class TDirEntry {
public:
    TDirEntry(std::string aText, std::string aDirectory)
        : displayText(std::move(aText)), directory(std::move(aDirectory)) {}
    const char* text() const { return displayText.c_str(); }
    const char* dir() const { return directory.c_str(); }

private:
    std::string displayText;
    std::string directory;
};

// The tree's view of the file system. An empty function falls back to the default.
struct TDirSource {
    // The drive roots in display order, e.g. {"a:/", "c:/", "/"}.
    std::function<std::vector<std::string>()> drives;
    // The names of the subdirectories of a directory; false when it cannot be read.
    std::function<bool(const char* path, std::vector<std::string>& names)> subdirectories;
    // The current directory, which a relative path is taken from.
    std::function<std::string()> currentDirectory;
};

class TDirListBox : public TListViewer {
public:
    TDirListBox(const TRect& bounds, TScrollBar* aScrollBar);

    std::string getText(int item) override;
    void selectItem(int item) override;
    // A list box of entries has no data record of its own.
    ushort dataSize() override { return 0; }
    void getData(void*) override {}
    void setData(void*) override {}

    // Rebuilds the tree for a path ("c:/dev", "c:\\dev", "/tmp", a path relative to
    // the current directory) or for "Drives", and puts the cursor on that path's entry.
    void newDirectory(const char* path);
    std::vector<TDirEntry>& list() { return entries; }
    // The path shown last, as the tree spells it ("c:/dev", "/", "Drives").
    const std::string& directory() const { return shownDirectory; }

    // Replaces the file-system access of every directory tree (not owned; a
    // default-constructed source restores the defaults).
    static void setDirSource(TDirSource source);

private:
    void showDrives();
    void showPath(const std::string& path);

    std::vector<TDirEntry> entries;
    std::string shownDirectory;
};
