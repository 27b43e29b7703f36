/*
 * Reads, checks, holds and writes back the answers of the install steps, one answer for each step.
 * load reads the whole file within a size bound and hands its text to parse. parse checks every
 * line and fills in defaults for a silent run, and it replaces values_ only when the whole text
 * passes. command and path read an answer back as a dialog command or as a path. record stores
 * what an interactive run's dialogs ended with, text and save write the answers out in step order,
 * and canSave finds out before the run whether save could write its file.
 */
#include "app/answers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "dos/drives.h"
#include "pages/dev_path_validator.h"
#include "pages/path_record.h"
#include "safefile/read.h"
#include "safefile/replacement.h"
#include "tv/event.h"

namespace {

// The steps an answers file can answer: those with a key.
bool answerable(const TStepInfo& step) {
    // A step without a key is never read from a file, recorded or written out.
    return step.key != nullptr;
}

// An answers file is a few lines; anything this large is not one.
constexpr size_t answersFileLimit = 1 << 20;

// Drops spaces and tabs at both ends, and an all-blank string gives an empty view; for example "
// a b\t" gives first 2 and last 4, so substr(2, 3) is "a b".
std::string_view trimmed(std::string_view s) {
    size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last + 1 - first);
}

// Reads the length of each sequence from its lead byte and checks that every byte after it matches
// 10xxxxxx; in "A:/\xe9t\xe9", 0xE9 >> 4 is 0xE, so three bytes are expected, but 't' & 0xC0 is
// 0x40, so the text is refused.
bool validUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        size_t n = c < 0x80           ? 1
                   : (c >> 5) == 0x6  ? 2
                   : (c >> 4) == 0xE  ? 3
                   : (c >> 3) == 0x1E ? 4
                                      : 0;
        // A byte that starts no sequence (a continuation byte, or 0xF8 and above) or a sequence
        // cut short by the end of the line makes the text invalid.
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// "holds a control character (0x0D)" for the first C0 control, DEL or C1 control
// (U+0080..U+009F) in valid UTF-8 text, or "".
std::string controlCharacter(std::string_view s) {
    // Expects valid UTF-8, because parse checks that first; other lead and continuation bytes are
    // 0x80 or above, so they pass as printable text.
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned code = static_cast<unsigned char>(s[i]);
        // 0xC2 followed by 0x80..0x9F encodes a C1 control, so the second byte is reported;
        // "\xc2\x9b" gives 0x9B.
        if (code == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0)
            code = static_cast<unsigned char>(s[i + 1]);
        else if (code >= 0x20 && code != 0x7F)
            continue;
        // Every code here is below 0x100, so "%02X" writes two digits and fits in the buffer.
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X", code);
        return std::string("holds a control character (0x") + hex + ")";
    }
    return {};
}

// Why a value cannot answer the step, or "" when it can.
std::string refusal(const TStepInfo& step, const std::string& value) {
    std::string key = std::string("'") + step.key + "'";
    if (!isPathStep(step.step)) {
        std::vector<const char*> words;
        for (const TStepChoice& c : step.choices)
            if (c.answer) {
                if (value == c.answer) return {};
                words.push_back(c.answer);
            }
        std::string list;
        for (size_t i = 0; i < words.size(); ++i)
            list += std::string(i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
        return key + " takes " + list + ", not '" + value + "'";
    }
    if (value.empty()) return key + " needs a path";
    // What the page's line could hold.
    if (value.size() >= pathRecordSize)
        return key + " is longer than " + std::to_string(pathRecordSize - 1) + " characters";
    if (step.step == TStep::installDir && !TDevPathValidator().isValid(value.c_str()))
        return devPathRefusal;
    // The drive check's text, empty when nothing is refused, is the last possible refusal.
    return dos::driveNotSetUp(value);
}

} // namespace

