// The numeric-tail check as the installer makes it: regedit of the build's
// distribution folder exports the key into a private temporary file, the
// installer waits for it, reads it and searches it. On a registry of normal
// size (the one key) and on a large one (a thousand keys of fifty values).
// Run by hand, or through scripts/bench --registry-check:
//   cmake --build build --target regedit sysconf_bench_registry_check &&
//   build/bench/sysconf_bench_registry_check build/dist
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "dos/system.h"
#include "dos/testing/temp_drives.h"
#include "sysconf/numeric_tails.h"
#include "sysconf/sequence_exits.h"
#include "tv/testing/headless_app.h"
#include "tv/tv.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double checkMillis(bool& enabled) {
    TSequenceExits exits{[](ushort) {},
                         [](const char*) {
                             std::fprintf(stderr, "regedit could not be started\n");
                             std::exit(1);
                         },
                         [](const char* m) {
                             std::fprintf(stderr, "%s\n", m);
                             std::exit(1);
                         },
                         [](int code) { std::exit(code); },
                         [](const char* line) { std::fprintf(stderr, "%s\n", line); },
                         {}};
    std::vector<double> runs;
    for (int i = 0; i < 21; ++i) {
        auto start = Clock::now();
        enabled = numericTailsEnabled(TProgram::deskTop, exits) == TRegistryAnswer::yes;
        runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return median(runs);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIST_FOLDER\n", argv[0]);
        return 2;
    }
    dos::test::TempDrives drives;
    dos::setProgramDirectory(argv[1]);
    std::string registry = drives.root + "/registry.reg";
    setenv("KIRNEX_REGISTRY", registry.c_str(), 1);
    THeadlessApp ui(80, 25);

    bool enabled = false;
    double normal = checkMillis(enabled);
    std::printf("registry check, one key:            %7.2f ms (enabled: %s; target < 100 ms)\n",
                normal, enabled ? "yes" : "no");

    std::ofstream big(registry, std::ios::binary);
    big << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\control\\FileSystem]"
           "\r\n\"NameNumericTail\"=hex:01\r\n\r\n";
    for (int k = 0; k < 1000; ++k) {
        big << "[HKEY_LOCAL_MACHINE\\Software\\Vendor" << k << "]\r\n";
        for (int v = 0; v < 50; ++v)
            big << "\"Value" << v << "\"=\"some text of a value " << v << "\"\r\n";
        big << "\r\n";
    }
    big.close();
    double large = checkMillis(enabled);
    std::printf("registry check, 1000 x 50 values:   %7.2f ms (enabled: %s)\n", large,
                enabled ? "yes" : "no");
    return 0;
}
