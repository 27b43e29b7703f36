// TAnswers: the answers of the install sequence's steps as "key = value"
// lines, read from an answers file for a run that takes those steps without
// their dialogs, or gathered from the dialogs of an interactive run and
// written out in the same form.
//
// The file: UTF-8 lines "key = value" (a byte order mark before the first is
// skipped); a line whose first character other than a blank is '#' is a
// comment, an empty line is nothing; blanks (and tabs) around the key and the
// value are dropped, the value is otherwise taken as it stands (a path may hold
// blanks, but no control character). A path on a drive letter that is not set
// up is refused. The keys (those of the step table, steps/steps.h), in the
// order of the steps:
//   disable-numeric-tails  yes | no               the Question
//   install-dir            a path                 the installation page
//   packages-dir           a path                 the packages page
//   enable-numeric-tails   yes | no               Enable Numeric Tails
//   autoexec               save | backup | leave  Update autoexec.bat
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "steps/steps.h"
#include "tv/types.h"

class TAnswers {
public:
    // Reads and checks a whole file; nothing is taken from a file with any
    // fault. For a silent run (no dialog can be shown) packages-dir and
    // autoexec must be given, and the other keys take their dialog's default.
    // false with `error` = "FILE:LINE: WHAT" (or "FILE: WHAT"; a folder, a
    // pipe or a device is "FILE: not a regular file", and is not waited on).
    bool load(const std::string& fileName, bool silent, std::string& error);
    bool parse(std::string_view text, const std::string& fileName, bool silent, std::string& error);

    bool empty() const { return values_.empty(); }
    // The command that the step's dialog would have ended with (yes: cmYes,
    // save: cmSaveChanges, leave: cmCancel ...), when the key is answered.
    std::optional<ushort> command(TStep step) const;
    // The path a page is answered with, or null.
    const std::string* path(TStep step) const;

    // Records what ended a step's dialog; a command that is no answer of the
    // step (cmCancel on a yes/no step) records nothing.
    void record(TStep step, ushort command);
    void record(TStep step, const std::string& path);

    // The answers as a file: a comment line, then one line for each key
    // answered, in the order of the steps.
    std::string text() const;
    // Writes text() to a host file, whole or not at all; a new file is
    // readable by its owner alone (mode 0600), an existing one keeps its mode.
    // false with the reason in `error`.
    bool save(const std::string& fileName, std::string& error) const;
    // Whether save() could write the host file, found out without writing
    // anything: it is a regular file the process may write, or does not exist
    // yet, and its folder takes a new file. false with `error` = "FILE: WHY".
    static bool canSave(const std::string& fileName, std::string& error);

private:
    std::map<TStep, std::string> values_;
};
