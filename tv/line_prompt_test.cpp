// The line mode's prompt: texts reflowed to the width, questions with their
// default, answers by letter or word, end of input and "q" as the way out,
// and nothing written but text and line ends. Input from a memory file is not
// a terminal: each answer is written after its question.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "tv/line_prompt.h"

namespace {

// A prompt reading `input` and writing into a memory file.
struct Conversation {
    explicit Conversation(const std::string& input, int width = 40)
        : in(fmemopen(const_cast<char*>(inputText.assign(input).data()), input.size(), "r")),
          out(open_memstream(&outBuffer, &outSize)),
          prompt(input.empty() ? nullptr : in, out, width) {
        if (input.empty()) {
            // fmemopen refuses a size of 0: an empty input is a stream already at its end.
            empty = std::tmpfile();
            prompt = TLinePrompt(empty, out, width);
        }
    }
    ~Conversation() {
        if (in) std::fclose(in);
        if (empty) std::fclose(empty);
        std::fclose(out);
        std::free(outBuffer);
    }
    std::string written() {
        std::fflush(out);
        return std::string(outBuffer, outSize);
    }
    std::string inputText;
    FILE* in;
    char* outBuffer = nullptr;
    size_t outSize = 0;
    FILE* out;
    FILE* empty = nullptr;
    TLinePrompt prompt;
};

const std::array<const char*, 3> saveChoices = {"~S~ave changes", "Save as ~b~ackup", "~E~xit"};

} // namespace

TEST(LinePrompt, ChoicesAreTakenByLetterWordOrEnter) {
    struct Case {
        const char* input;
        std::optional<size_t> chosen;
    };
    const Case cases[] = {
        {"\n", 0},          {"b\n", 1},
        {"B\n", 1},         {"  e  \n", 2},
        {"exit\n", 2},      {"Save As Backup\n", 1},
        {"x\nb\n", 1},      {"q\n", std::nullopt},
        {"", std::nullopt}, {"save\n", std::nullopt},
        {"e\r\n", 2},
    };
    for (const Case& c : cases) {
        Conversation talk(c.input);
        EXPECT_EQ(talk.prompt.choose(saveChoices, 0), c.chosen) << "input: " << c.input;
        std::string out = talk.written();
        EXPECT_TRUE(
            out.starts_with("Save changes (s), Save as backup (b), Exit (e) [Save changes]: "))
            << out;
        EXPECT_EQ(out.find('\x1b'), std::string::npos);
        // Whatever happened, the output ends its last line.
        EXPECT_TRUE(out.ends_with("\n") || c.chosen) << out;
    }
}

TEST(LinePrompt, AnAnswerThatIsNoChoiceAsksAgain) {
    Conversation talk("maybe\n\n");
    EXPECT_EQ(talk.prompt.choose(saveChoices, 2), 2u);
    EXPECT_EQ(talk.written(),
              "Save changes (s), Save as backup (b), Exit (e) [Exit]: maybe\n"
              "Please answer with one of the letters\nin brackets, or press Enter for Exit.\n"
              "Save changes (s), Save as backup (b), Exit (e) [Exit]: \n");
}

TEST(LinePrompt, AQuestionAnswersTheLineOrTheCurrentValue) {
    struct Case {
        const char* input;
        const char* current;
        std::optional<std::string> answer;
        const char* written;
    };
    const Case cases[] = {
        {"\n", "C:/KAVRO", "C:/KAVRO", "Path [C:/KAVRO]: \n"},
        {" A:/pkgs \n", "", "A:/pkgs", "Path:  A:/pkgs \n"},
        {"", "C:/KAVRO", std::nullopt, "Path [C:/KAVRO]: \n"},
        {"q\n", "x", std::nullopt, "Path [x]: q\n"},
        // The answer read from a file is shown as a terminal echoes it, escape and all
        // made harmless.
        {"a\x1b[Ab\nok\n", "", "ok",
         "Path: a?[Ab\nThe answer holds a control character;\nplease type it again.\nPath: ok\n"},
    };
    for (const Case& c : cases) {
        Conversation talk(c.input);
        EXPECT_EQ(talk.prompt.ask("Path", c.current), c.answer) << c.input;
        EXPECT_EQ(talk.written(), c.written) << c.input;
    }
}

TEST(LinePrompt, TextsAreReflowedToTheWidthAndHoldNoControlCharacter) {
    Conversation talk("", 30);
    talk.prompt.heading("Enable Numeric Tails");
    talk.prompt.say("You have disabled numeric tails in short file names.\n"
                    "That was OK for KAVRO installation\n \n   Do you want to re-enable them?");
    talk.prompt.say("An escape \x1b[31m here");
    talk.prompt.sayVerbatim("  SET PATH=C:/KAVRO/bin;%PATH%   and a long line past the width");
    EXPECT_EQ(talk.written(), "\nEnable Numeric Tails\n"
                              "You have disabled numeric\ntails in short file names.\n"
                              "That was OK for KAVRO\ninstallation\n"
                              // 30 columns: at most 29 on a line.
                              "Do you want to re-enable\nthem?\n"
                              "An escape ?[31m here\n"
                              "  SET PATH=C:/KAVRO/bin;%PATH%   and a long line past the width\n");
}
