#include "run/run_command.h"

#include <cerrno>

#include "dos/system.h"
#include "tv/dialog.h"
#include "tv/event_queue.h"
#include "tv/screen.h"
#include "tv/static_text.h"
#include "tv/text.h"

namespace {

// The last line of a program's messages that holds more than blanks, without its line end.
std::string lastLine(const std::string& text) {
    size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos) return {};
    size_t start = text.find_last_of("\r\n", end);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, end + 1 - start);
}

// len + 4 columns wide, centred; rows 8 to 12 whatever the screen height;
// drawn once, complete, before the work starts.
TDialog* buildWaitWindow(TGroup* desktop, const char* message) {
    int w = desktop->getExtent().b.x;
    int len = tv::text::width(message);
    auto* wait = new TDialog(TRect((w - len - 4) / 2, 8, (w + len + 4) / 2, 13), "Please Wait");
    wait->insert(new TStaticText(TRect(2, 2, len + 2, 3), message));
    desktop->lock();
    desktop->insert(wait);
    desktop->unlock();
    return wait;
}

} // namespace

TDialog* openWaitWindow(TGroup* desktop, const char* message) {
    if (TScreen::driver && TScreen::driver->sayLine(message, TLineKind::progress)) return nullptr;
    return buildWaitWindow(desktop, message);
}

void closeWaitWindow(TGroup* desktop, TDialog* wait) {
    if (!wait) return;
    desktop->remove(wait);
    TObject::destroy(wait);
}

int runCommand(TGroup* desktop, const char* commandLine, const char* message,
               std::string* errorLine) {
    // Without a screen the message is a line of progress, and no window is built.
    if (TScreen::driver && TScreen::driver->sayLine(message, TLineKind::progress)) {
        std::string errors;
        int result = dos::system(commandLine, &errors);
        int savedErrno = errno;
        if (errorLine) *errorLine = lastLine(errors);
        std::string outcome = result == -1  ? "Could not be started."
                              : result == 0 ? "Done."
                                            : "Ended with code " + std::to_string(result) + ".";
        TScreen::driver->sayLine(outcome.c_str(), TLineKind::outcome);
        errno = savedErrno;
        return result;
    }
    TDialog* wait = buildWaitWindow(desktop, message);

    TEventQueue::suspend();
    std::string errors;
    int result = dos::system(commandLine, &errors);
    int savedErrno = errno;
    TEventQueue::resume();

    closeWaitWindow(desktop, wait);
    if (errorLine) *errorLine = lastLine(errors);
    // The caller reports a failed start with strerror(errno).
    errno = savedErrno;
    return result;
}
