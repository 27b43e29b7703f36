/*
 * Builds the rows of a directory tree list. newDirectory resets the entries to the Drives row,
 * then either showDrives lists the drive roots or showPath lists a normalized path's components
 * followed by that directory's sorted subdirectories. Paths are normalized as text only, by
 * splitPath and appendParts, and relative paths are taken from the current directory. All
 * file-system access goes through one function-local TDirSource that setDirSource replaces for
 * every list box; each empty function in it falls back to an opendir or getcwd default.
 */
#include "tv/dir_list_box.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>

#include "tv/group.h"

namespace {

const char* const drivesText = "Drives";

// Tree graphics: a path component, the same component with nothing below it,
// a subdirectory with more after it, the last subdirectory.
const char* const pathDir = "└─┬";
const char* const pathDirLeaf = "└──";
const char* const middleDir = "├─";
const char* const lastDir = "└─";
constexpr size_t indentSize = 2;

std::vector<std::string> defaultDrives() {
    return {"/"};
}

// Keeps the names from opendir that are directories. A name starting with a dot is skipped. A
// link, or an entry whose type readdir leaves unknown, is resolved with stat, which follows links,
// so a link to a directory counts as one. Returns false only when the directory cannot be opened.
bool defaultSubdirectories(const char* path, std::vector<std::string>& names) {
    names.clear();
    DIR* d = ::opendir(path);
    if (!d) return false;
    std::string base = path;
    // The trailing slash lets stat see "/tmp/x" rather than "/tmpx".
    if (base.empty() || base.back() != '/') base += '/';
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue; // ".", ".." and hidden names
        bool isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            isDir = ::stat((base + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir) names.push_back(e->d_name);
    }
    ::closedir(d);
    return true;
}

std::string defaultCurrentDirectory() {
    char buf[PATH_MAX];
    // When getcwd fails, the root is returned.
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

// One source is shared by every list box; setDirSource assigns into it, so a change reaches all
// trees at their next rebuild.
TDirSource& source() {
    static TDirSource s;
    return s;
}

std::vector<std::string> readDrives() {
    return source().drives ? source().drives() : defaultDrives();
}

bool readSubdirectories(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    bool ok = source().subdirectories ? source().subdirectories(path.c_str(), names)
                                      : defaultSubdirectories(path.c_str(), names);
    // A failing read may leave names behind; they are dropped so the caller sees no subdirectories
    // at all.
    if (!ok) names.clear();
    return ok;
}

std::string currentDirectory() {
    return source().currentDirectory ? source().currentDirectory() : defaultCurrentDirectory();
}

bool lessIgnoringCase(const std::string& a, const std::string& b) {
    // Only ASCII letters are lowered; bytes from 0x80 up keep their value, so such a byte sorts
    // after any ASCII letter at the same position.
    auto lower = [](unsigned char c) { return c < 0x80 ? std::tolower(c) : int(c); };
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [&](char x, char y) { return lower(uchar(x)) < lower(uchar(y)); });
}

std::string join(const std::string& parent, const std::string& name) {
    // parent must be non-empty. Roots already end in a slash, so "/" and "tmp" give "/tmp", while
    // "/tmp" and "x" give "/tmp/x".
    return parent.back() == '/' ? parent + name : parent + "/" + name;
}

// A path split into its root ("c:/" or "/") and its components, with "." and
// ".." resolved (".." never climbs above the root) and backslashes as separators.
struct SplitPath {
    std::string root;
    std::vector<std::string> parts;
};

void appendParts(SplitPath& sp, const std::string& rest) {
    size_t i = 0;
    // The <= runs one more pass for the text after the last slash, also when rest is empty. Empty
    // parts from doubled or trailing slashes are skipped, so "a/b/../c/./d" leaves a, c and d.
    while (i <= rest.size()) {
        size_t j = rest.find('/', i);
        if (j == std::string::npos) j = rest.size();
        std::string part = rest.substr(i, j - i);
        if (part == "..") {
            // A ".." at the root is dropped, so "c:/../.." stays "c:/".
            if (!sp.parts.empty()) sp.parts.pop_back();
        } else if (!part.empty() && part != ".") {
            sp.parts.push_back(part);
        }
        i = j + 1;
    }
}

// A path with the given root and the components of `rest`.
SplitPath rootedPath(std::string root, const std::string& rest) {
    SplitPath sp{std::move(root), {}};
    appendParts(sp, rest);
    return sp;
}

SplitPath splitPath(std::string path, bool mayBeRelative = true) {
    std::replace(path.begin(), path.end(), '\\', '/');
    // The drive letter is lowered and the rest is read from the drive root: "C:\\x" gives "c:/"
    // with x, and "c:" alone gives just the root.
    if (path.size() >= 2 && std::isalpha(uchar(path[0])) && path[1] == ':')
        return rootedPath({char(std::tolower(uchar(path[0]))), ':', '/'}, path.substr(2));
    if ((!path.empty() && path[0] == '/') || !mayBeRelative) return rootedPath("/", path);
    // A relative path is appended to the current directory. That directory is split with
    // mayBeRelative false, so if it is itself relative it gets rooted at "/" instead of recursing
    // again. Example: "dev/x" with "c:/work" gives c:/ with work, dev and x.
    SplitPath sp = splitPath(currentDirectory(), false);
    appendParts(sp, path);
    return sp;
}

} // namespace

