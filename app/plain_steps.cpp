/*
 * Puts the installer's steps to the user as lines of text through one TLinePrompt, using the step
 * table's titles, texts, choices and default command so that typed answers map to the same
 * commands and paths the dialogs would deliver. askChoice serves choice steps and askPath serves
 * path pages, with listFolders answering the "?" request of askPath. askAutoexec works on an
 * already prepared TAutoexecDialog: it shows what a save would add, lets the user view the whole
 * proposal or, when an editor is set, replace it through editProposal, and leaves the saving to
 * the dialog. editorWords decides how the editor setting becomes the words of the program to run.
 */
#include "app/plain_steps.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "dos/clib.h"
#include "dos/command_line.h"
#include "dos/drives.h"
#include "dos/system.h"
#include "pages/dev_path_validator.h"
#include "pages/path_record.h"
#include "safefile/read.h"
#include "safefile/replacement.h"
#include "sysconf/autoexec_dialog.h"

namespace {

// The titles of a step's choices, in the table's order.
std::vector<const char*> titlesOf(const TStepInfo& info) {
    std::vector<const char*> titles;
    for (const TStepChoice& c : info.choices)
        titles.push_back(c.button);
    return titles;
}

// Picks the choice whose command equals the step's default command, or index 0 when none matches,
// so the first choice then becomes the default.
size_t defaultIndex(const TStepInfo& info) {
    for (size_t i = 0; i < info.choices.size(); ++i)
        if (info.choices[i].command == info.defaultCommand) return i;
    return 0;
}

// An edited proposal larger than this is no startup file.
constexpr size_t editedTextLimit = size_t(64) << 20;

} // namespace

TPlainSteps::TPlainSteps(TLinePrompt& prompt, std::string editor)
    : prompt_(prompt), editor_(std::move(editor)) {}

ushort TPlainSteps::askChoice(TStep step) {
    const TStepInfo& info = stepInfo(step);
    prompt_.heading(info.title);
    for (const char* text : info.texts)
        prompt_.say(text);
    std::vector<const char*> titles = titlesOf(info);
    std::optional<size_t> chosen = prompt_.choose(titles, defaultIndex(info));
    // No choice (end of input or quit) becomes cmCancel, the same command a closed dialog gives.
    return chosen ? info.choices[*chosen].command : ushort(cmCancel);
}

std::optional<std::string> TPlainSteps::askPath(TStep step, const std::string& current) {
    const TStepInfo& info = stepInfo(step);
    prompt_.heading(info.title);
    std::string question = TLinePrompt::plainTitle(info.pathLabel);
    // A trailing colon of the label is dropped before asking, so a label "Path:" asks "Path".
    if (!question.empty() && question.back() == ':') question.pop_back();
    // The shown value starts at the caller's path and falls back to the table's default path when
    // that is empty; each pass of the loop asks with the latest value, so a refused path is
    // offered again for correction.
    std::string value = current.empty() ? info.defaultPath : current;
    for (;;) {
        std::optional<std::string> typed = prompt_.ask(question, value);
        if (!typed) return std::nullopt;
        if (!typed->empty() && typed->back() == '?') {
            // "?" lists the folders under the path shown (the current
            // directory when none is), "PATH?" under PATH, which then becomes
            // the path shown when it exists, as Change would make it.
            std::string listed = typed->substr(0, typed->size() - 1);
            // Blanks before the "?" are ignored, so "C:/GAMES ?" lists C:/GAMES.
            while (!listed.empty() && listed.back() == ' ')
                listed.pop_back();
            if (listed.empty()) listed = value.empty() ? dos::currentDirectory() : value;
            // Only a path that could be listed replaces the shown value; a missing directory
            // leaves it as it was.
            if (listFolders(listed)) value = listed;
            continue;
        }
        // A typed length of pathRecordSize or more is refused, so at most pathRecordSize - 1
        // characters get through, which is the count the message names.
        if (typed->size() >= pathRecordSize) {
            prompt_.say("Error: The path is longer than " + std::to_string(pathRecordSize - 1) +
                        " characters.");
            continue;
        }
        // The page's own check, with its error box said as a line.
        if (step == TStep::installDir && !TDevPathValidator().validate(typed->c_str())) {
            // A path the validator refuses becomes the offered value, so the user corrects it
            // instead of retyping it from the old one.
            value = *typed;
            continue;
        }
        // Only installDir goes through the validator; other steps return any path of fitting
        // length.
        return typed;
    }
}

bool TPlainSteps::listFolders(const std::string& path) {
    // The drives are said before the path is checked, so a missing directory still shows where to
    // look.
    std::string drives;
    for (const std::string& d : dos::drives())
        drives += (drives.empty() ? "" : ", ") + d;
    prompt_.say("Drives: " + drives);
    std::vector<std::string> names;
    if (path.empty() || !dos::dirExists(path.c_str())) {
        prompt_.say("Directory does not exist: " + path);
        return false;
    }
    dos::subdirectories(path.c_str(), names);
    if (names.empty()) {
        prompt_.say("No folders in " + path + ".");
        return true;
    }
    prompt_.say("Folders in " + path + ":");
    // The earlier check guarantees a non-empty path here, so back() is defined; a separator is
    // added only when missing, so "C:/" and "GAMES" give "C:/GAMES", while "C:/KAVRO" gives
    // "C:/KAVRO/GAMES".
    bool slash = path.back() == '/' || path.back() == '\\';
    for (const std::string& name : names)
        prompt_.sayVerbatim(std::string("  ").append(path).append(slash ? "" : "/").append(name));
    return true;
}

