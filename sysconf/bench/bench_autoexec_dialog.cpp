// The startup-file dialog on a 5 MB and a 5 KB autoexec.bat: building it (both
// panes load the file), adding the lines and drawing it, and a keystroke at the
// end of the right pane; next to `wc -l` on the 5 MB file. Run by hand:
//   cmake --build build --target sysconf_bench_autoexec_dialog &&
//   build/bench/sysconf_bench_autoexec_dialog
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/drives.h"
#include "dos/testing/temp_drives.h"
#include "sysconf/autoexec_dialog.h"
#include "tv/file_editor.h"
#include "tv/testing/bench_support.h"
#include "tv/testing/headless_app.h"
#include "tv/tv.h"

namespace {

using bench::Clock;
using bench::median;
using bench::millisSince;

struct Figures {
    double open, keystroke; // ms, us
};

// The dialog's first screen: built, the lines added, drawn. The modal run is
// left at once, so what is timed is what the user waits for before the
// dialog shows.
Figures measure(THeadlessApp& ui) {
    std::vector<double> opens;
    for (int i = 0; i < 11; ++i) {
        auto start = Clock::now();
        auto* d = new TAutoexecDialog;
        double took = 0;
        ui.driver.then([&] { took = millisSince(start); }).key(kbEsc);
        d->proposeAndRun("C:/KAVRO");
        TObject::destroy(d);
        opens.push_back(took);
    }
    std::vector<double> keys;
    auto* d = new TAutoexecDialog;
    const int rounds = 500;
    Clock::time_point start;
    ui.driver.then([&] { start = Clock::now(); });
    for (int i = 0; i < rounds; ++i)
        ui.driver.type(i % 40 == 39 ? " " : "x");
    ui.driver.then([&] { keys.push_back(millisSince(start) * 1000 / rounds); }).key(kbEsc);
    d->proposeAndRun("C:/KAVRO");
    TObject::destroy(d);
    return {median(opens), keys.empty() ? 0 : keys[0]};
}

} // namespace

int main() {
    dos::test::TempDrives drives;
    TFileEditor::setFileSource({[](const char* name, const std::function<char*(size_t)>& room) {
                                    return TFileEditor::readHostFile(dos::toHostPath(name)->c_str(),
                                                                     room);
                                },
                                {}});
    THeadlessApp ui(80, 25);
    std::string file = drives.hostPath("AUTOEXEC.BAT");
    bench::writeDosText(file, 5 << 20, false);
    double wc = bench::wcMillis(file);
    Figures big = measure(ui);
    bench::writeDosText(file, 5 << 10, false);
    Figures small = measure(ui);
    std::printf("wc -l on 5 MB (process included): %8.3f ms\n", wc);
    std::printf("dialog on 5 MB: open %8.3f ms, keystroke at the end %7.2f us\n", big.open,
                big.keystroke);
    std::printf("dialog on 5 KB: open %8.3f ms, keystroke at the end %7.2f us\n", small.open,
                small.keystroke);
    std::printf("open 5 MB - 5 KB: %.3f ms = %.2f x wc -l (target <= 3)\n", big.open - small.open,
                (big.open - small.open) / wc);
    std::printf("keystroke 5 MB / 5 KB: %.2f (target <= 2)\n", big.keystroke / small.keystroke);
    return 0;
}
