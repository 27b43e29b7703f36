/*
 * Maps DOS drive letters to host directories and translates paths both ways. configure reads the
 * environment into a fresh settings record and installs it whole in detail::settings(), which
 * every other function here reads. Whether a drive's directory exists is checked again on each
 * call through validRoot, which also creates the default drive C: the first time a caller needs
 * it. toHostPath resolves `.` and `..` lexically and then matches each component against the disk,
 * toHostFile adds a tie-break for names spelled several ways, and hostToDosPath goes back by the
 * longest matching root.
 */
#include "dos/drives.h"

#include "dos/settings.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

std::string lookup(const Environment& env, const std::string& name) {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
}

// Collapses runs of slashes and drops trailing ones, so prefix tests against the root work.
std::string normaliseRoot(std::string_view path) {
    std::string out;
    // Example: "/a//b/" becomes "/a/b"; "/" and "//" both become "/", because the loop below never
    // removes the only character.
    for (char c : path)
        if (c != '/' || out.empty() || out.back() != '/') out += c;
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

// Anything but a plain run of digits that fits in int gives 0: "", "-1", "3x" and a value too
// large for int all do.
int parseWholeNumber(const std::string& text) {
    int value = 0;
    if (text.empty() || text[0] < '0' || text[0] > '9') return 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

// Makes each prefix that ends before a '/' and then the whole path; starting at 1 skips the
// leading "/", and an existing prefix is accepted. For "/x/y" it tries "/x" and then "/x/y".
bool makeDirectoryWithParents(const std::string& path) {
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        std::string prefix = path.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The root directory of drive `index` (0 = A:) when the drive is mapped and its directory
// exists; the default drive is created here on first need.
const std::string* validRoot(int index) {
    if (index < 0 || index >= 26) return nullptr;
    const detail::DriveSetting& drive = detail::settings().drives[index];
    if (!drive.mapped || drive.root.empty()) return nullptr;
    if (isDirectory(drive.root)) return &drive.root;
    // Only the default drive has createOnUse, so any other drive whose folder is missing stays
    // invalid until the folder appears. The second isDirectory catches a root that already exists
    // as a plain file, where mkdir's EEXIST was accepted.
    if (drive.createOnUse && makeDirectoryWithParents(drive.root) && isDirectory(drive.root))
        return &drive.root;
    return nullptr;
}

// The one entry of `dir` that equals `name` ignoring ASCII case, if there is exactly one.
std::optional<std::string> uniqueCaseMatch(const std::string& dir, std::string_view name) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> found;
    bool ambiguous = false;
    while (dirent* entry = ::readdir(d)) {
        std::string_view entryName = entry->d_name;
        if (entryName == "." || entryName == "..") continue;
        if (!equalsIgnoringAsciiCase(entryName, name)) continue;
        // A second match makes the name ambiguous; the scan stops and the caller keeps the
        // spelling it was given.
        if (found) {
            ambiguous = true;
            break;
        }
        found = std::string(entryName);
    }
    ::closedir(d);
    if (ambiguous) return std::nullopt;
    return found;
}

// The first entry of `dir` in byte order that equals `name` ignoring ASCII case.
std::optional<std::string> firstCaseMatch(const std::string& dir, std::string_view name) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> first;
    while (dirent* entry = ::readdir(d)) {
        std::string_view entryName = entry->d_name;
        if (entryName == "." || entryName == ".." || !equalsIgnoringAsciiCase(entryName, name))
            continue;
        // readdir order is unspecified, so the smallest name is kept rather than the first one
        // seen; of "AUTOEXEC.BAT" and "autoexec.BAT" the upper-case one wins.
        if (!first || entryName < *first) first = std::string(entryName);
    }
    ::closedir(d);
    return first;
}

bool hasWildcard(std::string_view component) {
    return component.find_first_of("*?") != std::string_view::npos;
}

// Length of `root` as a prefix of `path` on a component boundary, or 0 when it is none.
size_t rootPrefixLength(const std::string& path, const std::string& root) {
    if (root.empty()) return 0;
    // The host root is a prefix of every absolute path; its length 1 makes the rest start right
    // after the slash.
    if (root == "/") return path.starts_with('/') ? 1 : 0;
    if (!path.starts_with(root)) return 0;
    // The boundary check stops root "/t/c" from matching "/t/cc", which gives 0, while "/t/c/x"
    // gives 4.
    if (path.size() == root.size() || path[root.size()] == '/') return root.size();
    return 0;
}

} // namespace