ushort TPlainSteps::askAutoexec(TAutoexecDialog& dialog) {
    const TStepInfo& info = stepInfo(TStep::autoexec);
    prompt_.heading(info.title);
    // As the dialog opens: said once, and each save then refuses.
    dialog.reportReadError();
    std::string proposed = dialog.proposedText();
    if (proposed == dialog.currentText()) {
        prompt_.say("C:/autoexec.bat already holds these lines.");
    } else {
        // What the save adds: the proposal past the file's text, when it starts with it.
        std::string current = dialog.currentText();
        // Example: a current "@ECHO OFF\r\n" and a proposed "@ECHO OFF\r\nSET X=1\r\n" leave "SET
        // X=1\r\n" as added; when the proposal does not start with the file's text, all of it is
        // shown.
        std::string added =
            proposed.starts_with(current) ? proposed.substr(current.size()) : proposed;
        prompt_.say("These lines would be added to C:/autoexec.bat:");
        size_t at = 0;
        while (at < added.size()) {
            size_t end = added.find('\n', at);
            if (end == std::string::npos) end = added.size();
            std::string line = added.substr(at, end - at);
            // Lines are split at "\n" with a trailing "\r" dropped, so CRLF text shows cleanly;
            // empty lines are skipped in this summary but kept in the full view below.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) prompt_.sayVerbatim("  " + line);
            at = end + 1;
        }
    }
    // The extra entries follow the table's choices, so with n choices index n is View and index
    // n+1 is Edit, which is present only when an editor is set.
    std::vector<const char*> titles = titlesOf(info);
    titles.push_back("~V~iew the proposed file");
    bool editable = !editor_.empty();
    if (editable) titles.push_back("E~d~it it");
    for (;;) {
        // The loop asks again after View, Edit or a failed save; only a carried-out save or a
        // cancel leaves it.
        std::optional<size_t> chosen = prompt_.choose(titles, defaultIndex(info));
        if (!chosen) return cmCancel;
        if (*chosen == info.choices.size()) {
            prompt_.say("The proposed C:/autoexec.bat:");
            std::string text = dialog.proposedText();
            size_t at = 0;
            while (at < text.size()) {
                size_t end = text.find('\n', at);
                if (end == std::string::npos) end = text.size();
                std::string line = text.substr(at, end - at);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // Unlike the summary of added lines, every line is said here, empty ones included,
                // so the view matches the file line for line.
                prompt_.sayVerbatim(line);
                at = end + 1;
            }
            prompt_.say("(end of the file)");
            continue;
        }
        if (*chosen > info.choices.size()) {
            editProposal(dialog);
            continue;
        }
        ushort command = info.choices[*chosen].command;
        if (command == cmCancel) return cmCancel;
        // A save that failed has been said; the question comes again, as the
        // dialog stays open.
        if (dialog.carryOut(command)) return command;
    }
}

std::vector<std::string> TPlainSteps::editorWords(const std::string& editor) {
    // Any character outside letters, digits and this set makes the whole text a single word;
    // because a blank is in the set, splitting happens only on such plain text.
    static const char safe[] = "-_./+=:,@% ";
    bool plain = true;
    for (char c : editor)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr(safe, c)) plain = false;
    if (!plain) return {editor};
    std::vector<std::string> words;
    size_t at = 0;
    // Each blank ends a word, and the empty pieces left by runs of blanks are skipped, so "  code
    // --wait " yields "code" and "--wait".
    while (at < editor.size()) {
        size_t end = editor.find(' ', at);
        if (end == std::string::npos) end = editor.size();
        if (end > at) words.push_back(editor.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

bool TPlainSteps::editProposal(TAutoexecDialog& dialog) {
    char name[dos::tmpnamBufferSize];
    // A name in the process's private folder, which nobody else may enter.
    if (!dos::tmpnam(name)) {
        prompt_.say(std::string("Error: No file for the editor: ") + std::strerror(errno));
        return false;
    }
    std::string file = std::string(name) + ".bat";
    std::string text = dialog.proposedText();
    safefile::Options options;
    // Mode 0600 lets only the owner read and write the new file.
    options.newFileMode = 0600;
    {
        // The Replacement is committed and closed inside this block, before the editor opens the
        // file.
        safefile::Replacement out(file, options);
        out.write(text.data(), text.size());
        if (!out.commit()) {
            prompt_.say("Error: Could not save " + file + ": " + safefile::errorText(out.error()));
            return false;
        }
    }
    // Each word quoted, so that the line splits back to exactly these words;
    // no shell ever reads it.
    std::string line;
    for (const std::string& word : editorWords(editor_))
        line += (line.empty() ? "" : " ") + dos::quoteArg(word);
    line += " " + dos::quotePathArg(file);
    int result = dos::system(line.c_str());
    // errno is taken right after system, before the message building below can change it.
    int startError = errno;
    bool taken = false;
    if (result == -1) {
        prompt_.say("Error: The editor " + editor_ +
                    " could not be started: " + std::strerror(startError));
    } else if (result != 0) {
        prompt_.say("Error: The editor ended with code " + std::to_string(result) +
                    "; the proposal is left as it was.");
    } else {
        // Only an editor exit code of 0 leads here; the edited file is read whole, up to
        // editedTextLimit (64 MiB).
        safefile::FileRead read = safefile::readWholeFile(file, editedTextLimit);
        if (read.status != safefile::FileRead::Status::Read) {
            prompt_.say("Error: Could not read the edited file: " +
                        (read.error.empty() ? std::string(std::strerror(ENOENT)) : read.error));
        } else {
            dialog.setProposedText(read.content);
            prompt_.say("The edited text is the proposal now.");
            taken = true;
        }
    }
    // The temporary file is removed once the editor has run, whether or not its text was taken.
    dos::remove(file.c_str());
    return taken;
}
