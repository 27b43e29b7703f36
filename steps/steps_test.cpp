// The step table: one row a step, each key once, and choices that a dialog,
// an answers file and a line prompt can all tell apart.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "steps/steps.h"

namespace {

char hotLetter(const char* title) {
    const char* tilde = std::strchr(title, '~');
    return tilde && tilde[1] ? char(std::tolower(static_cast<unsigned char>(tilde[1]))) : 0;
}

} // namespace

TEST(StepTable, EveryStepAndEveryKeyIsThereOnce) {
    std::set<std::string> keys;
    for (size_t i = 0; i < stepCount; ++i) {
        const TStepInfo& info = stepInfo(TStep(i));
        EXPECT_EQ(info.step, TStep(i));
        if (!info.key) continue;
        EXPECT_TRUE(keys.insert(info.key).second) << "key given twice: " << info.key;
        EXPECT_EQ(stepOfKey(info.key), TStep(i)) << info.key;
    }
    // Welcome alone is always asked; every other step has a key.
    EXPECT_EQ(keys, (std::set<std::string>{"disable-numeric-tails", "install-dir", "packages-dir",
                                           "enable-numeric-tails", "autoexec"}));
    EXPECT_EQ(stepOfKey("install_dir"), std::nullopt);
    EXPECT_EQ(stepOfKey(""), std::nullopt);
}

TEST(StepTable, ChoicesCanBeToldApart) {
    for (const TStepInfo& info : stepTable) {
        SCOPED_TRACE(info.title);
        std::set<char> letters;
        std::set<std::string> words;
        bool defaultFound = false;
        for (const TStepChoice& c : info.choices) {
            char letter = hotLetter(c.button);
            EXPECT_NE(letter, 0) << c.button;
            // 'q' is the line mode's way out, '?' its listing, 'v' and 'd' its view and edit.
            EXPECT_EQ(std::string("qvd?").find(letter), std::string::npos) << c.button;
            EXPECT_TRUE(letters.insert(letter).second) << "hot letter twice: " << c.button;
            if (c.answer) {
                EXPECT_TRUE(words.insert(c.answer).second) << c.answer;
            }
            defaultFound = defaultFound || c.command == info.defaultCommand;
        }
        EXPECT_TRUE(defaultFound) << "the default is none of the choices";
        // A step with a key can be answered: a path, or at least one word.
        if (info.key) {
            EXPECT_TRUE(isPathStep(info.step) || !words.empty());
        }
        if (isPathStep(info.step)) {
            EXPECT_NE(info.defaultPath, nullptr);
        }
    }
}
