// TButton: a green face one column narrower and one row shorter than its
// bounds, with a shadow right and below. Pressing it (click released on it, its
// hot key, Space while focused, Enter while it is the default) queues its command.
#pragma once

#include <string>

#include "tv/view.h"

constexpr uchar bfNormal = 0x00, bfDefault = 0x01, bfLeftJust = 0x02, bfBroadcast = 0x04,
                bfGrabFocus = 0x08;

class TButton : public TView {
public:
    TButton(const TRect& bounds, const char* aTitle, ushort aCommand, uchar aFlags);
    void draw() override;
    void handleEvent(TEvent& event) override;
    void setState(ushort aState, Boolean enable) override;
    virtual void press();
    void makeDefault(Boolean enable);

    std::string title;
    ushort command;
    uchar flags;
    // True for the button that Enter presses now.
    Boolean amDefault;

private:
    void drawState(Boolean down);
    Boolean down = False;
};
