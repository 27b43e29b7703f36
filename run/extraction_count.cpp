#include "run/extraction_count.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "run/archive_directory.h"

bool fileCrc32(const std::string& hostPath, uint32_t& crc) {
    // O_NONBLOCK: a pipe put in a file's place must not hang the count.
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    uLong sum = ::crc32(0L, Z_NULL, 0);
    unsigned char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        sum = ::crc32(sum, buffer, uInt(n));
    }
    ::close(fd);
    crc = uint32_t(sum);
    return true;
}

TExtractionCount countAgainstFolder(const std::string& hostFolder,
                                    const std::vector<TPackedFile>& files) {
    std::map<std::string, const TPackedFile*> last;
    for (const TPackedFile& file : files)
        last[file.name] = &file;
    TExtractionCount count;
    for (const auto& [name, file] : last) {
        std::string path = std::string(hostFolder).append("/").append(name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            // Nothing there, or a folder of its path is missing: unzip makes it.
            if (errno == ENOENT)
                ++count.added;
            else
                ++count.changed;
            continue;
        }
        uint32_t crc = 0;
        bool same = S_ISREG(st.st_mode) && uint64_t(st.st_size) == file->size &&
                    fileCrc32(path, crc) && crc == file->crc32;
        ++(same ? count.unchanged : count.changed);
    }
    return count;
}

TExtractionCount countExtraction(const std::string& installFolder,
                                 const std::string& packagesFolder, size_t& archives) {
    archives = 0;
    std::vector<TPackedFile> files;
    for (const std::string& name : listArchives(packagesFolder)) {
        ++archives;
        TArchiveDirectory directory =
            readArchiveDirectory(std::string(packagesFolder).append("/").append(name));
        for (const TArchiveEntry& entry : directory.entries)
            if (entry.kind == TArchiveEntry::Kind::file)
                files.push_back({entry.name, entry.size, entry.crc32});
    }
    return countAgainstFolder(installFolder, files);
}
