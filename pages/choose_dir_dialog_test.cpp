// The Choose Directory dialog on real folders behind drives C: and A:: where
// its tree starts, what Change, OK and New do with the tree and the Directory
// name line, the New Directory dialog, the history of chosen directories, odd
// names, long paths, a huge directory, an unusable drive and a vanished
// current directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dos/clib.h"
#include "dos/drives.h"
#include "pages/choose_dir_dialog.h"
#include "pages/testing/page_machine.h"
#include "tv/dir_list_box.h"

namespace fs = std::filesystem;

namespace {

// On 80 x 25 the dialog (50 x 18) sits at (15, 3): the name line's text runs
// from (19, 6), the tree's rows start at row 9 (column 18), and the buttons'
// faces start at column 50: OK on row 9, Change 12, New 15, Cancel 18 (15
// without New). The close icon is at (18, 3).
constexpr int nameX0 = 19, nameX1 = 44, nameY = 6;
constexpr int treeX0 = 18, treeX1 = 46, treeY = 9;
// buttonX is three columns inside the button faces, which start at column 50, so one column serves
// every button and only the row picks it.
constexpr int buttonX = 53, okY = 9, changeY = 12, newY = 15;
constexpr int closeX = 18, closeY = 3;

// The words that boxWords collects from the Error box OK raises when the name line does not name
// an existing directory, the box's own OK label last.
const char* const noDirectory = "Directory does not exist OK";

// ok is what getDirectory answered; buffer is the record's text afterwards, still "untouched" when
// nothing was written.
struct Chosen {
    bool ok;
    std::string buffer;
};

// Runs the dialog as a path page does and destroys it. The buffer starts as
// "untouched", so a test sees whether it was written.
Chosen choose(TChooseDirDialog* d) {
    // recordText reads the whole 260-byte array, so whatever getDirectory leaves in it is what the
    // checks see.
    char buf[260] = "untouched";
    bool ok = false;
    // Running out of scripted input before the dialog ends is recorded as a failure; the dialog is
    // still destroyed and the checks after choose still run.
    try {
        ok = d->getDirectory(buf);
    } catch (const THeadlessDriver::ScriptExhausted& e) {
        ADD_FAILURE() << e.what();
    }
    // The dialog is gone once choose returns, so every look at d's members is made earlier, in a
    // then step or before the run.
    TObject::destroy(d);
    return {ok, recordText(buf, sizeof buf)};
}

std::vector<std::string> treeDirs(TChooseDirDialog* d) {
    std::vector<std::string> dirs;
    for (const TDirEntry& e : d->dirList->list())
        dirs.emplace_back(e.dir());
    return dirs;
}

std::string focusedDir(TChooseDirDialog* d) {
    // at() throws if the tree's focused index lies outside its list.
    return d->dirList->list().at(size_t(d->dirList->focused)).dir();
}

std::string nameText(TChooseDirDialog* d) {
    return std::string(d->dirInput->text());
}

// Reads the screen cells the name line draws on, while nameText reads the line's own data; both
// are checked, since they could differ.
std::string nameShown(const THeadlessDriver& drv) {
    return screenText(drv, nameX0, nameX1, nameY);
}

// Every folder below a host folder, as paths relative to it.
std::set<std::string> foldersBelow(const std::string& host) {
    // Folder sets from before and after a run are compared to prove what New did or did not
    // create.
    std::set<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(host))
        if (e.is_directory()) all.insert(fs::relative(e.path(), host).string());
    return all;
}

// What a user sees and the dialog holds at one moment.
struct Snapshot {
    std::vector<std::string> dirs;
    std::string focused, name, treeDir;
    bool treeHasFocus = false;
};

Snapshot snapshot(TChooseDirDialog* d) {
    // treeHasFocus is true only when the dialog's current subview is the tree itself.
    return {treeDirs(d), focusedDir(d), nameText(d), d->dirList->directory(),
            d->current == d->dirList};
}

} // namespace

