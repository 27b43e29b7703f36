/*
 * Shows a modal message box and returns the command that closed it. The text is first offered to
 * the screen driver as a single line. Only when the driver declines it is a centred dialog built,
 * sized to the text, with the chosen buttons in one row. That dialog is executed on the desktop,
 * or on the application if there is no desktop, and then destroyed.
 */
#include "tv/message_box.h"

#include <string>
#include <vector>

#include "tv/button.h"
#include "tv/desktop.h"
#include "tv/dialog.h"
#include "tv/program.h"
#include "tv/screen.h"
#include "tv/static_text.h"

ushort messageBox(const char* msg, ushort aOptions) {
    static const char* const titles[] = {"Warning", "Error", "Information", "Confirm"};
    static const char* const buttonNames[] = {"~Y~es", "~N~o", "O~K~", "Cancel"};
    static const ushort commands[] = {cmYes, cmNo, cmOK, cmCancel};

    // Without a screen, the text is a line and the box ends as OK would end it.
    TLineKind kind = (aOptions & 0x3) == mfInformation ? TLineKind::information : TLineKind::error;
    // Only mfInformation counts as information; warning, error and confirmation all go out as
    // errors.
    if (TScreen::driver && TScreen::driver->sayLine(msg ? msg : "", kind))
        return (aOptions & mfOKButton) ? cmOK : cmCancel;

    TGroup* host = TProgram::deskTop ? static_cast<TGroup*>(TProgram::deskTop)
                                     : static_cast<TGroup*>(TProgram::application);
    std::string text = msg ? msg : "";
    // The text area is 35 x 4; a longer text makes the box taller, never cut.
    int extra = std::max(0, TStaticText::lineCount(text, 35) - 4);
    // Example: six lines of text give extra 2, a height of 11 and buttons on rows 8..10.
    TRect r(0, 0, 40, 9 + extra);
    auto* dialog = new TDialog(r, titles[aOptions & 0x3]);
    dialog->options |= ofCentered;
    dialog->insert(new TStaticText(TRect(3, 2, 38, 6 + extra), text.c_str()));

    std::vector<TButton*> buttons;
    int x = -2;
    for (int i = 0; i < 4; ++i)
        if (aOptions & (0x0100 << i)) {
            buttons.push_back(
                new TButton(TRect(0, 0, 10, 2), buttonNames[i], commands[i], bfNormal));
            x += 10 + 2;
        }
    // Example: two buttons leave x at 22 and a start of 9, so they span 9..19 and 21..31.
    x = (40 - x) / 2;
    for (TButton* b : buttons) {
        b->setBounds(TRect(x, 6 + extra, x + 10, 8 + extra));
        dialog->insert(b);
        x += 12;
    }
    dialog->selectNext(False);
    ushort result = host ? host->execView(dialog) : ushort(cmCancel);
    TObject::destroy(dialog);
    return result;
}
