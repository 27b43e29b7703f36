/*
 * Collects one entry per step of a run, each holding a past-tense text, a conditional text for a
 * dry run, and whether the step changed anything. The recording methods append entries in call
 * order, and dropLast takes back the newest one. lines chooses each entry's text by mood, prefixes
 * it with "kirnex: ", and appends a closing verdict that reports changes when any entry made one.
 */
#include "app/run_summary.h"

namespace {

// Example: 2 added, 1 changed and 4 unchanged give "2 new, 1 changed, 4 unchanged".
std::string counted(TExtractionCount c) {
    return std::to_string(c.added) + " new, " + std::to_string(c.changed) + " changed, " +
           std::to_string(c.unchanged) + " unchanged";
}

// The file count is the sum of the three counts, and the singular is used only for exactly one: 3
// files from 1 archive read "3 files of 1 archive", and no files read "0 files".
std::string filesOf(size_t archives, TExtractionCount c) {
    size_t files = c.added + c.changed + c.unchanged;
    return std::to_string(files) + (files == 1 ? " file" : " files") + " of " +
           std::to_string(archives) + (archives == 1 ? " archive" : " archives");
}

} // namespace

void TRunSummary::folder(const std::string& dir, bool created) {
    // Creating the folder counts as a change; finding it already there does not, and that case has
    // the same text in both moods.
    if (created)
        lines_.push_back({"created the installation folder " + dir,
                          "would create the installation folder " + dir, true});
    else
        lines_.push_back({"the installation folder " + dir + " is there already",
                          "the installation folder " + dir + " is there already", false});
}

void TRunSummary::extraction(const std::string& packagesDir, const std::string& installDir,
                             size_t archives, TExtractionCount count) {
    // Example: 2 archives counted 3/0/1 from A:/ into C:/KAVRO give, in a dry run, "would extract
    // 4 files of 2 archives in A:/ into C:/KAVRO: 3 new, 0 changed, 1 unchanged".
    std::string what = filesOf(archives, count) + " in " + packagesDir + " into " + installDir +
                       ": " + counted(count);
    lines_.push_back({"extracted " + what, "would extract " + what, count.changes()});
}

void TRunSummary::extractionFailed(const std::string& packagesDir, int code,
                                   TExtractionCount count) {
    // Both moods get this same text.
    std::string what = "the extraction from " + packagesDir + " failed: unzip ended with code " +
                       std::to_string(code);
    // unzip may have written some files before it stopped.
    lines_.push_back({what, what, count.changes()});
}

void TRunSummary::extractionRefused(const std::string& packagesDir) {
    // A refusal never counts as a change.
    lines_.push_back({"the extraction from " + packagesDir + " was refused; nothing was extracted",
                      "the extraction from " + packagesDir + " would be refused", false});
}

void TRunSummary::numericTails(TTails what) {
    switch (what) {
    case TTails::disabled:
        // Only disabled and enabledAgain count as changes; the other four cases record that the
        // registry was left as it was.
        lines_.push_back({"disabled numeric tails: restart (or start Windows) and run kirnex again",
                          "would disable numeric tails: then restart (or start Windows) and run "
                          "kirnex again",
                          true});
        break;
    case TTails::leftEnabled:
        lines_.push_back(
            {"left numeric tails enabled", "would leave numeric tails enabled", false});
        break;
    case TTails::enabledAgain:
        lines_.push_back({"enabled numeric tails again", "would enable numeric tails again", true});
        break;
    case TTails::leftDisabled:
        lines_.push_back(
            {"left numeric tails disabled", "would leave numeric tails disabled", false});
        break;
    case TTails::unknown:
        lines_.push_back({"left numeric tails as they were: the registry could not be read",
                          "would leave numeric tails as they are: the registry could not be read",
                          false});
        break;
    case TTails::updateFailed:
        lines_.push_back({"left numeric tails as they were: the registry update failed",
                          "would leave numeric tails as they are: the registry update would fail",
                          false});
        break;
    }
}

void TRunSummary::startupFile(TStartup what) {
    switch (what) {
    case TStartup::added:
        // added and backedUp count as changes because both write a file; alreadyThere, left and
        // notSaved do not.
        lines_.push_back({"added the KAVRO lines to C:/autoexec.bat; the old file is kept as "
                          "C:/autoexec.zqb",
                          "would add the KAVRO lines to C:/autoexec.bat and keep the old file as "
                          "C:/autoexec.zqb",
                          true});
        break;
    case TStartup::backedUp:
        lines_.push_back({"saved the proposed C:/autoexec.bat as C:/autoexec.zqb; C:/autoexec.bat "
                          "left as it was",
                          "would save the proposed C:/autoexec.bat as C:/autoexec.zqb and leave "
                          "C:/autoexec.bat as it is",
                          true});
        break;
    case TStartup::alreadyThere:
        lines_.push_back({"left C:/autoexec.bat as it was: it holds the KAVRO lines already",
                          "would leave C:/autoexec.bat as it is: it holds the KAVRO lines already",
                          false});
        break;
    case TStartup::left:
        lines_.push_back(
            {"left C:/autoexec.bat as it was", "would leave C:/autoexec.bat as it is", false});
        break;
    case TStartup::notSaved:
        lines_.push_back({"left C:/autoexec.bat as it was: it could not be saved",
                          "would leave C:/autoexec.bat as it is: it could not be saved", false});
        break;
    }
}

void TRunSummary::dropLast() {
    // On an empty summary this does nothing.
    if (!lines_.empty()) lines_.pop_back();
}

bool TRunSummary::changes() const {
    // Returns true as soon as one entry changed something; an empty summary reports no changes.
    for (const TLine& line : lines_)
        if (line.changes) return true;
    return false;
}

std::vector<std::string> TRunSummary::lines(TMood mood) const {
    std::vector<std::string> out;
    for (const TLine& line : lines_)
        out.push_back("kirnex: " + (mood == TMood::done ? line.done : line.wouldBe));
    bool changed = changes();
    // The verdict line is always appended, so even an empty summary gives one line, such as
    // "kirnex: nothing changed".
    if (mood == TMood::done)
        out.push_back(changed ? "kirnex: changes made" : "kirnex: nothing changed");
    else
        out.push_back(changed ? "kirnex: changes would be made" : "kirnex: nothing would change");
    return out;
}
