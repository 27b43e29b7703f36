#include "app/answers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

#include "pages/dev_path_validator.h"
#include "pages/install_dir_dialog.h"
#include "pages/path_record.h"
#include "safefile/replacement.h"
#include "sysconf/autoexec_dialog.h"
#include "tv/event.h"

namespace {

struct TChoice {
    const char* value;
    ushort command;
};

// One row a step, in the order of the sequence. No choices: the answer is a
// path. silentDefault null: a silent run needs the key.
struct TAnswerStep {
    const char* key;
    std::vector<TChoice> choices;
    const char* silentDefault;
};

const std::vector<TAnswerStep>& steps() {
    static const std::vector<TAnswerStep> table = {
        {"disable-numeric-tails", {{"yes", cmYes}, {"no", cmNo}}, "no"},
        {"install-dir", {}, defaultInstallDir},
        {"packages-dir", {}, nullptr},
        {"enable-numeric-tails", {{"yes", cmYes}, {"no", cmNo}}, "yes"},
        {"autoexec",
         {{"save", cmSaveChanges}, {"backup", cmSaveBackup}, {"leave", cmCancel}},
         nullptr},
    };
    return table;
}

const TAnswerStep* stepOf(std::string_view key) {
    for (const TAnswerStep& step : steps())
        if (key == step.key) return &step;
    return nullptr;
}

// An answers file is a few lines; anything this large is not one.
constexpr size_t answersFileLimit = 1 << 20;

std::string_view trimmed(std::string_view s) {
    size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last + 1 - first);
}

bool validUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        size_t n = c < 0x80           ? 1
                   : (c >> 5) == 0x6  ? 2
                   : (c >> 4) == 0xE  ? 3
                   : (c >> 3) == 0x1E ? 4
                                      : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Why a value cannot answer the step, or "" when it can.
std::string refusal(const TAnswerStep& step, const std::string& value) {
    std::string key = std::string("'") + step.key + "'";
    if (!step.choices.empty()) {
        for (const TChoice& c : step.choices)
            if (value == c.value) return {};
        std::string list;
        for (size_t i = 0; i < step.choices.size(); ++i)
            list += std::string(i == 0                         ? ""
                                : i + 1 == step.choices.size() ? " or "
                                                               : ", ") +
                    step.choices[i].value;
        return key + " takes " + list + ", not '" + value + "'";
    }
    if (value.empty()) return key + " needs a path";
    // What the page's line could hold.
    if (value.size() >= pathRecordSize)
        return key + " is longer than " + std::to_string(pathRecordSize - 1) + " characters";
    if (std::string_view(step.key) == "install-dir" && !TDevPathValidator().isValid(value.c_str()))
        return devPathRefusal;
    return {};
}

} // namespace

bool TAnswers::load(const std::string& fileName, bool silent, std::string& error) {
    // Plain POSIX reads: a file stream would link the C++ locale machinery into
    // the installer for this one file.
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = fileName + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = fileName + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
        if (text.size() > answersFileLimit) {
            error = fileName + ": larger than " + std::to_string(answersFileLimit) + " bytes";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return parse(text, fileName, silent, error);
}

bool TAnswers::parse(std::string_view text, const std::string& fileName, bool silent,
                     std::string& error) {
    std::map<std::string, std::string, std::less<>> values;
    std::map<std::string, int, std::less<>> lineOf;
    int lineNumber = 0;
    auto fail = [&](const std::string& what) {
        error = fileName + ":" + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (!text.empty()) {
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1); // CR LF files
        if (!validUtf8(line)) return fail("not UTF-8 text");
        if (line.find('\0') != std::string_view::npos) return fail("holds a NUL byte");
        std::string_view content = trimmed(line);
        if (content.empty() || content.front() == '#') continue;
        size_t equals = content.find('=');
        if (equals == std::string_view::npos) return fail("expected KEY = VALUE");
        std::string key(trimmed(content.substr(0, equals)));
        std::string value(trimmed(content.substr(equals + 1)));
        const TAnswerStep* step = stepOf(key);
        if (!step) return fail("unknown key '" + key + "'");
        if (auto first = lineOf.find(key); first != lineOf.end())
            return fail("'" + key + "' is given twice (first on line " +
                        std::to_string(first->second) + ")");
        if (std::string why = refusal(*step, value); !why.empty()) return fail(why);
        lineOf[key] = lineNumber;
        values[key] = value;
    }
    if (silent) {
        for (const TAnswerStep& step : steps()) {
            if (values.count(step.key)) continue;
            if (!step.silentDefault) {
                error = fileName + ": '" + step.key + "' is missing (a silent run needs it)";
                return false;
            }
            values[step.key] = step.silentDefault;
        }
    }
    values_ = std::move(values);
    return true;
}

std::optional<ushort> TAnswers::command(std::string_view key) const {
    const TAnswerStep* step = stepOf(key);
    auto found = values_.find(key);
    if (!step || found == values_.end()) return std::nullopt;
    for (const TChoice& c : step->choices)
        if (found->second == c.value) return c.command;
    return std::nullopt;
}

const std::string* TAnswers::path(std::string_view key) const {
    const TAnswerStep* step = stepOf(key);
    auto found = values_.find(key);
    if (!step || !step->choices.empty() || found == values_.end()) return nullptr;
    return &found->second;
}

void TAnswers::record(std::string_view key, ushort command) {
    const TAnswerStep* step = stepOf(key);
    if (!step) return;
    for (const TChoice& c : step->choices)
        if (c.command == command) values_[std::string(key)] = c.value;
}

void TAnswers::record(std::string_view key, const std::string& path) {
    const TAnswerStep* step = stepOf(key);
    if (step && step->choices.empty()) values_[std::string(key)] = path;
}

std::string TAnswers::text() const {
    std::string out = "# Answers for kirnex --answers FILE: the steps answered, in their order.\n";
    for (const TAnswerStep& step : steps())
        if (auto found = values_.find(step.key); found != values_.end())
            out += std::string(step.key) + " = " + found->second + "\n";
    return out;
}

bool TAnswers::save(const std::string& fileName, std::string& error) const {
    safefile::Options options;
    options.newFileMode = 0600; // answers may name private paths
    safefile::Replacement file(fileName, options);
    std::string content = text();
    file.write(content.data(), content.size());
    if (file.commit()) return true;
    error = safefile::errorText(file.error());
    return false;
}
