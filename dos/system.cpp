#include "dos/system.h"

#include "dos/drives.h"
#include "dos/settings.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace dos {

namespace {

Runner& currentRunner() {
    static Runner runner;
    return runner;
}

std::string& programDirectoryOverride() {
    static std::string directory;
    return directory;
}

std::string programDirectory() {
    if (!programDirectoryOverride().empty()) return programDirectoryOverride();
    std::vector<char> buffer(4096);
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return std::string();
    std::string exe(buffer.data(), static_cast<size_t>(length));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// 0 when `path` is a file this process may execute, else the errno execve would give.
int executableError(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EACCES;
    if (::access(path.c_str(), X_OK) != 0) return errno;
    return 0;
}

// Like execvp's search: a non-executable match is remembered (EACCES) but the search goes on.
std::optional<std::string> findProgram(const std::string& name, int& error) {
    if (name.empty()) {
        error = ENOENT;
        return std::nullopt;
    }
    if (name.find('/') != std::string::npos) {
        error = executableError(name);
        return error == 0 ? std::optional<std::string>(name) : std::nullopt;
    }
    std::vector<std::string> directories;
    if (std::string own = programDirectory(); !own.empty()) directories.push_back(own);
    std::string_view path = detail::settings().searchPath;
    for (size_t start = 0;;) {
        size_t colon = path.find(':', start);
        std::string_view entry = path.substr(start, colon - start);
        directories.emplace_back(entry.empty() ? "." : entry);
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    bool sawNotExecutable = false;
    for (const std::string& directory : directories) {
        std::string candidate = std::string(directory).append("/").append(name);
        int candidateError = executableError(candidate);
        if (candidateError == 0) return candidate;
        if (candidateError == EACCES) sawNotExecutable = true;
    }
    error = sawNotExecutable ? EACCES : ENOENT;
    return std::nullopt;
}

// Reads what is there on the non-blocking `fd`, keeping the last errorTailLimit bytes (and at
// most twice that while reading). True when the writers have closed it.
bool readAvailable(int fd, std::string& tail) {
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) return true;
        if (n < 0) return errno != EINTR && errno != EAGAIN;
        tail.append(chunk, size_t(n));
        if (tail.size() > 2 * errorTailLimit) tail.erase(0, tail.size() - errorTailLimit);
    }
}

// SIGTERM and SIGHUP while a child runs end the child before they end us: left
// behind, a program that waits for ever (unzip reading a FIFO) would outlive
// the installer. The child stays in our process group, so that a stop of the
// job (Ctrl+Z, kill -TSTP to the group) and the terminal's foreground take it
// along as before; it is therefore ended by its pid, never by its group, which
// may hold the script that started us. The programs run here start none of
// their own.
constexpr int childEndingSignals[] = {SIGTERM, SIGHUP};
volatile sig_atomic_t runningChild = 0;
struct sigaction previousEnding[NSIG];
bool installedEnding[NSIG];

// How long an ended child may take to go before SIGKILL.
constexpr long childGraceMs = 1000;

bool childGone(pid_t pid) {
    siginfo_t info{};
    // WNOWAIT: reaped later, by whoever waits for it.
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid == pid;
}

// Async-signal-safe: kill, waitid and nanosleep only. A child reaped already
// is no child of ours any more (waitid fails), so its pid, which may name
// another process by now, is left alone.
void endChild(pid_t pid, int sig) {
    if (childGone(pid)) return;
    ::kill(pid, sig);
    ::kill(pid, SIGCONT); // a stopped child would keep the signal pending
    for (long waited = 0; waited < childGraceMs; waited += 10) {
        if (childGone(pid)) return;
        timespec tick{0, 10L * 1000 * 1000};
        ::nanosleep(&tick, nullptr);
    }
    ::kill(pid, SIGKILL);
    siginfo_t info{};
    ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
}

// Ends the child, then does what was to be done with the signal: the
// terminal driver's handler gives the terminal back and ends the process.
void onEndingSignal(int sig, siginfo_t* info, void* context) {
    int savedErrno = errno;
    if (pid_t child = runningChild; child > 0) {
        runningChild = 0;
        endChild(child, sig);
    }
    const struct sigaction& previous = previousEnding[sig];
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(sig, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(sig);
    } else {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        ::sigaction(sig, &dfl, nullptr);
        ::raise(sig); // delivered with the default action once this returns
    }
    errno = savedErrno;
}

void blockEndingSignals(int how, sigset_t* previous) {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : childEndingSignals)
        sigaddset(&set, sig);
    ::pthread_sigmask(how, &set, previous);
}

