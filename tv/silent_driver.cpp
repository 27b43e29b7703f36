#include "tv/silent_driver.h"

#include <cstdlib>

TSilentDriver::TSilentDriver(std::string prefix, FILE* out, FILE* err)
    : prefix_(std::move(prefix)), out_(out), err_(err) {}

void TSilentDriver::setWaitingView(const char* title) {
    waiting_ = title ? title : "";
}

bool TSilentDriver::nextEvent(TEvent&, int timeoutMs) {
    // Idle waits with a time-out come and go; a wait for ever is a dialog
    // waiting for its user.
    if (timeoutMs >= 0) return false;
    std::fprintf(err_, "%sthe dialog \"%s\" needs an answer, and there is no terminal\n",
                 prefix_.c_str(), waiting_.c_str());
    std::fflush(err_);
    std::exit(3);
}

bool TSilentDriver::sayLine(const char* text, TLineKind kind) {
    // A failure is said by the caller as an error; success needs no line.
    if (kind == TLineKind::outcome) return true;
    // One line each: a text laid out for a box may hold line breaks.
    std::string line;
    for (const char* p = text; *p; ++p) {
        char c = (*p == '\n' || *p == '\r') ? ' ' : *p;
        if (c == ' ' && (line.empty() || line.back() == ' ')) continue;
        line += c;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    if (kind == TLineKind::information) {
        std::fprintf(out_, "%s\n", line.c_str());
        std::fflush(out_);
    } else {
        std::fprintf(err_, "%s%s\n", prefix_.c_str(), line.c_str());
        std::fflush(err_);
    }
    return true;
}
