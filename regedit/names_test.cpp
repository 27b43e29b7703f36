/*
 * Checks the name rules. Equality and ordering fold only ASCII letters, and splitKeyName accepts
 * each root key in any case. Each malformed name is refused with its exact reason and leaves the
 * output vector untouched. The 1024-byte bound is inclusive. shownName quotes, escapes and cuts
 * names.
 */
#include "regedit/names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace regedit {
namespace {

TEST(NamesTest, CompareWithoutTheCaseOfAsciiLetters) {
    EXPECT_TRUE(sameName("NameNumericTail", "namenumerictail"));
    EXPECT_TRUE(sameName("", ""));
    EXPECT_FALSE(sameName("a", "ab"));
    EXPECT_FALSE(sameName("\xc3\xa9", "\xc3\x89")) << "é and É are different bytes";
    EXPECT_FALSE(sameName("@", "`")) << "only letters fold";
    NameLess less;
    EXPECT_TRUE(less("apple", "Banana"));
    EXPECT_TRUE(less("B", "c"));
    // Neither "ABC" nor "abc" is less than the other, so the two are equivalent keys.
    EXPECT_FALSE(less("ABC", "abc"));
    EXPECT_FALSE(less("abc", "ABC"));
    EXPECT_TRUE(less("ab", "ABC"));
}

TEST(NamesTest, SplitsKeyNames) {
    std::vector<std::string_view> parts;
    std::string error;
    ASSERT_TRUE(splitKeyName("HKEY_LOCAL_MACHINE\\System\\Current Control", parts, &error))
        << error;
    EXPECT_EQ(parts,
              (std::vector<std::string_view>{"HKEY_LOCAL_MACHINE", "System", "Current Control"}));
    for (const char* root : {"HKEY_CLASSES_ROOT", "hkey_current_user", "HKEY_LOCAL_MACHINE",
                             "HKEY_USERS", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"})
        EXPECT_TRUE(splitKeyName(root, parts, &error)) << root << ": " << error;

    const std::pair<std::string, std::string> refused[] = {
        {"", "empty key name"},
        {"HKEY_USERS\\", "empty part in key name"},
        {"HKEY_USERS\\\\a", "empty part in key name"},
        {"HKLM\\Software", "unknown root key \"HKLM\""},
        {"HKEY_USERS_X", "unknown root key \"HKEY_USERS_X\""},
        {"\x1b[31m\\x", "unknown root key \"\\x1b[31m\""},
        {"HKEY_USERS\\a\nb", "line feed in key name"},
        {std::string("HKEY_USERS\\a\0b", 14), "NUL byte in key name"},
        {"HKEY_USERS\\" + std::string(256, 'x'), "part of key name longer than 255 bytes"},
    };
    for (const auto& [name, reason] : refused) {
        // Reset before each case, to show that a refusal never writes to parts.
        parts = {"untouched"};
        EXPECT_FALSE(splitKeyName(name, parts, &error)) << name;
        EXPECT_EQ(error, reason) << name;
        EXPECT_EQ(parts, std::vector<std::string_view>{"untouched"});
    }
    std::string longest = "HKEY_USERS\\" + std::string(255, 'x');
    // Builds a name of exactly 1024 bytes whose parts never pass 255 bytes. It appends 255-byte
    // parts while another one fits, then a shorter last part that fills the rest; the -1 is that
    // part's backslash.
    while (longest.size() + 256 <= kMaxKeyNameLength)
        longest.append("\\").append(255, 'y');
    const size_t rest = kMaxKeyNameLength - longest.size() - 1;
    longest.append("\\").append(rest, 'z');
    ASSERT_EQ(longest.size(), kMaxKeyNameLength);
    EXPECT_TRUE(splitKeyName(longest, parts, &error)) << error;
    // One byte more trips the whole-name bound, while the last part is still within its own.
    EXPECT_FALSE(splitKeyName(longest + "z", parts, &error));
    EXPECT_EQ(error, "key name longer than 1024 bytes");
}

TEST(NamesTest, ShowsNamesSafelyInMessages) {
    EXPECT_EQ(shownName("plain"), "\"plain\"");
    EXPECT_EQ(shownName("a\tb\x7f"), "\"a\\x09b\\x7f\"");
    // 61 bytes are cut after 60 and end in the ellipsis.
    EXPECT_EQ(shownName(std::string(61, 'x')), "\"" + std::string(60, 'x') + "...\"");
}

} // namespace
} // namespace regedit
