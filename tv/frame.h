// TFrame: a window's border with the title centred on the top line and the
// close icon at its left; double lines while the window is active. It also
// draws the single-line borders of the window's views that have ofFramed.
#pragma once

#include "tv/view.h"

class TFrame : public TView {
public:
    explicit TFrame(const TRect& bounds);
    void draw() override;
    void handleEvent(TEvent& event) override;
    void setState(ushort aState, Boolean enable) override;

    // Columns of the close icon "[■]" on the top line.
    static constexpr int iconLeft = 2, iconRight = 5;

private:
    void drawFramedViews();
};
