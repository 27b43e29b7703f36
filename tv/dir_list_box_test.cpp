// The directory tree: which entries newDirectory builds (texts, directory
// strings, cursor) for real folders, drives, drive paths, missing and unreadable
// folders; how it is drawn; and that choosing an entry sends cmChangeDir.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tv/dir_list_box.h"
#include "tv/scroll_bar.h"
#include "tv/testing/headless_app.h"
#include "tv/testing/recording_dialog.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>; // text, dir()

// Pairs each row's text with its directory, so a whole tree compares in one EXPECT_EQ.
Entries entriesOf(TDirListBox& box) {
    Entries e;
    for (const TDirEntry& d : box.list())
        e.emplace_back(d.text(), d.dir());
    return e;
}

// Prints one row per line when a comparison fails.
std::string show(const Entries& e) {
    std::string s;
    for (const auto& [text, dir] : e)
        s += "  \"" + text + "\" -> \"" + dir + "\"\n";
    return s;
}

// A file system in memory: drives, the subdirectories of some paths, paths
// whose listing fails, and the paths the tree asked about.
struct FakeFs {
    // The drive roots the fake reports, in display order.
    std::vector<std::string> drives{"a:/", "c:/", "/"};
    // Subdirectory names by path, in any order; a path not in the map reads as having none.
    std::map<std::string, std::vector<std::string>> subdirs;
    std::set<std::string> unreadable;
    std::string cwd = "c:/work";
    // Every path whose subdirectories were read, in order. The drive-path cases expect exactly one
    // read, that of the shown directory.
    std::vector<std::string> asked;

    TDirSource source() {
        TDirSource s;
        s.drives = [this] { return drives; };
        s.subdirectories = [this](const char* path, std::vector<std::string>& names) {
            asked.push_back(path);
            if (unreadable.count(path)) {
                names.push_back("half-read"); // a failing read may leave names behind
                return false;
            }
            auto it = subdirs.find(path);
            if (it != subdirs.end()) names = it->second;
            return true;
        };
        s.currentDirectory = [this] { return cwd; };
        return s;
    }
};

class DirListBoxTest : public ::testing::Test {
protected:
    // The source is one shared static, so each test restores the defaults; otherwise the next test
    // could call into a FakeFs that no longer exists.
    void TearDown() override { TDirListBox::setDirSource(TDirSource()); }
    THeadlessApp app;
    TDirListBox box{TRect(0, 0, 29, 10), nullptr};
};

// A folder under /tmp removed with everything in it at the end.
class TempTree {
public:
    TempTree() {
        // mkdtemp replaces the Xs in name and returns it, so path holds the created folder's full
        // name.
        char name[] = "/tmp/kirnex-tree-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~TempTree() { std::filesystem::remove_all(path); }
    void mkdir(const std::string& rel) { std::filesystem::create_directories(path + "/" + rel); }
    std::string leaf() const { return path.substr(5); } // after "/tmp/"
    std::string path;
};

} // namespace

TEST_F(DirListBoxTest, RealFolderShowsItsPathAndItsSortedSubdirectories) {
    TempTree t;
    // The names mix case and include a blank, non-ASCII bytes and a hidden name. Alpha/inner also
    // creates Alpha, but inner, two levels down, must not be listed.
    for (const char* d :
         {"Gamma", "beta", "Alpha/inner", "with blank", "caf\xc3\xa9", "\xe9t\xe9", ".hidden"})
        t.mkdir(d);
    // The link is listed because defaultSubdirectories resolves links with stat.
    std::filesystem::create_directory_symlink(t.path + "/Gamma", t.path + "/link");
    std::FILE* f = std::fopen((t.path + "/notes.txt").c_str(), "w"); // a file is no folder
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    box.newDirectory(t.path.c_str());
    std::string p = t.path;
    // The order ignores case: Alpha, beta, then the name starting with 'c', then Gamma. The name
    // whose first byte is 0x80 or above comes last, because such bytes are not lowered. .hidden
    // and notes.txt are absent.
    Entries expected = {
        {"Drives", "Drives"},
        {"└─┬/", "/"},
        {"  └─┬tmp", "/tmp"},
        {"    └─┬" + t.leaf(), p},
        {"      ├─Alpha", p + "/Alpha"},
        {"      ├─beta", p + "/beta"},
        {"      ├─caf\xc3\xa9", p + "/caf\xc3\xa9"},
        {"      ├─Gamma", p + "/Gamma"},
        {"      ├─link", p + "/link"},
        {"      ├─with blank", p + "/with blank"},
        {"      └─\xe9t\xe9", p + "/\xe9t\xe9"},
    };
    EXPECT_EQ(entriesOf(box), expected) << show(entriesOf(box));
    EXPECT_EQ(box.focused, 3) << "the cursor rests on the folder itself";
    // The range covers every row, Drives included.
    EXPECT_EQ(box.range, int(expected.size()));
    EXPECT_EQ(box.directory(), p);
}

