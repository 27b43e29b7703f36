// TUninstall: taking KAVRO away again, from what KIRNEX.LOG in the
// installation folder says the installations put there. Looking (plan) and
// doing (carryOut) are apart, so that a dry run and the question before the
// removal show what would be done.
//
// A file goes when the installation made it (it was new) and it still holds
// the bytes written then (size and CRC-32); a changed file, one that stood
// there before, and anything the log does not name stay and are listed. The
// folders the installation made go when nothing else is left in them. The
// KAVRO lines go from C:/autoexec.bat only while they stand as they were
// added, through the same save as the startup-file dialog (the file before is
// kept as c:/autoexec.zqb). Numeric tails are left as they are. The log goes
// last, or stays, listing what was kept.
//
// Every path is reached from the installation folder one part at a time,
// never through a symbolic link, so nothing outside it is ever removed.
#pragma once

#include <string>
#include <vector>

#include "dos/file_replacement.h"
#include "run/install_log.h"

class TUninstall {
public:
    // `dir`: the installation folder, a DOS path as the user gave it.
    explicit TUninstall(std::string dir);
    ~TUninstall();
    TUninstall(const TUninstall&) = delete;
    TUninstall& operator=(const TUninstall&) = delete;

    // Reads the log. False with the message to show when it is missing or
    // wrong: then nothing may be removed.
    bool load(std::string& error);
    // Looks at the folder and at C:/autoexec.bat; changes nothing.
    void plan();
    // Removes what plan found removable, each file checked again first.
    void carryOut();

    // The text of the question before the removal, lines apart.
    std::string question() const;
    // After carryOut: the message box's text and whether all went.
    std::string outcome() const;
    // One line each ("kirnex: ..."): what was (dryRun: would be) removed and
    // what stays, then one last line on the whole.
    std::vector<std::string> lines(bool dryRun) const;
    // 0 when everything went (or would go), 3 when something stays or failed.
    int exitCode() const;

private:
    struct TKept {
        std::string path; // DOS path
        std::string why;
    };
    enum class TAutoexec { none, remove, removed, gone, kept };

    // The folder's own descriptor, opened once by load.
    int rootFd_ = -1;
    std::string dir_, hostDir_;
    TInstallLog log_;

    std::vector<std::string> removeFiles_;   // relative
    std::vector<std::string> removeFolders_; // relative, deepest first
    bool removeTop_ = false;                 // the installation folder itself
    std::vector<TKept> kept_;
    std::vector<TKept> failed_;
    size_t filesRemoved_ = 0, foldersRemoved_ = 0;
    bool autoexecFileRemoved_ = false;

    TAutoexec autoexec_ = TAutoexec::none;
    std::string autoexecText_, autoexecNewText_;
    safefile::Identity autoexecLoaded_;
    std::vector<std::string> autoexecStanding_; // logged lines still there, when kept

    // The folder that holds `relative`, opened without following a link on
    // the way; -1 with errno when it cannot be reached so. `leaf` receives the
    // last part.
    int openParent(const std::string& relative, std::string& leaf) const;
    // Why the logged file may not go ("" when it may); `gone` when it is not there.
    std::string fileVerdict(const TLoggedFile& file, bool& gone) const;
    void planFolders();
    void listForeign(int fd, const std::string& relative);
    void planAutoexec();
    void removeAutoexecLines();
    void finishLog();
    bool everythingWent() const;
};