// A missing file gives the ENOENT text, a folder (EISDIR) or a special file gives the text for a
// file that is not regular, and any other failure gives read.error; values_ is left as it was.
bool TAnswers::load(const std::string& fileName, bool silent, std::string& error) {
    // Never opened for long unless it is a regular file: a pipe or a device would wait for ever.
    safefile::FileRead read = safefile::readWholeFile(fileName, answersFileLimit);
    if (read.status != safefile::FileRead::Status::Read) {
        bool special = read.errorNumber == EISDIR || read.errorNumber == safefile::notRegularFile;
        error = fileName + ": " +
                (read.status == safefile::FileRead::Status::Missing ? std::strerror(ENOENT)
                 : special ? safefile::errorText(safefile::notRegularFile)
                           : read.error);
        return false;
    }
    // From here on, the same rules apply to a file that was read and to text that was passed in.
    return parse(read.content, fileName, silent, error);
}

bool TAnswers::canSave(const std::string& fileName, std::string& error) {
    // The checks of safefile::Replacement, made before the run: a link is followed, the
    // file must be a regular one the process may write, and its folder must take a new file.
    std::string target = fileName;
    struct stat st {};
    // A link is followed, so that the type and permission checks apply to the file it points at; a
    // dangling link makes realpath fail, with ENOENT in the test.
    if (::lstat(fileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = ::realpath(fileName.c_str(), nullptr);
        if (!real) {
            error = fileName + ": " + std::strerror(errno);
            return false;
        }
        target = real;
        std::free(real);
    }
    size_t slash = target.find_last_of('/');
    // The folder keeps its trailing slash: "/tmp/x/a.txt" gives "/tmp/x/", and a bare name gives
    // ".".
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    int problem = 0;
    // A target that exists must be regular and writable under the effective ids; a missing one
    // (ENOENT) is allowed, and any other stat error, such as ENOTDIR for "old.txt/x", is the
    // problem.
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            problem = safefile::notRegularFile;
        else if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            problem = errno;
    } else if (errno != ENOENT) {
        problem = errno;
    }
    // Making a new file needs write and search permission on the folder; a missing folder fails
    // here with ENOENT.
    if (problem == 0 && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        problem = errno;
    if (problem == 0) return true;
    // problem is either an errno or safefile::notRegularFile, and both become text through
    // safefile::errorText.
    error = fileName + ": " + safefile::errorText(problem);
    return false;
}

// Answers build up in local maps and are moved into values_ only at the end, so a failing text
// leaves the object unchanged. lineOf keeps the first line of each step for the duplicate message,
// and lineNumber counts every line, comments and blanks included.
bool TAnswers::parse(std::string_view text, const std::string& fileName, bool silent,
                     std::string& error) {
    std::map<TStep, std::string> values;
    std::map<TStep, int> lineOf;
    int lineNumber = 0;
    // Returns false, so that "return fail(...)" ends the parse with the "FILE:LINE: WHAT" form.
    auto fail = [&](const std::string& what) {
        error = fileName + ":" + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    // Editors that save "UTF-8 with BOM" put one before the first key.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty()) {
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without '\n' takes all that remains, so the loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Only one CR at the very end is dropped; in "C:/X\r \n" the trailing blank is trimmed
        // later and leaves the CR in the value, which controlCharacter then refuses.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1); // CR LF files
        if (!validUtf8(line)) return fail("not UTF-8 text");
        // A NUL is valid UTF-8, so it needs its own test; this covers the whole line, comment
        // lines included.
        if (line.find('\0') != std::string_view::npos) return fail("holds a NUL byte");
        std::string_view content = trimmed(line);
        // Blank and comment lines are skipped, but they still count toward the line numbers.
        if (content.empty() || content.front() == '#') continue;
        // The first '=' splits the line, so a value may itself hold '='.
        size_t equals = content.find('=');
        if (equals == std::string_view::npos) return fail("expected KEY = VALUE");
        std::string key(trimmed(content.substr(0, equals)));
        std::string value(trimmed(content.substr(equals + 1)));
        // A tab is a blank around key and value; inside them a control character would
        // end up in a path, a command line or the startup file.
        if (std::string why = controlCharacter(key + value); !why.empty()) return fail(why);
        std::optional<TStep> step = stepOfKey(key);
        if (!step) return fail("unknown key '" + key + "'");
        // A repeated key is refused even if both lines give the same value, and the message names
        // the line where the key first appeared.
        if (auto first = lineOf.find(*step); first != lineOf.end())
            return fail("'" + key + "' is given twice (first on line " +
                        std::to_string(first->second) + ")");
        if (std::string why = refusal(stepInfo(*step), value); !why.empty()) return fail(why);
        lineOf[*step] = lineNumber;
        values[*step] = value;
    }
    // For a silent run, each keyed step that has no answer takes its silentDefault, in table
    // order; the first step with no default, or with a path default on a drive that is not set up,
    // fails with "FILE: WHAT" and no line number.
    if (silent) {
        for (const TStepInfo& step : stepTable) {
            if (!answerable(step) || values.count(step.step)) continue;
            if (!step.silentDefault) {
                error = fileName + ": '" + step.key + "' is missing (a silent run needs it)";
                return false;
            }
            // A default path is held to the same rule as an answered one.
            if (std::string notSetUp =
                    isPathStep(step.step) ? dos::driveNotSetUp(step.silentDefault) : std::string();
                !notSetUp.empty()) {
                error = fileName;
                error.append(": '").append(step.key).append("' is not given, and its default ");
                error.append(step.silentDefault).append(" is refused: ").append(notSetUp);
                return false;
            }
            // The default is stored as an answer, so command and path return it just like a value
            // from the file.
            values[step.step] = step.silentDefault;
        }
    }
    values_ = std::move(values);
    return true;
}

// Gives nullopt for a path step, an unanswered step, or a stored string that matches none of the
// step's answers.
std::optional<ushort> TAnswers::command(TStep step) const {
    auto found = values_.find(step);
    if (isPathStep(step) || found == values_.end()) return std::nullopt;
    for (const TStepChoice& c : stepInfo(step).choices)
        if (c.answer && found->second == c.answer) return c.command;
    return std::nullopt;
}

// The pointer refers into values_: a later record on the same step changes what it shows, and a
// successful parse replaces the map it points into.
const std::string* TAnswers::path(TStep step) const {
    auto found = values_.find(step);
    if (!isPathStep(step) || found == values_.end()) return nullptr;
    return &found->second;
}

// Each choice whose command matches stores its answer, so the last match wins; an unmatched
// command leaves any earlier answer in place.
void TAnswers::record(TStep step, ushort command) {
    if (!answerable(stepInfo(step)) || isPathStep(step)) return;
    for (const TStepChoice& c : stepInfo(step).choices)
        if (c.answer && c.command == command) values_[step] = c.answer;
}

void TAnswers::record(TStep step, const std::string& path) {
    // A later path replaces the earlier one, so a retried page records its last entry.
    if (answerable(stepInfo(step)) && isPathStep(step)) values_[step] = path;
}

// Lines follow stepTable order rather than the order of recording, and values are written as they
// stand.
std::string TAnswers::text() const {
    std::string out = "# Answers for kirnex --answers FILE: the steps answered, in their order.\n";
    for (const TStepInfo& step : stepTable)
        if (auto found = values_.find(step.step); found != values_.end())
            out += std::string(step.key) + " = " + found->second + "\n";
    return out;
}

bool TAnswers::save(const std::string& fileName, std::string& error) const {
    safefile::Options options;
    options.newFileMode = 0600; // answers may name private paths
    safefile::Replacement file(fileName, options);
    std::string content = text();
    file.write(content.data(), content.size());
    // commit alone decides the outcome; on failure error holds the reason without the file name,
    // unlike the errors of load and canSave.
    if (file.commit()) return true;
    error = safefile::errorText(file.error());
    return false;
}
