// File editors: files loaded byte for byte and written back the same, what a
// missing, unreadable or odd file gives, the editorDialog questions of valid(),
// and the file-source seam.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tv/file_editor.h"
#include "tv/scroll_bar.h"
#include "tv/testing/headless_app.h"

namespace {

// One call the recording dialog saw: which dialog was asked for and the file name passed with it.
struct DialogCall {
    int dialog;
    std::string fileName;
};

// Shared by every test; SetUp empties it and resets dialogAnswer to cmCancel, so each test starts
// with no calls and an answer that refuses.
std::vector<DialogCall> dialogCalls;
ushort dialogAnswer = cmCancel;

// Installed as TEditor::editorDialog; the first variadic argument is read as a file name except
// for edOutOfMemory, which is treated as carrying none, and every call returns whatever
// dialogAnswer holds at that moment.
ushort recordingDialog(int dialog, ...) {
    va_list ap;
    va_start(ap, dialog);
    std::string name = dialog == edOutOfMemory ? "" : va_arg(ap, const char*);
    va_end(ap);
    dialogCalls.push_back({dialog, name});
    return dialogAnswer;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary and truncating, with an explicit length, so CR LF pairs and NUL bytes land exactly and
// nothing from an earlier case is left behind.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A temporary folder, a headless screen, and the recording dialog hook; all undone after.
class FileEditorTest : public ::testing::Test {
protected:
    // mkdtemp rewrites the XXXXXX inside pattern's own buffer, giving each test a fresh folder;
    // the hook is installed before any editor exists because the constructor already reports read
    // errors.
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "file_editor_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        dialogCalls.clear();
        dialogAnswer = cmCancel;
        TEditor::editorDialog = recordingDialog;
    }
    // Both the dialog hook and the file source are static, so they are put back here or a replaced
    // one would reach the next test.
    void TearDown() override {
        TEditor::editorDialog = defEditorDialog;
        TFileEditor::setFileSource(TEditorFileSource());
        ::chmod(dir.c_str(), 0755);
        // The folder path is single-quoted for the shell; the chmod before it gives back
        // permissions a case may have changed.
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string path(const char* name) const { return dir + "/" + name; }
    // The editor goes into the headless desk top so that message() and drawing reach it; each test
    // destroys it with TObject::destroy.
    TFileEditor* open(const std::string& fileName) {
        auto* e = new TFileEditor(TRect(0, 0, 40, 10), nullptr, nullptr, nullptr, fileName.c_str());
        TProgram::deskTop->insert(e);
        return e;
    }

    // Built as a fixture member, so before SetUp runs, which means TProgram::deskTop exists by the
    // time open() inserts into it.
    THeadlessApp app{60, 20};
    std::string dir;
};

// Writes the editor's text as a caller does: the bytes in front of the gap, then those behind it.
std::string writtenBack(const TEditor& e) {
    // The gap sits between curPtr and curPtr + gapLen; for example bufLen 9, curPtr 4, gapLen 100
    // takes buffer[0..4) and then buffer[104..109).
    return std::string(e.buffer, e.curPtr) +
           std::string(e.buffer + e.curPtr + e.gapLen, e.bufLen - e.curPtr);
}

} // namespace

TEST_F(FileEditorTest, LoadsEveryFileByteForByte) {
    // The length 9 is given so the string keeps its embedded NULs; built from the literal alone it
    // would stop at the first.
    std::string nuls("a\0b\0\0c\r\n", 9);
    std::string longLine(200000, 'L');
    std::string big;
    // Each line ends in CR LF, so the last one leaves an empty 40001st line; the widest, "SET
    // LINE39999=" (14 columns), a tab to column 16 and "value", is 21 columns.
    for (int i = 0; i < 40000; ++i)
        big += "SET LINE" + std::to_string(i) + "=\tvalue\r\n";
    // Line counts treat CR LF as one break and a lone CR or LF as one each, plus the line after
    // the last break: "mixed" gives a, bb, cc, dddd, an empty line and a final empty line, 6.
    // Widths count one column per byte and expand tabs to multiples of 8, so "ab\tc" is 9.
    struct Case {
        const char* what;
        std::string bytes;
        uint lines, longest;
    } cases[] = {
        {"CR LF", "@ECHO OFF\r\nPATH C:\\DOS\r\n", 3, 11},
        {"LF only", "one\ntwo\n", 3, 3},
        {"CR only", "one\rtwo\rthree", 3, 5},
        {"mixed", "a\r\nbb\ncc\rdddd\n\r\n", 6, 4},
        {"no final line end", "REM last", 1, 8},
        {"NUL bytes", nuls, 2, 6},
        {"high bytes", "\x82t\xE9\xFF\r\n", 2, 4},
        {"a very long line", longLine + "\r\nshort", 2, 200000},
        {"tabs", "\tx\r\nab\tc", 2, 9},
        {"empty", "", 1, 0},
        {"many lines", big, 40001, 21},
    };
    // One name serves every case; writeFile truncates, so each case sees only its own bytes.
    for (const auto& c : cases) {
        std::string name = path("autoexec.bat");
        writeFile(name, c.bytes);
        TFileEditor* e = open(name);
        EXPECT_EQ(writtenBack(*e), c.bytes) << c.what;
        EXPECT_EQ(e->bufLen, c.bytes.size()) << c.what;
        EXPECT_EQ(e->curPtr, 0u) << c.what << ": the cursor starts at the top";
        // The gap takes all room that does not hold text.
        EXPECT_EQ(e->bufSize, e->bufLen + e->gapLen) << c.what;
        EXPECT_EQ(e->lineCount(), c.lines) << c.what;
        EXPECT_EQ(e->longestLine(), c.longest) << c.what;
        EXPECT_FALSE(e->modified) << c.what;
        EXPECT_TRUE(e->valid(cmValid)) << c.what;
        // Moving the cursor moves the gap, not the text.
        message(e, evCommand, cmTextEnd, nullptr);
        // Moving to the end and then up one line shifts the gap into the text; writtenBack must
        // still match, so the bytes moved across the gap are unchanged.
        message(e, evCommand, cmLineUp, nullptr);
        EXPECT_EQ(writtenBack(*e), c.bytes) << c.what << " after moving";
        TObject::destroy(e);
    }
    // Not even the empty file leads to a dialog.
    EXPECT_TRUE(dialogCalls.empty());
}

// A missing file, a missing folder, and a name below a regular file (ENOTDIR); all three count as
// missing.
TEST_F(FileEditorTest, MissingFileIsAnEmptyTextWithoutAMessage) {
    for (std::string name :
         {path("nothing.bat"), path("no/such/dir.bat"), path("autoexec.bat") + "/below-a-file"}) {
        // Rewritten every round so the third name always has a regular file as its parent.
        writeFile(path("autoexec.bat"), "x");
        TFileEditor* e = open(name);
        EXPECT_EQ(e->bufLen, 0u) << name;
        EXPECT_EQ(e->lineCount(), 1u) << name;
        EXPECT_TRUE(e->valid(cmValid)) << name;
        // An empty, unmodified text has nothing to ask about.
        EXPECT_TRUE(e->valid(cmOK)) << name;
        EXPECT_EQ(e->fileName, name);
        TObject::destroy(e);
    }
    EXPECT_TRUE(dialogCalls.empty());
}

TEST_F(FileEditorTest, UnreadableFileIsReportedAndLeavesTheTextEmpty) {
    struct Case {
        const char* what;
        std::string name;
        bool needsNonRoot;
        std::string why; // readError()
    } cases[] = {
        {"a directory of that name", path("adir"), false, "not a regular file"},
        {"no permission", path("secret.bat"), true, "Permission denied"},
        // Opened blocking, a pipe without a writer would hang the editor.
        {"a pipe", path("pipe"), false, "not a regular file"},
        {"a device, through a link", path("zero"), false, "not a regular file"},
    };
    ASSERT_EQ(::mkdir(path("adir").c_str(), 0755), 0);
    writeFile(path("secret.bat"), "SET SECRET=1\r\n");
    // Mode 0 takes read permission from everyone except root.
    ASSERT_EQ(::chmod(path("secret.bat").c_str(), 0), 0);
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", path("zero").c_str()), 0);
    for (const auto& c : cases) {
        dialogCalls.clear();
        if (c.needsNonRoot && ::geteuid() == 0) {
            // Root reads a file whatever its mode: the case runs as nobody, in a child.
            ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
            // The block runs in a child, which switches group before user, since once root is
            // given up setgid would be refused; exit 2 means the switch failed and exit 1 a wrong
            // outcome, so any failure shows as a non-zero exit.
            EXPECT_EXIT(
                {
                    if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(2);
                    TFileEditor* e = open(c.name);
                    bool asExpected = dialogCalls.size() == 1 && e->bufLen == 0 &&
                                      !e->valid(cmValid) && e->readError() == c.why;
                    std::_Exit(asExpected ? 0 : 1);
                },
                ::testing::ExitedWithCode(0), "")
                << c.what << " (as nobody)";
            // As root the file would be readable, so the in-process checks below are skipped.
            continue;
        }
        TFileEditor* e = open(c.name);
        // ASSERT, so that a missing dialog stops the case before dialogCalls[0] is read.
        ASSERT_EQ(dialogCalls.size(), 1u) << c.what;
        EXPECT_EQ(dialogCalls[0].dialog, edReadError) << c.what;
        EXPECT_EQ(dialogCalls[0].fileName, c.name) << c.what;
        EXPECT_EQ(e->bufLen, 0u) << c.what;
        EXPECT_FALSE(e->valid(cmValid)) << c.what;
        EXPECT_EQ(e->readError(), c.why) << c.what;
        // A failed load leaves the text unmodified, so other commands pass without a question.
        EXPECT_TRUE(e->valid(cmOK)) << c.what << ": nothing modified, nothing to ask";
        TObject::destroy(e);
    }
}

TEST_F(FileEditorTest, ValidAsksBeforeModifiedTextIsLeft) {
    std::string name = path("autoexec.bat");
    writeFile(name, "old\r\n");
    // cmCancel refuses and keeps the change; cmNo accepts, leaves the file as it was and clears
    // modified; cmYes writes "old\r\nnew" and clears modified.
    struct Case {
        ushort answer;
        bool valid;
        std::string fileAfter;
        bool modifiedAfter;
    } cases[] = {
        {cmCancel, false, "old\r\n", true},
        {cmNo, true, "old\r\n", false},
        {cmYes, true, "old\r\nnew", false},
    };
    for (const auto& c : cases) {
        // Reset every round because the cmYes round writes the file.
        writeFile(name, "old\r\n");
        TFileEditor* e = open(name);
        EXPECT_TRUE(e->valid(cmOK)) << "unmodified: no question";
        // The cursor goes to the end so "new" lands after "old\r\n".
        message(e, evCommand, cmTextEnd, nullptr);
        e->insertText("new", 3, False);
        // Cleared so only the question asked by valid(cmOK) is counted.
        dialogCalls.clear();
        dialogAnswer = c.answer;
        EXPECT_EQ(e->valid(cmOK), c.valid) << c.answer;
        ASSERT_EQ(dialogCalls.size(), 1u);
        EXPECT_EQ(dialogCalls[0].dialog, edSaveModify);
        EXPECT_EQ(dialogCalls[0].fileName, name);
        EXPECT_EQ(readFile(name), c.fileAfter) << c.answer;
        EXPECT_EQ(bool(e->modified), c.modifiedAfter) << c.answer;
        dialogCalls.clear();
        // Even after cmCancel, while the text is still modified, cmValid asks nothing.
        EXPECT_TRUE(e->valid(cmValid)) << "cmValid asks nothing";
        EXPECT_TRUE(dialogCalls.empty());
        TObject::destroy(e);
    }
}

// With the default dialog, the save question counts as cancelled: cmOK and cmCancel are both
// refused and the file stays as it was.
TEST_F(FileEditorTest, DefaultDialogAnswersCancel) {
    TEditor::editorDialog = defEditorDialog;
    std::string name = path("autoexec.bat");
    writeFile(name, "old\r\n");
    TFileEditor* e = open(name);
    message(e, evCommand, cmTextEnd, nullptr);
    e->insertText("\r\nREM added\r\n", 13, False);
    EXPECT_FALSE(e->valid(cmOK));
    EXPECT_FALSE(e->valid(cmCancel));
    EXPECT_TRUE(e->valid(cmValid));
    EXPECT_EQ(readFile(name), "old\r\n");
    TObject::destroy(e);
    // path("") is the folder itself, which is not a regular file, so the default dialog is also
    // asked about a read error.
    TFileEditor* dir = open(path(""));
    EXPECT_FALSE(dir->valid(cmValid)) << "a read error with the default dialog";
    TObject::destroy(dir);
}

// The name is pointed at a folder after loading; cmYes leads to a save, whose failure is the
// second dialog, and valid returns False with the text still modified.
TEST_F(FileEditorTest, SaveFailureIsReported) {
    std::string name = path("autoexec.bat");
    writeFile(name, "old");
    TFileEditor* e = open(name);
    e->insertText("x", 1, False);
    ASSERT_EQ(::mkdir(path("in-the-way").c_str(), 0755), 0);
    e->fileName = path("in-the-way");
    dialogAnswer = cmYes;
    dialogCalls.clear();
    EXPECT_FALSE(e->valid(cmOK));
    ASSERT_EQ(dialogCalls.size(), 2u);
    EXPECT_EQ(dialogCalls[1].dialog, edWriteError);
    EXPECT_EQ(dialogCalls[1].fileName, path("in-the-way"));
    EXPECT_TRUE(e->modified);
    TObject::destroy(e);
}

TEST_F(FileEditorTest, FileSourceSeamIsUsedForReadingAndWriting) {
    std::vector<std::string> asked;
    std::string written;
    TEditorFileSource source;
    // Answers by name: two names give fixed outcomes, and every other name is read as the nine
    // bytes below.
    source.read = [&](const char* fileName, const std::function<char*(size_t)>& room) {
        asked.push_back(fileName);
        TEditorReadResult r;
        std::string name = fileName;
        if (name == "C:/missing.bat") {
            r.outcome = TEditorReadResult::missing;
        } else if (name == "C:/locked.bat") {
            r.outcome = TEditorReadResult::failed;
            r.error = EACCES;
        } else {
            // A file that turns out longer than first thought: room is asked twice.
            char* p = room(4);
            std::memcpy(p, "ab\r\n", 4);
            // room(9) keeps the four bytes already put, so only the tail is copied at p + 4;
            // length 9 tells the editor how much is text.
            p = room(9);
            std::memcpy(p + 4, "cdefg", 5);
            r.outcome = TEditorReadResult::read;
            r.length = 9;
        }
        return r;
    };
    source.write = [&](const char* fileName, std::string_view first, std::string_view second) {
        written = std::string(fileName) + ":" + std::string(first) + std::string(second);
        return 0;
    };
    TFileEditor::setFileSource(source);

    // Not a host path; it only ever reaches the installed read.
    TFileEditor* e = open("C:/autoexec.bat");
    EXPECT_EQ(e->text(), "ab\r\ncdefg");
    EXPECT_EQ(e->lineCount(), 2u);
    EXPECT_TRUE(e->valid(cmValid));
    // Moving one line down puts the cursor at the start of "cdefg", so X lands right after
    // "ab\r\n".
    message(e, evCommand, cmLineDown, nullptr);
    e->insertText("X", 1, False);
    dialogAnswer = cmYes;
    EXPECT_TRUE(e->valid(cmOK));
    // The write lambda joins first and second, so the check holds wherever the text is split
    // between them.
    EXPECT_EQ(written, "C:/autoexec.bat:ab\r\nXcdefg");
    TObject::destroy(e);

    dialogCalls.clear();
    TFileEditor* missing = open("C:/missing.bat");
    EXPECT_TRUE(missing->valid(cmValid));
    // A missing file leaves readError empty and raises no dialog.
    EXPECT_EQ(missing->readError(), "");
    EXPECT_TRUE(dialogCalls.empty());
    TObject::destroy(missing);

    TFileEditor* locked = open("C:/locked.bat");
    EXPECT_FALSE(locked->valid(cmValid));
    // failed with EACCES gives the C library's text for that error.
    EXPECT_EQ(locked->readError(), "Permission denied");
    ASSERT_EQ(dialogCalls.size(), 1u);
    EXPECT_EQ(dialogCalls[0].dialog, edReadError);
    EXPECT_EQ(dialogCalls[0].fileName, "C:/locked.bat");
    EXPECT_EQ(locked->bufLen, 0u);
    TObject::destroy(locked);
    // Each open asks the source exactly once, in the order the editors were opened.
    EXPECT_EQ(asked,
              (std::vector<std::string>{"C:/autoexec.bat", "C:/missing.bat", "C:/locked.bat"}));
}

// 30 lines ending in CR LF plus a line of 70 w's make 31 lines; in 10 rows the vertical range is
// 31 − 10 = 21, and the horizontal range is 70 + 1 (a column past the end) − 40 = 31; each page
// step equals the view's size.
TEST_F(FileEditorTest, ScrollBarsTakeTheirRangesFromTheLoadedFile) {
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    text += std::string(70, 'w');
    writeFile(path("autoexec.bat"), text);
    auto* h = new TScrollBar(TRect(1, 11, 41, 12));
    auto* v = new TScrollBar(TRect(41, 1, 42, 11));
    auto* e = new TFileEditor(TRect(1, 1, 41, 11), h, v, nullptr, path("autoexec.bat").c_str());
    TProgram::deskTop->insert(h);
    TProgram::deskTop->insert(v);
    TProgram::deskTop->insert(e);
    EXPECT_EQ(v->maxVal, 31 - 10);
    EXPECT_EQ(h->maxVal, 70 + 1 - 40);
    EXPECT_EQ(v->value, 0);
    EXPECT_EQ(h->value, 0);
    EXPECT_EQ(v->pgStep, 10);
    EXPECT_EQ(h->pgStep, 40);
    TScreen::flush();
    // The top row shows the start of the file, padded with spaces to the editor's 40 columns.
    EXPECT_EQ(app.driver.region(TRect(1, 1, 41, 2))[0], "line 0" + std::string(34, ' '));
}