void configure(const Environment& env) {
    // Built from scratch and moved in at the end, so every setting an earlier call read is
    // dropped, including drives not named this time.
    detail::Settings s;
    bool anyDrive = false;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string value = lookup(env, std::string("KIRNEX_DRIVE_") + letter);
        if (value.empty()) continue;
        anyDrive = true;
        detail::DriveSetting& drive = s.drives[letter - 'A'];
        drive.mapped = true;
        // A value that is not absolute still marks the letter mapped, with an empty root: the
        // drive is invalid, driveNotSetUp reports it, and it still suppresses the default C:.
        if (value.starts_with('/')) drive.root = normaliseRoot(value);
    }
    // The default C: exists only when no drive variable is set at all.
    if (!anyDrive) {
        // XDG base directories must be absolute; a relative one is ignored as the XDG rules say.
        std::string base = lookup(env, "XDG_DATA_HOME");
        if (!base.starts_with('/')) {
            std::string home = lookup(env, "HOME");
            // With neither variable absolute, base stays empty and no drive is mapped.
            base = home.starts_with('/') ? home + "/.local/share" : std::string();
        }
        if (!base.empty()) {
            detail::DriveSetting& c = s.drives['C' - 'A'];
            c.mapped = true;
            c.root = normaliseRoot(base + "/kirnex/drive_c");
            c.createOnUse = true;
        }
    }
    s.dosMajorVersion = parseWholeNumber(lookup(env, "KIRNEX_DOS_VERSION"));
    // Only the exact text "1" turns this on.
    s.windows = lookup(env, "KIRNEX_WINDOWS") == "1";
    std::string tmp = lookup(env, "TMPDIR");
    if (tmp.starts_with('/')) s.tempRoot = normaliseRoot(tmp);
    // find rather than lookup, so a PATH set to empty is stored as empty, while an absent PATH
    // leaves searchPath as a fresh Settings holds it.
    if (auto path = env.find("PATH"); path != env.end()) s.searchPath = path->second;
    detail::settings() = std::move(s);
}

Environment environmentFrom(const char* const* entries) {
    Environment env;
    // A null block is accepted and yields an empty map; otherwise the loop ends at the block's
    // null entry.
    for (const char* const* entry = entries; entry && *entry; ++entry) {
        std::string_view text = *entry;
        size_t eq = text.find('=');
        if (eq == std::string_view::npos) continue;
        // emplace never overwrites, so of "HOME=/a" and "HOME=/b" the first stays; splitting at
        // the first '=' leaves later ones in the value, so "EQ=a=b" gives "a=b".
        env.emplace(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
    }
    return env;
}

bool isDrivePath(std::string_view path) {
    if (path.size() < 2 || path[1] != ':') return false;
    char letter = asciiLower(path[0]);
    return letter >= 'a' && letter <= 'z';
}

std::optional<std::string> toHostPath(std::string_view dosPath) {
    // A NUL byte would cut the path short at any system call, so such a path is refused, drive
    // path or not.
    if (dosPath.find('\0') != std::string_view::npos) return std::nullopt;
    if (!isDrivePath(dosPath)) {
        std::string host(dosPath);
        for (char& c : host)
            if (c == '\\') c = '/';
        return host;
    }
    // isDrivePath guarantees an ASCII letter, so the index is 0 to 25.
    const std::string* root = validRoot(asciiLower(dosPath[0]) - 'a');
    if (!root) return std::nullopt;

    // Lexical `.` and `..` inside the drive: `C:/..` is `C:/`, as in DOS.
    std::string_view rest = dosPath.substr(2);
    std::vector<std::string_view> components;
    size_t pos = 0;
    // Splits at either separator; empty components from doubled separators and "." are dropped,
    // and ".." pops only while something is left, so "C:/../../etc" leaves just ["etc"].
    while (pos < rest.size()) {
        while (pos < rest.size() && isSeparator(rest[pos]))
            ++pos;
        size_t end = pos;
        while (end < rest.size() && !isSeparator(rest[end]))
            ++end;
        std::string_view component = rest.substr(pos, end - pos);
        pos = end;
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            if (!components.empty()) components.pop_back();
            continue;
        }
        components.push_back(component);
    }
    // A trailing separator is kept only below the root: "C:/dev/" keeps it, while "C:/" and "C:"
    // give the bare root.
    bool trailingSeparator = !components.empty() && isSeparator(rest.back());

    std::string host = *root;
    // Once a component does not exist, nothing below it can; the rest keeps its spelling.
    bool resolving = true;
    for (std::string_view component : components) {
        // The root may be "/" itself, which already ends in a slash.
        if (host.back() != '/') host += '/';
        if (resolving && !hasWildcard(component)) {
            std::string exact = host + std::string(component);
            struct stat st;
            // lstat, not stat, so a symlink whose target is missing still counts as existing under
            // its own spelling.
            if (::lstat(exact.c_str(), &st) == 0) {
                host = std::move(exact);
                continue;
            }
            // Only a plain missing entry tries the case-insensitive lookup; any other error, such
            // as ENOTDIR below a file in "C:/autoexec.bat/x", stops resolving and the component
            // stays as written.
            if (errno == ENOENT) {
                if (auto match = uniqueCaseMatch(host, component)) {
                    host += *match;
                    continue;
                }
            }
            // From here on every component, wildcards included, is appended as written.
            resolving = false;
        }
        host += component;
    }
    if (trailingSeparator) host += '/';
    return host;
}

