/*
 * Checks the command-line parser and the quoting helpers against each other. Table tests fix how
 * lines split into words and a redirection, which malformed lines are rejected and with which
 * reason, and which words quoting leaves alone. A seeded random test then quotes arbitrary words,
 * alone and joined into whole lines with a redirection, and requires parsing to give exactly those
 * words back. Each loop passes the line as the failure message, so a broken case names itself.
 */
#include "dos/command_line.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace dos {
namespace {

using Words = std::vector<std::string>;

// One accepted line, with the words, redirection target and append flag that parsing must produce;
// an empty redirect means standard output stays where it is.
struct ParseCase {
    const char* line;
    Words words;
    std::string redirect;
    bool append;
};

TEST(ParseCommandLineTest, SplitsWordsAndRedirection) {
    const ParseCase cases[] = {
        {"unzip -o A:/*.zip -d C:/KAVRO > /dev/null",
         {"unzip", "-o", "A:/*.zip", "-d", "C:/KAVRO"},
         "/dev/null",
         false},
        {"regedit /e C:\\TMP\\x HKEY_LOCAL_MACHINE\\System\\CurrentControlSet",
         {"regedit", "/e", "C:\\TMP\\x", "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet"},
         "",
         false},
        {"  a\t b  \t", {"a", "b"}, "", false},
        {"", {}, "", false},
        {" \t ", {}, "", false},
        {"a >out", {"a"}, "out", false},
        {"a>out", {"a"}, "out", false},
        {"a > out", {"a"}, "out", false},
        {"a>>out", {"a"}, "out", true},
        {"a >> out", {"a"}, "out", true},
        {"a > out b", {"a", "b"}, "out", false},
        {"> out a", {"a"}, "out", false},
        {"> \"out file\"", {}, "out file", false},
        {"a >\"x y\"z", {"a"}, "x yz", false},
        {"\"two words\" x", {"two words", "x"}, "", false},
        {"\"tab\there\"", {"tab\there"}, "", false},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}, "", false},
        {"\"\"\"\"", {"\""}, "", false},
        {"pre\"mid dle\"post", {"premid dlepost"}, "", false},
        {"\"\"", {""}, "", false},
        {"a \"\" b", {"a", "", "b"}, "", false},
        {"\"a > b\"", {"a > b"}, "", false},
        {"\"x\">y", {"x"}, "y", false},
        // A backslash never escapes: the quote after it closes the stretch.
        {"\"C:\\DEV\\\" x", {"C:\\DEV\\", "x"}, "", false},
        {"a\\b\\", {"a\\b\\"}, "", false},
        {"caf\xc3\xa9 \x01\x7f", {"caf\xc3\xa9", "\x01\x7f"}, "", false},
    };
    for (const ParseCase& c : cases) {
        CommandLine parsed;
        std::string error;
        // ASSERT rather than EXPECT: once a line is rejected, comparing its words would only add
        // noise, so the test stops here and prints the parser's reason.
        ASSERT_TRUE(parseCommandLine(c.line, parsed, &error)) << c.line << ": " << error;
        EXPECT_EQ(parsed.words, c.words) << c.line;
        EXPECT_EQ(parsed.redirect, c.redirect) << c.line;
        EXPECT_EQ(parsed.append, c.append) << c.line;
    }
}

TEST(ParseCommandLineTest, RejectsMalformedLines) {
    // Each malformed line with the exact text parseCommandLine must put in `error`; "a > > b" and
    // "a >>> b" are expected to fail as a missing file name, not as a second redirection.
    const std::pair<const char*, const char*> cases[] = {
        {"a \"b", "unterminated quote"},
        {"\"", "unterminated quote"},
        {"a \"\"\"", "unterminated quote"},
        {"a \"b\" \"c", "unterminated quote"},
        {"a >", "redirection without a file name"},
        {"a >  \t", "redirection without a file name"},
        {"a >>", "redirection without a file name"},
        {"a > \"\"", "redirection without a file name"},
        {"a > > b", "redirection without a file name"},
        {"a >>> b", "redirection without a file name"},
        {"a > b > c", "more than one output redirection"},
        {"a >> b >c", "more than one output redirection"},
    };
    for (const auto& [line, reason] : cases) {
        CommandLine parsed;
        // Filled before the call so the check below shows that a failed parse leaves `out` as it
        // was rather than half-filled.
        parsed.words = {"untouched"};
        std::string error;
        EXPECT_FALSE(parseCommandLine(line, parsed, &error)) << line;
        EXPECT_EQ(error, reason) << line;
        EXPECT_EQ(parsed.words, Words{"untouched"}) << "output changed for " << line;
        // Repeated with the default null error pointer, where the parse must still report failure.
        EXPECT_FALSE(parseCommandLine(line, parsed)) << "without an error string: " << line;
    }
}

