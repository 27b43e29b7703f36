// TLineDriver: the driver of the line mode. Like TSilentDriver it shows no
// screen and reads no keys; texts that would be boxes or windows are said
// through a TLinePrompt instead: an error box as "Error: TEXT", an
// information box as "Information: TEXT" (neither waits), the message of a
// "Please Wait" window as a line and its outcome as another. A modal view
// that waits for input cannot be asked this way: the driver says so and ends
// the process with code 3, so that a run never hangs.
#pragma once

#include "tv/line_prompt.h"
#include "tv/silent_driver.h"

class TLineDriver : public TSilentDriver {
public:
    // `prefix` starts the line on standard error that a waiting view gets.
    TLineDriver(TLinePrompt& prompt, std::string prefix);

    bool sayLine(const char* text, TLineKind kind) override;
    bool nextEvent(TEvent& event, int timeoutMs) override;

private:
    TLinePrompt& prompt_;
};
