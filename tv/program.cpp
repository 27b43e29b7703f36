/*
 * Builds the program as a group covering the whole terminal at the driver's size, and fills it
 * through the creation functions in status line, menu bar, desktop order; any of them may be null
 * or return null. Events queued with putEvent are served first. Otherwise getEvent flushes the
 * screen, names the top window to the driver and waits, handling resize events itself by resizing
 * the buffer and the group. A cmQuit command ends the modal loop that run starts, and destroying a
 * TApplication shuts the driver down.
 */
#include "tv/program.h"

#include "tv/desktop.h"
#include "tv/screen.h"
#include "tv/window.h"

TProgram* TProgram::application = nullptr;
TStatusLine* TProgram::statusLine = nullptr;
TMenuBar* TProgram::menuBar = nullptr;
TDeskTop* TProgram::deskTop = nullptr;

namespace {

// Runs inside the base initializer, so the driver has been asked for its size before TGroup takes
// its bounds; with no driver selected, init aborts.
TRect screenExtent() {
    TScreen::init();
    return TRect(0, 0, TScreen::screenWidth, TScreen::screenHeight);
}

} // namespace

// TProgInit is a virtual base, so only the most derived class's initializer for it is used: a
// TApplication's creation functions win over the ones named here.
TProgram::TProgram()
    : TProgInit(&TProgram::initStatusLine, &TProgram::initMenuBar, &TProgram::initDeskTop),
      TGroup(screenExtent()) {
    application = this;
    TheTopView = nullptr;
    state = sfVisible | sfSelected | sfFocused | sfModal | sfExposed;
    options = 0;
    TRect r = getExtent();
    statusLine = createStatusLine ? createStatusLine(r) : nullptr;
    menuBar = createMenuBar ? createMenuBar(r) : nullptr;
    deskTop = createDeskTop ? createDeskTop(r) : nullptr;
    if (deskTop) insert(deskTop);
    if (statusLine) insert(statusLine);
    if (menuBar) insert(menuBar);
    // Only now does the screen show the program: building it flushes nothing,
    // so the first frame is the first complete screen.
    TScreen::root = this;
}

TProgram::~TProgram() {
    if (TScreen::root == this) TScreen::root = nullptr;
    if (application == this) application = nullptr;
}

TStatusLine* TProgram::initStatusLine(TRect) {
    return nullptr;
}
TMenuBar* TProgram::initMenuBar(TRect) {
    return nullptr;
}
TDeskTop* TProgram::initDeskTop(TRect r) {
    return new TDeskTop(r);
}

void TProgram::shutDown() {
    statusLine = nullptr;
    menuBar = nullptr;
    deskTop = nullptr;
    TGroup::shutDown();
}

void TProgram::putEvent(TEvent& event) {
    pending.push_back(event);
}

void TProgram::getEvent(TEvent& event) {
    if (!pending.empty()) {
        event = pending.front();
        pending.pop_front();
        return;
    }
    for (;;) {
        TScreen::flushIfDirty();
        if (auto* w = dynamic_cast<TWindow*>(TheTopView))
            TScreen::driver->setWaitingView(w->title.c_str());
        else
            TScreen::driver->setWaitingView(nullptr);
        // A wait of -1 passes no time-out; a false return flushes and waits again.
        if (!TScreen::driver->nextEvent(event, -1)) continue;
        if (event.what == evScreenResized) {
            screenResized();
            continue;
        }
        return;
    }
}

void TProgram::screenResized() {
    TScreen::resize(TScreen::driver->size());
    changeBounds(TRect(0, 0, TScreen::screenWidth, TScreen::screenHeight));
    TScreen::dirty = true;
}

void TProgram::handleEvent(TEvent& event) {
    TGroup::handleEvent(event);
    if (event.what == evCommand && event.message.command == cmQuit) {
        endModal(cmQuit);
        clearEvent(event);
    }
}

void TProgram::run() {
    execute();
}

TApplication::TApplication()
    : TProgInit(&TApplication::initStatusLine, &TApplication::initMenuBar,
                &TApplication::initDeskTop) {}

TApplication::~TApplication() {
    // Destroying the application gives the terminal back.
    if (TScreen::driver) TScreen::driver->shutdown();
}
