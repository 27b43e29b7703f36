/*
 * Brackets a child program: pending screen output is flushed before the screen driver is
 * suspended, and resume only passes the call on; without a driver only the flush happens.
 */
#include "tv/event_queue.h"

#include "tv/screen.h"

void TEventQueue::suspend() {
    TScreen::flushIfDirty();
    if (TScreen::driver) TScreen::driver->suspend();
}

void TEventQueue::resume() {
    if (TScreen::driver) TScreen::driver->resume();
}
