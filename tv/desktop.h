// TDeskTop: the area the windows live on, filled with the background pattern.
#pragma once

#include "tv/group.h"

class TBackground : public TView {
public:
    TBackground(const TRect& bounds, char32_t aPattern);
    void draw() override;
    char32_t pattern;
};

class TDeskTop : public TGroup {
public:
    explicit TDeskTop(const TRect& bounds);
    void shutDown() override;
    static constexpr char32_t defaultBkgrnd = U'░';
    TBackground* background = nullptr;
};
