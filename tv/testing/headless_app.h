// A plain application on a headless screen, for tests of views and dialogs:
// the screen is in `driver`, the desktop covers it, and the application is
// destroyed with the fixture.
#pragma once

#include "tv/desktop.h"
#include "tv/program.h"
#include "tv/screen.h"
#include "tv/testing/headless_driver.h"

class THeadlessApp {
public:
    explicit THeadlessApp(int width = 80, int height = 25) : driver(width, height) {
        TScreen::setDriver(&driver);
        app = new TApplication;
    }
    ~THeadlessApp() {
        TObject::destroy(app);
        TScreen::setDriver(nullptr);
    }
    THeadlessApp(const THeadlessApp&) = delete;
    THeadlessApp& operator=(const THeadlessApp&) = delete;

    // Runs a view modally on the desktop and destroys it afterwards.
    ushort exec(TView* view) {
        ushort result = TProgram::deskTop->execView(view);
        TObject::destroy(view);
        return result;
    }

    THeadlessDriver driver;
    TApplication* app;
};
