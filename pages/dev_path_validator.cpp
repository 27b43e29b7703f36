/*
 * Refuses a path only when it is absolute and its first name, after a drive, colon and one more
 * character or after a leading slash or backslash, begins with "dev" in any ASCII case; relative,
 * empty and short paths pass. "C:/Device" and "\\DEV" fail, "C:" and "dev" pass. error() shows
 * devPathRefusal in an error box.
 */
#include "pages/dev_path_validator.h"

#include <cstring>

#include "tv/message_box.h"

namespace {

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

Boolean TDevPathValidator::isValid(const char* s) {
    size_t n = std::strlen(s);
    const char* examined;
    if (n >= 2 && s[1] == ':') {
        // Drive, colon and the character after them (normally the root slash).
        if (n < 3) return True;
        examined = s + 3;
    } else if (s[0] == '/' || s[0] == '\\') {
        examined = s + 1;
    } else {
        return True; // relative, or empty
    }
    if (std::strlen(examined) < 3) return True;
    return !(asciiLower(examined[0]) == 'd' && asciiLower(examined[1]) == 'e' &&
             asciiLower(examined[2]) == 'v');
}

void TDevPathValidator::error() {
    messageBox(devPathRefusal, mfError | mfOKButton);
}
