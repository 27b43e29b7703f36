// The "Update autoexec.bat" dialog on the headless screen: its layout on
// several screens, the proposed text, the three ways out with the files they
// leave, saves that fail, and the pairing of the four scroll bars.
#include "sysconf/autoexec_dialog.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "dos/drives.h"
#include "dos/testing/temp_drives.h"
#include "sysconf/dos_file_source.h"
#include "tv/file_editor.h"
#include "tv/testing/headless_app.h"
#include "tv/testing/screen_reading.h"
#include "tv/tv.h"

namespace fs = std::filesystem;

namespace {

// The appended text always starts with a line end of its own, so it is simply glued onto the old
// text. After a file that ends in CR LF this leaves an empty line; after one without a final line
// end, the REM line still starts on a line of its own. dir is used twice, once for bin and once
// for the env file.
std::string added(const std::string& dir) {
    return "\r\nREM Following two lines were added by Kirnex, the KAVRO installer\r\nSET PATH=" +
           dir + "/bin;%PATH%\r\nSET KAVRO=" + dir + "/kavro.env\r\n";
}

// The text an editor holds, read around its gap.
std::string textOf(const TEditor* e) {
    // A gap buffer holds the bytes [0, curPtr) before the gap and bufLen - curPtr bytes after it.
    // For example, with bufLen 10, curPtr 4 and gapLen 100, this joins bytes 0-3 and 104-109.
    // Building the strings from pointer and length keeps any NUL bytes.
    return std::string(e->buffer, e->curPtr) +
           std::string(e->buffer + e->curPtr + e->gapLen, e->bufLen - e->curPtr);
}

// Drive C: in a fresh folder, an application on the headless screen, and file
// editors reading DOS paths as the installer's do.
class AutoexecMachine {
public:
    // Installs the DOS file source, so the dialog's editors resolve C:/ paths below the temporary
    // drive. The body runs after drives and ui are both built, in their declaration order.
    explicit AutoexecMachine(int width = 80, int height = 25) : ui(width, height) {
        TFileEditor::setFileSource({readDosFile, {}});
    }
    // Clears the source again, including one that a case replaced with its own, so no later test
    // reads through this machine's drive.
    ~AutoexecMachine() { TFileEditor::setFileSource({}); }

    void writeC(const std::string& name, const std::string& content) {
        // Binary mode, so CR LF, lone CR and NUL bytes reach the file unchanged. The name is
        // passed with its case as given.
        std::ofstream(drives.hostPath(name), std::ios::binary) << content;
    }
    // A file's bytes below drive C:; "-" when there is no such file.
    std::string readC(const std::string& name) {
        std::ifstream in(drives.hostPath(name), std::ios::binary);
        // "-" can stand for a missing file because no content used in these tests is a lone dash.
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("-");
    }

    dos::test::TempDrives drives;
    THeadlessApp ui;
};

// The three-line CR LF startup file that most cases load.
const std::string oldText = "@ECHO OFF\r\nPROMPT $P$G\r\nSET PATH=C:\\DOS;C:\\WINDOWS\r\n";

// Dialog cells on 80 x 25.
constexpr int saveX = 15, backupX = 35, exitX = 55, buttonY = 22;

// The bounds of a dialog's controls, the frame left out, in the order of insertion.
std::vector<TRect> controlRects(TAutoexecDialog* d) {
    // Subview 0 is the dialog's frame. Starting at 1 makes the indexes match the Control values
    // below.
    std::vector<TRect> rects;
    for (size_t i = 1; i < d->subviews().size(); ++i)
        rects.push_back(d->subviews()[i]->getBounds());
    return rects;
}

// Indexes of the controls in the order of insertion.
enum Control {
    // Each pane brings its horizontal bar, vertical bar, editor and heading, in that order, then
    // come the three buttons. These values index both controlRects and the view lists.
    leftHBar,
    leftVBar,
    leftPane,
    leftHeading,
    rightHBar,
    rightVBar,
    rightPane,
    rightHeading,
    saveButton,
    backupButton,
    exitButton
};

// "a-b": the columns a button covers.
std::string columnsOf(const TRect& r) {
    // b.x is exclusive, so {10, 22, 30, 24} gives "10-30", and two buttons that touch share that
    // number.
    return std::to_string(r.a.x) + "-" + std::to_string(r.b.x);
}

} // namespace

