#include "pages/welcome_dialog.h"

#include "tv/tv.h"

TDialog* makeWelcomeDialog() {
    auto* d = new TDialog(TRect(0, 0, 57, 14), "Welcome to KAVRO");
    d->options |= ofCentered;
    d->insert(new TStaticText(TRect(5, 1, 55, 2), "Welcome to the Kirnex, the KAVRO installer!"));
    d->insert(new TStaticText(TRect(2, 3, 55, 5),
                              "This program will help you to install KAVRO, the \n"
                              "complete C, C++, etc. development system for DOS."));
    d->insert(new TStaticText(TRect(2, 5, 48, 6), "Now press \"Next\" button below to continue."));
    d->insert(new TStaticText(TRect(2, 6, 55, 9),
                              "You can press \"Exit\" button at any time to abort \n"
                              "installation process."));
    d->insert(new TStaticText(TRect(2, 9, 55, 10),
                              "Kirnex is written by the KAVRO installer team, 2026."));
    d->insert(new TButton(TRect(15, 11, 27, 13), "~N~ext", cmOK, bfDefault));
    d->insert(new TButton(TRect(30, 11, 42, 13), "~E~xit", cmCancel, bfNormal));
    d->selectNext(False);
    return d;
}
