// Random keys and mouse events thrown at the path pages (with their Choose
// Directory and New Directory dialogs, history lists and message boxes):
// nothing crashes, every page ends with Next or Exit and delivers a proper
// record, and no file that existed before is lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pages/install_dir_dialog.h"
#include "pages/packages_dir_dialog.h"
#include "pages/testing/page_machine.h"

namespace fs = std::filesystem;

namespace {

const ushort randomKeys[] = {kbTab,  kbShiftTab, kbEnter, kbUp,   kbDown, kbLeft, kbRight,
                             kbHome, kbEnd,      kbPgUp,  kbPgDn, kbBack, kbDel,  kbIns,
                             kbAltB, kbAltN,     kbAltO,  kbAltC, kbAltT, kbCtrlY};

void addRandomEvents(THeadlessDriver& d, std::mt19937& rng, int count) {
    std::uniform_int_distribution<int> kind(0, 9), x(0, 79), y(0, 24);
    std::uniform_int_distribution<size_t> key(0, std::size(randomKeys) - 1);
    const std::string letters = "abc/:\\ .-~é";
    std::uniform_int_distribution<size_t> letter(0, letters.size() - 1);
    for (int i = 0; i < count; ++i) {
        switch (kind(rng)) {
        case 0:
        case 1:
        case 2: d.key(randomKeys[key(rng)]); break;
        case 3:
        case 4: {
            size_t at = letter(rng);
            // Keep multi-byte characters whole.
            size_t len = (static_cast<unsigned char>(letters[at]) >= 0xC0) ? 2 : 1;
            if ((static_cast<unsigned char>(letters[at]) & 0xC0) == 0x80) at -= 1, len = 2;
            d.type(letters.substr(at, len));
            break;
        }
        case 5:
        case 6: d.click(x(rng), y(rng)); break;
        case 7: d.doubleClick(x(rng), y(rng)); break;
        case 8: d.wheel(x(rng), y(rng), (i & 1) ? mwUp : mwDown); break;
        default: d.press(x(rng), y(rng)).move(x(rng), y(rng)).release(x(rng), y(rng)); break;
        }
    }
}

} // namespace

TEST(RandomInput, PagesSurviveAndLoseNothing) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        PageMachine m;
        std::string keep = m.makeDirC("KAVRO/keep");
        std::ofstream(keep + "/file.txt") << "precious";
        std::mt19937 rng(seed);
        addRandomEvents(m.f.driver, rng, 1500);

        // Page after page until the events run out, as if the user kept
        // coming back; every end is checked.
        int pages = 0;
        for (;; ++pages) {
            TPathDialog* page = (pages % 2) ? static_cast<TPathDialog*>(new TPackagesDirDialog)
                                            : static_cast<TPathDialog*>(new TInstallDirDialog);
            ushort result;
            try {
                result = TProgram::deskTop->execView(page);
            } catch (const THeadlessDriver::ScriptExhausted&) {
                break; // the desktop still owns whatever was open, and destroys it
            }
            char record[260];
            page->getData(record);
            TObject::destroy(page);
            ASSERT_TRUE(result == cmOK || result == cmCancel) << "seed " << seed << ": " << result;
            ASSERT_LT(strnlen(record, sizeof record), sizeof record) << "seed " << seed;
        }
        EXPECT_GT(pages, 0) << "seed " << seed;
        std::ifstream in(keep + "/file.txt");
        std::string content((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(content, "precious") << "seed " << seed;
    }
}
