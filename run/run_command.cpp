#include "run/run_command.h"

#include <cerrno>

#include "dos/system.h"
#include "tv/dialog.h"
#include "tv/event_queue.h"
#include "tv/static_text.h"
#include "tv/text.h"

int runCommand(TGroup* desktop, const char* commandLine, const char* message) {
    int w = desktop->getExtent().b.x;
    int len = tv::text::width(message);
    // len + 4 columns wide, centred; rows 8 to 12 whatever the screen height.
    auto* wait = new TDialog(TRect((w - len - 4) / 2, 8, (w + len + 4) / 2, 13), "Please Wait");
    wait->insert(new TStaticText(TRect(2, 2, len + 2, 3), message));

    // Drawn once, complete, before the child starts.
    desktop->lock();
    desktop->insert(wait);
    desktop->unlock();

    TEventQueue::suspend();
    int result = dos::system(commandLine);
    int savedErrno = errno;
    TEventQueue::resume();

    desktop->remove(wait);
    TObject::destroy(wait);
    // The caller reports a failed start with strerror(errno).
    errno = savedErrno;
    return result;
}
