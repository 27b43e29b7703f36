// TStaticText: text drawn from the top-left cell, broken at "\n" and wrapped at
// word boundaries; a line starting with "\003" is centred.
#pragma once

#include <string>

#include "tv/view.h"

class TStaticText : public TView {
public:
    TStaticText(const TRect& bounds, const char* aText);
    void draw() override;
    virtual void getText(std::string& s);

    // The lines the text breaks into at a given width (for sizing message boxes).
    static int lineCount(const std::string& text, int width);

protected:
    std::string text;
};
