// The regedit program as the installer runs it: the real binary, started with an argument
// vector and an environment of the test's making, its registry file in a temporary folder.

#include "safefile/testing/files.h"
#include "safefile/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The test's environment, copied into each child's except for the variables a Program replaces.
extern char** environ;

namespace regedit {
namespace {

using namespace safefile::testing;

// The key that holds NameNumericTail. kEnabled is its export with the value hex:01, which the
// program gives even when no registry file exists.
const std::string kKey = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\control\\FileSystem";
// Every export begins with this header, and the export of a missing key is this header alone.
const std::string kHeader = "REGEDIT4\r\n\r\n";
const std::string kEnabled = kHeader + "[" + kKey + "]\r\n\"NameNumericTail\"=hex:01\r\n\r\n";

// One run's result. status is 128 plus the signal number when a signal ended the program.
struct ProgramRun {
    int status = -1;
    std::string errors; // standard error
    std::string output; // standard output
};

// Runs the program with `args`. The variables that place the registry file are taken out of the
// environment, then `environment` is added (an empty optional leaves a variable out).
class Program {
public:
    // Keeps a reference to the folder, which must outlive the Program because the output files are
    // placed in it.
    explicit Program(const TempFolder& folder) : folder_(folder) {}

    // Variables set for the child. A nullopt value removes that variable from what would otherwise
    // be inherited.
    std::map<std::string, std::optional<std::string>> environment;
    std::string directory; // working directory; empty: the test's own

    // Limits the files the program may write, in blocks of the shell's ulimit -f; 0: no limit.
    int fileSizeBlocks = 0;

    struct Started {
        pid_t pid;
        std::string outFile, errFile;
    };

    // Starts the program and waits for it to end.
    ProgramRun run(const std::vector<std::string>& args) const { return finish(start(args)); }

    // Starts the program without waiting for it; `tag` tells the output files of runs at the
    // same moment apart.
    Started start(const std::vector<std::string>& args, const std::string& tag = "") const {
        std::vector<std::string> env;
        // The three variables that place the registry file are always dropped from the inherited
        // environment, so the host's own settings never reach the program. Any name in the map is
        // dropped as well, so the map's value replaces it.
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            // An entry without '=' has its whole text as its name, since find gives npos.
            std::string name = entry.substr(0, entry.find('='));
            if (name != "KIRNEX_REGISTRY" && name != "XDG_STATE_HOME" && name != "HOME" &&
                !environment.count(name))
                env.push_back(entry);
        }
        for (const auto& [name, value] : environment)
            if (value) env.push_back(name + "=" + *value);

        std::vector<std::string> words;
        // The limit is set through the shell: ulimit applies to the shell, and exec keeps it for
        // the program. After the script, "$0" and "$@" receive the program's path and its
        // arguments appended below.
        if (fileSizeBlocks > 0)
            words = {"/bin/sh", "-c",
                     "ulimit -f " + std::to_string(fileSizeBlocks) + " && exec \"$0\" \"$@\""};
        words.push_back(REGEDIT_PROGRAM);
        words.insert(words.end(), args.begin(), args.end());
        // argv points into words and envp into env, so both vectors must stay alive until
        // posix_spawn returns.
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        // Standard output and error go to files in the folder, which the child can fill while no
        // one reads them. The tag keeps the files of runs started together apart.
        Started started{-1, folder_ / (".stdout" + tag), folder_ / (".stderr" + tag)};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, started.outFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, started.errFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The child changes to this folder before exec, so relative file names in args resolve
        // there.
        if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        // argv[0] is the path spawned: /bin/sh when a size limit is set, otherwise the program
        // itself.
        int error = posix_spawn(&started.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) throw std::runtime_error("cannot start " + std::string(argv[0]));
        return started;
    }

    ProgramRun finish(const Started& started) const {
        int wstatus = 0;
        ::waitpid(started.pid, &wstatus, 0);
        ProgramRun result;
        // A run ended by a signal reports 128 plus its number, as a shell would.
        result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        result.errors = readFile(started.errFile);
        result.output = readFile(started.outFile);
        ::unlink(started.errFile.c_str());
        ::unlink(started.outFile.c_str());
        return result;
    }

private:
    const TempFolder& folder_;
};

class RegeditProgramTest : public ::testing::Test {
protected:
    // The registry path lies under a "state" folder that does not exist yet, so the program must
    // create the folders above the file.
    RegeditProgramTest() : program(folder), registry(folder / "state/kirnex/registry.reg") {
        program.environment["KIRNEX_REGISTRY"] = registry;
        // A fixed umask of 022 makes the expected 0644 of a new registry file hold; the destructor
        // restores the old mask.
        oldMask_ = ::umask(022);
    }
    ~RegeditProgramTest() override { ::umask(oldMask_); }

