// Started by the tests: takes a temporary name under the TMPDIR given as argument, creates the
// file, prints its path and exits normally, so the test can check what is left afterwards.

#include "dos/clib.h"
#include "dos/drives.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    dos::configure({{"TMPDIR", argv[1]}});
    char name[dos::tmpnamBufferSize];
    if (!dos::tmpnam(name)) return 1;
    FILE* file = dos::openWrite(name);
    if (!file) return 1;
    std::fputs("probe", file);
    std::fclose(file);
    std::printf("%s\n", name);
    return 0;
}
