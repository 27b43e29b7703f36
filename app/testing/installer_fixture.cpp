#include "app/testing/installer_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "app/dos_seams.h"
#include "app/installer_app.h"
#include "tv/dir_list_box.h"
#include "tv/screen.h"

InstallerFixture::InstallerFixture(int width, int height) : driver(width, height) {
    connectViewsToDos();
    TScreen::setDriver(&driver);
}

InstallerFixture::~InstallerFixture() {
    TScreen::setDriver(nullptr);
    TDirListBox::setDirSource({});
}

void InstallerFixture::dumpScreen() {
    driver.then([this] {
        // The screen's words in reading order, frames and pattern dropped, so
        // that a message wrapped over several lines matches as one text.
        std::string flat;
        for (unsigned char c : driver.text()) {
            bool word = c > ' ' && c < 0x80;
            if (word)
                flat += char(c);
            else if (!flat.empty() && flat.back() != ' ')
                flat += ' ';
        }
        std::fprintf(stderr, "%s\nscreen words: %s\n", driver.text().c_str(), flat.c_str());
    });
}

void InstallerFixture::runInstaller() {
    new TInstallerApp;
    std::abort(); // the install sequence always ends the process itself
}