TEST(AutoexecDialog, ElevenControlsAsBuiltOnEightyByTwentyFive) {
    AutoexecMachine m(80, 25);
    auto* d = new TAutoexecDialog;
    // The dialog fills the screen. Below, the buttons are 20 wide around 20, 40 and 60 (10-30,
    // 30-50, 50-70, touching but not overlapping), and the panes run from 1 to half - 2 = 38 and
    // from half + 1 = 41 to w - 2 = 78.
    EXPECT_EQ(d->getBounds(), TRect(0, 0, 80, 25));
    // w = 80, h = 25, half = 40, quarter = 20.
    EXPECT_EQ(controlRects(d), (std::vector<TRect>{
                                   {1, 20, 38, 21},  // currentHScrollBar
                                   {38, 3, 39, 20},  // currentVScrollBar
                                   {1, 3, 38, 20},   // currentEditor
                                   {1, 1, 39, 2},    // its heading
                                   {41, 20, 78, 21}, // proposedHScrollBar
                                   {78, 3, 79, 20},  // proposedVScrollBar
                                   {41, 3, 78, 20},  // proposedEditor
                                   {41, 1, 79, 2},   // its heading
                                   {10, 22, 30, 24}, // Save changes
                                   {30, 22, 50, 24}, // Save as backup
                                   {50, 22, 70, 24}, // Exit
                               }));
    // The frame is dropped so that the Control values index this list as they index controlRects.
    std::vector<TView*> views(d->subviews().begin() + 1, d->subviews().end());
    ASSERT_EQ(views.size(), 11u);
    EXPECT_EQ(views[leftHBar], d->currentHScrollBar);
    EXPECT_EQ(views[leftVBar], d->currentVScrollBar);
    EXPECT_EQ(views[leftPane], d->currentEditor);
    EXPECT_EQ(views[rightHBar], d->proposedHScrollBar);
    EXPECT_EQ(views[rightVBar], d->proposedVScrollBar);
    EXPECT_EQ(views[rightPane], d->proposedEditor);
    EXPECT_EQ(d->currentEditor->hScrollBar, d->currentHScrollBar);
    EXPECT_EQ(d->currentEditor->vScrollBar, d->currentVScrollBar);
    EXPECT_EQ(d->proposedEditor->hScrollBar, d->proposedHScrollBar);
    EXPECT_EQ(d->proposedEditor->vScrollBar, d->proposedVScrollBar);
    // Only the right pane is selectable, so neither Tab nor a click can move the focus into the
    // left one.
    EXPECT_TRUE(d->currentEditor->options & ofFramed);
    EXPECT_FALSE(d->currentEditor->options & ofSelectable);
    EXPECT_TRUE(d->proposedEditor->options & ofFramed);
    EXPECT_TRUE(d->proposedEditor->options & ofSelectable);
    // The left heading is a label tied to the left editor. The right heading is checked only for
    // not being one.
    auto* label = dynamic_cast<TLabel*>(views[leftHeading]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->link, d->currentEditor);
    EXPECT_EQ(dynamic_cast<TLabel*>(views[rightHeading]), nullptr)
        << "the right heading is no label";
    // The messages number controls from 1, the way a reader counts them.
    for (int i : {saveButton, backupButton, exitButton})
        EXPECT_NE(dynamic_cast<TButton*>(views[size_t(i)]), nullptr) << "control " << i + 1;
    // The right pane is the dialog's current view: the focus starts there.
    EXPECT_TRUE(d->proposedEditor->state & sfSelected);
    // Disposes the dialog through its shutDown before deleting it, the way the library disposes
    // views.
    TObject::destroy(d);
}

TEST(AutoexecDialog, ButtonsAndPanesOnWiderScreens) {
    struct Case {
        int w, h;
        std::vector<std::string> buttons; // columns of Save changes, Save as backup, Exit
        TRect left, right;                // the two panes
    } cases[] = {
        // quarter = 22, half = 45.
        {90, 30, {"12-32", "35-55", "56-76"}, {1, 3, 43, 25}, {46, 3, 88, 25}},
        // quarter = 30, half = 60: buttons at quarter - 10 ... 3 x quarter + 10,
        // panes from 1 to half - 2 and from half + 1 to w - 2.
        {120, 40, {"20-40", "50-70", "80-100"}, {1, 3, 58, 35}, {61, 3, 118, 35}},
    };
    // For 90 x 30: quarter 22, half 45, three quarters 66, giving buttons 12-32, 35-55 and 56-76.
    // The panes run 1-43 and 46-88 and end at row h - 5 = 25.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        AutoexecMachine m(c.w, c.h);
        auto* d = new TAutoexecDialog;
        std::vector<TRect> r = controlRects(d);
        ASSERT_EQ(r.size(), 11u);
        EXPECT_EQ((std::vector<std::string>{columnsOf(r[saveButton]), columnsOf(r[backupButton]),
                                            columnsOf(r[exitButton])}),
                  c.buttons);
        // The buttons' top row is h - 3, which is 22 on 80 x 25.
        for (int i : {saveButton, backupButton, exitButton})
            EXPECT_EQ(r[size_t(i)].a.y, c.h - 3) << "control " << i + 1;
        EXPECT_EQ(r[leftPane], c.left);
        EXPECT_EQ(r[rightPane], c.right);
        TObject::destroy(d);
    }
}

