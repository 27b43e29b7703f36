// The line mode's driver: boxes and progress said as lines, nothing waited
// for, and a view that waits for keys ends the run instead of hanging.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tv/line_driver.h"
#include "tv/message_box.h"
#include "tv/screen.h"

TEST(LineDriver, BoxesAndProgressAreLines) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    TLinePrompt prompt(stdin, out, 80);
    TLineDriver driver(prompt, "kirnex: ");
    TScreen::setDriver(&driver);
    EXPECT_EQ(messageBox("Directory does not exist", mfError | mfOKButton), cmOK);
    EXPECT_EQ(messageBox("Changes have been saved to autoexec.bat. Your old autoexec.bat file is "
                         "saved as autoexec.zqb ",
                         mfInformation | mfOKButton),
              cmOK);
    EXPECT_TRUE(driver.sayLine("Extracting KAVRO packages...", TLineKind::progress));
    EXPECT_TRUE(driver.sayLine("Done.", TLineKind::outcome));
    TScreen::setDriver(nullptr);
    std::fclose(out);
    EXPECT_EQ(std::string(buffer, size),
              "Error: Directory does not exist\n"
              "Information: Changes have been saved to autoexec.bat. Your old autoexec.bat\n"
              "file is saved as autoexec.zqb\n"
              "Extracting KAVRO packages...\nDone.\n");
    std::free(buffer);
}

TEST(LineDriver, AViewWaitingForKeysEndsTheRun) {
    TLinePrompt prompt(stdin, stdout, 80);
    TLineDriver driver(prompt, "kirnex: ");
    TEvent event;
    EXPECT_FALSE(driver.nextEvent(event, 0)); // an idle wait with a time-out just ends
    driver.setWaitingView("Choose Directory");
    EXPECT_EXIT(driver.nextEvent(event, -1), ::testing::ExitedWithCode(3),
                "^kirnex: the dialog \"Choose Directory\" cannot be asked as lines\n$");
}
