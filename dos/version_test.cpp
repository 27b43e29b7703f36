#include "dos/version.h"

#include "dos/drives.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

TEST(VersionTest, DosMajorVersionIsAWholeNumberOrZero) {
    // Only plain digits are accepted, leading zeros included. A sign, a space, a decimal point or
    // overflow gives 0.
    const std::pair<const char*, int> cases[] = {
        {"7", 7}, {"6", 6},  {"07", 7}, {"0", 0},  {"", 0},   {"7.1", 0},
        {"x", 0}, {"-7", 0}, {"+7", 0}, {" 7", 0}, {"7 ", 0}, {"99999999999", 0},
    };
    for (const auto& [value, expected] : cases) {
        configure({{"KIRNEX_DOS_VERSION", value}});
        EXPECT_EQ(dosMajorVersion(), expected) << "KIRNEX_DOS_VERSION=\"" << value << "\"";
    }
    // An unset variable gives 0 as well.
    configure({});
    EXPECT_EQ(dosMajorVersion(), 0);
}

TEST(VersionTest, LongFileNameServiceAnswersOnlyForOne) {
    // Only the exact string "1" counts; "01" and "true" do not.
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"0", false}, {"", false}, {"true", false}, {"yes", false}, {"01", false},
    };
    for (const auto& [value, expected] : cases) {
        configure({{"KIRNEX_WINDOWS", value}});
        EXPECT_EQ(longFileNameServiceAnswers(), expected) << "KIRNEX_WINDOWS=\"" << value << "\"";
    }
    configure({});
    EXPECT_FALSE(longFileNameServiceAnswers());
}

} // namespace
} // namespace dos
