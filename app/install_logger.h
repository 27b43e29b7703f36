// TInstallLogger: this run's part of KIRNEX.LOG. The install sequence tells it
// what it did (the folder made, the extraction, the numeric tails, the lines
// added to C:/autoexec.bat), and each save writes the log as the union of
// this run and the log already there. A run that adds nothing to what the log
// says leaves the file as it is, so that a rerun changes no byte on the drive.
#pragma once

#include <string>
#include <vector>

#include "app/run_summary.h"
#include "run/install_log.h"

class TInstallLogger {
public:
    // `version` and `time` are written when the log changes.
    TInstallLogger(std::string version, std::string time);

    void folder(const std::string& installDir, bool made);
    // After unzip ran: what each file found before (fates) and the folders
    // that were missing before (made); both looked at again in the folder.
    void extraction(const std::vector<TPackedFileFate>& fates,
                    const std::vector<std::string>& made);
    void numericTails(TRunSummary::TTails what);
    // Before the startup file's step: whether C:/autoexec.bat is there.
    void beforeStartupFile();
    // After the startup file's step: the KAVRO lines, when C:/autoexec.bat
    // now holds them as they were proposed and the step saved them.
    void startupFileSaved();

    // Writes the union when it says more than the log there (nothing before
    // the extraction). False with `error` when the log could not be written.
    bool save(std::string& error);

    // The UTC time as the log gives it.
    static std::string timeNow();

private:
    TInstallLog run_;
    bool extracted_ = false;
    bool tailsChanged_ = false;
    bool autoexecThere_ = true;
};
