// TLinePrompt: a dialog's conversation as plain lines, for a terminal that
// cannot place the cursor, a serial console, a script or a screen reader.
// Texts are said as paragraphs wrapped to the width; a question is one line
// that ends with the default in brackets, and the answer is the next line of
// input. Nothing but text and line ends is written: no escape sequence, no
// cursor movement, no colour. A control character in what it is given to say
// is said as '?', and an answer that holds one is refused. An answer read
// from a pipe or a file is written after its question, as a terminal echoes it.
//
// At every question, end of input (Ctrl+D, a closed pipe) or "q" is the way
// out: the question answers nothing, as Exit or Esc would.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class TLinePrompt {
public:
    // Questions are read from `in`, everything is written to `out`; texts are
    // wrapped to `width` columns (less than 20 or unknown: 80).
    TLinePrompt(FILE* in, FILE* out, int width);

    int width() const { return width_; }

    // A step's title: an empty line, then the title on a line of its own.
    void heading(std::string_view title);
    // A text laid out for a dialog, said as paragraphs: its line breaks are
    // blanks, a line holding only blanks ends a paragraph, blanks at a line's
    // start are dropped; each paragraph is wrapped to the width.
    void say(std::string_view text);
    // One line as it stands (a file's line, a folder's name), not reflowed.
    void sayVerbatim(std::string_view line);

    // Asks for one of `choices`, buttons' titles with their hot letters
    // between tildes ("~S~ave changes"), as "Save changes (s), Exit (e)
    // [Save changes]: ". Enter takes `defaultChoice`; the hot letter or the
    // title (any letter case) takes that choice; anything else asks again.
    // The index of the choice, or none at end of input or "q".
    std::optional<size_t> choose(std::span<const char* const> choices, size_t defaultChoice);

    // Asks "QUESTION [CURRENT]: " (without the brackets when `current` is
    // empty) and answers the line typed, blanks around it dropped; an empty
    // line answers `current`. None at end of input or "q".
    std::optional<std::string> ask(std::string_view question, std::string_view current);

    // A title without its tildes ("Save changes"), and its hot letter in
    // lower case ('s', or 0 when it has none).
    static std::string plainTitle(std::string_view title);
    static char hotLetter(std::string_view title);

private:
    // The next line of input without its line end; none at end of input,
    // after which the output ends its line.
    std::optional<std::string> readLine();
    void write(std::string_view text);

    FILE* in_;
    FILE* out_;
    int width_;
};