TEST(AutoexecDialog, PanesSplitTheWidthAndButtonsStayInsideOnEverySize) {
    // Four heights and the 161 widths from 40 to 200: 644 dialogs, each built and destroyed on its
    // own machine.
    for (int h : {12, 25, 43, 60}) {
        for (int w = 40; w <= 200; ++w) {
            std::string size = std::to_string(w) + " x " + std::to_string(h);
            AutoexecMachine m(w, h);
            auto* d = new TAutoexecDialog;
            std::vector<TRect> r = controlRects(d);
            ASSERT_EQ(r.size(), 11u) << size;
            ASSERT_EQ(d->getBounds(), TRect(0, 0, w, h)) << size;
            const TRect &left = r[leftPane], &right = r[rightPane];
            // Each pane framed, its bars on the frame's right and bottom edges;
            // the right pane's frame ends one column in from the dialog's.
            EXPECT_EQ(left.a.x, 1) << size;
            // w - 2 leaves the column inside the dialog's frame for the right pane's own frame.
            EXPECT_EQ(right.b.x, w - 2) << size;
            // The left bar takes column left.b.x, and with a frame on each side, three columns
            // apart leaves one free column between the frames.
            EXPECT_EQ(right.a.x - left.b.x, 3) << size << ": one column between the frames";
            // With an odd width the right pane gets the spare column. At w = 81, half is 40, the
            // left pane runs 1-38 (37 wide) and the right one 41-79 (38 wide).
            int wider = (right.b.x - right.a.x) - (left.b.x - left.a.x);
            EXPECT_TRUE(wider == 0 || wider == 1) << size << ": the right pane takes an odd column";
            for (const TRect* pane : {&left, &right}) {
                EXPECT_EQ(pane->a.y, 3) << size;
                // Panes end at h - 5: on 25 rows at row 20, which the horizontal bar then takes,
                // leaving rows 22-23 to the buttons.
                EXPECT_EQ(pane->b.y, h - 5) << size;
            }
            // Each bar sits just past the editor's exclusive edge, spanning the same rows or
            // columns as the pane.
            EXPECT_EQ(r[leftVBar], TRect(left.b.x, left.a.y, left.b.x + 1, left.b.y)) << size;
            EXPECT_EQ(r[rightVBar], TRect(right.b.x, right.a.y, right.b.x + 1, right.b.y)) << size;
            EXPECT_EQ(r[leftHBar], TRect(left.a.x, left.b.y, left.b.x, left.b.y + 1)) << size;
            EXPECT_EQ(r[rightHBar], TRect(right.a.x, right.b.y, right.b.x, right.b.y + 1)) << size;
            EXPECT_EQ(r[leftHeading].a, TPoint(left.a.x, 1)) << size;
            EXPECT_EQ(r[rightHeading].a, TPoint(right.a.x, 1)) << size;
            // Buttons 20 x 2 in the rows above the bottom edge, centred on a
            // quarter, the half and three quarters of the width (each rounded
            // down), inside the dialog; inside its frame from 44 columns, and
            // apart from 84 (narrower, the rounding can make two share a column).
            int centres[] = {w / 4, w / 2, 3 * (w / 4)};
            for (int i = 0; i < 3; ++i) {
                const TRect& b = r[size_t(saveButton + i)];
                EXPECT_EQ(b.b - b.a, TPoint(20, 2)) << size << ", button " << i + 1;
                EXPECT_EQ(b.b.y, h - 1) << size << ", button " << i + 1;
                EXPECT_EQ(b.a.x + 10, centres[i]) << size << ", button " << i + 1;
                // At w = 43 the first button starts at 43 / 4 - 10 = 0, on the frame. At w = 44 it
                // starts at 1, and the last ends at 33 + 10 = 43 = w - 1.
                EXPECT_GE(b.a.x, w >= 44 ? 1 : 0) << size << ", button " << i + 1;
                EXPECT_LE(b.b.x, w >= 44 ? w - 1 : w) << size << ", button " << i + 1;
                // At w = 83 Save as backup ends at 41 + 10 = 51 while Exit starts at 60 - 10 = 50,
                // one column shared. At 84 the columns are 52 and 53.
                if (i > 0 && w >= 84) {
                    EXPECT_LE(r[size_t(saveButton + i - 1)].b.x, b.a.x)
                        << size << ", button " << i + 1;
                }
            }
            // Each dialog goes before its machine, whose destructor resets the file source.
            TObject::destroy(d);
        }
    }
}

TEST(AutoexecDialog, ProposedTextIsTheOldOneWithTheLinesAdded) {
    // "C:/" plus 256 characters is 259, the longest directory the size of the added text allows
    // for.
    std::string longDir = "C:/" + std::string(256, 'k');
    struct Case {
        const char* what;
        const char* old; // null: no autoexec.bat
        std::string installDir;
    } cases[] = {
        {"CR LF with a final line end", "@ECHO OFF\r\nPROMPT $P$G\r\n", "C:/KAVRO"},
        {"no final line end", "@ECHO OFF\r\nPROMPT $P$G", "C:/KAVRO"},
        {"no file", nullptr, "C:/KAVRO"},
        {"LF only", "@ECHO OFF\nPROMPT $P$G\n", "C:/KAVRO"},
        {"CR only", "@ECHO OFF\rPROMPT $P$G\r", "D:\\tools\\kavro"},
        {"NUL bytes and a tab", "REM \0\0x\tend\r\n", "C:/KAVRO"},
        {"259-character directory", "@ECHO OFF\r\n", longDir},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AutoexecMachine m;
        // strlen stops at the first NUL, so the NUL case is rebuilt from its 13 bytes: "REM ", two
        // NULs, x, a tab, "end", CR LF.
        std::string old = c.old ? std::string(c.old, c.old + std::strlen(c.old)) : "";
        if (std::string(c.what) == "NUL bytes and a tab")
            old = std::string("REM \0\0x\tend\r\n", 13);
        // With no file the left pane stays empty and the right one holds the added text alone.
        if (c.old) m.writeC("AUTOEXEC.BAT", old);
        auto* d = new TAutoexecDialog;
        std::string left, right;
        bool focused = false;
        TCursorState cursor;
        // The queued steps run while the modal dialog executes. then() reads its state once it is
        // up, and Esc ends it.
        m.ui.driver
            .then([&] {
                left = textOf(d->currentEditor);
                right = textOf(d->proposedEditor);
                // sfFocused, not sfSelected: it holds only while the dialog is running on the
                // desktop.
                focused = d->proposedEditor->state & sfFocused;
                cursor = m.ui.driver.cursor();
            })
            .key(kbEsc);
        EXPECT_EQ(d->proposeAndRun(c.installDir.c_str()), cmCancel);
        EXPECT_EQ(left, old);
        EXPECT_EQ(right, old + added(c.installDir));
        EXPECT_TRUE(focused);
        // The cursor stands right behind the added text, at the start of the
        // last (empty) line, in the right pane.
        EXPECT_TRUE(cursor.visible);
        // Column 41 is the right pane's first column. The text ends with a line end, so the cursor
        // is at the start of an empty last line, whatever the old line ends.
        EXPECT_EQ(cursor.where.x, 41);
        EXPECT_EQ(d->proposedEditor->curPtr, d->proposedEditor->bufLen);
        TObject::destroy(d);
        EXPECT_EQ(m.readC("autoexec.zqb"), "-") << "Esc writes nothing";
    }
}

