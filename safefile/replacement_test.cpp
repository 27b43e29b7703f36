// The whole-or-nothing writer: what a replaced file keeps (content, mode, owner, links, kind),
// what it refuses, pairs of files, and signals that come while a new file exists.
#include "safefile/replacement.h"

#include "safefile/testing/faults.h"
#include "safefile/testing/files.h"
#include "safefile/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace safefile {
namespace {

using namespace safefile::testing;

struct stat statOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

Options withNewFileMode(mode_t mode) {
    Options o;
    o.newFileMode = mode;
    return o;
}
Options asCopyOf(const std::string& file) {
    Options o;
    o.copyOf = file;
    return o;
}
Options creatingFolders() {
    Options o;
    o.createFolders = true;
    return o;
}
Options writingIntoSpecial() {
    Options o;
    o.writeIntoSpecial = true;
    return o;
}

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskScope() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(ReplacementTest, ReplacesKeepingPermissionsAndLinks) {
    TempFolder folder;
    UmaskScope mask(022);

    ASSERT_EQ(replaceFile(folder / "new", "one", withNewFileMode(0666)), 0);
    EXPECT_EQ(readFile(folder / "new"), "one");
    EXPECT_EQ(statOf(folder / "new").st_mode & 07777, 0644u) << "0666 less the umask";

    ASSERT_EQ(::chmod((folder / "new").c_str(), 0640), 0);
    ASSERT_EQ(replaceFile(folder / "new", "two"), 0);
    EXPECT_EQ(readFile(folder / "new"), "two");
    EXPECT_EQ(statOf(folder / "new").st_mode & 07777, 0640u);

    ASSERT_EQ(::symlink("new", (folder / "link").c_str()), 0);
    ASSERT_EQ(replaceFile(folder / "link", "three"), 0);
    EXPECT_TRUE(S_ISLNK(statOf(folder / "link").st_mode)) << "the link survives";
    EXPECT_EQ(readFile(folder / "new"), "three");
    EXPECT_EQ(statOf(folder / "new").st_mode & 07777, 0640u);

    EXPECT_EQ(listFolder(folder.path()), "link new") << "no temporary file is left";
}

TEST(ReplacementTest, CreatesFoldersOnlyWhenAsked) {
    TempFolder folder;
    EXPECT_EQ(replaceFile(folder / "a/b/file", "x"), ENOENT);
    ASSERT_EQ(replaceFile(folder / "a/b/file", "x", creatingFolders()), 0);
    EXPECT_EQ(readFile(folder / "a/b/file"), "x");
    EXPECT_EQ(statOf(folder / "a").st_mode & 0777, 0700u);
    writeFile(folder / "plain", "kept");
    EXPECT_EQ(replaceFile(folder / "plain/below", "x", creatingFolders()), ENOTDIR);
    EXPECT_EQ(readFile(folder / "plain"), "kept");
    EXPECT_EQ(replaceFile("", "x"), ENOENT);
}

// Everything a replaced file is the user's by: mode, owner and group, its hard links; and a
// backup made as a copy (copyOf) is as private as its original. Runs as root, as CI does, to give
// files to another owner; the other-user cases are below.
TEST(ReplacementTest, ReplacedFileStaysTheUsersFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the files another owner";
    TempFolder folder;
    UmaskScope mask(022);
    struct Case {
        const char* what;
        mode_t mode;
        uid_t uid;
        gid_t gid;
        bool hardLink;
    } cases[] = {
        {"private file of another user", 0600, nobody, nogroup, false},
        {"group-readable, set-group-ID", 02640, nobody, nogroup, false},
        {"root's read-only file", 0444, 0, 0, false},
        {"file with a second hard link", 0640, nobody, nogroup, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = folder / "autoexec.bat", other = folder / "other-name";
        ::unlink(file.c_str());
        ::unlink(other.c_str());
        writeFile(file, "a longer old content\r\n");
        ASSERT_EQ(::chown(file.c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (c.hardLink) {
            ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
        }
        ino_t inode = statOf(file).st_ino;

        ASSERT_EQ(replaceFile(folder / "autoexec.zqb", "a longer old content\r\n", asCopyOf(file)),
                  0);
        ASSERT_EQ(replaceFile(file, "new"), 0);
        struct stat st = statOf(file), backup = statOf(folder / "autoexec.zqb");
        EXPECT_EQ(readFile(file), "new");
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(st.st_uid, c.uid);
        EXPECT_EQ(st.st_gid, c.gid);
        EXPECT_EQ(backup.st_mode & 07777, c.mode) << "the backup is as private";
        EXPECT_EQ(backup.st_uid, c.uid);
        if (c.hardLink) {
            EXPECT_EQ(st.st_ino, inode) << "written in place";
            EXPECT_EQ(st.st_nlink, 2u);
            EXPECT_EQ(readFile(other), "new");
        }
        EXPECT_EQ(listFolder(folder.path()), c.hardLink ? "autoexec.bat autoexec.zqb other-name"
                                                        : "autoexec.bat autoexec.zqb");
    }
}

// Runs the writer as nobody (setpriv), as an ordinary user runs the installer.
TEST(ReplacementTest, OrdinaryUserKeepsOthersFilesTheirs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the save as another user";
    if (::access("/usr/bin/setpriv", X_OK) != 0 && ::access("/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "setpriv is missing: cannot run the save as another user";
    TempFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0); // the user may write the folder
    struct Case {
        const char* what;
        mode_t mode;
        int status;
        std::string message, after;
    } cases[] = {
        // Renaming over it would work in this folder; opening it for writing would not.
        {"root's read-only file", 0444, 1, "Permission denied\n", "old"},
        // The user may write it but not give a new file root's ownership: written in place.
        {"root's file the user's group may write", 0664, 0, "", "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = folder / "autoexec.bat";
        writeFile(file, "old");
        ASSERT_EQ(::chown(file.c_str(), 0, nogroup), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        std::string errors = folder / "errors";
        const char* argv[] = {"setpriv",
                              "--reuid=nobody",
                              "--regid=nogroup",
                              "--clear-groups",
                              SAFEFILE_REPLACE_TOOL,
                              file.c_str(),
                              "new",
                              nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid;
        ASSERT_EQ(
            posix_spawnp(&pid, "setpriv", &actions, nullptr, const_cast<char**>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(readFile(errors), c.message);
        ::unlink(errors.c_str());
        struct stat st = statOf(file);
        EXPECT_EQ(readFile(file), c.after);
        EXPECT_EQ(st.st_uid, 0u) << "the owner stays";
        EXPECT_EQ(st.st_gid, nogroup);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(listFolder(folder.path()), "autoexec.bat") << "no temporary file is left";
    }
}

// A path that is no regular file is never replaced by one; with writeIntoSpecial a pipe or a
// device takes the bytes, as cp gives them.
TEST(ReplacementTest, SpecialFilesKeepTheirKind) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/null", (folder / "null").c_str()), 0);
    ASSERT_EQ(::mkdir((folder / "dir").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("nothing-here", (folder / "dangling").c_str()), 0);
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = folder / "socket";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Case {
        const char* name;
        int error;
        mode_t kind; // what the name is after, lstat's type bits
    } cases[] = {
        {"fifo", notRegularFile, S_IFIFO},    {"null", notRegularFile, S_IFLNK},
        {"socket", notRegularFile, S_IFSOCK}, {"dir", EISDIR, S_IFDIR},
        {"dangling", ENOENT, S_IFLNK},
    };
    const std::string names = "dangling dir fifo null socket";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replaceFile(folder / c.name, "x"), c.error);
        EXPECT_EQ(statOf(folder / c.name).st_mode & S_IFMT, c.kind);
        EXPECT_EQ(listFolder(folder.path()), names);
    }
    EXPECT_EQ(errorText(notRegularFile), "not a regular file");

    // Written into: the device through its link, and the pipe while a reader waits.
    EXPECT_EQ(replaceFile(folder / "null", "x", writingIntoSpecial()), 0);
    std::string received;
    std::thread reader([&] {
        int fd = ::open((folder / "fifo").c_str(), O_RDONLY);
        char buffer[64];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            received.append(buffer, size_t(n));
        ::close(fd);
    });
    EXPECT_EQ(replaceFile(folder / "fifo", "through the pipe", writingIntoSpecial()), 0);
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(S_ISFIFO(statOf(folder / "fifo").st_mode));
    EXPECT_TRUE(S_ISLNK(statOf(folder / "null").st_mode));
    EXPECT_EQ(listFolder(folder.path()), names);
    ::close(sock);
}

// Two files replaced as one step: when the second cannot be replaced, the first is put back.
TEST(ReplacementTest, PairIsReplacedWholeOrNotAtAll) {
    struct Fault {
        Call call;
        int error, skip;
    };
    struct Case {
        const char* what;
        bool backupExists;
        bool backupHardLinked; // the backup itself has a second name: written in place
        std::vector<Fault> faults;
        bool done;
    } cases[] = {
        {"both replaced", true, false, {}, true},
        {"second rename refused", true, false, {{Call::rename, EXDEV, 1}}, false},
        {"second rename refused, no earlier backup",
         false,
         false,
         {{Call::rename, EPERM, 1}},
         false},
        {"no hard links: the earlier backup is kept as a copy",
         true,
         false,
         {{Call::link, EPERM, 0}},
         true},
        {"no hard links, second rename refused",
         true,
         false,
         {{Call::link, EPERM, 0}, {Call::rename, EPERM, 1}},
         false},
        {"hard-linked backup, the only rename refused",
         true,
         true,
         {{Call::rename, EPERM, 0}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        std::string bat = folder / "autoexec.bat", zqb = folder / "autoexec.zqb";
        writeFile(bat, "current");
        if (c.backupExists) writeFile(zqb, "earlier backup");
        if (c.backupHardLinked) {
            ASSERT_EQ(::link(zqb.c_str(), (folder / "zqb-link").c_str()), 0);
        }
        bool done;
        std::string error;
        {
            std::vector<std::unique_ptr<InjectedFault>> faults;
            for (const Fault& f : c.faults)
                faults.push_back(std::make_unique<InjectedFault>(f.call, f.error, f.skip));
            Replacement backup(zqb), startup(bat);
            backup.write("current", 7);
            startup.write("proposed", 8);
            done = commitBoth(backup, startup);
            error = errorText(backup.error() ? backup.error() : startup.error());
            for (const auto& f : faults)
                EXPECT_TRUE(f->hit());
        }
        EXPECT_EQ(done, c.done) << error;
        if (!c.done) {
            EXPECT_EQ(error, std::strerror(c.faults.back().error));
        }
        EXPECT_EQ(readFile(bat), c.done ? "proposed" : "current");
        EXPECT_EQ(readFileOr(zqb, "-"), c.done           ? "current"
                                        : c.backupExists ? "earlier backup"
                                                         : "-");
        if (c.backupHardLinked) {
            EXPECT_EQ(readFile(folder / "zqb-link"), readFile(zqb)) << "still one file";
        }
        EXPECT_EQ(
            listFolder(folder.path()),
            std::string(c.done || c.backupExists ? "autoexec.bat autoexec.zqb" : "autoexec.bat") +
                (c.backupHardLinked ? " zqb-link" : ""))
            << "no new or kept file is left";
    }
}

// A signal that would end the process waits while a new file exists: it ends the process once
// the new file took the target's place or was removed, never leaving it behind.
[[noreturn]] void saveWithSignal(const std::string& file, bool commit) {
    {
        Replacement replacement(file);
        replacement.write("new", 3);
        ::kill(::getpid(), SIGTERM);
        if (commit) replacement.commit();
    }
    std::_Exit(0); // not reached: SIGTERM comes when the replacement ends
}

TEST(ReplacementTest, SignalWaitsUntilTheNewFileIsGone) {
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "abandoned");
        TempFolder folder;
        writeFile(folder / "autoexec.bat", "old");
        EXPECT_EXIT(saveWithSignal(folder / "autoexec.bat", commit),
                    ::testing::KilledBySignal(SIGTERM), "");
        EXPECT_EQ(readFile(folder / "autoexec.bat"), commit ? "new" : "old");
        EXPECT_EQ(listFolder(folder.path()), "autoexec.bat");
    }
}

// What getfacl says of a file's ACL (owner, group, entries, mask), or "" when it cannot tell.
std::string aclOf(const std::string& path) {
    std::string command = "getfacl --omit-header --absolute-names '" + path + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string text;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    return ::pclose(pipe) == 0 ? text : "";
}

std::string attributeOf(const std::string& path, const char* name) {
    char value[256];
    ssize_t n = ::lgetxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? "-" : std::string(value, size_t(n));
}

// The ACL and the extended attributes of the user's file stay with it, whether it is replaced
// by a new file or written in place, and a copy of it takes them; a copy that cannot have the
// ACL gives the group nothing rather than the ACL's mask.
TEST(ReplacementTest, AclAndAttributesAreKept) {
    TempFolder folder;
    const std::string probe = folder / "probe";
    writeFile(probe, "");
    if (std::system(("setfacl -m g::-,u:nobody:rw '" + probe + "' 2>/dev/null").c_str()) != 0 ||
        ::lsetxattr(probe.c_str(), "user.kirnex", "x", 1, 0) != 0)
        GTEST_SKIP() << "the file system under " << folder.path()
                     << " refuses ACLs or user attributes (or setfacl is missing)";
    struct Case {
        const char* what;
        bool hardLink;   // the user's file has a second name: written in place
        bool copy;       // the replaced file is a copy of the user's file
        bool aclRefused; // setting the ACL on the new file fails
        bool attribute;  // the user's file has a user attribute too
    } cases[] = {
        {"user's file, replaced by a new one", false, false, false, true},
        {"user's file with a second hard link, written in place", true, false, false, true},
        {"copy of the user's file", false, true, false, true},
        {"copy that cannot have the ACL", false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = folder / "autoexec.bat", copy = folder / "autoexec.zqb";
        ::unlink(file.c_str());
        ::unlink(copy.c_str());
        ::unlink((folder / "second").c_str());
        writeFile(file, "old");
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        // The group has no access, but the mask (shown as the group bits) gives rw.
        ASSERT_EQ(std::system(("setfacl -m g::-,u:nobody:rw '" + file + "'").c_str()), 0);
        if (c.attribute) {
            ASSERT_EQ(::lsetxattr(file.c_str(), "user.kirnex", "a note", 6, 0), 0);
        }
        if (c.hardLink) {
            ASSERT_EQ(::link(file.c_str(), (folder / "second").c_str()), 0);
        }
        const std::string acl = aclOf(file);
        ASSERT_NE(acl.find("group::---"), std::string::npos) << acl;
        ino_t inode = statOf(file).st_ino;
        std::string written = c.copy ? copy : file;
        {
            std::unique_ptr<InjectedFault> fault;
            if (c.aclRefused) fault = std::make_unique<InjectedFault>(Call::setxattr, EOPNOTSUPP);
            ASSERT_EQ(replaceFile(written, "new", c.copy ? asCopyOf(file) : Options{}), 0);
            if (fault) {
                EXPECT_TRUE(fault->hit());
            }
        }
        EXPECT_EQ(readFile(written), "new");
        if (c.aclRefused) {
            EXPECT_EQ(statOf(written).st_mode & 07777, 0600u) << "never wider than the original";
            EXPECT_EQ(aclOf(written).find("nobody"), std::string::npos);
        } else {
            EXPECT_EQ(aclOf(written), acl);
            EXPECT_EQ(statOf(written).st_mode & 07777, 0660u);
        }
        EXPECT_EQ(attributeOf(written, "user.kirnex"), c.attribute ? "a note" : "-");
        if (c.hardLink) {
            EXPECT_EQ(statOf(file).st_ino, inode);
        }
    }
}

// A kill -9 in the middle of an in-place write (a file with two hard links) leaves the old text,
// or the new one over the old: never bytes that are in neither, such as zeros past the old text.
struct KillPoint {
    Call call;
    int skip;
};
KillPoint killPoint;
int killAtPoint(Call call) {
    if (call == killPoint.call && killPoint.skip-- == 0) ::raise(SIGKILL);
    return 0;
}

[[noreturn]] void writeInPlaceUntilKilled(const std::string& file, const std::string& text,
                                          KillPoint at) {
    killPoint = at;
    setFaultHook(killAtPoint);
    replaceFile(file, text);
    std::_Exit(0); // not reached
}

TEST(ReplacementTest, InPlaceWriteCutByAKillLeavesNoByteOfNeitherText) {
    const std::string old = "@ECHO OFF\r\nPROMPT $P$G\r\n";
    const std::string longer = old + std::string(100000, 'x') + "\r\n";
    const std::string shorter = "REM\r\n";
    struct Case {
        const char* what;
        std::string text;
        KillPoint at;
        std::string after;
    } cases[] = {
        // The new file's own write is write 0; the in-place write is write 1.
        {"growing, killed before the first write into the file", longer, {Call::write, 1}, old},
        {"growing, killed after the first write into the file",
         longer,
         {Call::truncate, 0},
         longer},
        {"shrinking, killed after the first write into the file",
         shorter,
         {Call::truncate, 0},
         shorter + old.substr(shorter.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        std::string file = folder / "autoexec.bat";
        writeFile(file, old);
        ASSERT_EQ(::link(file.c_str(), (folder / "second").c_str()), 0);
        EXPECT_EXIT(writeInPlaceUntilKilled(file, c.text, c.at), ::testing::KilledBySignal(SIGKILL),
                    "");
        std::string after = readFile(file);
        EXPECT_EQ(after.size(), c.after.size());
        EXPECT_TRUE(after == c.after) << "the file is not what the kill should leave";
        EXPECT_EQ(after.find('\0'), std::string::npos) << "zero bytes in the file";
    }
}

// New and kept files carry the process id in their names: those of a process that is gone are
// removed by the next replacement in the folder; those of a live process, and other names, stay.
TEST(ReplacementTest, LeftoversOfADeadProcessAreRemoved) {
    TempFolder folder;
    pid_t dead = ::fork();
    if (dead == 0) std::_Exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    const std::string hex = ".0123456789abcdef";
    const std::string deadNew = ".autoexec.zqb." + std::to_string(dead) + hex + ".new";
    const std::string deadOld = ".autoexec.zqb." + std::to_string(dead) + hex + ".old";
    const std::string alive = ".autoexec.zqb." + std::to_string(::getppid()) + hex + ".new";
    const std::string other = ".autoexec.zqb.notapid" + hex + ".new";
    for (const std::string& name : {deadNew, deadOld, alive, other})
        writeFile(folder / name, "left behind");
    const std::string deadLink = ".autoexec.bat." + std::to_string(dead) + hex + ".new";
    ASSERT_EQ(::symlink("autoexec.bat", (folder / deadLink).c_str()), 0);
    ASSERT_EQ(replaceFile(folder / "autoexec.bat", "new"), 0);
    EXPECT_EQ(listFolder(folder.path()), ".autoexec.zqb." + std::to_string(::getppid()) + hex +
                                             ".new " + other + " autoexec.bat");
}

} // namespace
} // namespace safefile
