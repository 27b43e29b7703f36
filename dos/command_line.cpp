/*
 * Splits a DOS-style command line into words and at most one output redirection, and quotes words
 * so that they split back the same way. Inside double quotes, blanks and '>' are literal and a
 * doubled quote stands for one quote character. parseCommandLine builds into a local CommandLine
 * and assigns out only on success, so a failed parse leaves out unchanged and puts the reason in
 * error when error is non-null.
 */
#include "dos/command_line.h"

namespace dos {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Returning false lets each failure be one return statement; error is written only when the caller
// passed one.
bool fail(std::string* error, const char* reason) {
    if (error) *error = reason;
    return false;
}

} // namespace

bool parseCommandLine(std::string_view line, CommandLine& out, std::string* error) {
    CommandLine result;
    bool redirected = false;
    bool wantTarget = false;
    size_t i = 0;
    const size_t n = line.size();
    for (;;) {
        while (i < n && isBlank(line[i]))
            ++i;
        if (i == n) break;
        // A second '>' directly after the first makes "prog >> log" append; a blank between them
        // ("> >") is rejected as a redirection without a file name.
        if (line[i] == '>') {
            if (wantTarget) return fail(error, "redirection without a file name");
            if (redirected) return fail(error, "more than one output redirection");
            redirected = wantTarget = true;
            ++i;
            if (i < n && line[i] == '>') {
                result.append = true;
                ++i;
            }
            continue;
        }
        // An unquoted '>' ends the word, so `prog>file` redirects as `prog > file` does.
        std::string word;
        // Quotes may start and end anywhere in a word: a"b c"d gives the single word "ab cd".
        while (i < n && !isBlank(line[i]) && line[i] != '>') {
            if (line[i] != '"') {
                word += line[i++];
                continue;
            }
            ++i;
            for (;;) {
                if (i == n) return fail(error, "unterminated quote");
                if (line[i] == '"') {
                    // Example: "say ""hi""" gives the word say "hi", since each inner pair is one
                    // quote.
                    if (i + 1 < n && line[i + 1] == '"') {
                        word += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                word += line[i++];
            }
        }
        // An empty quoted word ("") is kept as an empty argument, but as a redirection target it
        // is rejected.
        if (wantTarget) {
            if (word.empty()) return fail(error, "redirection without a file name");
            result.redirect = std::move(word);
            wantTarget = false;
        } else {
            result.words.push_back(std::move(word));
        }
    }
    // Catches a line that ends in '>' or '>>'.
    if (wantTarget) return fail(error, "redirection without a file name");
    out = std::move(result);
    return true;
}

std::string quoteArg(std::string_view word) {
    // Words that need no quoting come back unchanged, e.g. C:/KAVRO. An empty word, or one with a
    // blank, tab, quote or '>', is quoted with its quotes doubled: a"b becomes "a""b", which
    // parseCommandLine reads back as a"b.
    if (!word.empty() && word.find_first_of(" \t\">") == std::string_view::npos)
        return std::string(word);
    std::string quoted = "\"";
    for (char c : word) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string quotePathArg(std::string_view path) {
    // A leading '-' gets "./" so the path cannot be read as an option, e.g. -x becomes ./-x.
    if (path.starts_with('-')) return quoteArg("./" + std::string(path));
    return quoteArg(path);
}

} // namespace dos
