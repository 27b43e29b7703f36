// A test tool: replaces FILE with CONTENT through the writer, so that tests can run a save as
// another user. Prints the error and exits 1 when the save failed.
//   safefile_replace_tool FILE CONTENT
#include "safefile/replacement.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: safefile_replace_tool FILE CONTENT\n");
        return 2;
    }
    int error = safefile::replaceFile(argv[1], std::string_view(argv[2], std::strlen(argv[2])));
    if (error) {
        std::fprintf(stderr, "%s\n", safefile::errorText(error).c_str());
        return 1;
    }
    return 0;
}
