// The screen the views draw into: one cell buffer for the whole terminal, the
// driver that shows it, and the clip rectangle of the view being painted.
#pragma once

#include "tv/driver.h"
#include "tv/geometry.h"

class TView;

class TScreen {
public:
    static ushort screenWidth, screenHeight;
    static TDriver* driver;
    static TScreenBuffer buffer;
    // Global rectangle that writes are clipped to while a view paints.
    static TRect clip;
    // Set by drawView; the next flush repaints.
    static bool dirty;

    // Selects the driver for the next application (the terminal in the
    // program, the headless screen in tests). Not owned.
    static void setDriver(TDriver* d);
    // Takes the size from the driver and clears the buffer.
    static void init();
    static void resize(TPoint newSize);
    // The view the screen shows (the application); set by the program.
    static TView* root;
    // Repaints the root into the buffer and sends the changes to the driver.
    static void flush();
    static void flushIfDirty();
    // Where the focused view wants the cursor, if anywhere visible.
    static TCursorState cursorState();
    // Line graphics as Unicode box drawing, or ASCII where the driver cannot show them.
    static bool unicode();
};