TEST(AutoexecDialog, WaysOutAndTheFilesTheyLeave) {
    // What the right pane holds untouched: the old file with the lines for C:/KAVRO.
    const std::string proposed = oldText + added("C:/KAVRO");
    struct Case {
        const char* way;
        std::function<void(THeadlessDriver&)> script;
        ushort result;
        std::string box; // the Information box's words
        std::string autoexec, backup;
    } cases[] = {
        {"Save changes (Alt+S)", [](THeadlessDriver& d) { d.key(kbAltS); }, cmSaveChanges,
         "Changes have been saved to autoexec.bat. Your old autoexec.bat file is saved as "
         "autoexec.zqb OK",
         proposed, oldText},
        {"Save changes (click)", [](THeadlessDriver& d) { d.click(saveX, buttonY); }, cmSaveChanges,
         "Changes have been saved to autoexec.bat. Your old autoexec.bat file is saved as "
         "autoexec.zqb OK",
         proposed, oldText},
        {"Save as backup", [](THeadlessDriver& d) { d.click(backupX, buttonY); }, cmSaveBackup,
         "Changes have been saved to autoexec.zqb. Your old autoexec.bat is left unaltered. OK",
         oldText, proposed},
        {"Exit", [](THeadlessDriver& d) { d.click(exitX, buttonY); }, cmCancel, "", oldText, "-"},
        {"Esc", [](THeadlessDriver& d) { d.key(kbEsc); }, cmCancel, "", oldText, "-"},
        {"close icon", [](THeadlessDriver& d) { d.click(3, 0); }, cmCancel, "", oldText, "-"},
        {"Enter types a line end", [](THeadlessDriver& d) { d.key(kbEnter).key(kbAltB); },
         cmSaveBackup,
         "Changes have been saved to autoexec.zqb. Your old autoexec.bat is left unaltered. OK",
         oldText, proposed + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        AutoexecMachine m;
        m.writeC("AUTOEXEC.BAT", oldText);
        auto* d = new TAutoexecDialog;
        std::string box, dialogUnderBox;
        c.script(m.ui.driver);
        // Only cases that expect a box queue the step that reads it and the Enter that closes it.
        // The title still being in row 0 shows the dialog under the box.
        if (!c.box.empty())
            m.ui.driver
                .then([&] {
                    box = boxWords(m.ui.driver, "Information");
                    dialogUnderBox = m.ui.driver.find(" Update autoexec.bat ").y == 0 ? "open" : "";
                })
                .key(kbEnter);
        // Each case's script and box steps were queued before this call and are played back while
        // the dialog runs.
        EXPECT_EQ(d->proposeAndRun("C:/KAVRO"), c.result);
        // Every queued step was used, so no key went unread, such as an Enter meant for a box that
        // never came.
        EXPECT_TRUE(m.ui.driver.scriptEmpty());
        TObject::destroy(d);
        EXPECT_EQ(box, c.box);
        if (!c.box.empty()) {
            EXPECT_EQ(dialogUnderBox, "open");
        }
        EXPECT_EQ(m.readC("AUTOEXEC.BAT"), c.autoexec);
        EXPECT_EQ(m.readC("autoexec.zqb"), c.backup);
        // On a case-sensitive host folder, a save that wrote under its own spelling instead of the
        // existing AUTOEXEC.BAT would make this file appear.
        EXPECT_FALSE(fs::exists(m.drives.hostPath("autoexec.bat"))) << "a second startup file";
    }
}

TEST(AutoexecDialog, EditedRightPaneIsWhatGetsSaved) {
    AutoexecMachine m;
    // A longer old file, so that the saved one is shorter than what it replaces.
    std::string longOld = oldText + std::string(3000, 'x') + "\r\n";
    m.writeC("AUTOEXEC.BAT", longOld);
    // An existing backup, to show that Save changes replaces it.
    m.writeC("autoexec.zqb", "an earlier backup, longer than nothing");
    auto* d = new TAutoexecDialog;
    // Everything selected and typed over, a tab and a line end typed; a click on
    // the left pane does not take the focus there.
    m.ui.driver.key(kbCtrlHome).key(kbCtrlEnd, kbShift).type("SET A=1").key(kbTab).key(kbEnter);
    // Column 10, row 5 lies in the left pane. Since that pane is not selectable, the B still lands
    // in the right pane after the line end.
    m.ui.driver.click(10, 5).type("B");
    // The Enter closes the Information box that follows the save.
    m.ui.driver.key(kbAltS).key(kbEnter);
    EXPECT_EQ(d->proposeAndRun("C:/KAVRO"), cmSaveChanges);
    TObject::destroy(d);
    EXPECT_EQ(m.readC("AUTOEXEC.BAT"), "SET A=1\t\r\nB");
    // The backup comes from the left pane, the file as loaded, not from the earlier backup it
    // replaced.
    EXPECT_EQ(m.readC("autoexec.zqb"), longOld) << "the backup is the file as it was loaded";
}

TEST(AutoexecDialog, FailedSavesSayWhyAndKeepTheDialogOpen) {
    const std::string notRegular = "Could not read C:/autoexec.bat: not a regular file OK";
    const std::string refused = "Could not read C:/autoexec.bat; nothing was saved. OK";
    // The regular file written first is removed, so that something else can take its name.
    auto replaceStartupFile = [](AutoexecMachine& m, const std::function<void(const char*)>& make) {
        fs::remove(m.drives.hostPath("AUTOEXEC.BAT"));
        make(m.drives.hostPath("AUTOEXEC.BAT").c_str());
    };
    auto folder = [&](AutoexecMachine& m) {
        replaceStartupFile(m, [](const char* p) { fs::create_directory(p); });
    };
    // A pipe that nobody writes: opened blocking, it would hang the dialog.
    auto pipe = [&](AutoexecMachine& m) {
        replaceStartupFile(m, [](const char* p) { ASSERT_EQ(::mkfifo(p, 0644), 0); });
    };
    auto device = [&](AutoexecMachine& m) {
        // fs::status follows the link to /dev/null, so the kind seen afterwards is a character
        // device.
        replaceStartupFile(m, [](const char* p) { fs::create_symlink("/dev/null", p); });
    };
    // Every read fails with EIO while the file stays a regular one holding oldText. The machine's
    // destructor puts the DOS source back.
    auto readFails = [](AutoexecMachine&) {
        TFileEditor::setFileSource({[](const char*, const std::function<char*(size_t)>&) {
                                        TEditorReadResult r;
                                        r.outcome = TEditorReadResult::failed;
                                        r.error = EIO;
                                        return r;
                                    },
                                    {}});
    };
    struct Case {
        const char* what;
        std::function<void(AutoexecMachine&)> setUp;
        ushort button;
        std::string opening; // the error box as the dialog opens; empty: none
        std::string error;
        std::string autoexec, backup;
        fs::file_type kind = fs::file_type::regular; // what AUTOEXEC.BAT is after
    } cases[] = {
        {"backup in the way on Save changes",
         [](AutoexecMachine& m) { fs::create_directory(m.drives.hostPath("autoexec.zqb")); },
         kbAltS, "", "Could not save c:/autoexec.zqb: Is a directory OK", oldText, "-"},
        {"backup in the way on Save as backup",
         [](AutoexecMachine& m) { fs::create_directory(m.drives.hostPath("autoexec.zqb")); },
         kbAltB, "", "Could not save c:/autoexec.zqb: Is a directory OK", oldText, "-"},
        {"a pipe as the backup on Save as backup",
         [](AutoexecMachine& m) {
             ASSERT_EQ(::mkfifo(m.drives.hostPath("autoexec.zqb").c_str(), 0644), 0);
         },
         kbAltB, "", "Could not save c:/autoexec.zqb: not a regular file OK", oldText, "-"},
        {"autoexec.bat a folder", folder, kbAltS, notRegular, refused, "-", "-",
         fs::file_type::directory},
        {"autoexec.bat a folder, backup", folder, kbAltB, notRegular, refused, "-", "-",
         fs::file_type::directory},
        {"autoexec.bat a pipe", pipe, kbAltS, notRegular, refused, "-", "-", fs::file_type::fifo},
        {"autoexec.bat a pipe, backup", pipe, kbAltB, notRegular, refused, "-", "-",
         fs::file_type::fifo},
        {"autoexec.bat a link to a device", device, kbAltS, notRegular, refused, "-", "-",
         fs::file_type::character},
        // Replacing the link by a file would lose it; the backup is not written either.
        {"autoexec.bat a dangling link",
         [&](AutoexecMachine& m) {
             replaceStartupFile(m, [](const char* p) { fs::create_symlink("nowhere", p); });
         },
         kbAltS, "", "Could not save c:/autoexec.bat: No such file or directory OK", "-", "-",
         fs::file_type::not_found},
        {"autoexec.bat unreadable (EIO)", readFails, kbAltS,
         "Could not read C:/autoexec.bat: Input/output error OK", refused, oldText, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AutoexecMachine m;
        m.writeC("AUTOEXEC.BAT", oldText);
        c.setUp(m);
        auto* d = new TAutoexecDialog;
        std::string opening, dialogUnderOpening, error, stillOpen;
        // The opening box comes before any key the case sends, so it is queued first.
        if (!c.opening.empty())
            m.ui.driver
                .then([&] {
                    opening = boxWords(m.ui.driver, "Error");
                    dialogUnderOpening =
                        m.ui.driver.find(" Update autoexec.bat ").y == 0 ? "open" : "";
                })
                .key(kbEnter);
        // After the failed save, its error box is read and closed. The dialog must still be
        // running under it, and Alt+E then exits, which is why every case answers cmCancel.
        m.ui.driver.key(c.button)
            .then([&] { error = boxWords(m.ui.driver, "Error"); })
            .key(kbEnter)
            .then(
                [&] { stillOpen = m.ui.driver.find(" Update autoexec.bat ").y == 0 ? "open" : ""; })
            .key(kbAltE);
        EXPECT_EQ(d->proposeAndRun("C:/KAVRO"), cmCancel);
        TObject::destroy(d);
        EXPECT_EQ(opening, c.opening);
        if (!c.opening.empty()) {
            EXPECT_EQ(dialogUnderOpening, "open");
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(stillOpen, "open");
        // "-" skips the content check: a folder cannot be read as text, and opening a pipe with no
        // writer would block.
        if (c.autoexec != "-") {
            EXPECT_EQ(m.readC("AUTOEXEC.BAT"), c.autoexec);
        }
        // fs::status follows links: the dangling one shows as not_found, and the one to /dev/null
        // as a character device.
        EXPECT_EQ(fs::status(m.drives.hostPath("AUTOEXEC.BAT")).type(), c.kind);
        // Whatever the case put under the backup's name, such as a folder or a pipe, may stay;
        // only a regular backup file would mean something was written.
        if (c.backup == "-") {
            EXPECT_FALSE(fs::is_regular_file(m.drives.hostPath("autoexec.zqb")));
        }
        // Nothing but what the case made: no new file left behind.
        for (const auto& entry : fs::directory_iterator(m.drives.driveC)) {
            std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "AUTOEXEC.BAT" || name == "autoexec.zqb") << name;
        }
    }
}

// The backup is as private as the startup file it keeps, whichever save makes it.
TEST(AutoexecDialog, BackupTakesTheStartupFilesMode) {
    for (ushort button : {kbAltS, kbAltB}) {
        SCOPED_TRACE(button == kbAltS ? "Save changes" : "Save as backup");
        AutoexecMachine m;
        m.writeC("AUTOEXEC.BAT", oldText);
        m.writeC("autoexec.zqb", "an earlier, world-readable backup");
        // The startup file is owner-only and the earlier backup is 0644. After either save the
        // backup must be owner-only too.
        fs::permissions(m.drives.hostPath("AUTOEXEC.BAT"),
                        fs::perms::owner_read | fs::perms::owner_write);
        fs::permissions(m.drives.hostPath("autoexec.zqb"), fs::perms(0644));
        auto* d = new TAutoexecDialog;
        m.ui.driver.key(button).key(kbEnter);
        // Either save counts; only a refusal would answer cmCancel.
        EXPECT_NE(d->proposeAndRun("C:/KAVRO"), cmCancel);
        TObject::destroy(d);
        EXPECT_EQ(fs::status(m.drives.hostPath("autoexec.zqb")).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(fs::status(m.drives.hostPath("AUTOEXEC.BAT")).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
    }
}

namespace {

// A full disk while the dialog saves: files may not grow past 4 KiB, so the
// backup of a small file could be written and the new autoexec.bat, 10 KB
// longer, cannot: neither is. Prints the boxes' words; exits when the dialog ends.
[[noreturn]] void saveOnAFullDisk(AutoexecMachine& m) {
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG, shown as "File too large",
    // instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto* d = new TAutoexecDialog;
    // The 10000 typed bytes go into the right pane, so the new file exceeds 4096 bytes, while the
    // backup of oldText would fit.
    m.ui.driver.type(std::string(10000, 'y')).key(kbAltS);
    // The box's words go to stderr, where EXPECT_EXIT matches them. The exit code shows that Exit
    // ended the dialog.
    m.ui.driver
        .then([&] { std::fprintf(stderr, "box: %s\n", boxWords(m.ui.driver, "Error").c_str()); })
        .key(kbEnter)
        .key(kbAltE);
    ushort result = d->proposeAndRun("C:/KAVRO");
    std::exit(result == cmCancel ? 0 : 1);
}

} // namespace

TEST(AutoexecDialog, FullDiskLeavesTheStartupFileAsItWas) {
    AutoexecMachine m;
    m.writeC("AUTOEXEC.BAT", oldText);
    // The function runs in a child process, so the file size limit and the ignored signal never
    // reach this test's own process.
    EXPECT_EXIT(saveOnAFullDisk(m), ::testing::ExitedWithCode(0),
                "box: Could not save c:/autoexec.bat: File too large OK");
    // The files are checked from here, as the child left them.
    EXPECT_EQ(m.readC("AUTOEXEC.BAT"), oldText);
    EXPECT_EQ(m.readC("autoexec.zqb"), "-") << "both files or neither";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m.drives.driveC))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"AUTOEXEC.BAT"}))
        << "no half-written file stays behind";
}