TEST_F(DirListBoxTest, SpellingsOfTheSamePathGiveTheSameTree) {
    TempTree t;
    t.mkdir("Alpha/inner");
    std::string p = t.path;
    Entries inner = {
        {"Drives", "Drives"},
        {"└─┬/", "/"},
        {"  └─┬tmp", "/tmp"},
        {"    └─┬" + t.leaf(), p},
        {"      └─┬Alpha", p + "/Alpha"},
        {"        └──inner", p + "/Alpha/inner"}, // nothing below it
    };
    // The same path with backslashes, which splitPath turns into slashes.
    std::string back = p + "\\Alpha\\inner";
    // A trailing slash, a doubled slash, ".", a ".." after a component that need not exist, and a
    // ".." back into the folder all resolve to the same text. Normalization never touches the
    // disk.
    for (const std::string& spelling :
         {p + "/Alpha/inner", p + "/Alpha/inner/", back, p + "//Alpha/./inner",
          p + "/Alpha/inner/x/..", p + "/../" + t.leaf() + "/Alpha/inner"}) {
        box.newDirectory(spelling.c_str());
        EXPECT_EQ(entriesOf(box), inner) << spelling << "\n" << show(entriesOf(box));
        // Rows are Drives, /, tmp, the folder, Alpha and inner, so the cursor rests on inner at
        // row 5.
        EXPECT_EQ(box.focused, 5) << spelling;
    }
}

TEST_F(DirListBoxTest, MissingFolderShowsItsComponentsOnly) {
    TempTree t;
    std::string p = t.path;
    std::string missing = p + "/nope/deeper";
    // opendir fails on a path that does not exist, so the last component is drawn as a leaf with
    // nothing below it.
    box.newDirectory(missing.c_str());
    Entries expected = {
        {"Drives", "Drives"},           {"└─┬/", "/"},
        {"  └─┬tmp", "/tmp"},           {"    └─┬" + t.leaf(), p},
        {"      └─┬nope", p + "/nope"}, {"        └──deeper", missing},
    };
    EXPECT_EQ(entriesOf(box), expected) << show(entriesOf(box));
    EXPECT_EQ(box.focused, 5);
}

TEST_F(DirListBoxTest, DrivesListTheSourcesDrives) {
    FakeFs fs;
    // From here on the tree sees only the fake; TearDown restores the defaults.
    TDirListBox::setDirSource(fs.source());
    box.newDirectory("Drives");
    EXPECT_EQ(entriesOf(box),
              (Entries{{"Drives", "Drives"}, {"├─a:/", "a:/"}, {"├─c:/", "c:/"}, {"└─/", "/"}}));
    EXPECT_EQ(box.focused, 0);
    EXPECT_EQ(box.directory(), "Drives");

    // With no drives, only the Drives row remains.
    fs.drives.clear();
    box.newDirectory("Drives");
    EXPECT_EQ(entriesOf(box), (Entries{{"Drives", "Drives"}}));
}

