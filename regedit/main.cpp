// regedit: the registry editor the installer runs. Two forms, as the installer uses them:
//   regedit /e FILE KEY    export KEY and everything below it to FILE
//   regedit FILE           merge the REGEDIT4 file FILE into the registry

#include "regedit/regedit.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: regedit /e FILE KEY   (export KEY to FILE)\n"
                               "       regedit FILE          (import FILE)\n";

} // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit, or into a pipe nobody reads, fails with a message and
    // exit status 1 instead of ending the program with the registry's new file left behind.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    bool exportForm = args.size() == 3 && (args[0] == "/e" || args[0] == "/E");
    // Only /e is an option; any other word is a file name (a POSIX path may begin with '/').
    bool importForm =
        args.size() == 1 && args[0] != "/e" && args[0] != "/E" && !args[0].starts_with('-');
    if (!exportForm && !importForm) {
        std::fprintf(stderr, "regedit: wrong arguments\n%s", kUsage);
        return regedit::kUsageError;
    }

    std::string error;
    auto path =
        regedit::RegistryFile::locate([](const char* name) { return std::getenv(name); }, &error);
    if (!path) {
        std::fprintf(stderr, "regedit: %s\n", error.c_str());
        return regedit::kBadInput;
    }
    regedit::Regedit program{regedit::RegistryFile(*path)};
    regedit::Outcome outcome =
        exportForm ? program.exportKey(args[1], args[2]) : program.importFile(args[0]);
    if (!outcome.message.empty()) std::fprintf(stderr, "regedit: %s\n", outcome.message.c_str());
    return outcome.status;
}
