// TDialog: a grey window for modal use. Esc cancels, Enter presses the default
// button, and cmOK/cmCancel/cmYes/cmNo end the modal run.
#pragma once

#include "tv/window.h"

class TDialog : public TWindow {
public:
    TDialog(const TRect& bounds, const char* aTitle);
    void handleEvent(TEvent& event) override;
    Boolean valid(ushort command) override;
};
