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
#include "tv/testing/headless_app.h"

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed wall time on the steady clock, as fractional milliseconds.
double millisSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Takes the vector by value so that sorting leaves the caller's copy alone. It returns the upper
// middle element, for example index 7 of 15 runs or index 2 of 5 rounds, so the vector must not be
// empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// DOS-style text: CR LF lines of 20 to 100 characters, a tab now and then.
void writeText(const std::string& path, size_t bytes) {
    // The fixed seed makes every run write the same bytes. Each linear congruential step sets the
    // line length to 20 + (seed >> 16) % 80, which is 20 to 99 characters before the CR LF.
    std::string text;
    unsigned seed = 12345;
    while (text.size() < bytes) {
        seed = seed * 1103515245 + 12345;
        size_t len = 20 + (seed >> 16) % 80;
        // Each line starts with the current text size, so lines differ from one another. A prefix
        // already longer than len is kept whole, with no padding.
        std::string line = "SET VAR" + std::to_string(text.size()) + "=";
        while (line.size() < len)
            line += (seed >> 8) % 13 == 0 ? '\t' : char('a' + line.size() % 26);
        text += line + "\r\n";
    }
    // Cuts the text to exactly the requested size, so the last line may end without its CR LF.
    text.resize(bytes);
    std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

struct Figures {
    double loadAndDraw, keystroke;
};

// Both figures are medians: load-and-draw over 15 runs in milliseconds, and keystroke over 5
// rounds of 2000 keys, each round's total scaled to microseconds per key.
Figures measure(const std::string& path) {
    std::vector<double> loads;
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
    // Without scroll bars, and moved to the end of the text by cmTextEnd, so every timed key is
    // typed at the end of the file.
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
            TEvent key = charEvent(i % 40 == 39 ? " " : "x");
            e->handleEvent(key);
            TScreen::flush();
        }
        keys.push_back(millisSince(start) * 1000 / rounds);
    }
    TObject::destroy(e);
    return {median(loads), median(keys)};
}

// Each of the 15 runs forks, execs wc -l on the file and waits for it, so the time includes
// creating and reaping the process. The median of the runs is returned.
double wcMillis(const std::string& path) {
    std::vector<double> runs;
    for (int i = 0; i < 15; ++i) {
        auto start = Clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            // The child's standard output goes to /dev/null, so wc's count does not mix with the
            // benchmark's report.
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execlp("wc", "wc", "-l", path.c_str(), (char*)nullptr);
            // Reached only if execlp fails. _exit leaves the parent's buffers and cleanup alone,
            // and the parent still records that run's time.
            _exit(127);
        }
        int status;
        waitpid(pid, &status, 0);
        runs.push_back(millisSince(start));
    }
    return median(runs);
}

} // namespace

int main() {
    char dir[] = "/tmp/tv_bench_editor_XXXXXX";
    if (!mkdtemp(dir)) return 1;
    std::string big = std::string(dir) + "/big.bat", small = std::string(dir) + "/small.bat";
    writeText(big, 5 << 20);
    writeText(small, 5 << 10);
    THeadlessApp app(80, 25);
    Figures b = measure(big), s = measure(small);
    double wc = wcMillis(big);
    std::printf("wc -l on 5 MB (process included): %8.3f ms\n", wc);
    std::printf("5 MB: load + draw %8.3f ms (%.2f x wc -l), keystroke at the end %7.2f us\n",
                b.loadAndDraw, b.loadAndDraw / wc, b.keystroke);
    std::printf("5 KB: load + draw %8.3f ms, keystroke at the end %7.2f us\n", s.loadAndDraw,
                s.keystroke);
    std::printf("keystroke 5 MB / 5 KB: %.2f\n", b.keystroke / s.keystroke);
    std::system((std::string("rm -rf ") + dir).c_str());
    return 0;
}
