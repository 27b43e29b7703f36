// Shared by the control tests: a dialog that hands every event it is given to
// a hook before handling it, so a test can record broadcasts and commands in the
// order they arrive (and look at the views at that moment).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tv/dialog.h"

class TRecordingDialog : public TDialog {
public:
    explicit TRecordingDialog(const TRect& bounds, const char* title = "Test");
    void handleEvent(TEvent& event) override;

    // Called for each broadcast and command, before the dialog handles it.
    std::function<void(const TEvent&)> onMessage;
    // describeEvent() of each broadcast and command, e.g. "evBroadcast cmScrollBarChanged".
    std::vector<std::string> messages;
};

// Entries of `log` that contain `needle`, in order.
std::vector<std::string> matching(const std::vector<std::string>& log, const std::string& needle);
