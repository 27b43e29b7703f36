// TLabel: the caption of another view. Its "~x~" letter (Alt+x, or x alone when
// the focused view does not take it) or a click selects the linked view; it is
// drawn brighter while that view has the focus.
#pragma once

#include "tv/static_text.h"

class TLabel : public TStaticText {
public:
    TLabel(const TRect& bounds, const char* aText, TView* aLink);
    void draw() override;
    void handleEvent(TEvent& event) override;
    void shutDown() override;

    TView* link;
    Boolean light = False;

private:
    void focusLink(TEvent& event);
};
