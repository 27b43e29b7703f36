/*
 * Reads a zip archive's central directory through the libzip table from zipLibrary, loaded on
 * first use, without extracting anything. readArchiveDirectory checks the path with stat, opens it
 * without blocking, checks the open descriptor again and hands it to libzip, then copies each
 * entry's name, kind, size and checksum. archiveProblem runs over that list and answers the first
 * symbolic link, absolute name or climbing name it meets. listArchives reproduces unzip's own
 * matching of *.zip in a folder.
 */
#include "run/archive_directory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run/zip_library.h"

namespace {

// zip_error_t must be set up from the code and finished after use; the text is copied into a
// std::string before fini.
std::string zipErrorText(const TZipLibrary& zip, int code) {
    zip_error_t error;
    zip.error_init_with_code(&error, code);
    std::string text = zip.error_strerror(&error);
    zip.error_fini(&error);
    return text;
}

std::string cannotRead(const std::string& why) {
    return "cannot be read: " + why;
}

TArchiveEntry::Kind kindOf(const TZipLibrary& zip, zip_t* archive, zip_uint64_t index,
                           const std::string& name) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // The upper 16 bits hold a Unix mode: 0100644 there gives S_IFREG, a file.
    if (zip.file_get_external_attributes(archive, index, 0, &system, &attributes) == 0) {
        // unzip takes a Unix file type from the upper half on more hosts than
        // Unix, so whatever system made the entry, a type there counts.
        mode_t mode = mode_t(attributes >> 16);
        switch (mode & S_IFMT) {
        // No type bits: fall through to the DOS attribute and then the trailing slash.
        case 0: break;
        case S_IFREG: return TArchiveEntry::Kind::file;
        case S_IFDIR: return TArchiveEntry::Kind::folder;
        case S_IFLNK: return TArchiveEntry::Kind::symlink;
        default: return TArchiveEntry::Kind::other;
        }
        // 0x10 is the DOS directory attribute, read only when the entry was not made on Unix.
        if (system != ZIP_OPSYS_UNIX && (attributes & 0x10)) return TArchiveEntry::Kind::folder;
    }
    bool slash = !name.empty() && (name.back() == '/' || name.back() == '\\');
    return slash ? TArchiveEntry::Kind::folder : TArchiveEntry::Kind::file;
}

// A ".." between separators; DOS archives may separate with backslashes.
bool climbs(const std::string& name) {
    size_t start = 0;
    for (;;) {
        size_t end = name.find_first_of("/\\", start);
        // Each part between separators is compared whole, so "..x" and "y.." pass while "a/../b"
        // and "a/.." are caught; npos compares the rest of the name.
        if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") ==
            0)
            return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

} // namespace

TArchiveDirectory readArchiveDirectory(const std::string& hostPath) {
    TArchiveDirectory directory;
    struct stat st;
    // Looked at before it is opened: opening a device can already do something.
    if (::stat(hostPath.c_str(), &st) != 0) {
        directory.error = cannotRead(std::strerror(errno));
        return directory;
    }
    if (!S_ISREG(st.st_mode)) {
        directory.error = "is not a regular file";
        return directory;
    }
    // Non-blocking, so that a FIFO put in its place meanwhile never waits for a writer.
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        directory.error = cannotRead(std::strerror(errno));
        return directory;
    }
    // Checked again on the open descriptor, since the name may have been replaced between stat and
    // open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        directory.error = "is not a regular file";
        return directory;
    }
    ::fcntl(fd, F_SETFL, 0);

    std::string loadError;
    const TZipLibrary* zip = zipLibrary(&loadError);
    if (!zip) {
        ::close(fd);
        directory.error = cannotRead(loadError);
        return directory;
    }
    int code = 0;
    // On success the archive owns fd, which discard closes below.
    zip_t* archive = zip->fdopen(fd, 0, &code);
    if (!archive) {
        ::close(fd); // still ours when zip_fdopen fails
        directory.error = cannotRead(zipErrorText(*zip, code));
        return directory;
    }
    zip_int64_t count = zip->get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t entryStat;
        zip->stat_init(&entryStat);
        const char* name = zip->get_name(archive, zip_uint64_t(i), 0);
        // One unreadable entry fails the whole read: the partial list is cleared so a caller never
        // acts on half a directory.
        if (!name || zip->stat_index(archive, zip_uint64_t(i), 0, &entryStat) != 0) {
            directory.error = cannotRead(zip->strerror(archive));
            directory.entries.clear();
            break;
        }
        TArchiveEntry entry;
        entry.name = name;
        entry.kind = kindOf(*zip, archive, zip_uint64_t(i), entry.name);
        // Fields libzip does not report stay 0.
        entry.size = (entryStat.valid & ZIP_STAT_SIZE) ? entryStat.size : 0;
        entry.crc32 = (entryStat.valid & ZIP_STAT_CRC) ? entryStat.crc : 0;
        directory.entries.push_back(std::move(entry));
    }
    zip->discard(archive); // read only: nothing to write back; closes fd
    return directory;
}

std::vector<std::string> listArchives(const std::string& hostFolder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(hostFolder.c_str());
    if (!dir) return names;
    const std::string suffix = ".zip";
    // readdir gives no set order; the sort below fixes one.
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        // unzip's '*' matches no leading dot, and on POSIX it matches case-sensitively.
        if (name.empty() || name[0] == '.' || name.size() < suffix.size()) continue;
        if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        names.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string archiveProblem(const std::string& hostPath) {
    TArchiveDirectory directory = readArchiveDirectory(hostPath);
    if (!directory.error.empty()) return directory.error;
    // Entries are checked in directory order and the first problem found is the answer.
    for (const TArchiveEntry& entry : directory.entries) {
        if (entry.kind == TArchiveEntry::Kind::symlink)
            return "holds a symbolic link, " + entry.name;
        if (!entry.name.empty() && (entry.name[0] == '/' || entry.name[0] == '\\'))
            return "holds an absolute name, " + entry.name;
        if (climbs(entry.name)) return "holds a name that leads out of its folder, " + entry.name;
    }
    return {};
}
