// The install sequence in the line mode: every step is asked once, in the
// order of the step table, with the table's titles; what is typed answers as
// the dialogs would, and is recorded as they are.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/plain_steps.h"
#include "app/testing/installer_fixture.h"
#include "steps/steps.h"
#include "tv/line_driver.h"
#include "tv/line_prompt.h"
#include "tv/screen.h"

namespace {

std::string contentOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("-");
}

class PlainMode : public ::testing::Test {
protected:
    InstallerFixture f;
    std::string transcript = f.root + "/transcript.txt";
    std::string record = f.root + "/record.txt";

    // In a death test's child: the whole run in the line mode, its input the
    // text given, its conversation written to `transcript`.
    [[noreturn]] void runPlain(const std::string& input) {
        std::string inputFile = f.root + "/input.txt";
        std::ofstream(inputFile, std::ios::binary) << input;
        FILE* in = std::fopen(inputFile.c_str(), "r");
        FILE* out = std::fopen(transcript.c_str(), "w");
        if (!in || !out) std::abort();
        static TLinePrompt* prompt = new TLinePrompt(in, out, 80);
        static TLineDriver* lines = new TLineDriver(*prompt, "kirnex: ");
        TScreen::setDriver(lines);
        TRunOptions options;
        options.plain = prompt;
        options.recordFile = record;
        f.runInstaller(std::move(options));
    }

    // The titles of the steps asked, in the order they were asked.
    std::vector<std::string> headings() {
        std::vector<std::string> found;
        std::string text = contentOf(transcript);
        for (size_t at = text.find("\n\n"); at != std::string::npos; at = text.find("\n\n", at + 1))
            found.push_back(text.substr(at + 2, text.find('\n', at + 2) - at - 2));
        if (text.starts_with("\n"))
            found.insert(found.begin(), text.substr(1, text.find('\n', 1) - 1));
        return found;
    }
};

} // namespace

TEST_F(PlainMode, EveryStepIsAskedOnceInTheOrderOfTheTable) {
    std::ofstream(f.hostPath("AUTOEXEC.BAT"), std::ios::binary) << "@ECHO OFF\r\n";
    struct Case {
        const char* what;
        bool dos7, tailsEnabled;
        const char* input;
        int exitCode;
        std::vector<TStep> steps;
        const char* recorded;
    };
    const Case cases[] = {
        {"DOS 7, numeric tails enabled: the Question",
         true,
         true,
         "n\nn\n\nA:/\nb\n",
         0,
         {TStep::welcome, TStep::disableNumericTails, TStep::installDir, TStep::packagesDir,
          TStep::autoexec},
         "disable-numeric-tails = no\ninstall-dir = C:/KAVRO\npackages-dir = A:/\n"
         "autoexec = backup\n"},
        {"numeric tails disabled: Enable Numeric Tails",
         false,
         false,
         "\n\nA:/\nno\ne\n",
         2,
         {TStep::welcome, TStep::installDir, TStep::packagesDir, TStep::enableNumericTails,
          TStep::autoexec},
         "install-dir = C:/KAVRO\npackages-dir = A:/\nenable-numeric-tails = no\n"
         "autoexec = leave\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.configureWith({{"KIRNEX_DOS_VERSION", c.dos7 ? "7" : "0"}});
        InstallerFixture::Programs programs;
        programs.numericTailsEnabled = c.tailsEnabled;
        f.fakePrograms(programs);
        EXPECT_EXIT(runPlain(c.input), ::testing::ExitedWithCode(c.exitCode), "");
        std::vector<std::string> expected;
        for (TStep step : c.steps)
            expected.push_back(stepInfo(step).title);
        EXPECT_EQ(headings(), expected) << contentOf(transcript);
        EXPECT_EQ(contentOf(record).substr(contentOf(record).find('\n') + 1), c.recorded);
    }
}

TEST(PlainSteps, TheEditorIsSplitIntoWordsOnlyWhereNoShellIsNeeded) {
    using Words = std::vector<std::string>;
    struct Case {
        const char* editor;
        Words words;
    };
    const Case cases[] = {
        {"vi", {"vi"}},
        {"emacsclient -t", {"emacsclient", "-t"}},
        {"  code  --wait ", {"code", "--wait"}},
        {"/usr/bin/vim -u NONE +set\\ x", {"/usr/bin/vim -u NONE +set\\ x"}},
        // What a shell would read otherwise stays one program's name, never run by one.
        {"vim; rm -rf ~", {"vim; rm -rf ~"}},
        {"nano $(touch /tmp/x)", {"nano $(touch /tmp/x)"}},
        {"'my editor' -w", {"'my editor' -w"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TPlainSteps::editorWords(c.editor), c.words) << c.editor;
}