    // Exports `key` to a fresh file and answers its content; the run must succeed.
    std::string exported(const std::string& key = kKey) {
        // The old export is removed first, so a run that writes nothing shows as "(no file)"
        // rather than as stale content.
        std::string file = folder / "export.reg";
        ::unlink(file.c_str());
        ProgramRun run = program.run({"/e", file, key});
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        return exists(file) ? readFile(file) : "(no file)";
    }

    // Writes `content` to a fixed import file and runs the import form on its absolute path.
    ProgramRun import(const std::string& content) {
        writeFile(folder / "import.reg", content);
        return program.run({folder / "import.reg"});
    }

    TempFolder folder;
    Program program;
    std::string registry;

private:
    mode_t oldMask_;
};

TEST_F(RegeditProgramTest, FirstUseHoldsNumericTailsEnabled) {
    // With no registry file at all, the key already holds NameNumericTail=hex:01.
    EXPECT_EQ(exported(), kEnabled);
    EXPECT_FALSE(exists(registry)) << "an export does not create the registry file";
    // /E as well as /e; the key in any case comes out under its stored spelling.
    ProgramRun run =
        program.run({"/E", folder / "upper.reg", "hkey_local_machine\\SYSTEM\\currentcontrolset"});
    EXPECT_EQ(run.status, 0) << run.errors;
    // An export of a parent key lists that key and every key below it, parents before children,
    // each section ended by a blank line.
    EXPECT_EQ(readFile(folder / "upper.reg"),
              kHeader +
                  "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet]\r\n\r\n"
                  "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\control]\r\n\r\n" +
                  kEnabled.substr(kHeader.size()));
    // Nothing goes to standard output; an export writes only its file.
    EXPECT_EQ(run.output, "");
}

TEST_F(RegeditProgramTest, AMissingKeyExportsTheHeaderAlone) {
    // A missing key, a root with nothing stored, an unknown root, an empty name and a doubled
    // backslash all give the bare header with status 0, since exported requires success.
    for (const char* key : {"HKEY_LOCAL_MACHINE\\Software", "HKEY_USERS", "NotAKey", "",
                            "HKEY_LOCAL_MACHINE\\\\System"})
        EXPECT_EQ(exported(key), kHeader) << key;
}

TEST_F(RegeditProgramTest, ImportMergesAndKeepsTheRegistryAsCrLfText) {
    // LF line ends in the import; the registry file and the export use CR LF all the same.
    ProgramRun run =
        import("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Kavro]\n"
               "\"Path\"=\"C:\\\\KAVRO\"\n\"Size\"=dword:00000200\n\"Bytes\"=hex:01,02,\\\n  03\n"
               "@=\"default\"\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    // Values come out in name order, with @ first because its byte sorts below letters. The
    // continued hex line of "Bytes" is joined into one.
    const std::string kavro = "[HKEY_LOCAL_MACHINE\\Software\\Kavro]\r\n"
                              "@=\"default\"\r\n"
                              "\"Bytes\"=hex:01,02,03\r\n"
                              "\"Path\"=\"C:\\\\KAVRO\"\r\n"
                              "\"Size\"=dword:00000200\r\n\r\n";
    EXPECT_EQ(exported("HKEY_LOCAL_MACHINE\\Software\\Kavro"), kHeader + kavro);
    EXPECT_EQ(exported(), kEnabled) << "what was there stays";
    // The registry file holds a full export of everything in it, with each ancestor key written as
    // its own section.
    EXPECT_EQ(readFile(registry),
              kHeader +
                  "[HKEY_LOCAL_MACHINE]\r\n\r\n"
                  "[HKEY_LOCAL_MACHINE\\Software]\r\n\r\n" +
                  kavro +
                  "[HKEY_LOCAL_MACHINE\\System]\r\n\r\n"
                  "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet]\r\n\r\n"
                  "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\control]\r\n\r\n" +
                  kEnabled.substr(kHeader.size()));
    // A new registry file gets 0666 less the umask of 022 set by the fixture.
    EXPECT_EQ(fileMode(registry), 0644u);
    EXPECT_EQ(listFolder(folder / "state/kirnex"), "registry.reg registry.reg.lock")
        << "no temporary file is left; the lock file stays";
}

TEST_F(RegeditProgramTest, ImportDeletesValuesAndKeys) {
    ASSERT_EQ(import("REGEDIT4\r\n\r\n[HKEY_USERS\\A\\B]\r\n\"x\"=\"1\"\r\n\"y\"=\"2\"\r\n"
                     "[HKEY_USERS\\A\\B\\C]\r\n[HKEY_USERS\\A\\D]\r\n")
                  .status,
              0);
    // Key and value names match without regard to case: [HKEY_USERS\a\b] reaches B, and "X"=-
    // deletes "x". [-KEY] deletes a key and everything below it.
    ProgramRun run =
        import("REGEDIT4\r\n\r\n[HKEY_USERS\\a\\b]\r\n\"X\"=-\r\n\r\n[-HKEY_USERS\\A\\D]\r\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(exported("HKEY_USERS\\A"), kHeader + "[HKEY_USERS\\A]\r\n\r\n"
                                                   "[HKEY_USERS\\A\\B]\r\n\"y\"=\"2\"\r\n\r\n"
                                                   "[HKEY_USERS\\A\\B\\C]\r\n\r\n");
    // Deleting B removes C below it too, and leaves A without subkeys.
    ASSERT_EQ(import("REGEDIT4\r\n[-HKEY_USERS\\A\\B]\r\n").status, 0);
    EXPECT_EQ(exported("HKEY_USERS\\A\\B"), kHeader);
    EXPECT_EQ(exported("HKEY_USERS"), kHeader + "[HKEY_USERS]\r\n\r\n[HKEY_USERS\\A]\r\n\r\n");
}

TEST_F(RegeditProgramTest, AMalformedImportIsRefusedWhole) {
    ASSERT_EQ(import("REGEDIT4\r\n[HKEY_USERS\\Kept]\r\n\"v\"=\"1\"\r\n").status, 0);
    const std::string before = readFile(registry);
    ::chmod(registry.c_str(), 0600);
    const std::string valid =
        "REGEDIT4\r\n\r\n[HKEY_USERS\\New]\r\n\"a\"=\"b\"\r\n[-HKEY_USERS\\Kept]\r\n";
    // Each malformed case begins with valid lines that add and delete keys, so an unchanged
    // registry file shows that nothing before the fault was applied. The :N in each message is the
    // line of the import file that has the fault.
    const std::pair<std::string, std::string> cases[] = {
        {valid + "[HKEY_USERS\\Open\r\n", ":6: key line does not end with ']'"},
        {valid + "[HKEY_USERS\\X]\r\n\"h\"=hex:01,0g\r\n",
         ":7: bad hex byte (two hex digits expected)"},
        {valid + "[HKEY_USERS\\X]\r\n\"h\"=hex:01,02,\\\r\n",
         ":7: hex data continues past the end of the file"},
        {"", ":1: the first line is not REGEDIT4"},
    };
    for (const auto& [content, fault] : cases) {
        ProgramRun run = import(content);
        EXPECT_EQ(run.status, 1) << content;
        EXPECT_EQ(run.errors,
                  "regedit: " + folder / "import.reg" + fault + " (nothing was imported)\n");
        // The registry file is compared byte for byte after each refused case.
        EXPECT_EQ(readFile(registry), before) << "registry file changed by " << content;
        EXPECT_EQ(fileMode(registry), 0600u);
    }
    // A refused import leaves no temporary file beside the registry file.
    EXPECT_EQ(listFolder(folder / "state/kirnex"), "registry.reg registry.reg.lock");

    // An import file that cannot be read is reported with the read error's text and status 1.
    ProgramRun run = program.run({folder / "missing.reg"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              "regedit: cannot read " + folder / "missing.reg" + ": No such file or directory\n");
    run = program.run({folder.path()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "regedit: cannot read " + folder.path() + ": Is a directory\n");
    EXPECT_EQ(readFile(registry), before);
}

TEST_F(RegeditProgramTest, ImportKeepsTheRegistryFilesPermissions) {
    ASSERT_EQ(import("REGEDIT4\r\n[HKEY_USERS\\A]\r\n").status, 0);
    ::chmod(registry.c_str(), 0600);
    ASSERT_EQ(import("REGEDIT4\r\n[HKEY_USERS\\B]\r\n").status, 0);
    EXPECT_EQ(fileMode(registry), 0600u);
    EXPECT_EQ(exported("HKEY_USERS\\B"), kHeader + "[HKEY_USERS\\B]\r\n\r\n");
}

TEST_F(RegeditProgramTest, AnUnreadableOrMalformedRegistryFileIsNeverOverwritten) {
    // A folder where the file should be: it cannot be read.
    ASSERT_EQ(::mkdir((folder / "state").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder / "state/kirnex").c_str(), 0755), 0);
    // A folder at the registry file's place makes every read of it fail with EISDIR, for both
    // forms.
    ASSERT_EQ(::mkdir(registry.c_str(), 0755), 0);
    const std::string unreadable =
        "regedit: cannot read the registry file " + registry + ": Is a directory\n";
    ProgramRun run = program.run({"/e", folder / "x.reg", kKey});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, unreadable);
    // A failed export creates no output file.
    EXPECT_FALSE(exists(folder / "x.reg"));
    run = import("REGEDIT4\r\n[HKEY_USERS\\A]\r\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, unreadable);
    ASSERT_EQ(::rmdir(registry.c_str()), 0);

    // hex:zz is on the fourth line of the registry file, hence the :4 in the message.
    const std::string malformed = "REGEDIT4\r\n\r\n[HKEY_USERS\\A]\r\n\"v\"=hex:zz\r\n";
    writeFile(registry, malformed);
    const std::string message = "regedit: " + registry +
                                ":4: bad hex byte (two hex digits expected) (the registry file is "
                                "malformed; it was left as it is)\n";
    run = program.run({"/e", folder / "x.reg", kKey});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, message);
    EXPECT_FALSE(exists(folder / "x.reg"));
    run = import("REGEDIT4\r\n[HKEY_USERS\\A]\r\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, message);
    EXPECT_EQ(readFile(registry), malformed);

    // An empty registry file has no header, so it counts as malformed and is kept rather than
    // replaced.
    writeFile(registry, "");
    run = import("REGEDIT4\r\n[HKEY_USERS\\A]\r\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFile(registry), "") << "an empty registry file is malformed, not overwritten";
}

TEST_F(RegeditProgramTest, AnExportThatCannotBeWrittenFails) {
    ASSERT_EQ(::mkdir((folder / "dir").c_str(), 0755), 0);
    // Exporting to a folder fails with EISDIR, and to a missing folder with ENOENT, since an
    // export does not create folders.
    ProgramRun run = program.run({"/e", folder / "dir", kKey});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "regedit: cannot write " + folder / "dir" + ": Is a directory\n");
    run = program.run({"/e", folder / "none/x.reg", kKey});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              "regedit: cannot write " + folder / "none/x.reg" + ": No such file or directory\n");
    // Only "dir" remains: neither failed export left a temporary file.
    EXPECT_EQ(listFolder(folder.path()), "dir");
}

// Deep keys are written with their full names: a small text can make a large registry file. A
// registry file that could not be read back is never written, and neither is such an export.
TEST_F(RegeditProgramTest, RefusesToGrowTheRegistryPastWhatCanBeReadBack) {
    // Builds 70 chains of keys, each chain about 1020 bytes deep with one key per "\a". The text
    // stays under 100 KiB, while a registry file that writes each key's full name would pass 16
    // MiB.
    std::string deep = "REGEDIT4\r\n";
    for (int chain = 0; chain < 70; ++chain) {
        std::string name = "[HKEY_USERS\\c" + std::to_string(chain);
        while (name.size() < 1020)
            name += "\\a";
        deep += name + "]\r\n";
    }
    ASSERT_LT(deep.size(), 100u * 1024);
    ASSERT_EQ(import("REGEDIT4\r\n[HKEY_USERS\\Kept]\r\n").status, 0);
    const std::string before = readFile(registry);

    ProgramRun run = import(deep);
    // The growth is refused before anything is written, and the registry file keeps its old
    // content.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "regedit: the registry file " + registry +
                              " would grow larger than 16 MiB (nothing was imported)\n");
    EXPECT_EQ(readFile(registry), before);

    // A registry file made by hand in the same way loads, but its export is refused.
    writeFile(registry, deep);
    run = program.run({"/e", folder / "x.reg", "HKEY_USERS"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "regedit: the export would be larger than 16 MiB\n");
    EXPECT_FALSE(exists(folder / "x.reg"));
    // A smaller part of it exports as usual.
    std::string part = exported("HKEY_USERS\\C1\\A\\A");
    EXPECT_TRUE(
        part.starts_with(kHeader + "[HKEY_USERS\\c1\\a\\a]\r\n\r\n[HKEY_USERS\\c1\\a\\a\\a]\r\n"))
        << part.substr(0, 200);
}

TEST_F(RegeditProgramTest, WrongArgumentsAreUsageErrors) {
    // No case is exactly /e or /E with FILE and KEY, or a single word not starting with '-'. Each
    // must end with status 2 and the usage text.
    const std::vector<std::string> cases[] = {
        {},
        {"/e"},
        {"/E"},
        {"/e", "x.reg"},
        {"/e", "x.reg", kKey, "more"},
        {"/x", "x.reg", kKey},
        {"-e", "x.reg", kKey},
        {"a.reg", "b.reg"},
        {"-h"},
        {"--help"},
    };
    for (const auto& args : cases) {
        ProgramRun run = program.run(args);
        std::string shown;
        for (const std::string& arg : args)
            shown += " " + arg;
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_TRUE(run.errors.starts_with("regedit: wrong arguments\nusage: regedit /e FILE KEY"))
            << shown << ": " << run.errors;
    }
    // An empty listing: a usage error writes nothing, and the output files of each run were
    // already removed.
    EXPECT_EQ(listFolder(folder.path()), "") << "nothing was written";
}

TEST_F(RegeditProgramTest, FindsTheRegistryFileFromTheEnvironment) {
    const std::string line = "REGEDIT4\r\n[HKEY_USERS\\A]\r\n";
    // With the registry variable removed, the file goes under XDG_STATE_HOME, in a folder created
    // 0700.
    program.environment["KIRNEX_REGISTRY"] = std::nullopt;
    program.environment["XDG_STATE_HOME"] = folder / "xdg";
    program.environment["HOME"] = folder / "home";
    ASSERT_EQ(import(line).status, 0);
    EXPECT_TRUE(exists(folder / "xdg/kirnex/registry.reg"));
    EXPECT_EQ(fileMode(folder / "xdg/kirnex") & 0777, 0700u);

    // A relative XDG_STATE_HOME is not used, and the file falls back under HOME's .local/state.
    program.environment["XDG_STATE_HOME"] = "relative/state";
    ASSERT_EQ(import(line).status, 0);
    EXPECT_TRUE(exists(folder / "home/.local/state/kirnex/registry.reg"));
    program.environment["XDG_STATE_HOME"] = std::nullopt;
    ::unlink((folder / "home/.local/state/kirnex/registry.reg").c_str());
    ASSERT_EQ(import(line).status, 0);
    EXPECT_TRUE(exists(folder / "home/.local/state/kirnex/registry.reg"));

    // With none of the three variables left there is no place for the file, and both forms fail
    // with status 1.
    program.environment["HOME"] = std::nullopt;
    ProgramRun run = import(line);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "regedit: no place for the registry file: set KIRNEX_REGISTRY, or HOME "
                          "to an absolute path\n");
}

// An export into a pipe or a device writes into it, as cp would, and never puts a regular file
// in its place.
TEST_F(RegeditProgramTest, AnExportIntoAPipeOrADeviceWritesIntoIt) {
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    std::string received;
    // A reader must be running for the program to write into the pipe. It reads until the program
    // closes its end, so join waits for the whole export.
    std::thread reader([&] {
        int fd = ::open((folder / "pipe").c_str(), O_RDONLY);
        char buffer[256];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            received.append(buffer, size_t(n));
        ::close(fd);
    });
    ProgramRun run = program.run({"/e", folder / "pipe", kKey});
    reader.join();
    EXPECT_EQ(run.status, 0) << run.errors;
    // The pipe received exactly the export, and afterwards it is still a pipe, not a regular file
    // put in its place.
    EXPECT_EQ(received, kEnabled);
    struct stat st;
    ASSERT_EQ(::lstat((folder / "pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A device node of its own (the full device: every write fails), reached through a link.
    if (::mknod((folder / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make a device node here (" << std::strerror(errno)
                     << "); the pipe passed";
    ASSERT_EQ(::symlink("full", (folder / "link").c_str()), 0);
    run = program.run({"/e", folder / "link", kKey});
    EXPECT_EQ(run.status, 1);
    // Every write to this device fails with ENOSPC. The message names the path as given, and both
    // the device and the link are left as they were.
    EXPECT_EQ(run.errors,
              "regedit: cannot write " + folder / "link" + ": No space left on device\n");
    ASSERT_EQ(::lstat((folder / "full").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "still the device";
    ASSERT_EQ(::lstat((folder / "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Nothing else was created beside them, so no temporary file was left behind.
    EXPECT_EQ(listFolder(folder.path()), "full link pipe");
}

// Under a file-size limit the write fails instead of the signal ending the program.
TEST_F(RegeditProgramTest, AFileSizeLimitIsAnErrorAndChangesNothing) {
    std::string keys = "REGEDIT4\r\n";
    for (int i = 0; i < 100; ++i)
        keys += "[HKEY_USERS\\Key" + std::to_string(i) + "]\r\n\"v\"=\"some text\"\r\n";
    ASSERT_EQ(import(keys).status, 0);
    const std::string before = readFile(registry);
    // More than 4096 bytes, so rewriting the file passes a limit of 4 blocks whichever block size
    // the shell uses.
    ASSERT_GT(before.size(), 4096u);
    program.fileSizeBlocks = 4; // 2 or 4 KiB, whatever the shell's block
    ProgramRun run = import("REGEDIT4\r\n[HKEY_USERS\\New]\r\n");
    EXPECT_EQ(run.status, 1);
    // The program ignores SIGXFSZ, so the write fails with EFBIG's text instead of the signal
    // ending it.
    EXPECT_EQ(run.errors, "regedit: cannot write the registry file " + registry +
                              ": File too large (nothing was imported)\n");
    EXPECT_EQ(readFile(registry), before);
    // The failed rewrite left no temporary file, and the registry file keeps its old content.
    EXPECT_EQ(listFolder(folder / "state/kirnex"), "registry.reg registry.reg.lock")
        << "no new file is left";
}

// Imports at the same moment take turns under the registry's lock: none is lost, also when the
// lock file is removed while they run (a run that waited on the removed file must not go on
// beside one that locked the new file).
TEST_F(RegeditProgramTest, ImportsAtTheSameMomentAllTakeEffect) {
    constexpr int kImports = 10;
    for (int i = 0; i < kImports; ++i)
        writeFile(folder / ("key" + std::to_string(i) + ".reg"),
                  "REGEDIT4\r\n[HKEY_USERS\\K" + std::to_string(i) + "]\r\n\"v\"=dword:0000000" +
                      std::to_string(i) + "\r\n");
    const std::string lockFile = registry + ".lock";
    constexpr int kRemovals = 3;
    struct Case {
        const char* what;
        bool removeLockFile;
        int trials;
    } cases[] = {{"the lock file kept", false, 5}, {"the lock file removed meanwhile", true, 20}};
    for (const Case& c : cases) {
        int removedInAll = 0;
        for (int trial = 0; trial < c.trials; ++trial) {
            SCOPED_TRACE(std::string(c.what) + ", trial " + std::to_string(trial));
            ::unlink(registry.c_str());
            ::unlink(lockFile.c_str());
            // The remover takes the lock file away each time an import has made it, a few times
            // a round: an import then holds or waits on a file that no longer has the name.
            std::atomic<bool> running{true};
            std::atomic<int> removed{0};
            std::thread remover;
            if (c.removeLockFile)
                remover = std::thread([&] {
                    // Stops after kRemovals successful unlinks, or once every import has finished.
                    while (running && removed < kRemovals) {
                        if (::unlink(lockFile.c_str()) == 0) ++removed;
                        std::this_thread::yield();
                    }
                });
            std::vector<Program::Started> runs;
            // All imports start before any is waited on, so their runs overlap.
            for (int i = 0; i < kImports; ++i)
                runs.push_back(program.start({folder / ("key" + std::to_string(i) + ".reg")},
                                             std::to_string(i)));
            for (const auto& started : runs) {
                ProgramRun run = program.finish(started);
                EXPECT_EQ(run.status, 0) << run.errors;
            }
            running = false;
            if (remover.joinable()) remover.join();
            removedInAll += removed;
            // Every import's key and value must be in the final registry; a lost update would drop
            // one of them.
            std::string all = exported("HKEY_USERS");
            for (int i = 0; i < kImports; ++i)
                EXPECT_NE(all.find("[HKEY_USERS\\K" + std::to_string(i) +
                                   "]\r\n\"v\"=dword:0000000" + std::to_string(i)),
                          std::string::npos)
                    << "key " << i << " lost:\n"
                    << all;
        }
        // A busy machine may let a round end before the remover ran, not every round.
        if (c.removeLockFile) {
            EXPECT_GT(removedInAll, 0) << "the lock file was never removed";
        }
    }
}

// A symbolic link at the lock file's name is never followed: neither form creates or locks the
// file it points to, and each says why in one line.
TEST_F(RegeditProgramTest, ASymbolicLinkAtTheLockFilesNameIsRefused) {
    ASSERT_EQ(import("REGEDIT4\r\n[HKEY_USERS\\Kept]\r\n").status, 0);
    const std::string before = readFile(registry);
    const std::string lockFile = registry + ".lock";
    writeFile(folder / "existing", "theirs");
    // One link points to a name that does not exist and one to an existing file. The first must
    // not be created and the second must not be changed.
    for (const std::string& target : {folder / "planted", folder / "existing"}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(::unlink(lockFile.c_str()), 0);
        ASSERT_EQ(::symlink(target.c_str(), lockFile.c_str()), 0);
        // Both forms give the same message; the import adds its usual "(nothing was imported)".
        const std::string said = "regedit: cannot lock the registry file " + registry + ": " +
                                 lockFile + " is a symbolic link";
        ProgramRun run = program.run({"/e", folder / "export.reg", kKey});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, said + "\n");
        EXPECT_FALSE(exists(folder / "export.reg"));
        run = import("REGEDIT4\r\n[HKEY_USERS\\New]\r\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, said + " (nothing was imported)\n");
        EXPECT_EQ(readFile(registry), before);
        EXPECT_FALSE(exists(folder / "planted")) << "the link's target was created";
        EXPECT_EQ(readFile(folder / "existing"), "theirs");
    }
}

// The two files the installer imports, as the build copies them beside the program.
TEST_F(RegeditProgramTest, TheDistributedFilesTurnNumericTailsOffAndOn) {
    for (const char* name : {"nonumtl.reg", "onnumtl.reg"}) {
        std::string content = readFile(std::string(REGEDIT_DIST_DIR) + "/" + name);
        // The distributed files use CR LF throughout, so every LF must follow a CR.
        EXPECT_TRUE(content.starts_with("REGEDIT4\r\n")) << name;
        for (size_t lf = content.find('\n'); lf != std::string::npos;
             lf = content.find('\n', lf + 1))
            EXPECT_TRUE(lf > 0 && content[lf - 1] == '\r') << name << ": LF without CR at " << lf;
    }
    // ProgramRun from the distribution folder with the relative names, as the installer does.
    program.directory = REGEDIT_DIST_DIR;
    // Runs from the distribution folder with a relative file name, which resolves there because of
    // the changed working directory.
    ProgramRun run = program.run({"nonumtl.reg"});
    ASSERT_EQ(run.status, 0) << run.errors;
    std::string text = exported();
    // nonumtl.reg sets the value to hex:00, and no hex:01 remains anywhere in the key's export.
    EXPECT_NE(text.find("\"NameNumericTail\"=hex:00\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("=hex:01"), std::string::npos) << text;

    run = program.run({"onnumtl.reg"});
    ASSERT_EQ(run.status, 0) << run.errors;
    // onnumtl.reg brings the export back to exactly the state of first use.
    EXPECT_EQ(exported(), kEnabled);
    run = program.run({"onnumtl.reg"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(exported(), kEnabled) << "importing twice changes nothing";
}

} // namespace
} // namespace regedit