TEST(ChooseDirDialog, OpensOnTheInitialPathOrTheCurrentDirectory) {
    struct Case {
        const char* initial;
        bool inPkgs; // the current directory is C:/pkgs
        const char* tree;
    } cases[] = {
        {"C:/KAVRO", false, "c:/KAVRO"},
        {"C:/KAVRO/", false, "c:/KAVRO"},
        {"c:\\KAVRO\\sub", false, "c:/KAVRO/sub"},
        {"C:/missing/deeper", false, "c:/missing/deeper"},
        {"A:/", false, "a:/"},
        // No slash or backslash: the tree starts at the current directory.
        {"", true, "c:/pkgs"},
        {"KAVRO", true, "c:/pkgs"},
        {"C:", true, "c:/pkgs"},
        {"A:", true, "c:/pkgs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("initial \"") + c.initial + "\"");
        PageMachine m;
        m.makeDirC("KAVRO/sub");
        std::string pkgs = m.makeDirC("pkgs");
        // Only the cases with no slash or backslash depend on the current directory, so only they
        // move into pkgs.
        if (c.inPkgs) fs::current_path(pkgs);
        auto* d = new TChooseDirDialog(c.initial, False);
        EXPECT_EQ(d->dirList->directory(), c.tree);
        EXPECT_EQ(focusedDir(d), c.tree);
        // The name line keeps the initial text exactly as given, while the tree shows a lower-case
        // drive, forward slashes and no trailing slash.
        EXPECT_EQ(nameText(d), c.initial);
        std::string shown;
        TCursorState cursor;
        bool nameFocused = false;
        // Input is queued on the driver before the dialog runs; it is consumed once getDirectory
        // starts, and each then step runs at its place in that queue.
        m.f.driver
            .then([&] {
                shown = nameShown(m.f.driver);
                cursor = m.f.driver.cursor();
                nameFocused = d->current == d->dirInput;
            })
            .key(kbEsc);
        EXPECT_FALSE(choose(d).ok);
        EXPECT_EQ(shown, c.initial);
        EXPECT_TRUE(nameFocused);
        EXPECT_TRUE(cursor.visible);
        // The cursor sits just past the text: for "C:/KAVRO", eight characters, that is (27, 6).
        EXPECT_EQ(cursor.where, TPoint(nameX0 + int(std::strlen(c.initial)), nameY));
    }
}

TEST(ChooseDirDialog, ShowsItsViewsAtTheirCells) {
    // Rows that differ: with New, Cancel moves down by three rows.
    const std::vector<std::string> withNew = {
        "╔═[■]═══════════ Choose Directory ═══════════════╗",
        "║                                                ║",
        "║  Directory name                                ║",
        "║   C:/KAVRO                  ▐↓▌                ║",
        "║                                                ║",
        "║  Directory tree                                ║",
        "║   Drives                      ▲     OK    ▄    ║",
        "║   └─┬c:/                      ▒   ▀▀▀▀▀▀▀▀▀    ║",
        "║     └─┬KAVRO                  ▒                ║",
        "║       └─sub                   ▒   Change  ▄    ║",
        "║                               ▒   ▀▀▀▀▀▀▀▀▀    ║",
        "║                               ▒                ║",
        "║                               ■     New   ▄    ║",
        "║                               ▒   ▀▀▀▀▀▀▀▀▀    ║",
        "║                               ▒                ║",
        "║                               ▼   Cancel  ▄    ║",
        "║                                   ▀▀▀▀▀▀▀▀▀    ║",
        "╚════════════════════════════════════════════════╝",
    };
    std::vector<std::string> withoutNew = withNew;
    // Index 12 is screen row 15: without New, Cancel takes the row New would have used.
    withoutNew[12] = "║                               ■   Cancel  ▄    ║";
    withoutNew[15] = "║                               ▼                ║";
    withoutNew[16] = "║                                                ║";
    struct Case {
        bool allowNew;
        const std::vector<std::string>& rows;
        int cancelY;
    } cases[] = {{true, withNew, 18}, {false, withoutNew, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.allowNew ? "with New" : "without New");
        PageMachine m;
        m.makeDirC("KAVRO/sub");
        std::vector<std::string> rows;
        // TRect(15, 3, 65, 21) covers exactly the 50 x 18 dialog.
        m.f.driver.then([&] { rows = m.f.driver.region(TRect(15, 3, 65, 21)); });
        // The click is queued first and only lands once getDirectory runs the dialog; if it missed
        // Cancel, the run would not end as a cancel.
        m.f.driver.click(buttonX, c.cancelY);
        Chosen r = choose(new TChooseDirDialog("C:/KAVRO", Boolean(c.allowNew)));
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i], c.rows[i]) << "row " << i;
        EXPECT_FALSE(r.ok) << "the click at Cancel's cell did not cancel";
        EXPECT_EQ(r.buffer, "untouched");
    }
}

