// Load, draw and keystroke costs of a file editor on a 5 MB and a 5 KB file,
// next to `wc -l` on the same 5 MB file. Run by hand:
//   cmake --build build --target tv_bench_editor && build/bench/tv_bench_editor
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tv/file_editor.h"
#include "tv/scroll_bar.h"
#include "tv/testing/bench_support.h"
#include "tv/testing/headless_app.h"

namespace {

using bench::Clock;
using bench::median;
using bench::millisSince;

struct Figures {
    double loadAndDraw, keystroke;
};

// Both figures are medians: load-and-draw over 15 runs in milliseconds, and keystroke over 5
// rounds, each round's total divided by its 2000 keys and scaled by 1000 into microseconds per
// key.
Figures measure(const std::string& path) {
    std::vector<double> loads;
    // Each run counts reading the file and the first full draw, because it builds the editor with
    // its two scroll bars, inserts them into the desktop and flushes. The three views are
    // destroyed after the stopwatch stops, so the next run starts on an empty desktop again.
    for (int i = 0; i < 15; ++i) {
        auto start = Clock::now();
        auto* h = new TScrollBar(TRect(1, 21, 79, 22));
        auto* v = new TScrollBar(TRect(79, 1, 80, 21));
        auto* e = new TFileEditor(TRect(1, 1, 79, 21), h, v, nullptr, path.c_str());
        TProgram::deskTop->insert(h);
        TProgram::deskTop->insert(v);
        TProgram::deskTop->insert(e);
        TScreen::flush();
        loads.push_back(millisSince(start));
        TObject::destroy(e);
        TObject::destroy(h);
        TObject::destroy(v);
    }
    // The keystroke editor has no scroll bars or indicator. cmTextEnd moves it to the end of the
    // text before any timing, so each typed key lands at the end of the file.
    auto* e = new TFileEditor(TRect(1, 1, 79, 21), nullptr, nullptr, nullptr, path.c_str());
    TProgram::deskTop->insert(e);
    e->select();
    message(e, evCommand, cmTextEnd, nullptr);
    TScreen::flush();
    // A keystroke: the key handled and the screen redrawn, as the event loop does.
    std::vector<double> keys;
    const int rounds = 2000;
    for (int r = 0; r < 5; ++r) {
        auto start = Clock::now();
        for (int i = 0; i < rounds; ++i) {
            // Every 40th key is a space instead of x (i = 39, 79, ...), so the typed text is
            // broken into words.
            TEvent key = charEvent(i % 40 == 39 ? " " : "x");
            e->handleEvent(key);
            TScreen::flush();
        }
        keys.push_back(millisSince(start) * 1000 / rounds);
    }
    TObject::destroy(e);
    return {median(loads), median(keys)};
}

} // namespace

int main() {
    char dir[] = "/tmp/tv_bench_editor_XXXXXX";
    if (!mkdtemp(dir)) return 1;
    std::string big = std::string(dir) + "/big.bat", small = std::string(dir) + "/small.bat";
    // 5 << 20 is 5 242 880 bytes and 5 << 10 is 5120 bytes.
    bench::writeDosText(big, 5 << 20, true);
    bench::writeDosText(small, 5 << 10, true);
    THeadlessApp app(80, 25);
    Figures b = measure(big), s = measure(small);
    double wc = bench::wcMillis(big);
    std::printf("wc -l on 5 MB (process included): %8.3f ms\n", wc);
    std::printf("5 MB: load + draw %8.3f ms (%.2f x wc -l), keystroke at the end %7.2f us\n",
                b.loadAndDraw, b.loadAndDraw / wc, b.keystroke);
    std::printf("5 KB: load + draw %8.3f ms, keystroke at the end %7.2f us\n", s.loadAndDraw,
                s.keystroke);
    std::printf("keystroke 5 MB / 5 KB: %.2f\n", b.keystroke / s.keystroke);
    // The temporary folder is removed through the shell once all figures are printed.
    std::system((std::string("rm -rf ") + dir).c_str());
    return 0;
}