void TDirListBox::setDirSource(TDirSource aSource) {
    source() = std::move(aSource);
}

TDirListBox::TDirListBox(const TRect& bounds, TScrollBar* aScrollBar)
    : TListViewer(bounds, 1, nullptr, aScrollBar) {
    // The list is empty until newDirectory fills it.
    setRange(0);
}

std::string TDirListBox::getText(int item) {
    // Out-of-range items give empty text.
    if (item < 0 || size_t(item) >= entries.size()) return std::string();
    return entries[size_t(item)].text();
}

void TDirListBox::selectItem(int) {
    // The item is ignored; the owner reads the entry under focused, reaching the list box through
    // infoPtr.
    message(owner, evCommand, cmChangeDir, this);
}

void TDirListBox::newDirectory(const char* path) {
    entries.clear();
    // The Drives row comes first in every tree. A null path becomes empty, which showPath resolves
    // to the current directory itself.
    entries.emplace_back(drivesText, drivesText);
    std::string p = path ? path : "";
    if (p == drivesText)
        showDrives();
    else
        showPath(p);
    topItem = 0;
    // showDrives and showPath leave the wanted cursor in focused. It is set aside while the range
    // changes and then applied with focusItem, which brings it into view after topItem was reset.
    int cursor = focused;
    focused = 0;
    setRange(int(entries.size()));
    focusItem(cursor);
}

void TDirListBox::showDrives() {
    std::vector<std::string> drives = readDrives();
    for (size_t i = 0; i < drives.size(); ++i)
        entries.emplace_back((i + 1 == drives.size() ? lastDir : middleDir) + drives[i], drives[i]);
    shownDirectory = drivesText;
    // The cursor stays on the Drives row.
    focused = 0;
}

void TDirListBox::showPath(const std::string& path) {
    SplitPath sp = splitPath(path);
    // dirs holds each level's full path and names its label; the root is its own label, as in
    // "c:/".
    std::vector<std::string> dirs{sp.root}, names{sp.root};
    for (const std::string& part : sp.parts) {
        dirs.push_back(join(dirs.back(), part));
        names.push_back(part);
    }
    shownDirectory = dirs.back();

    std::vector<std::string> subs;
    // The result is not checked: a missing or unreadable directory simply shows no subdirectories.
    readSubdirectories(shownDirectory, subs);
    // Sorted here as well: a source may hand the names over in directory order.
    std::stable_sort(subs.begin(), subs.end(), [](const std::string& a, const std::string& b) {
        if (lessIgnoringCase(a, b)) return true;
        if (lessIgnoringCase(b, a)) return false;
        // Names equal apart from case fall back to byte order, so their order does not depend on
        // the source.
        return a < b;
    });

    for (size_t i = 0; i < dirs.size(); ++i) {
        // The branch of the directory itself ends there when nothing hangs below it.
        bool leaf = i + 1 == dirs.size() && subs.empty();
        entries.emplace_back(
            std::string(i * indentSize, ' ') + (leaf ? pathDirLeaf : pathDir) + names[i], dirs[i]);
    }
    // The cursor goes to the last path row, the shown directory itself. For "/tmp/x" that is row
    // 3, after Drives, "/" and "tmp".
    focused = int(entries.size()) - 1;
    // Subdirectories sit one level deeper than the last component.
    std::string indent(dirs.size() * indentSize, ' ');
    for (size_t i = 0; i < subs.size(); ++i)
        entries.emplace_back(indent + (i + 1 == subs.size() ? lastDir : middleDir) + subs[i],
                             join(shownDirectory, subs[i]));
}
