/*
 * Works out what an extraction would do to an installation folder before unzip runs. packedFiles
 * reads every archive's directory into a list of files, and optionally folder entries, in archive
 * order. classifyAgainstFolder keeps only the last entry for each name, then compares it with what
 * stands in the folder: by lstat, then size, then a CRC-32 read from the file. countFates turns
 * those fates into three counters. foldersToMake separately lists the parent folders that are not
 * there yet. The CRC function is taken from zlibCrc32 at run time, so a missing library makes the
 * CRC read fail.
 */
#include "run/extraction_count.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "run/archive_directory.h"
#include "run/zip_library.h"

// O_NOFOLLOW makes a symbolic link fail to open instead of being read through, and the call then
// answers false.
bool fileCrc32(const std::string& hostPath, uint32_t& crc) {
    // O_NONBLOCK: a pipe put in a file's place must not hang the count.
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    // The descriptor is closed whatever fdCrc32 answered, so a failed read never leaks it.
    bool read = fdCrc32(fd, crc);
    ::close(fd);
    return read;
}

bool fdCrc32(int fd, uint32_t& crc) {
    std::string loadError;
    // zlibCrc32 hands back the crc32 function, or an empty value with the reason in loadError;
    // that reason is dropped here, and errno alone tells the caller.
    auto crc32 = zlibCrc32(&loadError);
    if (!crc32) {
        errno = ELIBACC; // what a caller's strerror(errno) can say of it
        return false;
    }
    // Called with a null buffer, zlib's crc32 returns the CRC's starting value, which each chunk
    // then updates.
    uLong sum = crc32(0L, Z_NULL, 0);
    unsigned char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read cut short by a signal is retried; any other error abandons the sum, with errno
        // left as read set it.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        sum = crc32(sum, buffer, uInt(n));
    }
    crc = uint32_t(sum);
    return true;
}

std::vector<TPackedFileFate> classifyAgainstFolder(const std::string& hostFolder,
                                                   const std::vector<TPackedFile>& files) {
    // Assigning into a map keyed by name leaves the last archive's entry for a repeated name. If
    // "readme.txt" comes first with "first archive" and then with "second archive", the second is
    // kept. Walking the map also gives name order.
    std::map<std::string, const TPackedFile*> last;
    for (const TPackedFile& file : files)
        last[file.name] = &file;
    std::vector<TPackedFileFate> fates;
    for (const auto& [name, file] : last) {
        std::string path = std::string(hostFolder).append("/").append(name);
        struct stat st {};
        TFileFate fate = TFileFate::changed;
        // lstat sees a symbolic link as itself, so a link never counts as unchanged. An error
        // other than ENOENT, such as ENOTDIR when a file stands where a parent folder should be,
        // keeps the fate changed.
        if (::lstat(path.c_str(), &st) != 0) {
            // Nothing there, or a folder of its path is missing: unzip makes it.
            if (errno == ENOENT) fate = TFileFate::added;
        } else {
            uint32_t crc = 0;
            // The size is compared before the CRC, so a file is only read when its length already
            // matches.
            if (S_ISREG(st.st_mode) && uint64_t(st.st_size) == file->size && fileCrc32(path, crc) &&
                crc == file->crc32)
                fate = TFileFate::unchanged;
        }
        fates.push_back({*file, fate});
    }
    return fates;
}

TExtractionCount countFates(const std::vector<TPackedFileFate>& fates) {
    TExtractionCount count;
    for (const TPackedFileFate& f : fates)
        ++(f.fate == TFileFate::added     ? count.added
           : f.fate == TFileFate::changed ? count.changed
                                          : count.unchanged);
    return count;
}

TExtractionCount countAgainstFolder(const std::string& hostFolder,
                                    const std::vector<TPackedFile>& files) {
    return countFates(classifyAgainstFolder(hostFolder, files));
}

std::vector<TPackedFile> packedFiles(const std::string& packagesFolder, size_t& archives,
                                     std::vector<std::string>* folders) {
    // archives is reset first, so it counts only this call's archives even when an archive adds no
    // entries.
    archives = 0;
    std::vector<TPackedFile> files;
    for (const std::string& name : listArchives(packagesFolder)) {
        ++archives;
        TArchiveDirectory directory =
            readArchiveDirectory(std::string(packagesFolder).append("/").append(name));
        for (const TArchiveEntry& entry : directory.entries) {
            if (entry.kind == TArchiveEntry::Kind::file)
                files.push_back({entry.name, entry.size, entry.crc32});
            else if (entry.kind == TArchiveEntry::Kind::folder && folders)
                folders->push_back(entry.name);
        }
    }
    return files;
}

std::vector<std::string> foldersToMake(const std::string& hostFolder,
                                       const std::vector<TPackedFile>& files,
                                       const std::vector<std::string>& folderEntries) {
    std::set<std::string> wanted;
    auto addParents = [&wanted](std::string_view name, bool itself) {
        while (!name.empty() && name.back() == '/')
            name.remove_suffix(1);
        // Example: "doc/guide/intro.txt" with itself false starts at the last '/', index 9, and
        // inserts "doc/guide". The next search from 8 finds 3 and inserts "doc", then none is
        // left. The end > 0 test keeps a leading '/' from inserting an empty name.
        size_t end = itself ? name.size() : name.rfind('/');
        while (end != std::string_view::npos && end > 0) {
            wanted.insert(std::string(name.substr(0, end)));
            end = name.rfind('/', end - 1);
        }
    };
    for (const TPackedFile& file : files)
        addParents(file.name, false);
    for (const std::string& folder : folderEntries)
        addParents(folder, true);
    // A set of names sorts a parent before what lies below it.
    std::vector<std::string> missing;
    for (const std::string& folder : wanted) {
        struct stat st {};
        // Only ENOENT marks a folder as missing; a file or link already standing under that name
        // is not listed.
        if (::lstat(std::string(hostFolder).append("/").append(folder).c_str(), &st) != 0 &&
            errno == ENOENT)
            missing.push_back(folder);
    }
    return missing;
}

TExtractionCount countExtraction(const std::string& installFolder,
                                 const std::string& packagesFolder, size_t& archives) {
    return countAgainstFolder(installFolder, packedFiles(packagesFolder, archives));
}
