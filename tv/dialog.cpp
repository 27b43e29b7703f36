/*
 * Builds a window with no number, no grow mode, and only move and close enabled. Unhandled Esc is
 * queued as a cmCancel command and Enter as a cmDefault broadcast. cmOK, cmCancel, cmYes and cmNo
 * end the run only in modal state, and valid lets cmCancel through without asking the subviews.
 */
#include "tv/dialog.h"

#include "tv/frame.h"

TDialog::TDialog(const TRect& bounds, const char* aTitle)
    : TWindowInit(&TDialog::initFrame), TWindow(bounds, aTitle, wnNoNumber) {
    growMode = 0;
    flags = wfMove | wfClose;
}

void TDialog::handleEvent(TEvent& event) {
    // The window and its subviews see the key first, so Esc or Enter is converted only if no
    // subview cleared it.
    TWindow::handleEvent(event);
    switch (event.what) {
    case evKeyDown:
        if (event.keyDown.keyCode == kbEsc || event.keyDown.keyCode == kbEnter) {
            bool esc = event.keyDown.keyCode == kbEsc;
            TEvent e = esc ? messageEvent(evCommand, cmCancel, nullptr)
                           : messageEvent(evBroadcast, cmDefault, nullptr);
            putEvent(e);
            clearEvent(event);
        }
        break;
    case evCommand:
        switch (event.message.command) {
        case cmOK:
        case cmCancel:
        case cmYes:
        case cmNo:
            if (state & sfModal) {
                endModal(event.message.command);
                clearEvent(event);
            }
            break;
        default: break;
        }
        break;
    default: break;
    }
}

Boolean TDialog::valid(ushort command) {
    if (command == cmCancel) return True;
    return TGroup::valid(command);
}
