/*
 * Turns a dialog's texts and questions into plain lines on two C streams. say joins a text's lines
 * into paragraphs and wraps them greedily by words. choose and ask each write a one-line question
 * and read the answer through readLine, asking again until the answer is one they can take. Every
 * byte goes out through write, and everything that comes from a caller or from input passes
 * printable first, so control characters other than '\n' reach the output as '?'.
 */
#include "tv/line_prompt.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <unistd.h>

#include "tv/text.h"

namespace {

// Blanks are spaces and tabs only, so "  e  " gives "e"; a view of nothing but blanks gives an
// empty view.
std::string_view trimmed(std::string_view s) {
    size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") + 1 - first);
}

// C0 controls and DEL only; bytes from 0x80 up are not controls, so the bytes of multi-byte
// characters pass unchanged.
bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// What may be written: control characters (an escape above all) become '?';
// line ends stay.
std::string printable(std::string_view s) {
    // A tab is a control character too and becomes '?'.
    std::string out(s);
    for (char& c : out)
        if (c != '\n' && isControl(static_cast<unsigned char>(c))) c = '?';
    return out;
}

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

// A width under 20, including 0 or a negative one for an unknown width, becomes 80.
TLinePrompt::TLinePrompt(FILE* in, FILE* out, int width)
    : in_(in), out_(out), width_(width < 20 ? 80 : width) {}

// The flush puts a question on the output before readLine waits for input.
void TLinePrompt::write(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

void TLinePrompt::heading(std::string_view title) {
    write("\n" + printable(title) + "\n");
}

void TLinePrompt::say(std::string_view text) {
    // Paragraphs: runs of lines that hold more than blanks.
    std::vector<std::string> paragraphs(1);
    while (true) {
        // On the last line end is npos, and substr takes the rest of the text.
        size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        if (line.empty()) {
            if (!paragraphs.back().empty()) paragraphs.emplace_back();
        } else {
            if (!paragraphs.back().empty()) paragraphs.back() += ' ';
            paragraphs.back() += line;
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    // Drops the paragraph left open by trailing blank lines.
    if (paragraphs.back().empty()) paragraphs.pop_back();
    // At most width - 1 columns: a terminal that wraps at its last column
    // would otherwise add an empty line.
    int limit = width_ - 1;
    std::string out;
    for (const std::string& paragraph : paragraphs) {
        std::string line;
        size_t at = 0;
        // Words are split at single spaces, and a doubled space gives an empty word that is
        // skipped. Widths are in columns as tv::text::width counts them. At width 30, "Do you want
        // to re-enable" (24) plus a space and "them?" (5) makes 30, over the limit of 29, so
        // "them?" starts the next line.
        while (at < paragraph.size()) {
            size_t end = paragraph.find(' ', at);
            if (end == std::string::npos) end = paragraph.size();
            std::string word = paragraph.substr(at, end - at);
            at = end + 1;
            if (word.empty()) continue;
            // A word wider than the limit is not broken: it gets a line of its own and runs past
            // it.
            if (!line.empty() && tv::text::width(line) + 1 + tv::text::width(word) > limit) {
                out += line + "\n";
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        // Each paragraph starts on a new line; no blank line is put between paragraphs.
        if (!line.empty()) out += line + "\n";
    }
    // Control characters are replaced after wrapping, so the widths above are taken from the text
    // as given.
    write(printable(out));
}

// No trimming or wrapping: leading blanks and overlong lines are written as they are.
void TLinePrompt::sayVerbatim(std::string_view line) {
    write(printable(line) + "\n");
}

// Every tilde is dropped, not just the pair around the hot letter.
std::string TLinePrompt::plainTitle(std::string_view title) {
    std::string out;
    for (char c : title)
        if (c != '~') out += c;
    return out;
}

// Only the first tilde counts; a tilde at the very end gives 0, as does a title without one.
char TLinePrompt::hotLetter(std::string_view title) {
    size_t tilde = title.find('~');
    if (tilde == std::string_view::npos || tilde + 1 >= title.size()) return 0;
    return char(std::tolower(static_cast<unsigned char>(title[tilde + 1])));
}

// fgetc gives EOF both on a read error and at end of input, so either one ends the loop. A last
// line without '\n' is still returned; only an input already at its end gives none.
std::optional<std::string> TLinePrompt::readLine() {
    std::string line;
    int c;
    while ((c = std::fgetc(in_)) != EOF && c != '\n')
        line += char(c);
    if (c == EOF && line.empty()) {
        // The question's line ends here, so that what follows starts a line.
        write("\n");
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back(); // CR LF input
    // A terminal has shown what was typed; from a pipe or a file the answer
    // is shown here, so that the conversation reads as one.
    if (!::isatty(::fileno(in_))) write(printable(line) + "\n");
    return line;
}

// defaultChoice is used as an index without a check, so it must be below choices.size(). "q" is
// tested before the choices, so it is the way out even for a choice whose hot letter is q. Only a
// single hot letter or the whole title matches, so "save" asks again.
std::optional<size_t> TLinePrompt::choose(std::span<const char* const> choices,
                                          size_t defaultChoice) {
    std::string question;
    for (size_t i = 0; i < choices.size(); ++i) {
        question += (i ? ", " : "") + plainTitle(choices[i]);
        if (char letter = hotLetter(choices[i])) question += std::string(" (") + letter + ")";
    }
    question += " [" + plainTitle(choices[defaultChoice]) + "]: ";
    for (;;) {
        write(printable(question));
        std::optional<std::string> line = readLine();
        if (!line) return std::nullopt;
        // The answer is trimmed and lowered, so "  E  " takes the choice whose hot letter is e.
        std::string answer = lowered(trimmed(*line));
        if (answer.empty()) return defaultChoice;
        if (answer == "q") return std::nullopt;
        for (size_t i = 0; i < choices.size(); ++i)
            if ((answer.size() == 1 && answer[0] == hotLetter(choices[i])) ||
                answer == lowered(plainTitle(choices[i])))
                return i;
        say("Please answer with one of the letters in brackets, or press Enter for " +
            plainTitle(choices[defaultChoice]) + ".");
    }
}

// Unlike choose, this compares "q" without lowering, so "Q" is taken as an answer. Blanks at the
// ends are trimmed before the control check, so only a tab inside the answer gets it refused.
std::optional<std::string> TLinePrompt::ask(std::string_view question, std::string_view current) {
    std::string text(question);
    if (!current.empty()) text += " [" + std::string(current) + "]";
    text += ": ";
    for (;;) {
        write(printable(text));
        std::optional<std::string> line = readLine();
        if (!line) return std::nullopt;
        std::string answer(trimmed(*line));
        if (answer == "q") return std::nullopt;
        if (std::any_of(answer.begin(), answer.end(),
                        [](char c) { return isControl(static_cast<unsigned char>(c)); })) {
            say("The answer holds a control character; please type it again.");
            continue;
        }
        // An empty answer keeps current, so an empty string comes back only when current is empty.
        return answer.empty() ? std::string(current) : answer;
    }
}
