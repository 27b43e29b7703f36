#include "tv/line_driver.h"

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
