// screen_oracle: what the installer's screens must look like in a terminal of
// a given size, for the end-to-end terminal matrix. It runs the real installer
// on the headless screen, in this process's environment (drives, current
// directory, locale) as the installer would see it, presses the keys the
// scenario sends, and writes the screen text at each point into a folder:
//   welcome.txt   the Welcome dialog
//   install.txt   after Enter: the installation page
//   choose.txt    after Alt+B: the Choose Directory dialog
//   resized.txt   the same after the screen is resized
// Each line as tmux's capture-pane gives it: trailing blanks dropped.
// Without a UTF-8 locale the screen is ASCII, as the terminal driver shows it.
//   screen_oracle WIDTH HEIGHT RESIZED_WIDTH RESIZED_HEIGHT FOLDER
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <langinfo.h>
#include <string>
#include <unistd.h>

#include "app/dos_seams.h"
#include "app/installer_app.h"
#include "dos/drives.h"
#include "tv/screen.h"
#include "tv/testing/headless_driver.h"

namespace {

bool localeAsksForUtf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return std::strstr(v, "UTF-8") || std::strstr(v, "utf8");
    }
    return false;
}

int number(const char* s) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    return *end || v < 1 || v > 1000 ? -1 : int(v);
}

} // namespace

int main(int argc, char** argv) {
    int w = argc == 6 ? number(argv[1]) : -1, h = argc == 6 ? number(argv[2]) : -1;
    int w2 = argc == 6 ? number(argv[3]) : -1, h2 = argc == 6 ? number(argv[4]) : -1;
    if (w < 0 || h < 0 || w2 < 0 || h2 < 0) {
        std::fputs("usage: screen_oracle WIDTH HEIGHT RESIZED_WIDTH RESIZED_HEIGHT FOLDER\n",
                   stderr);
        return 2;
    }
    std::string folder = argv[5];
    // The locale as the terminal driver takes it.
    if (!std::setlocale(LC_ALL, "") && localeAsksForUtf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
    bool unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

    dos::configure(dos::environmentFrom(environ));
    connectViewsToDos();
    static THeadlessDriver driver(w, h, unicode);
    TScreen::setDriver(&driver);
    auto dump = [&folder](const char* name) {
        return [folder, name] {
            std::ofstream out(folder + "/" + name + ".txt");
            for (std::string line : driver.lines()) {
                line.erase(line.find_last_not_of(' ') + 1);
                out << line << '\n';
            }
            if (!out) {
                std::fprintf(stderr, "screen_oracle: cannot write %s/%s.txt\n", folder.c_str(),
                             name);
                std::_Exit(3);
            }
        };
    };
    driver.then(dump("welcome"))
        .key(kbEnter)
        .then(dump("install"))
        .alt('b')
        .then(dump("choose"))
        .resize(w2, h2)
        .then(dump("resized"))
        .then([] { std::_Exit(0); });
    // The install sequence runs inside the constructor and never returns here.
    new TInstallerApp;
    return 1;
}
