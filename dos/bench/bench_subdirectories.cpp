// Run by hand: times dos::subdirectories on a folder of many subdirectories and files.
//   dos_bench_subdirectories [COUNT]   (default 20000 of each)

#include "dos/clib.h"
#include "dos/drives.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // A non-numeric argument gives 0 from atoi, and then nothing is created and the timing covers
    // an empty folder.
    int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a pointer
    // to a literal.
    char pattern[] = "/tmp/dos_bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    std::string root = pattern;
    // Each round adds one directory and one empty file, so the listed folder holds 2 * count
    // entries, half of them directories.
    for (int i = 0; i < count; ++i) {
        std::filesystem::create_directory(root + "/Dir" + std::to_string(i));
        std::ofstream(root + "/file" + std::to_string(i));
    }
    // Maps drive C to the new folder so that "c:/" lists it.
    dos::configure({{"KIRNEX_DRIVE_C", root}});
    std::vector<std::string> names;
    const int rounds = 10;
    auto start = std::chrono::steady_clock::now();
    // Ten calls are timed together and averaged; subdirectories clears names each time, so the
    // final size is one call's count.
    for (int i = 0; i < rounds; ++i)
        dos::subdirectories("c:/", names);
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%zu subdirectories among %d entries: %.2f ms per call\n", names.size(), 2 * count,
                elapsed.count() / rounds);
    std::filesystem::remove_all(root);
    return 0;
}