TEST_F(DirListBoxTest, DrivePathsThroughTheSource) {
    // Each case gives the path, the expected rows, the cursor row and the one path read. The drive
    // letter is lowered but components keep their case; "c:", "C:/" and "c:/../.." all show the
    // root with the cursor at 1. "d:/locked" works even though d: is not among the fake's drives,
    // since paths are never checked against the drive list.
    struct Case {
        const char* path;
        Entries expected;
        int focused;
        const char* asked; // the directory whose subdirectories were read
    } cases[] = {
        {"C:\\KAVRO\\dev",
         {{"Drives", "Drives"},
          {"└─┬c:/", "c:/"},
          {"  └─┬KAVRO", "c:/KAVRO"},
          {"    └─┬dev", "c:/KAVRO/dev"},
          {"      ├─alpha", "c:/KAVRO/dev/alpha"},
          {"      ├─Beta", "c:/KAVRO/dev/Beta"},
          {"      └─zeta", "c:/KAVRO/dev/zeta"}},
         3,
         "c:/KAVRO/dev"},
        {"c:",
         {{"Drives", "Drives"},
          {"└─┬c:/", "c:/"},
          {"  ├─KAVRO", "c:/KAVRO"},
          {"  └─work", "c:/work"}},
         1,
         "c:/"},
        {"C:/",
         {{"Drives", "Drives"},
          {"└─┬c:/", "c:/"},
          {"  ├─KAVRO", "c:/KAVRO"},
          {"  └─work", "c:/work"}},
         1,
         "c:/"},
        {"/",
         {{"Drives", "Drives"}, {"└─┬/", "/"}, {"  ├─bin", "/bin"}, {"  └─home", "/home"}},
         1,
         "/"},
        {"c:/a/b/../c/./d",
         {{"Drives", "Drives"},
          {"└─┬c:/", "c:/"},
          {"  └─┬a", "c:/a"},
          {"    └─┬c", "c:/a/c"},
          {"      └──d", "c:/a/c/d"}},
         4,
         "c:/a/c/d"},
        {"c:/../..",
         {{"Drives", "Drives"},
          {"└─┬c:/", "c:/"},
          {"  ├─KAVRO", "c:/KAVRO"},
          {"  └─work", "c:/work"}},
         1,
         "c:/"},
        {"dev/x", // relative to the current directory, c:/work
         {{"Drives", "Drives"},
          {"└─┬c:/", "c:/"},
          {"  └─┬work", "c:/work"},
          {"    └─┬dev", "c:/work/dev"},
          {"      └──x", "c:/work/dev/x"}},
         4,
         "c:/work/dev/x"},
        {"d:/locked", // the listing fails: no subdirectories, whatever it left behind
         {{"Drives", "Drives"}, {"└─┬d:/", "d:/"}, {"  └──locked", "d:/locked"}},
         2,
         "d:/locked"},
    };
    // A fresh fake per case keeps asked to that case's reads.
    for (const auto& c : cases) {
        FakeFs fs;
        // The names are unsorted, so showPath must order them alpha, Beta, zeta, ignoring case.
        fs.subdirs["c:/KAVRO/dev"] = {"zeta", "Beta", "alpha"};
        fs.subdirs["c:/"] = {"work", "KAVRO"};
        fs.subdirs["/"] = {"home", "bin"};
        // Reading this path fails after leaving a name behind, which must not show.
        fs.unreadable.insert("d:/locked");
        TDirListBox::setDirSource(fs.source());
        box.newDirectory(c.path);
        EXPECT_EQ(entriesOf(box), c.expected) << c.path << "\n" << show(entriesOf(box));
        EXPECT_EQ(box.focused, c.focused) << c.path;
        // Only the shown directory is read; its ancestors come from the path text alone.
        EXPECT_EQ(fs.asked, std::vector<std::string>{c.asked}) << c.path;
    }
}

TEST_F(DirListBoxTest, DeepPathKeepsTheCursorInView) {
    FakeFs fs;
    TDirListBox::setDirSource(fs.source());
    // Twelve components plus the root and Drives make 14 rows, and the cursor is on the last, at
    // 13.
    box.newDirectory("c:/1/2/3/4/5/6/7/8/9/10/11/12");
    EXPECT_EQ(box.focused, 13);
    // With ten visible rows, the first row shown is 13 - 10 + 1 = 4.
    EXPECT_EQ(box.topItem, 4) << "the ten rows end with the folder itself";
    box.newDirectory("Drives");
    EXPECT_EQ(box.focused, 0);
    EXPECT_EQ(box.topItem, 0);
}

TEST_F(DirListBoxTest, DrawnAsATree) {
    FakeFs fs;
    fs.subdirs["c:/KAVRO/dev"] = {"b", "a"};
    TDirListBox::setDirSource(fs.source());
    // A dialog with the tree at columns 3..31 and rows 2..11, and its scroll bar at column 32.
    auto* d = new TDialog(TRect(0, 0, 40, 16), "Tree");
    auto* bar = new TScrollBar(TRect(32, 2, 33, 12));
    d->insert(bar);
    auto* tree = new TDirListBox(TRect(3, 2, 32, 12), bar);
    tree->newDirectory("c:/KAVRO/dev");
    d->insert(tree);
    std::vector<std::string> rows;
    TColorAttr cursor = 0;
    app.driver
        .then([&] {
            // Captured while the dialog runs: seven rows of the 29-column tree, and the colour at
            // column 10, row 5, which is the dev row (tree row 3, under the cursor).
            rows = app.driver.region(TRect(3, 2, 32, 9));
            cursor = app.driver.attr(10, 5);
        })
        .key(kbEsc);
    TProgram::deskTop->execView(d);
    TObject::destroy(d);
    // Each expected row is padded to the tree's 29 cells. Texts start one column in, and each
    // box-drawing character takes one cell, so " Drives" (7 cells) gets 22 spaces.
    auto pad = [](std::string s, int cells) { return s + std::string(size_t(cells), ' '); };
    EXPECT_EQ(rows, (std::vector<std::string>{
                        pad(" Drives", 22),
                        pad(" └─┬c:/", 22),
                        pad("   └─┬KAVRO", 18),
                        pad("     └─┬dev", 18),
                        pad("       ├─a", 19),
                        pad("       └─b", 19),
                        pad("", 29),
                    }));
    // The row under the cursor uses the focused-list colour.
    EXPECT_EQ(cursor, colorOf(ColorRole::listFocused));
}

