// TEventQueue: stops and restarts reading the keyboard and mouse around a child
// program. suspend() hands the terminal over in its normal mode, without echo
// and without clearing the screen; resume() takes it back, drops what was
// typed, redraws nothing.
#pragma once

class TEventQueue {
public:
    static void suspend();
    static void resume();
};
