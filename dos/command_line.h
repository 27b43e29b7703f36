#pragma once

// The command-line language of `system` (system.h): words split at blanks and tabs, double
// quotes around stretches that hold blanks (`""` inside them is one literal quote, backslashes
// are always literal), and one optional `> file` or `>> file` anywhere outside quotes.

#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct CommandLine {
    std::vector<std::string> words;
    std::string redirect; // empty: standard output is not redirected
    bool append = false;  // `>>`
};

// false, with a short reason in `error`, for an unterminated quote, a `>` without a file name
// or a second redirection. A line without words parses (to no words).
bool parseCommandLine(std::string_view line, CommandLine& out, std::string* error = nullptr);

// A word that parseCommandLine splits back to exactly `word`, for any bytes but NUL. A
// non-empty word without blanks, tabs, quotes or `>` comes out unchanged.
std::string quoteArg(std::string_view word);

// quoteArg of a path; a path beginning with '-' is given as "./-..." so that no program takes
// it for an option.
std::string quotePathArg(std::string_view path);

} // namespace dos
