/*
 * Records each command and broadcast the dialog receives, then hands every event on to TDialog;
 * matching filters such a log by substring.
 */
#include "tv/testing/recording_dialog.h"

#include "tv/frame.h"

TRecordingDialog::TRecordingDialog(const TRect& bounds, const char* title)
    : TWindowInit(&TDialog::initFrame), TDialog(bounds, title) {}

void TRecordingDialog::handleEvent(TEvent& event) {
    if (event.what & (evCommand | evBroadcast)) {
        // Logged and hooked before the base class runs, so the record and the hook see the event
        // before the dialog can clear it.
        messages.push_back(describeEvent(event));
        if (onMessage) onMessage(event);
    }
    TDialog::handleEvent(event);
}

std::vector<std::string> matching(const std::vector<std::string>& log, const std::string& needle) {
    std::vector<std::string> out;
    for (const auto& s : log)
        if (s.find(needle) != std::string::npos) out.push_back(s);
    return out;
}