// Called with the ending signals blocked; a signal ignored on purpose (nohup)
// stays ignored, for the child too.
void watchChild(pid_t pid) {
    runningChild = pid;
    struct sigaction handler {};
    handler.sa_sigaction = onEndingSignal;
    handler.sa_flags = SA_SIGINFO;
    for (int sig : childEndingSignals) {
        installedEnding[sig] = false;
        struct sigaction& previous = previousEnding[sig];
        if (::sigaction(sig, nullptr, &previous) != 0) continue;
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;
        // What the previous handler blocked, it still finds blocked when called
        // from here (the terminal driver's holds back the terminal stops).
        handler.sa_mask = previous.sa_mask;
        for (int other : childEndingSignals)
            sigaddset(&handler.sa_mask, other);
        sigaddset(&handler.sa_mask, SIGTSTP);
        sigaddset(&handler.sa_mask, SIGTTOU);
        sigaddset(&handler.sa_mask, SIGTTIN);
        installedEnding[sig] = ::sigaction(sig, &handler, nullptr) == 0;
    }
}

void unwatchChild() {
    runningChild = 0;
    for (int sig : childEndingSignals) {
        if (installedEnding[sig]) ::sigaction(sig, &previousEnding[sig], nullptr);
        installedEnding[sig] = false;
    }
}

// Reads the child's standard error until it is closed; true when the child was reaped here
// (with its status). A program the child started may keep the pipe open after the child has
// gone, so the child's end is watched as well.
// waitpid that also sees the child stop, and never returns a stop. A child
// stops with its job (kill -TSTP to the group, Ctrl+Z in a program that has the
// terminal): a stop held back for this process (SIGTSTP blocked until it may
// stop, as the terminal driver keeps it) is let through then, so that the whole
// job stops and its shell sees it; the shell's fg continues both.
pid_t waitChild(pid_t pid, int& status, int options) {
    for (;;) {
        pid_t waited = ::waitpid(pid, &status, options | WUNTRACED);
        if (waited != pid || !WIFSTOPPED(status)) return waited;
        sigset_t stop, previous;
        sigemptyset(&stop);
        sigaddset(&stop, SIGTSTP);
        ::pthread_sigmask(SIG_UNBLOCK, &stop, &previous); // stops here when a stop waits
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        if (options & WNOHANG) return 0;
    }
}

bool collectErrors(int fd, pid_t pid, std::string& tail, int& status) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR) return false;
        if (ready > 0 && readAvailable(fd, tail)) return false;
        if (ready == 0 && waitChild(pid, status, WNOHANG) == pid) {
            readAvailable(fd, tail);
            return true;
        }
    }
}