namespace {

// Sixty numbered lines, the last ones wide: both panes scroll both ways.
std::string longFile() {
    std::string s;
    for (int i = 1; i <= 60; ++i)
        s += "LINE " + std::to_string(i) + (i > 55 ? std::string(70, '-') + "|" : "") + "\r\n";
    return s;
}

// Scroll bar cells on 80 x 25: the vertical bars' down arrows at row 19, the
// horizontal bars' right arrows in row 20.
constexpr int leftVX = 38, rightVX = 78, downY = 19;
// The horizontal bars span columns 1-37 and 41-77 in row 20, so their right arrows are at 37 and
// 77.
constexpr int leftHRightX = 37, rightHRightX = 77, hY = 20;

struct Bars {
    int leftV, rightV, leftH, rightH;
    friend bool operator==(const Bars&, const Bars&) = default;
    // Prints all four values when a comparison fails.
    friend std::ostream& operator<<(std::ostream& o, const Bars& b) {
        return o << "left " << b.leftV << "/" << b.leftH << ", right " << b.rightV << "/"
                 << b.rightH;
    }
};

} // namespace

TEST(AutoexecDialog, ScrollBarsArePairedOnlyWhenPressed) {
    struct Case {
        const char* what;
        std::function<void(THeadlessDriver&)> script;
        Bars after;
    } cases[] = {
        // Ctrl+End moved the right pane to its end (65 lines in 17 rows: 48);
        // the left pane stays.
        {"keyboard scrolling", [](THeadlessDriver&) {}, {0, 48, 0, 0}},
        // The left bar's value (0) goes to the right bar first, then the
        // left one steps.
        {"left down arrow", [](THeadlessDriver& d) { d.click(leftVX, downY); }, {1, 0, 0, 0}},
        // The right bar's 48 goes to the left bar, whose range ends at 44 (61
        // lines in 17 rows).
        {"right down arrow", [](THeadlessDriver& d) { d.click(rightVX, downY); }, {44, 48, 0, 0}},
        // A page is the pane's height.
        {"left page area", [](THeadlessDriver& d) { d.click(leftVX, downY - 2); }, {17, 0, 0, 0}},
        {"left right arrow", [](THeadlessDriver& d) { d.click(leftHRightX, hY); }, {0, 48, 1, 0}},
        // Each press pairs only the bars of its own direction.
        {"right right arrow, then left down arrow",
         [](THeadlessDriver& d) { d.click(rightHRightX, hY).click(leftVX, downY); },
         {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AutoexecMachine m;
        m.writeC("AUTOEXEC.BAT", longFile());
        auto* d = new TAutoexecDialog;
        Bars bars{};
        std::string leftTop, rightTop;
        // Every case starts from this Ctrl+End, so the right pane's vertical bar reads 48 before
        // the script runs.
        m.ui.driver.key(kbCtrlEnd); // already there: the bars take the cursor's place
        c.script(m.ui.driver);
        m.ui.driver
            .then([&] {
                // The values are read while the dialog still runs, after the script's clicks.
                bars = {d->currentVScrollBar->value, d->proposedVScrollBar->value,
                        d->currentHScrollBar->value, d->proposedHScrollBar->value};
                // Row 3 is each pane's top row: columns 1-38 on the left and 41-78 on the right.
                leftTop = screenText(m.ui.driver, 1, 38, 3);
                rightTop = screenText(m.ui.driver, 41, 78, 3);
            })
            .key(kbEsc);
        d->proposeAndRun("C:/KAVRO");
        TObject::destroy(d);
        EXPECT_EQ(bars, c.after);
        // Each pane shows the position of its own bars.
        auto expectedTop = [](int line, int column) {
            std::string s = "LINE " + std::to_string(line + 1);
            if (line + 1 > 55) s += std::string(70, '-') + "|";
            s = column < int(s.size()) ? s.substr(size_t(column)) : "";
            s = s.substr(0, 37);
            while (!s.empty() && s.back() == ' ')
                s.pop_back();
            return s;
        };
        EXPECT_EQ(leftTop, expectedTop(bars.leftV, bars.leftH));
        // Lines past 60 are the added text, not "LINE n", so the right top line is checked only
        // above that.
        if (bars.rightV < 60) {
            EXPECT_EQ(rightTop, expectedTop(bars.rightV, bars.rightH));
        }
    }
}

TEST(AutoexecDialog, FiveMegabyteFileIsSavedByteForByte) {
    AutoexecMachine m;
    std::string big;
    for (int i = 0; big.size() < (5u << 20); ++i)
        big += "SET V" + std::to_string(i) + (i % 7 ? "=x\r\n" : "=\ty\n") + (i % 11 ? "" : "\r");
    m.writeC("AUTOEXEC.BAT", big);
    auto* d = new TAutoexecDialog;
    m.ui.driver.key(kbAltS).key(kbEnter);
    EXPECT_EQ(d->proposeAndRun("C:/KAVRO"), cmSaveChanges);
    TObject::destroy(d);
    // EXPECT_TRUE on ==, so a failure does not print two 5 MiB strings.
    EXPECT_TRUE(m.readC("AUTOEXEC.BAT") == big + added("C:/KAVRO"));
    EXPECT_TRUE(m.readC("autoexec.zqb") == big);
}

TEST(AutoexecDialog, FollowsTheScreenWhenItChangesSize) {
    std::vector<TRect> built90x30;
    {
        // The reference layout comes from a dialog built fresh at 90 x 30, on its own machine,
        // destroyed before the resized one is made.
        AutoexecMachine fresh(90, 30);
        auto* d = new TAutoexecDialog;
        built90x30 = controlRects(d);
        TObject::destroy(d);
    }
    AutoexecMachine m;
    m.writeC("AUTOEXEC.BAT", oldText);
    auto* d = new TAutoexecDialog;
    std::vector<TRect> after;
    TRect dialogAfter;
    std::string buttons;
    // The screen grows while the dialog runs, and the bounds are read after the dialog has
    // followed it.
    m.ui.driver.resize(90, 30).then([&] {
        dialogAfter = d->getBounds();
        after = controlRects(d);
        // Row 27 is h - 3 on 30 rows, the buttons' top row, so the caption shows they were redrawn
        // there.
        buttons = screenText(m.ui.driver, 0, 90, 27);
    });
    m.ui.driver.key(kbEsc);
    d->proposeAndRun("C:/KAVRO");
    TObject::destroy(d);
    EXPECT_EQ(dialogAfter, TRect(0, 0, 90, 30));
    EXPECT_EQ(after, built90x30) << "as if built on 90 x 30";
    ASSERT_EQ(after.size(), 11u);
    EXPECT_EQ(columnsOf(after[saveButton]) + " " + columnsOf(after[backupButton]) + " " +
                  columnsOf(after[exitButton]),
              "12-32 35-55 56-76");
    EXPECT_NE(buttons.find("Save changes"), std::string::npos) << buttons;
}

TEST(AutoexecDialog, RerunProposesTheFileAsItIsWhenItHoldsTheLines) {
    const std::string withLines = oldText + added("C:/KAVRO");
    std::string edited = withLines;
    // Replaces the 11 characters "/bin;%PATH%", so the PATH line no longer matches the one the
    // dialog would add.
    edited.replace(edited.find("/bin;%PATH%"), 11, "/bin;C:\\DOS");
    struct Case {
        const char* what;
        std::optional<std::string> old; // none: no autoexec.bat
        std::string proposed;
    } cases[] = {
        {"the lines for this folder", withLines, withLines},
        {"the lines followed by the user's own", withLines + "SET TEMP=C:\\TMP\r\n",
         withLines + "SET TEMP=C:\\TMP\r\n"},
        {"the last line without its line end",
         oldText + added("C:/KAVRO").substr(0, added("C:/KAVRO").size() - 2),
         oldText + added("C:/KAVRO").substr(0, added("C:/KAVRO").size() - 2)},
        {"the lines for another folder", oldText + added("C:/OTHER"),
         oldText + added("C:/OTHER") + added("C:/KAVRO")},
        {"the lines for a longer folder name", oldText + added("C:/KAVRO2"),
         oldText + added("C:/KAVRO2") + added("C:/KAVRO")},
        {"the lines edited", edited, edited + added("C:/KAVRO")},
        {"the lines in another order",
         oldText + "SET KAVRO=C:/KAVRO/kavro.env\r\nSET PATH=C:/KAVRO/bin;%PATH%\r\n",
         oldText + "SET KAVRO=C:/KAVRO/kavro.env\r\nSET PATH=C:/KAVRO/bin;%PATH%\r\n" +
             added("C:/KAVRO")},
        {"the lines with LF line ends",
         oldText + "REM Following two lines were added by Kirnex, the KAVRO installer\n"
                   "SET PATH=C:/KAVRO/bin;%PATH%\nSET KAVRO=C:/KAVRO/kavro.env\n",
         oldText +
             "REM Following two lines were added by Kirnex, the KAVRO installer\n"
             "SET PATH=C:/KAVRO/bin;%PATH%\nSET KAVRO=C:/KAVRO/kavro.env\n" +
             added("C:/KAVRO")},
        {"no file", std::nullopt, added("C:/KAVRO")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AutoexecMachine m;
        if (c.old) m.writeC("AUTOEXEC.BAT", *c.old);
        auto* d = new TAutoexecDialog;
        std::string right;
        // The right pane is read as soon as the dialog is up, and Esc leaves it.
        m.ui.driver.then([&] { right = textOf(d->proposedEditor); }).key(kbEsc);
        EXPECT_EQ(d->proposeAndRun("C:/KAVRO"), cmCancel);
        TObject::destroy(d);
        EXPECT_EQ(right, c.proposed);
    }
}

TEST(AutoexecDialog, SaveOfTheFileAsLoadedWritesNothingAndKeepsTheBackup) {
    const std::string withLines = oldText + added("C:/KAVRO");
    const std::string box = "C:/autoexec.bat already holds these lines; nothing was changed. OK";
    struct Case {
        const char* what;
        std::function<void(THeadlessDriver&)> script;
        ushort result;
        std::string box, autoexec, backup;
    } cases[] = {
        {"Save changes", [](THeadlessDriver& d) { d.key(kbAltS); }, cmSaveChanges, box, withLines,
         oldText},
        {"Save as backup", [](THeadlessDriver& d) { d.key(kbAltB); }, cmSaveBackup, box, withLines,
         oldText},
        {"typed and taken back", [](THeadlessDriver& d) { d.type("x").key(kbBack).key(kbAltS); },
         cmSaveChanges, box, withLines, oldText},
        // Anything else is a save as before: the backup then holds this file.
        {"edited", [](THeadlessDriver& d) { d.type("REM more").key(kbEnter).key(kbAltS); },
         cmSaveChanges,
         "Changes have been saved to autoexec.bat. Your old autoexec.bat file is saved as "
         "autoexec.zqb OK",
         withLines + "REM more\r\n", withLines},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AutoexecMachine m;
        // What an earlier run left: the lines added, the original kept.
        m.writeC("AUTOEXEC.BAT", withLines);
        m.writeC("autoexec.zqb", oldText);
        auto* d = new TAutoexecDialog;
        std::string seen;
        c.script(m.ui.driver);
        m.ui.driver.then([&] { seen = boxWords(m.ui.driver, "Information"); }).key(kbEnter);
        EXPECT_EQ(d->proposeAndRun("C:/KAVRO"), c.result);
        // wroteNothing is true exactly when the "already holds" box appeared, including after a
        // typed x was taken back with Backspace, which makes the pane equal the file again.
        EXPECT_EQ(d->wroteNothing(), c.box == box);
        TObject::destroy(d);
        EXPECT_EQ(seen, c.box);
        EXPECT_EQ(m.readC("AUTOEXEC.BAT"), c.autoexec);
        // Only the edited case replaces the backup, then with the file as it was before this run.
        EXPECT_EQ(m.readC("autoexec.zqb"), c.backup);
    }
}
