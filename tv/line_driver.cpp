/*
 * Turns dialog output into plain prompt lines, prefixing errors and information by kind. A wait
 * with a timeout reports no event, while a wait without one prints an error and exits with status
 * 3.
 */
#include "tv/line_driver.h"

#include <cstdlib>

TLineDriver::TLineDriver(TLinePrompt& prompt, std::string prefix)
    : TSilentDriver(std::move(prefix)), prompt_(prompt) {}

bool TLineDriver::sayLine(const char* text, TLineKind kind) {
    switch (kind) {
    case TLineKind::error: prompt_.say(std::string("Error: ") + text); break;
    case TLineKind::information: prompt_.say(std::string("Information: ") + text); break;
    case TLineKind::progress:
    case TLineKind::outcome: prompt_.say(text); break;
    }
    return true;
}

bool TLineDriver::nextEvent(TEvent&, int timeoutMs) {
    // Timed polls simply get no event; only an open-ended wait for input is fatal.
    if (timeoutMs >= 0) return false;
    std::fprintf(errorStream(), "%sthe dialog \"%s\" cannot be asked as lines\n", prefix().c_str(),
                 waitingView().c_str());
    std::fflush(errorStream());
    std::exit(3);
}