TEST_F(DirListBoxTest, ChoosingAnEntrySendsChangeDirToTheOwner) {
    FakeFs fs;
    fs.subdirs["c:/KAVRO"] = {"dev", "doc"};
    fs.subdirs["c:/KAVRO/doc"] = {"guide"};
    TDirListBox::setDirSource(fs.source());
    auto* d = new TRecordingDialog(TRect(0, 0, 40, 16));
    auto* tree = new TDirListBox(TRect(3, 2, 32, 12), nullptr);
    tree->newDirectory("c:/KAVRO");
    d->insert(tree);
    // The owner does what a directory dialog does: rebuild the tree for the entry.
    std::vector<std::string> changes;
    // The handler rebuilds the tree the way a directory dialog does; the cursor's entry is read
    // before the rebuild replaces the list.
    d->onMessage = [&](const TEvent& e) {
        if (e.what == evCommand && e.message.command == cmChangeDir) {
            EXPECT_EQ(e.message.infoPtr, tree);
            std::string dir = tree->list().at(size_t(tree->focused)).dir();
            changes.push_back(dir);
            tree->newDirectory(dir.c_str());
        }
    };
    // Rows: 0 Drives, 1 c:/, 2 KAVRO, 3 dev, 4 doc (screen rows 2..).
    app.driver
        .doubleClick(8, 6) // doc
        .key(kbDown)
        .type(" ") // guide, below doc
        .key(kbHome)
        .type(" ") // Drives
        .key(kbEsc);
    // The double click on screen row 6 (tree row 4, doc) chooses doc. The rebuilt tree puts the
    // cursor on doc with guide below it, so Down and Space choose guide; then Home and Space
    // choose Drives.
    TProgram::deskTop->execView(d);
    EXPECT_EQ(changes, (std::vector<std::string>{"c:/KAVRO/doc", "c:/KAVRO/doc/guide", "Drives"}));
    EXPECT_EQ(tree->directory(), "Drives");
    TObject::destroy(d);
}

// Holding the mouse button repeats: on the tree's scroll bar arrow, and below
// the tree while dragging.
TEST_F(DirListBoxTest, HeldButtonKeepsScrolling) {
    FakeFs fs;
    // Thirty names, d100 to d129, all with three digits, so text order matches numeric order. With
    // the Drives, c:/ and big rows that makes 33 rows, more than the ten shown.
    for (int i = 0; i < 30; ++i)
        fs.subdirs["c:/big"].push_back(std::string("d").append(std::to_string(100 + i)));
    TDirListBox::setDirSource(fs.source());
    // Each case has a name, a mouse script and the cursor row expected afterwards.
    struct Case {
        const char* what;
        std::function<void(THeadlessDriver&)> script;
        int focused;
    };
    // Rows: 0 Drives, 1 c:/, 2 big, 3.. d100..; the tree at screen rows 2..11,
    // its bar at column 32 with the down arrow at row 11.
    const Case cases[] = {
        {"bar's down arrow held",
         [](THeadlessDriver& d) { d.press(32, 11).hold(32, 11, 9).release(32, 11); }, 12},
        {"dragged below the tree and held",
         [](THeadlessDriver& d) { d.press(8, 11).move(8, 13).hold(8, 13, 4).release(8, 13); }, 14},
    };
    for (const Case& c : cases) {
        auto* d = new TDialog(TRect(0, 0, 40, 16), "Tree");
        auto* bar = new TScrollBar(TRect(32, 2, 33, 12));
        d->insert(bar);
        auto* tree = new TDirListBox(TRect(3, 2, 32, 12), bar);
        // The tree is built before insertion, with the cursor on big at row 2.
        tree->newDirectory("c:/big");
        d->insert(tree);
        c.script(app.driver);
        app.driver.key(kbEsc);
        TProgram::deskTop->execView(d);
        EXPECT_EQ(tree->focused, c.focused) << c.what;
        // The scroll bar's value must follow the cursor in both cases.
        EXPECT_EQ(bar->value, c.focused) << c.what;
        TObject::destroy(d);
    }
}

TEST_F(DirListBoxTest, HasNoDataRecord) {
    // A dataSize of zero means the tree adds no bytes to a data record.
    EXPECT_EQ(box.dataSize(), 0);
}
