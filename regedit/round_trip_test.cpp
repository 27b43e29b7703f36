// The law of the format: whatever registry the parser can produce, writing it and parsing the
// text gives the same registry back, and writing that gives the same text.

#include "regedit/reg_parser.h"
#include "regedit/reg_writer.h"
#include "regedit/testing/random_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace regedit {
namespace {

// Checks the law on one registry, adding a fatal failure when it does not hold.
void expectRoundTrip(const Registry& registry, const std::string& context) {
    std::string written = RegWriter::exportAll(registry);
    Registry reread;
    auto fault = RegParser::merge(written, reread);
    ASSERT_FALSE(fault) << context << ": line " << fault->line << ": " << fault->reason << "\n"
                        << written;
    ASSERT_TRUE(reread == registry) << context << "\nwritten:\n"
                                    << written << "reread:\n"
                                    << RegWriter::exportAll(reread);
    ASSERT_EQ(RegWriter::exportAll(reread), written) << context;
}

TEST(RoundTripTest, RandomRegistriesSurviveWritingAndReading) {
    std::mt19937 random(20240612);
    size_t keys = 0, values = 0;
    for (int i = 0; i < 3000; ++i) {
        Registry registry = testing::randomRegistry(random);
        std::string written = RegWriter::exportAll(registry);
        keys += static_cast<size_t>(std::count(written.begin(), written.end(), '['));
        values += static_cast<size_t>(std::count(written.begin(), written.end(), '='));
        expectRoundTrip(registry, "registry " + std::to_string(i));
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(keys, 10000u) << "the generator makes registries worth the name";
    EXPECT_GT(values, 10000u);
}

// Texts of well-formed lines (keys, deletions, every kind of value, continuations, comments),
// some of them spoiled by a fragment put in at a random place: each text is either refused at a
// line it has, or parsed into a registry for which the law holds.
TEST(RoundTripTest, ArbitraryTextIsReadOrRefusedAtOneOfItsLines) {
    const std::vector<std::string> lines = {
        "[HKEY_USERS\\a]",
        "[hkey_users\\A\\b c]",
        "[-HKEY_USERS\\A\\B C]",
        "[HKEY_LOCAL_MACHINE\\x]]",
        "[-HKEY_USERS]",
        "\"n\"=\"t \\\\ \\\" ;\"",
        "\"N\"=-",
        "@=\"d\"",
        "@=-",
        "\"h\"=hex:01,ff",
        "\"h\"=hex:01,\\",
        "  02,\\",
        "  03",
        "\"w\"=dword:00000200",
        "\"\"=dword:1",
        "; comment",
        "",
        "  \t",
    };
    const std::vector<std::string> spoilers = {
        "[",    "]", "\\", "\"", "=",    "-", "@",  ",",
        ";",    " ", "\r", "\n", "hex:", "0", "zz", std::string(1, '\0'),
        "\xe9",
    };
    std::mt19937 random(20240613);
    auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
    };
    int parsed = 0, refused = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text = "REGEDIT4";
        for (int n = std::uniform_int_distribution<int>(0, 12)(random); n > 0; --n)
            text += (n % 3 ? "\r\n" : "\n") + pick(lines);
        if (i % 2) {
            size_t at = std::uniform_int_distribution<size_t>(0, text.size())(random);
            text.insert(at, pick(spoilers));
        }
        size_t lineCount = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        Registry registry;
        if (auto fault = RegParser::merge(text, registry)) {
            ++refused;
            ASSERT_GE(fault->line, 1u) << text;
            ASSERT_LE(fault->line, lineCount) << text;
            ASSERT_FALSE(fault->reason.empty()) << text;
        } else {
            ++parsed;
            expectRoundTrip(registry, text);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(parsed, 2000) << "enough texts parse for the law to be tried on them";
    EXPECT_GT(refused, 2000);
}

} // namespace
} // namespace regedit