TEST(ChooseDirDialog, CancelEscAndCloseIconLeaveTheBufferAlone) {
    struct Way {
        const char* name;
        std::function<void(THeadlessDriver&, bool allowNew)> script;
    } ways[] = {
        {"Cancel", [](THeadlessDriver& d, bool n) { d.click(buttonX, n ? 18 : 15); }},
        {"Esc", [](THeadlessDriver& d, bool) { d.key(kbEsc); }},
        {"close icon", [](THeadlessDriver& d, bool) { d.click(closeX, closeY); }},
    };
    for (bool allowNew : {true, false})
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(w.name) + (allowNew ? " with New" : " without New"));
            PageMachine m;
            m.makeDirC("KAVRO/sub");
            // After a Change and with an existing directory typed in.
            m.f.driver.key(kbAltT).key(kbDown).key(kbAltC).click(25, nameY).key(kbCtrlY);
            m.f.driver.type("C:/KAVRO");
            w.script(m.f.driver, allowNew);
            Chosen r = choose(new TChooseDirDialog("C:/KAVRO", Boolean(allowNew)));
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.buffer, "untouched");
            // An empty script shows that every queued step was used and that the ending came after
            // the earlier input.
            EXPECT_TRUE(m.f.driver.scriptEmpty());
        }
}