TEST(QuoteArgTest, QuotesOnlyWhatNeedsIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"C:/KAVRO", "C:/KAVRO"},
        {"A:/*.zip", "A:/*.zip"},
        {"HKEY_LOCAL_MACHINE\\System", "HKEY_LOCAL_MACHINE\\System"},
        {"-o", "-o"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"a\tb", "\"a\tb\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {">x", "\">x\""},
        {"a>b", "\"a>b\""},
        {"C:\\DEV\\", "C:\\DEV\\"},
    };
    for (const auto& [word, quoted] : cases)
        EXPECT_EQ(quoteArg(word), quoted) << word;
}

// The "./" goes on before quoting, so "-a b" becomes "./-a b" and then needs quotes; a dash after
// the first byte, as in "/x/-y", is left alone.
TEST(QuoteArgTest, PathsStartingWithADashGetADotSlash) {
    const std::pair<std::string, std::string> cases[] = {
        {"-rf", "./-rf"},         {"-a b", "\"./-a b\""},         {"/x/-y", "/x/-y"},
        {"C:/KAVRO", "C:/KAVRO"}, {"C:/KA VRO", "\"C:/KA VRO\""}, {"", "\"\""},
    };
    for (const auto& [path, quoted] : cases)
        EXPECT_EQ(quotePathArg(path), quoted) << path;
}

// Random words, rich in the bytes the quoting cares about, each quoted and parsed back, alone
// and joined into whole command lines with a redirection.
TEST(QuoteArgTest, RoundTripsArbitraryBytes) {
    // A fixed seed makes every run draw the same words, so a failure printed below can be
    // reproduced.
    std::mt19937 random(20240611);
    // The bytes quoting has to handle, plus backslash and dash; drawing from this set makes them
    // far more common than uniform bytes would.
    const std::string special = " \t\">\\-";
    auto randomWord = [&] {
        // Lengths run from 0 to 24 inclusive, so the empty word, which must quote to a pair of
        // quotes, is tried as well.
        std::string word(std::uniform_int_distribution<size_t>(0, 24)(random), '\0');
        for (char& c : word) {
            // One draw in three takes a special byte; the others take any byte from 1 to 255,
            // never NUL, which quoteArg does not promise to carry.
            if (std::uniform_int_distribution<int>(0, 2)(random) == 0)
                c = special[std::uniform_int_distribution<size_t>(0, special.size() - 1)(random)];
            else
                c = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random));
        }
        return word;
    };
    // Shows control and high bytes as \x followed by their decimal value, so failure messages stay
    // readable.
    auto printable = [](const std::string& s) {
        std::string out;
        for (unsigned char c : s)
            out += (c >= 32 && c < 127) ? std::string(1, c) : "\\x" + std::to_string(c);
        return out;
    };

    std::set<unsigned char> bytesSeen;
    for (int i = 0; i < 5000; ++i) {
        std::string word = randomWord();
        for (unsigned char c : word)
            bytesSeen.insert(c);
        CommandLine parsed;
        ASSERT_TRUE(parseCommandLine(quoteArg(word), parsed)) << printable(word);
        ASSERT_EQ(parsed.words, Words{word}) << printable(word);
        ASSERT_TRUE(parsed.redirect.empty()) << printable(word);
    }
    // Confirms the draws above covered all 255 non-NUL byte values, so the round trip was tried
    // with each of them.
    EXPECT_EQ(bytesSeen.size(), 255u) << "every byte but NUL was tried";

    for (int i = 0; i < 2000; ++i) {
        Words words;
        std::string line;
        int count = std::uniform_int_distribution<int>(1, 5)(random);
        for (int w = 0; w < count; ++w) {
            words.push_back(randomWord());
            // Words are joined by one blank or by a tab and two blanks in turn, so both separators
            // and runs of them occur.
            line += (w ? (w % 2 ? " " : "\t  ") : "") + quoteArg(words.back());
        }
        std::string target = randomWord();
        // An empty target would quote to `""`, which the parser rejects as a redirection without a
        // file name.
        if (target.empty()) target = "t";
        bool append = i % 2;
        // `>>` is written right against the quoted target while `>` is followed by a space,
        // covering both spellings.
        line += (append ? " >>" : " > ") + quoteArg(target);
        CommandLine parsed;
        ASSERT_TRUE(parseCommandLine(line, parsed)) << printable(line);
        EXPECT_EQ(parsed.words, words) << printable(line);
        EXPECT_EQ(parsed.redirect, target) << printable(line);
        EXPECT_EQ(parsed.append, append) << printable(line);
    }
}

} // namespace
} // namespace dos