std::string driveNotSetUp(std::string_view dosPath) {
    if (!isDrivePath(dosPath)) return {};
    const detail::DriveSetting& drive = detail::settings().drives[asciiLower(dosPath[0]) - 'a'];
    // Nothing is checked on disk for the default drive: createOnUse counts as set up even before
    // its folder exists.
    if (drive.mapped && !drive.root.empty() && (drive.createOnUse || isDirectory(drive.root)))
        return {};
    std::string letter(1, static_cast<char>(asciiLower(dosPath[0]) - 'a' + 'A'));
    return "Drive " + letter + ": is not set up: set KIRNEX_DRIVE_" + letter +
           " to the folder that holds it.";
}

std::optional<std::string> toHostFile(std::string_view dosPath) {
    std::optional<std::string> host = toHostPath(dosPath);
    struct stat st;
    // toHostPath's answer stands unless the drive-path target is missing with ENOENT; a host path
    // or an existing entry needs no tie-break.
    if (!host || !isDrivePath(dosPath) || ::lstat(host->c_str(), &st) == 0 || errno != ENOENT)
        return host;
    size_t slash = host->rfind('/');
    // A path ending in '/' names a folder and has no last component to match.
    if (slash == std::string::npos || slash + 1 == host->size()) return host;
    std::string folder = host->substr(0, slash + 1);
    // toHostPath has already taken any unique match, so this changes the result only when several
    // spellings exist.
    if (auto match = firstCaseMatch(folder, std::string_view(*host).substr(slash + 1)))
        return folder + *match;
    return host;
}

std::optional<std::string> driveToBeMade(std::string_view dosPath) {
    if (!isDrivePath(dosPath)) return std::nullopt;
    const detail::DriveSetting& drive = detail::settings().drives[asciiLower(dosPath[0]) - 'a'];
    // Only the default drive whose folder is not made yet qualifies.
    if (!drive.mapped || !drive.createOnUse || drive.root.empty() || isDirectory(drive.root))
        return std::nullopt;
    return drive.root;
}

std::vector<std::string> drives() {
    std::vector<std::string> list;
    for (int i = 0; i < 26; ++i)
        if (validRoot(i)) list.push_back(std::string(1, static_cast<char>('a' + i)) + ":/");
    // "/" is always listed last, standing for the host root.
    list.push_back("/");
    return list;
}

bool driveValid(char letter) {
    if (letter == '/') return true;
    char lower = asciiLower(letter);
    if (lower < 'a' || lower > 'z') return false;
    return validRoot(lower - 'a') != nullptr;
}

std::string hostToDosPath(const std::string& hostPath) {
    size_t bestLength = 0;
    int bestDrive = -1;
    const auto& drives = detail::settings().drives;
    for (int i = 0; i < 26; ++i) {
        if (!drives[i].mapped || drives[i].root.empty()) continue;
        // The host's cwd is a physical path, so a root reached through a symlink is compared
        // in its resolved form too.
        std::vector<std::string> roots{drives[i].root};
        // Given a null buffer, realpath returns storage from malloc, hence the free; for a missing
        // root it fails and only the configured form is compared.
        if (char* real = ::realpath(drives[i].root.c_str(), nullptr)) {
            if (roots[0] != real) roots.push_back(real);
            std::free(real);
        }
        for (const std::string& root : roots) {
            size_t length = rootPrefixLength(hostPath, root);
            // Strictly greater, so on equal length the lower letter, seen first, keeps the win,
            // and a drive mapped to a folder inside C: beats C: for paths in that folder.
            if (length > bestLength) {
                bestLength = length;
                bestDrive = i;
            }
        }
    }
    // No root is a prefix on a component boundary, so the host path comes back unchanged.
    if (bestDrive < 0) return hostPath;
    size_t restStart = bestLength;
    // Skips the slash after the root, so "/t/c/DEV" under root "/t/c" gives "C:/DEV" and the root
    // itself gives "C:/".
    while (restStart < hostPath.size() && hostPath[restStart] == '/')
        ++restStart;
    return std::string(1, static_cast<char>('A' + bestDrive)) + ":/" + hostPath.substr(restStart);
}

} // namespace dos