// Spawns and waits the way the C library's system does: SIGINT and SIGQUIT ignored and SIGCHLD
// blocked in the caller meanwhile, the child started with no signal blocked.
int spawnAndWait(const std::string& program, std::vector<std::string>& words,
                 const std::string& redirect, bool append, std::string* errorTail) {
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!redirect.empty()) {
        int error = posix_spawn_file_actions_addopen(
            &actions, STDOUT_FILENO, redirect.c_str(),
            O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0666);
        if (error != 0) {
            posix_spawn_file_actions_destroy(&actions);
            errno = error;
            return -1;
        }
    }

    int errorPipe[2] = {-1, -1};
    if (errorTail) {
        if (::pipe2(errorPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            int error = errno;
            posix_spawn_file_actions_destroy(&actions);
            errno = error;
            return -1;
        }
        // The child's end blocks as a terminal would; only the reading end is non-blocking.
        ::fcntl(errorPipe[1], F_SETFL, 0);
        posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
    }

    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction oldInterrupt, oldQuit;
    ::sigaction(SIGINT, &ignore, &oldInterrupt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);
    sigset_t childSignal, oldMask;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    ::pthread_sigmask(SIG_BLOCK, &childSignal, &oldMask);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored across exec; the child gets the defaults back. SIGPIPE and
    // SIGXFSZ are included because the installer ignores them (its writes report the error),
    // which a child may not expect.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Nothing this process holds back (SIGCHLD here, SIGTSTP in the terminal
    // driver) is held back for the child.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    int result = -1;
    int error = 0;
    pid_t pid = 0;
    // Held from before the spawn until the child is watched: never a moment
    // in which an ending signal would leave it behind.
    sigset_t beforeWatch;
    blockEndingSignals(SIG_BLOCK, &beforeWatch);
    int spawnError =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    if (spawnError == 0) watchChild(pid);
    ::pthread_sigmask(SIG_SETMASK, &beforeWatch, nullptr);
    if (errorPipe[1] >= 0) ::close(errorPipe[1]);
    if (spawnError != 0) {
        error = spawnError;
    } else {
        int status = 0;
        pid_t waited = 0;
        if (errorTail) {
            errorTail->clear();
            if (collectErrors(errorPipe[0], pid, *errorTail, status)) waited = pid;
            if (errorTail->size() > errorTailLimit)
                errorTail->erase(0, errorTail->size() - errorTailLimit);
        }
        while (waited != pid) {
            waited = waitChild(pid, status, 0);
            if (waited < 0 && errno != EINTR) break;
        }
        if (waited < 0)
            error = errno;
        else if (WIFEXITED(status))
            result = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result = 128 + WTERMSIG(status);
        else
            error = ECHILD;
        blockEndingSignals(SIG_BLOCK, &beforeWatch);
        unwatchChild();
        ::pthread_sigmask(SIG_SETMASK, &beforeWatch, nullptr);
    }

    if (errorPipe[0] >= 0) ::close(errorPipe[0]);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::sigaction(SIGINT, &oldInterrupt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    if (result < 0) errno = error;
    return result;
}

int runCommandLine(const char* commandLine, std::string* errorTail) {
    CommandLine parsed;
    if (!parseCommandLine(commandLine, parsed) || parsed.words.empty()) {
        errno = EINVAL;
        return -1;
    }
    // A word on a drive that cannot be resolved fails the line, as DOS fails on a missing
    // drive: passed on as written it would name a folder "A:" below the current one.
    for (std::string& word : parsed.words) {
        if (!isDrivePath(word)) continue;
        std::optional<std::string> host = toHostPath(word);
        if (!host) {
            errno = ENOENT;
            return -1;
        }
        word = *host;
    }
    std::string redirect;
    if (!parsed.redirect.empty()) {
        std::optional<std::string> host = toHostPath(parsed.redirect);
        if (!host) {
            errno = ENOENT;
            return -1;
        }
        redirect = *host;
    }
    int error = 0;
    std::optional<std::string> program = findProgram(parsed.words.front(), error);
    if (!program) {
        errno = error;
        return -1;
    }
    return spawnAndWait(*program, parsed.words, redirect, parsed.append, errorTail);
}

} // namespace

int system(const char* commandLine, std::string* errorTail) {
    if (!commandLine) return 1;
    if (currentRunner()) return currentRunner()(commandLine, errorTail);
    return runCommandLine(commandLine, errorTail);
}

std::string dataFile(const std::string& name) {
    if (::access(name.c_str(), F_OK) == 0) return name;
    if (std::string own = programDirectory(); !own.empty()) {
        std::string beside = own + "/" + name;
        if (::access(beside.c_str(), F_OK) == 0) return beside;
    }
    return name;
}

void setRunner(Runner runner) {
    currentRunner() = std::move(runner);
}

void setProgramDirectory(std::string directory) {
    programDirectoryOverride() = std::move(directory);
}

int programStartError(const std::string& name) {
    int error = 0;
    return findProgram(name, error) ? 0 : error;
}

} // namespace dos
