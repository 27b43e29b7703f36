/*
 * Makes a zip archive for a test by writing a small python3 script beside the archive, running it
 * through the shell with each entry's name, content and mode as arguments, and deleting the script
 * afterwards. The script reads the arguments three at a time and puts each mode into the upper 16
 * bits of the entry's external attributes.
 */
#include "run/testing/make_zip.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace run::test {

bool makeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    // The entries go through argv, so no name needs quoting inside the script.
    std::string script = path + ".py";
    std::ofstream(script) << "import sys, zipfile\n"
                             "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                             "a = sys.argv[2:]\n"
                             "for i in range(0, len(a), 3):\n"
                             "    info = zipfile.ZipInfo(a[i])\n"
                             "    info.external_attr = int(a[i + 2], 8) << 16\n"
                             "    z.writestr(info, a[i + 1])\n"
                             "z.close()\n";
    // Wraps a word in single quotes and turns each quote inside it into '\'' so that the shell
    // passes any name or content as exactly one argument.
    auto quote = [](const std::string& word) {
        std::string quoted = "'";
        for (char c : word)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    };
    std::string command = "python3 " + quote(script) + " " + quote(path);
    for (const ZipEntry& e : entries) {
        char mode[16];
        // Written in octal because the script reads it back with base 8: 0120777 goes through as
        // "120777".
        std::snprintf(mode, sizeof mode, "%o", e.mode);
        command += " " + quote(e.name) + " " + quote(e.content) + " " + mode;
    }
    // Non-zero when python3 is missing or the script fails; the script is removed whatever the
    // outcome.
    int status = std::system(command.c_str());
    std::remove(script.c_str());
    return status == 0;
}

} // namespace run::test
