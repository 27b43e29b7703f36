#include "sysconf/autoexec_lines.h"

#include <cstdio>

#include "sysconf/autoexec_dialog.h"

namespace {

// The C library's format: \r\n is CR LF, each %% one percent sign.
constexpr const char* addedTextFormat =
    "\r\nREM Following two lines were added by Kirnex, the KAVRO installer\r\n"
    "SET PATH=%s/bin;%%PATH%%\r\n"
    "SET KAVRO=%s/kavro.env\r\n";

} // namespace

std::string autoexecAddedText(const char* installDir) {
    char added[addedTextSize];
    std::snprintf(added, sizeof added, addedTextFormat, installDir, installDir);
    return added;
}

bool holdsAutoexecLines(std::string_view text, const char* installDir) {
    std::string added = autoexecAddedText(installDir);
    // The three lines without the leading line end, and the last one without its own.
    std::string_view lines(added);
    lines.remove_prefix(2);
    lines.remove_suffix(2);
    for (size_t at = text.find(lines); at != std::string_view::npos;
         at = text.find(lines, at + 1)) {
        bool lineStart = at == 0 || text[at - 1] == '\n';
        std::string_view rest = text.substr(at + lines.size());
        bool lineEnd = rest.empty() || rest.substr(0, 2) == "\r\n";
        if (lineStart && lineEnd) return true;
    }
    return false;
}
