#include "sysconf/autoexec_dialog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "dos/drives.h"
#include "dos/testing/temp_drives.h"
#include "tv/file_editor.h"
#include "tv/testing/headless_app.h"
#include "tv/tv.h"

TEST(AutoexecDialogLook, Dump) {
    dos::test::TempDrives drives;
    THeadlessApp ui(80, 25);
    TFileEditor::setFileSource({[](const char* name, const std::function<char*(size_t)>& room) {
                                    return TFileEditor::readHostFile(dos::toHostPath(name)->c_str(),
                                                                     room);
                                },
                                {}});
    std::ofstream(drives.driveC + "/autoexec.bat")
        << "@ECHO OFF\r\nPROMPT $P$G\r\nSET PATH=C:\\DOS;C:\\WINDOWS\r\n";
    auto* d = new TAutoexecDialog;
    ui.driver.then([&] { std::fprintf(stderr, "%s\n", ui.driver.text().c_str()); }).key(kbEsc);
    d->proposeAndRun("C:/KAVRO");
    TObject::destroy(d);
}
