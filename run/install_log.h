// KIRNEX.LOG: what installations put into an installation folder, kept in
// that folder so that `kirnex --uninstall` can take it away again. A text
// file, one fact a line, for a person and for the program alike:
//
//   # Kirnex installation log: ...            (comment lines start with '#')
//   version 1.0.0                              (of the run that wrote it)
//   time 2026-12-13 08:40:00 UTC
//   installed C:/KAVRO                         (the installation folder)
//   folder made C:/KAVRO                       (one line per folder made)
//   file new 120 3f2a9c01 C:/KAVRO/bin/A.TXT   (size, CRC-32 in hex, DOS path)
//   file replaced 42 0badf00d C:/KAVRO/kavro.env
//   autoexec added REM Following two lines...  (one line per line added)
//   autoexec made                              (there was no C:/autoexec.bat)
//   numeric-tails left enabled
//
// Every path lies below the installation folder and names no "." or ".."
// part: a log that says otherwise is refused as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/extraction_count.h"

constexpr const char* installLogName = "KIRNEX.LOG";

struct TLoggedFile {
    std::string path; // relative to the installation folder, '/' separated
    uint64_t size = 0;
    uint32_t crc32 = 0;
    // No file had this name before the first installation that wrote it.
    bool isNew = true;

    bool operator==(const TLoggedFile&) const = default;
};

class TInstallLog {
public:
    std::string version, time;              // of the run that last changed the facts
    std::string installDir;                 // the DOS path the installation named
    bool folderMade = false;                // the installation folder itself was made
    std::vector<std::string> folders;       // made below it, relative, sorted (parents first)
    std::vector<TLoggedFile> files;         // sorted by path
    std::vector<std::string> autoexecLines; // added to C:/autoexec.bat, without line ends
    bool autoexecMade = false;              // the save that added them made the file
    std::string numericTails;               // what was done to them, in words
    // Written as comment lines at the end and not read back: for a person.
    std::vector<std::string> remarks;

    // The facts, without version and time.
    bool sameFacts(const TInstallLog& other) const;
    std::string text() const;
    // False with "line N: WHAT" in `error` when a line is wrong.
    bool parse(std::string_view text, std::string& error);

    // The DOS path of a relative path below the installation folder.
    std::string dosPath(const std::string& relative) const;

    // Adds one extraction's facts, as unzip left the host folder: each file of
    // `fates` now there as a regular file of its size (a new name is new only
    // when nothing stood there before), each folder of `made` now there.
    // A file logged before keeps whether it was new.
    void addExtraction(const std::string& hostFolder, const std::vector<TPackedFileFate>& fates,
                       const std::vector<std::string>& made);
};

// Reads hostFolder/KIRNEX.LOG without following a link in its place. Missing:
// no such file; `error` says why otherwise.
enum class TLogRead { read, missing, failed };
TLogRead readInstallLog(const std::string& hostFolder, TInstallLog& log, std::string& error);

// Writes hostFolder/KIRNEX.LOG whole or not at all; a link in its place is
// refused. False with `error` set when it could not be written.
bool writeInstallLog(const std::string& hostFolder, const TInstallLog& log, std::string& error);

// Whether `relative` is a path that stays below a folder: not empty, not
// absolute, no drive, no backslash, no empty, "." or ".." part.
bool staysBelow(std::string_view relative);