TEST(ChooseDirDialog, ChangeTakesTheEntryUnderTheTreeCursor) {
    struct Case {
        const char* entry;
        std::vector<ushort> keys; // in the tree, whose cursor starts on c:/KAVRO
        const char* name;         // the name line afterwards
        std::vector<std::string> dirs;
        bool okAccepts;
    } cases[] = {
        {"Drives", {kbHome}, "Drives", {"Drives", "a:/", "c:/", "/"}, false},
        {"a drive", {kbUp}, "c:/", {"Drives", "c:/", "c:/KAVRO", "c:/pkgs"}, true},
        {"a directory",
         {kbDown},
         "c:/KAVRO/sub",
         {"Drives", "c:/", "c:/KAVRO", "c:/KAVRO/sub"},
         true},
        {"the shown directory",
         {},
         "c:/KAVRO",
         {"Drives", "c:/", "c:/KAVRO", "c:/KAVRO/sub"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        PageMachine m;
        m.makeDirC("KAVRO/sub");
        m.makeDirC("pkgs");
        auto* d = new TChooseDirDialog("C:/KAVRO", True);
        Snapshot after;
        std::string shown, box;
        m.f.driver.key(kbAltT);
        for (ushort k : c.keys)
            m.f.driver.key(k);
        m.f.driver.key(kbAltC).then([&] {
            after = snapshot(d);
            shown = nameShown(m.f.driver);
        });
        m.f.driver.click(buttonX, okY);
        // Enter closes the Error box, leaving Choose Directory open, and Esc then cancels it.
        if (!c.okAccepts) {
            m.f.driver.then([&] { box = boxWords(m.f.driver, "Error"); }).key(kbEnter).key(kbEsc);
        }
        Chosen r = choose(d);
        EXPECT_EQ(after.name, c.name);
        EXPECT_EQ(shown, c.name);
        EXPECT_EQ(after.dirs, c.dirs);
        EXPECT_EQ(after.focused, c.name);
        EXPECT_TRUE(after.treeHasFocus);
        EXPECT_EQ(r.ok, c.okAccepts);
        if (c.okAccepts)
            EXPECT_EQ(r.buffer, c.name);
        else
            EXPECT_EQ(box, noDirectory);
    }
}

TEST(ChooseDirDialog, EveryWayToChangeDoesTheSame) {
    // The tree's cursor is put on c:/KAVRO/sub (fourth row), then:
    struct Way {
        const char* name;
        std::function<void(THeadlessDriver&)> script;
    } ways[] = {
        {"Alt+C", [](THeadlessDriver& d) { d.key(kbAltC); }},
        {"click on Change", [](THeadlessDriver& d) { d.click(buttonX, changeY); }},
        {"Enter in the tree", [](THeadlessDriver& d) { d.key(kbEnter); }},
        {"Space in the tree", [](THeadlessDriver& d) { d.key(kbSpace); }},
        {"double click on the entry", [](THeadlessDriver& d) { d.doubleClick(25, treeY + 3); }},
        // Enter in the name line: the tree's entry wins over the typed text.
        {"Enter in the name line",
         [](THeadlessDriver& d) { d.click(25, nameY).key(kbCtrlY).type("C:/pkgs").key(kbEnter); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        PageMachine m;
        // The extra level shows the tree rebuilt for sub, since its child deeper is listed after a
        // Change.
        m.makeDirC("KAVRO/sub/deeper");
        m.makeDirC("pkgs");
        auto* d = new TChooseDirDialog("C:/KAVRO", True);
        Snapshot after;
        // Down moves the cursor from c:/KAVRO, the third row, to c:/KAVRO/sub, the fourth, at
        // treeY + 3.
        m.f.driver.key(kbAltT).key(kbDown);
        w.script(m.f.driver);
        m.f.driver.then([&] { after = snapshot(d); }).key(kbEsc);
        choose(d);
        EXPECT_EQ(after.name, "c:/KAVRO/sub");
        EXPECT_EQ(after.treeDir, "c:/KAVRO/sub");
        EXPECT_EQ(after.dirs, (std::vector<std::string>{"Drives", "c:/", "c:/KAVRO", "c:/KAVRO/sub",
                                                        "c:/KAVRO/sub/deeper"}));
        EXPECT_TRUE(after.treeHasFocus);
    }
}

TEST(ChooseDirDialog, OkTakesOnlyAnExistingDirectory) {
    struct Case {
        const char* typed;
        bool accepted;
        // With drivesFolder, a folder named Drives sits in the current directory, the machine's
        // root, so the word is read there as a relative path.
        bool drivesFolder = false; // the current directory holds a folder "Drives"
    } cases[] = {
        {"C:/pkgs", true},      {"c:\\KAVRO\\sub", true},     {"A:", true},
        {"rel", true}, // relative to the current directory
        {"Drives", true, true}, {"C:/nope", false},           {"", false},
        {"Drives", false},      {"C:/KAVRO/file.txt", false}, // a file
        {"Q:/", false},                                       // no such drive
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"" + (c.drivesFolder ? " beside Drives" : ""));
        PageMachine m;
        m.makeDirC("KAVRO/sub");
        m.makeDirC("pkgs");
        fs::create_directories(m.f.root + "/rel");
        if (c.drivesFolder) fs::create_directories(m.f.root + "/Drives");
        FILE* file = std::fopen(m.f.hostPath("KAVRO/file.txt").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
        auto* d = new TChooseDirDialog("C:/KAVRO", True);
        // A typed path is taken over by OK as it stands; the tree does not follow it.
        std::string box, nameAfter, shownAfter, treeAtOk;
        // treeAtOk is taken just before OK, to show that typing alone never moves the tree.
        m.f.driver.key(kbCtrlY).type(c.typed).then([&] { treeAtOk = d->dirList->directory(); });
        m.f.driver.click(buttonX, okY);
        if (!c.accepted) {
            // After Enter closes the Error box, the name line and its screen text must still hold
            // what was typed.
            m.f.driver.then([&] { box = boxWords(m.f.driver, "Error"); }).key(kbEnter);
            m.f.driver
                .then([&] {
                    nameAfter = nameText(d);
                    shownAfter = nameShown(m.f.driver);
                })
                .key(kbEsc);
        }
        Chosen r = choose(d);
        EXPECT_EQ(treeAtOk, "c:/KAVRO");
        EXPECT_EQ(r.ok, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(r.buffer, c.typed);
        } else {
            EXPECT_EQ(box, noDirectory);
            EXPECT_EQ(nameAfter, c.typed);
            EXPECT_EQ(shownAfter, c.typed);
            EXPECT_EQ(r.buffer, "untouched");
        }
    }
}

TEST(ChooseDirDialog, NewDirectoryDialogIsSizedForItsPrompt) {
    struct Case {
        int screenWidth;
        std::string parent;
        // W is the prompt's length plus three, capped two columns below the screen width: "C:/"
        // with 42 L's is 45 characters, so the prompt is 27 + 45 + 2 = 74 and W is 77; at 80
        // columns 78 is the most.
        int width; // W
    } cases[] = {
        {80, "C:/KAVRO", 40},
        {80, "C:/" + std::string(42, 'L'), 77},
        {80, "C:/" + std::string(43, 'L'), 78},
        {80, "C:/" + std::string(44, 'L'), 78},  // capped: two columns narrower than the screen
        {80, "C:/" + std::string(200, 'L'), 78}, // the longest parent the line holds is 259
        {60, "C:/KAVRO", 40},
        {40, "C:/KAVRO", 38},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenWidth) + " columns, parent of " +
                     std::to_string(c.parent.size()));
        PageMachine m(c.screenWidth, 25);
        m.makeDirC(c.parent.substr(3));
        const std::string prompt = "Enter new subdirectory of '" + c.parent + "':";
        TPoint title{-1, -1};
        std::string corners, promptShown, okShown, cancelShown, label;
        int nameRecord = 0;
        TEvent newCommand;
        newCommand.what = evCommand;
        newCommand.message.command = cmNewDirectory;
        newCommand.message.infoPtr = nullptr;
        // Centred: at 80 columns and W = 40, left is 20 and top is (25 - 8) / 2 = 8; t is W / 3,
        // and ten cells around columns t and 2t are read as the OK and Cancel faces.
        int left = (c.screenWidth - c.width) / 2, top = (25 - 8) / 2, t = c.width / 3;
        // Sending cmNewDirectory as a command event opens New Directory without a click on the New
        // button.
        m.f.driver.event(newCommand).type("made").then([&] {
            title = m.f.driver.find(" New Directory ");
            auto cell = [&](int x, int y) {
                return m.f.driver.region(TRect(x, y, x + 1, y + 1))[0];
            };
            corners = cell(left, top) + cell(left + c.width - 1, top) + cell(left, top + 7) +
                      cell(left + c.width - 1, top + 7);
            promptShown = screenText(m.f.driver, left + 2, left + c.width - 2, top + 2);
            okShown = screenText(m.f.driver, left + t - 5, left + t + 5, top + 5);
            cancelShown = screenText(m.f.driver, left + 2 * t - 5, left + 2 * t + 5, top + 5);
            // The whole prompt, which the label may show only in part.
            if (auto* dialog = dynamic_cast<TGroup*>(TProgram::deskTop->current))
                for (TView* v : dialog->subviews()) {
                    if (auto* l = dynamic_cast<TLabel*>(v)) l->getText(label);
                    // The name line's record size shows that a new name is taken in a buffer of
                    // dirNameSize bytes.
                    if (auto* line = dynamic_cast<TInputLine*>(v)) nameRecord = line->dataSize();
                }
        });
        m.f.driver.click(left + 2 * t - 3, top + 5).key(kbEsc); // Cancel, then leave
        choose(new TChooseDirDialog(c.parent.c_str(), True));
        // W columns wide, eight rows high, centred.
        EXPECT_EQ(corners, "╔╗╚╝");
        EXPECT_EQ(title.y, top);
        EXPECT_EQ(label, prompt);
        // The label starts one cell in and is W - 3 wide: its last character is cut.
        EXPECT_EQ(promptShown, prompt.substr(0, size_t(c.width - 4)));
        EXPECT_EQ(nameRecord, 512);
        EXPECT_EQ(okShown, "   OK    ▄");
        EXPECT_EQ(cancelShown, " Cancel  ▄");
        // The click on Cancel leaves "made" uncreated, whatever the dialog's width.
        EXPECT_FALSE(fs::exists(m.f.hostPath(c.parent.substr(3) + "/made")));
    }
}

TEST(ChooseDirDialog, NewCreatesTheLastDirectoryOfTheNameAndRebuildsTheTree) {
    const std::string p254(254, 'p'), a250(250, 'a');
    // With the slash and a250 + "/bb" this gives 257 + 1 + 253 = 511 characters; "bbb" makes 512,
    // which is refused with tooLong. A trailing slash on the parent is not doubled, so those cases
    // count the same.
    const std::string longParent = "C:/" + p254; // 257 characters
    const char* const tooLong = "The new directory's path is too long. OK";
    struct Case {
        const char* what;
        std::string parent, name;
        std::string created; // below drive C:, or empty when nothing may appear
        std::string message; // an error box, or none
    } cases[] = {
        {"a plain name", "C:/KAVRO", "fresh", "KAVRO/fresh", ""},
        {"a name with a blank", "C:/KAVRO", "my dir", "KAVRO/my dir", ""},
        {"a parent ending in a slash", "C:/KAVRO/", "x", "KAVRO/x", ""},
        {"the root of the drive", "c:/", "top", "top", ""},
        {"a backslashed parent", "C:\\KAVRO", "bs", "KAVRO/bs", ""},
        {"slashes, the ones before existing", "C:/KAVRO", "sub/deep", "KAVRO/sub/deep", ""},
        {"slashes, the ones before missing", "C:/KAVRO", "a/b", "", ""},
        {"an empty name", "C:/KAVRO", "", "", ""},
        {"an existing name", "C:/KAVRO", "sub", "", ""},
        // parent + "/" + name: 511 characters fit, 512 do not.
        {"511 characters", longParent, a250 + "/bb", p254 + "/" + a250 + "/bb", ""},
        {"512 characters", longParent, a250 + "/bbb", "", tooLong},
        {"511 characters, the parent's slash", longParent + "/", a250 + "/bb",
         p254 + "/" + a250 + "/bb", ""},
        {"512 characters, the parent's slash", longParent + "/", a250 + "/bbb", "", tooLong},
    };
    // With no umask the mode asked for is the mode made.
    struct NoUmask {
        // umask(0) returns the previous mask, which the destructor puts back when the test ends.
        mode_t saved = ::umask(0);
        ~NoUmask() { ::umask(saved); }
    } noUmask;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PageMachine m;
        m.makeDirC("KAVRO/sub");
        // The long parent and its a250 child exist beforehand, so only the last part of a long
        // name has to be created.
        m.makeDirC(p254 + "/" + a250);
        std::set<std::string> before = foldersBelow(m.f.driveC);
        auto* d = new TChooseDirDialog(c.parent.c_str(), True);
        // The host folder behind the parent, used to make "late" and to build the expected set.
        std::string parentHost = *dos::toHostPath(c.parent);
        Snapshot after;
        std::string box;
        // A folder made behind the tree's back shows only when the tree is rebuilt.
        m.f.driver.then([&] { fs::create_directory(parentHost + "/late"); });
        m.f.driver.click(buttonX, newY).type(c.name).key(kbEnter);
        if (!c.message.empty())
            m.f.driver.then([&] { box = boxWords(m.f.driver, "Error"); }).key(kbEnter);
        m.f.driver
            .then([&] {
                after = snapshot(d);
                // In the cases with no message, an empty box here shows that no Error box was
                // raised.
                if (c.message.empty()) box = boxWords(m.f.driver, "Error");
            })
            .key(kbEsc);
        choose(d);

        std::set<std::string> expected = before;
        // late is expected in every case, as it is made whatever New does.
        expected.insert(fs::relative(parentHost + "/late", m.f.driveC).string());
        if (!c.created.empty()) expected.insert(c.created);
        EXPECT_EQ(foldersBelow(m.f.driveC), expected);
        EXPECT_EQ(box, c.message);
        // The name line keeps the parent as typed, a trailing slash or backslash included.
        EXPECT_EQ(after.name, c.parent) << "the name line keeps the parent";
        if (!c.created.empty()) {
            struct stat st;
            ASSERT_EQ(::stat(m.f.hostPath(c.created).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0777u);
        }
        if (c.message.empty()) {
            // Rebuilt for the parent, the cursor on it, the tree focused.
            auto listed = [&](const std::string& name) {
                // Child paths are built from treeDir, adding a slash unless it ends in one:
                // "c:/KAVRO" gives "c:/KAVRO/late", "c:/" gives "c:/late".
                return std::find(after.dirs.begin(), after.dirs.end(),
                                 after.treeDir + (after.treeDir.ends_with("/") ? "" : "/") +
                                     name) != after.dirs.end();
            };
            EXPECT_TRUE(listed("late")) << "the tree was not rebuilt";
            // A name with a slash makes a deeper folder, not a direct child of the parent, so only
            // plain names are looked for in the tree.
            if (!c.created.empty() && c.name.find('/') == std::string::npos) {
                EXPECT_TRUE(listed(c.name)) << "the new directory is not listed";
            }
            EXPECT_EQ(after.focused, after.treeDir);
            EXPECT_TRUE(after.treeHasFocus);
        }
    }
}

TEST(ChooseDirDialog, LeavingNewDirectoryCreatesNothing) {
    // New Directory is 40 x 8 at (20, 8) for the parent C:/KAVRO: Cancel's
    // face starts at (46, 13), the close icon is at (23, 8).
    struct Way {
        const char* name;
        std::function<void(THeadlessDriver&)> script;
    } ways[] = {
        {"Cancel", [](THeadlessDriver& d) { d.click(47, 13); }},
        {"Esc", [](THeadlessDriver& d) { d.key(kbEsc); }},
        {"close icon", [](THeadlessDriver& d) { d.click(23, 8); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        PageMachine m;
        m.makeDirC("KAVRO/sub");
        std::set<std::string> before = foldersBelow(m.f.driveC);
        auto* d = new TChooseDirDialog("C:/KAVRO", True);
        Snapshot atNew, after;
        std::string box;
        // The tree's cursor on sub: a rebuilt tree would put it back on KAVRO.
        m.f.driver.key(kbAltT).key(kbDown).then([&] { atNew = snapshot(d); });
        m.f.driver.click(buttonX, newY).type("made");
        w.script(m.f.driver);
        m.f.driver
            .then([&] {
                after = snapshot(d);
                // An empty result shows that the New Directory box is no longer on screen.
                box = boxWords(m.f.driver, "New Directory");
            })
            .key(kbEsc);
        choose(d);
        EXPECT_EQ(foldersBelow(m.f.driveC), before);
        EXPECT_EQ(box, "") << "New Directory is still open";
        EXPECT_EQ(after.dirs, atNew.dirs);
        EXPECT_EQ(after.focused, "c:/KAVRO/sub");
    }
}

TEST(ChooseDirDialog, NewNeedsAnExistingParent) {
    struct Case {
        const char* parent;
    } cases[] = {{"C:/nope"}, {"Drives"}, {""}, {"Q:/KAVRO"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("parent \"") + c.parent + "\"");
        PageMachine m;
        m.makeDirC("KAVRO");
        std::set<std::string> before = foldersBelow(m.f.driveC);
        std::string box, after;
        // The parent is typed into the name line, and New is clicked with it there.
        m.f.driver.key(kbCtrlY).type(c.parent).click(buttonX, newY);
        m.f.driver.then([&] { box = boxWords(m.f.driver, "Error"); }).key(kbEnter);
        // Back in Choose Directory, with no New Directory dialog.
        m.f.driver
            .then([&] {
                // find answers y < 0 when the text is not on screen; otherwise "New Directory" is
                // recorded, and the check on after fails.
                after = m.f.driver.find(" New Directory ").y < 0 ? nameShown(m.f.driver)
                                                                 : "New Directory";
            })
            .key(kbEsc);
        Chosen r = choose(new TChooseDirDialog("C:/KAVRO", True));
        EXPECT_EQ(box, "Cannot create new subdirectory because parent directory does not exist OK");
        EXPECT_EQ(after, c.parent);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(foldersBelow(m.f.driveC), before);
        // The Drives case must not make a folder of that name in the current directory.
        EXPECT_FALSE(fs::exists(m.f.root + "/Drives"));
    }
}

TEST(ChooseDirDialog, HistoryOffersADirectoryChosenEarlier) {
    struct Way {
        const char* name;
        std::function<void(THeadlessDriver&)> open;
    } ways[] = {
        {"Down in the name line", [](THeadlessDriver& d) { d.key(kbDown); }},
        {"click on the history icon", [](THeadlessDriver& d) { d.click(46, nameY); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        PageMachine m;
        m.makeDirC("KAVRO");
        m.makeDirC("pkgs");
        // OK on an existing directory that was typed in stores it in the history that the next
        // dialog offers.
        m.f.driver.key(kbCtrlY).type("C:/pkgs").click(buttonX, okY);
        Chosen first = choose(new TChooseDirDialog("C:/KAVRO", True));
        ASSERT_TRUE(first.ok);
        ASSERT_EQ(first.buffer, "C:/pkgs");

        // The next dialog: the list opens, Enter takes the entry under its cursor.
        auto* d = new TChooseDirDialog("C:/KAVRO", False);
        TPoint offered;
        std::string taken;
        w.open(m.f.driver);
        m.f.driver.then([&] { offered = m.f.driver.find("C:/pkgs"); });
        m.f.driver.key(kbEnter).then([&] { taken = nameShown(m.f.driver); });
        m.f.driver.click(buttonX, okY);
        Chosen second = choose(d);
        // Under the name line, below the line's own text (the newest entry).
        EXPECT_EQ(offered.y, nameY + 3);
        EXPECT_EQ(taken, "C:/pkgs");
        EXPECT_TRUE(second.ok);
        EXPECT_EQ(second.buffer, "C:/pkgs");
        // Entry 0 of history list 111 holds the directory chosen.
        EXPECT_EQ(historyStr(111, 0), "C:/pkgs");
    }
}

TEST(ChooseDirDialog, NamesWithBlanksAndNonAsciiBytes) {
    struct Case {
        std::string name;
        std::string shown; // in the tree
    } cases[] = {
        {"my dir", "my dir"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"caf\xE9", "caf\xEF\xBF\xBD"}, // a Latin-1 byte, drawn as U+FFFD
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        PageMachine m;
        // Every case's folder is made each time, so the wanted one is found among siblings.
        for (const auto& other : cases)
            m.makeDirC("names/" + other.name);
        auto* d = new TChooseDirDialog("C:/names", False);
        const std::string dir = "c:/names/" + c.name;
        std::vector<std::string> dirs = treeDirs(d);
        auto at = std::find(dirs.begin(), dirs.end(), dir);
        ASSERT_NE(at, dirs.end());
        int row = int(at - dirs.begin());
        std::string treeRow, name;
        m.f.driver.key(kbAltT);
        // Down is pressed from the focused row to the wanted entry's row, so Change takes that
        // entry.
        for (int i = d->dirList->focused; i < row; ++i)
            m.f.driver.key(kbDown);
        m.f.driver.then([&] { treeRow = screenText(m.f.driver, treeX0, treeX1, treeY + row); });
        m.f.driver.key(kbAltC).then([&] { name = nameText(d); }).click(buttonX, okY);
        Chosen r = choose(d);
        EXPECT_NE(treeRow.find("─" + c.shown), std::string::npos) << treeRow;
        EXPECT_EQ(name, dir);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.buffer, dir);
        EXPECT_TRUE(dos::dirExists(r.buffer.c_str()));
    }
}

TEST(ChooseDirDialog, OpensOnADirectoryWithThousandsOfSubdirectories) {
    PageMachine m;
    std::string many = m.makeDirC("many");
    for (int i = 0; i < 3000; ++i) {
        char name[8];
        // "%04d" gives d0000 to d2999, so names sort in creation order and the last entry is
        // d2999.
        std::snprintf(name, sizeof name, "d%04d", i);
        fs::create_directory(many + "/" + name);
    }
    auto* d = new TChooseDirDialog("C:/many", False);
    // Drives, c:/ and c:/many, then the 3000 subdirectories.
    ASSERT_EQ(d->dirList->list().size(), 3003u);
    std::string lastRow, name;
    m.f.driver.key(kbAltT).key(kbEnd).then(
        [&] { lastRow = screenText(m.f.driver, treeX0, treeX1, treeY + 9); });
    m.f.driver.key(kbAltC).then([&] { name = nameText(d); }).click(buttonX, okY);
    Chosen r = choose(d);
    EXPECT_EQ(lastRow, "     └─d2999");
    EXPECT_EQ(name, "c:/many/d2999");
    EXPECT_TRUE(r.ok);
}

TEST(ChooseDirDialog, ChangeOnADriveThatCannotBeUsedDoesNothing) {
    struct Case {
        const char* entry;
        std::vector<ushort> keys; // in the tree, whose cursor starts on b:/x
    } cases[] = {{"b:/x", {}}, {"b:/", {kbUp}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        PageMachine m;
        // Drive B: is mapped to a folder that does not exist.
        dos::configure({{"KIRNEX_DRIVE_C", m.f.driveC},
                        {"KIRNEX_DRIVE_A", m.f.driveA},
                        {"KIRNEX_DRIVE_B", m.f.root + "/gone"},
                        {"HOME", m.f.root}});
        // A tree can start at a path that cannot be reached, shown as given, in lower case.
        auto* d = new TChooseDirDialog("B:/x", True);
        Snapshot before, after;
        m.f.driver.key(kbAltT);
        for (ushort k : c.keys)
            m.f.driver.key(k);
        m.f.driver.then([&] { before = snapshot(d); });
        m.f.driver.click(buttonX, changeY).then([&] { after = snapshot(d); }).key(kbEsc);
        choose(d);
        EXPECT_EQ(before.focused, c.entry);
        EXPECT_EQ(after.dirs, before.dirs);
        EXPECT_EQ(after.focused, before.focused);
        // Change on either entry leaves the tree, its cursor, the name line and the disk as they
        // were.
        EXPECT_EQ(after.treeDir, "b:/x");
        EXPECT_EQ(after.name, "B:/x");
        EXPECT_FALSE(fs::exists(m.f.root + "/gone"));
    }
}

TEST(ChooseDirDialog, ShowsTheDrivesWhenTheCurrentDirectoryIsGone) {
    for (const char* initial : {"", "KAVRO"}) {
        SCOPED_TRACE(std::string("initial \"") + initial + "\"");
        PageMachine m;
        std::string gone = m.f.root + "/gone";
        fs::create_directory(gone);
        fs::current_path(gone);
        // Removing the folder after entering it leaves the process in a directory that no longer
        // exists.
        fs::remove(gone);
        auto* d = new TChooseDirDialog(initial, False);
        EXPECT_EQ(d->dirList->directory(), "Drives");
        EXPECT_EQ(treeDirs(d), (std::vector<std::string>{"Drives", "a:/", "c:/", "/"}));
        EXPECT_EQ(nameText(d), initial);
        // The tree can be used from there.
        std::string name;
        // The cursor starts on Drives; two Downs pass a:/ and stop on c:/, and Alt+C changes to
        // it.
        m.f.driver.key(kbAltT).key(kbDown).key(kbDown).key(kbAltC).then(
            [&] { name = nameText(d); });
        m.f.driver.click(buttonX, okY);
        Chosen r = choose(d);
        EXPECT_EQ(name, "c:/");
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.buffer, "c:/");
    }
}
