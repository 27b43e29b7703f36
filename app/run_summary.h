// TRunSummary: what an answered run did, for the script that started it: a
// line for each step that ran, then one last line, "kirnex: nothing changed"
// or "kirnex: changes made". A dry run gives the same lines in the
// conditional ("would ..."), ending with "kirnex: nothing would change" or
// "kirnex: changes would be made".
#pragma once

#include <string>
#include <vector>

#include "run/extraction_count.h"

class TRunSummary {
public:
    enum class TMood { done, dryRun };

    // The installation folder: made by this run, or there already.
    void folder(const std::string& dir, bool created);
    // The archives of packagesDir extracted into installDir, counted before.
    void extraction(const std::string& packagesDir, const std::string& installDir, size_t archives,
                    TExtractionCount count);
    // unzip failed with `code`: files may have been written when the count
    // said some would be.
    void extractionFailed(const std::string& packagesDir, int code, TExtractionCount count);
    // An archive of packagesDir was refused before unzip ran: nothing was
    // extracted (why is said on standard error).
    void extractionRefused(const std::string& packagesDir);

    enum class TTails {
        disabled,     // the Question's Yes: a restart follows
        leftEnabled,  // enabled, and left so
        enabledAgain, // Enable Numeric Tails' Yes
        leftDisabled, // disabled, and left so
        unknown,      // the registry could not be read
        updateFailed, // regedit refused the change
    };
    void numericTails(TTails what);

    enum class TStartup {
        added,        // Save changes: the proposal in place, the old file as backup
        backedUp,     // Save as backup
        alreadyThere, // the file holds the lines: nothing written
        left,         // leave (Exit)
        notSaved,     // a save was refused
    };
    void startupFile(TStartup what);

    // Takes back the last line (a step that did not end as first thought).
    void dropLast();

    bool changes() const;
    // Each line starts with "kirnex: "; the last one says whether anything changed.
    std::vector<std::string> lines(TMood mood) const;

private:
    struct TLine {
        std::string done, wouldBe;
        bool changes;
    };
    std::vector<TLine> lines_;
};
