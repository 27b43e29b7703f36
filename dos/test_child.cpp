// A program the tests of dos::system start to see what a child receives:
//   args FILE WORD...   writes every argv entry, each ended by a NUL byte, to FILE
//   print TEXT...       writes each TEXT and a line end to standard output
//   exit N              exits with status N
//   signal N            ends itself with signal N
//   sigstate            prints the dispositions of SIGINT, SIGQUIT, SIGPIPE and SIGXFSZ
//   kill-parent         sends SIGINT and SIGQUIT to its parent, then exits 0
//   wait FILE [ignore]  writes its pid to FILE (whole, by a rename), then waits to be ended,
//                       with SIGTERM and SIGHUP ignored after "ignore"; gives up after 30 s
//   complain N TEXT     writes N bytes of filler lines, then TEXT and a line end, to standard
//                       error, and exits 9

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char* disposition(int signal) {
    struct sigaction current;
    if (sigaction(signal, nullptr, &current) != 0) return "unknown";
    if (current.sa_handler == SIG_IGN) return "ignored";
    if (current.sa_handler == SIG_DFL) return "default";
    return "handled";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 100;
    const char* mode = argv[1];
    if (std::strcmp(mode, "args") == 0 && argc >= 3) {
        FILE* out = std::fopen(argv[2], "wb");
        if (!out) return 101;
        for (int i = 0; i < argc; ++i)
            std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
        return std::fclose(out) == 0 ? 0 : 102;
    }
    if (std::strcmp(mode, "print") == 0) {
        for (int i = 2; i < argc; ++i)
            std::printf("%s\n", argv[i]);
        return 0;
    }
    if (std::strcmp(mode, "exit") == 0 && argc == 3) return std::atoi(argv[2]);
    if (std::strcmp(mode, "signal") == 0 && argc == 3) {
        int signal = std::atoi(argv[2]);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return 103;
    }
    if (std::strcmp(mode, "sigstate") == 0) {
        std::printf("INT=%s QUIT=%s PIPE=%s XFSZ=%s\n", disposition(SIGINT), disposition(SIGQUIT),
                    disposition(SIGPIPE), disposition(SIGXFSZ));
        return 0;
    }
    if (std::strcmp(mode, "kill-parent") == 0) {
        if (kill(getppid(), SIGINT) != 0 || kill(getppid(), SIGQUIT) != 0) return 104;
        return 0;
    }
    if (std::strcmp(mode, "wait") == 0 && (argc == 3 || argc == 4)) {
        if (argc == 4) {
            std::signal(SIGTERM, SIG_IGN);
            std::signal(SIGHUP, SIG_IGN);
        }
        std::string part = std::string(argv[2]) + ".part";
        FILE* out = std::fopen(part.c_str(), "w");
        if (!out) return 101;
        std::fprintf(out, "%d", int(getpid()));
        if (std::fclose(out) != 0 || std::rename(part.c_str(), argv[2]) != 0) return 102;
        alarm(30); // never outlives a test that failed to end it
        for (;;)
            pause();
    }
    if (std::strcmp(mode, "complain") == 0 && argc == 4) {
        long filler = std::atol(argv[2]);
        static const char line[] = "filler line of error output, over and over\n";
        for (long written = 0; written < filler; written += long(sizeof line - 1))
            std::fputs(line, stderr);
        std::fprintf(stderr, "%s\n", argv[3]);
        return 9;
    }
    return 100;
}
