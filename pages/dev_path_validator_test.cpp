// The /dev rule of the installation page: which paths the validator refuses,
// and what the user sees when Next meets a refused path.
#include <gtest/gtest.h>

#include <string>

#include "pages/dev_path_validator.h"
#include "pages/install_dir_dialog.h"
#include "pages/testing/page_machine.h"

namespace {

const char* const devMessage =
    "You cannot install KAVRO in /dev directory on any drive because it has special meaning "
    "for KAVRO. See the KAVRO FAQ 22.21 for details.";

// The page is 55 x 8, centred on 80 x 25 at (12, 8); its path line's text
// starts at column 15 of row 11.
constexpr int lineX0 = 15, lineX1 = 49, lineY = 11;

} // namespace

TEST(DevPathValidator, RefusesAFirstDirectoryStartingWithDevOnAnyDrive) {
    struct Case {
        const char* text;
        bool accepted;
    } cases[] = {
        {"C:/dev", false},
        {"c:\\DEV\\tools", false},
        {"/Dev", false},
        {"\\dev", false},
        {"d:/devices/x", false},
        {"C:/DEVELOP", false},
        {"C:\\dEv", false},
        {"C:xdev", false}, // the character after the colon is skipped, whatever it is
        {"C:/kavro/dev", true},
        {"dev", true},
        {"dev/x", true},
        {"C:dev", true},
        {"C:kavro", true},
        {"", true},
        {"C:", true},
        {"C:/", true},
        {"C:/de", true},
        {"/de", true},
        {"C:/d\xC3\xA9v", true}, // only ASCII letters match without regard to case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("path \"") + c.text + "\"");
        TDevPathValidator v;
        EXPECT_EQ(bool(v.isValid(c.text)), c.accepted);

        // The same text typed on the installation page, then Next (Enter).
        PageMachine m;
        PageScreen& f = m.f;
        auto* page = new TInstallDirDialog;
        std::string box, shownAfter, recordAfter, titleAfter;
        f.driver.key(kbCtrlY).type(c.text).key(kbEnter);
        // Reached only when the error box waits for its OK.
        f.driver.then([&] { box = boxWords(f.driver, "Error"); }).key(kbEnter);
        f.driver
            .then([&] {
                shownAfter = screenText(f.driver, lineX0, lineX1, lineY);
                titleAfter = f.driver.find(" KAVRO directory ").y == 8 ? "page" : "";
                char rec[pathRecordSize];
                page->getData(rec);
                recordAfter = recordText(rec, sizeof rec);
            })
            .key(kbEsc);
        PageEnd end = runPage(page);

        if (c.accepted) {
            EXPECT_EQ(end.command, cmOK);
            EXPECT_EQ(end.path, c.text);
            EXPECT_EQ(box, "") << "no error box for an accepted path";
        } else {
            EXPECT_EQ(box, std::string(devMessage) + " OK");
            // After OK the page is still open, its text as typed.
            EXPECT_EQ(titleAfter, "page");
            EXPECT_EQ(shownAfter, c.text);
            EXPECT_EQ(recordAfter, c.text);
            EXPECT_EQ(end.command, cmCancel);
            EXPECT_EQ(end.path, c.text);
        }
    }
}
