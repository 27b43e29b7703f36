// Shared by the benchmarks that are run by hand: a clock, medians, a DOS text
// of a given size, and the time of `wc -l` on a file as the yardstick.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double millisSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// DOS-style text of `bytes` bytes: CR LF lines of 20 to 100 characters, with a
// tab now and then when `tabs` is set.
inline void writeDosText(const std::string& path, size_t bytes, bool tabs) {
    std::string text;
    unsigned seed = 12345;
    while (text.size() < bytes) {
        seed = seed * 1103515245 + 12345;
        size_t len = 20 + (seed >> 16) % 80;
        std::string line = "SET VAR" + std::to_string(text.size()) + "=";
        while (line.size() < len)
            line += tabs && (seed >> 8) % 13 == 0 ? '\t' : char('a' + line.size() % 26);
        text += line + "\r\n";
    }
    text.resize(bytes);
    std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

// The median time of `wc -l FILE`, the process's start included.
inline double wcMillis(const std::string& path) {
    std::vector<double> runs;
    for (int i = 0; i < 15; ++i) {
        auto start = Clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execlp("wc", "wc", "-l", path.c_str(), (char*)nullptr);
            _exit(127);
        }
        int status;
        waitpid(pid, &status, 0);
        runs.push_back(millisSince(start));
    }
    return median(runs);
}

} // namespace bench
