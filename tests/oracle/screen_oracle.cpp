// screen_oracle: what the installer's screens must look like in a terminal of
// a given size and type, for the end-to-end terminal matrix. It runs the real
// installer on the headless screen, in this process's environment (drives,
// current directory, locale, TERM) as the installer would see it, presses the
// keys the scenario sends, and writes each screen into a folder, as its text
// (STEP.txt) and its colours (STEP.colours.txt):
//   welcome   the Welcome dialog
//   install   after Enter: the installation page
//   choose    after Alt+B: the Choose Directory dialog
//   resized   the same after the screen is resized
// The text lines are as tmux's capture-pane gives them: trailing blanks
// dropped. Without a UTF-8 locale the screen is ASCII, as the terminal driver
// shows it. The colours are the cells' looks on the terminal type in TERM, as
// the terminal driver shows them there (screen_looks.h).
//   screen_oracle WIDTH HEIGHT RESIZED_WIDTH RESIZED_HEIGHT FOLDER
// With --colours it reads tmux's `capture-pane -p -e -N` of a pane from its
// standard input instead and writes that screen's colours the same way, the
// cells tmux leaves out taken from the expected screen's looks (STEP.looks)
// where an erase on the terminal type in TERM gives them (fillErased):
//   screen_oracle --colours WIDTH HEIGHT EXPECTED_LOOKS
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <langinfo.h>
#include <string>
#include <unistd.h>

#include "app/dos_seams.h"
#include "app/installer_app.h"
#include "dos/drives.h"
#include "tests/oracle/screen_looks.h"
#include "tests/oracle/terminfo_caps.h"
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

bool readColourCaps(oracle::ColourCaps& caps) {
    std::string error;
    if (oracle::readColourCaps(caps, error)) return true;
    std::fprintf(stderr, "screen_oracle: %s\n", error.c_str());
    return false;
}

// The colours of the pane capture on standard input.
int describeCapture(int width, int height, const char* expectedLooks) {
    oracle::ColourCaps caps;
    if (!readColourCaps(caps)) return 2;
    std::ifstream in(expectedLooks);
    std::string looks((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "screen_oracle: cannot read %s\n", expectedLooks);
        return 2;
    }
    std::string capture((std::istreambuf_iterator<char>(std::cin)),
                        std::istreambuf_iterator<char>());
    oracle::Grid shown = oracle::parseCapture(capture, width, height);
    oracle::fillErased(shown, oracle::readLooks(looks), caps.bce);
    std::fputs(oracle::describeColours(shown).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 3;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--colours") == 0) {
        int w = argc == 5 ? number(argv[2]) : -1, h = argc == 5 ? number(argv[3]) : -1;
        if (w < 0 || h < 0) {
            std::fputs("usage: screen_oracle --colours WIDTH HEIGHT EXPECTED_LOOKS < CAPTURE\n",
                       stderr);
            return 2;
        }
        return describeCapture(w, h, argv[4]);
    }
    int w = argc == 6 ? number(argv[1]) : -1, h = argc == 6 ? number(argv[2]) : -1;
    int w2 = argc == 6 ? number(argv[3]) : -1, h2 = argc == 6 ? number(argv[4]) : -1;
    if (w < 0 || h < 0 || w2 < 0 || h2 < 0) {
        std::fputs("usage: screen_oracle WIDTH HEIGHT RESIZED_WIDTH RESIZED_HEIGHT FOLDER\n",
                   stderr);
        return 2;
    }
    std::string folder = argv[5];
    oracle::ColourCaps caps;
    if (!readColourCaps(caps)) return 2;
    // The locale as the terminal driver takes it.
    if (!std::setlocale(LC_ALL, "") && localeAsksForUtf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
    bool unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

    dos::configure(dos::environmentFrom(environ));
    connectViewsToDos();
    static THeadlessDriver driver(w, h, unicode);
    TScreen::setDriver(&driver);
    auto dump = [&folder, caps](const char* name) {
        return [folder, name, caps] {
            std::ofstream out(folder + "/" + name + ".txt");
            for (std::string line : driver.lines()) {
                line.erase(line.find_last_not_of(' ') + 1);
                out << line << '\n';
            }
            // The glyphs as the text shows them, each cell in its look on this terminal.
            TPoint size = driver.size();
            oracle::Grid grid = oracle::parseCapture(driver.text(), size.x, size.y);
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                    grid[size_t(y)][size_t(x)].look = oracle::lookOf(driver.attr(x, y), caps);
            std::ofstream colours(folder + "/" + name + ".colours.txt");
            colours << oracle::describeColours(grid);
            std::ofstream looks(folder + "/" + name + ".looks");
            looks << oracle::writeLooks(grid);
            if (!out || !colours || !looks) {
                std::fprintf(stderr, "screen_oracle: cannot write %s/%s\n", folder.c_str(), name);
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
