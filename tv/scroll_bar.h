// TScrollBar: a bar with an arrow at each end, a page area and a thumb that
// shows `value` within minVal..maxVal. Vertical when one column wide, otherwise
// horizontal. Every change of the value redraws the bar and broadcasts
// cmScrollBarChanged to the owner; a mouse press first broadcasts
// cmScrollBarClicked, before the press moves anything (paired bars rely on it).
#pragma once

#include "tv/view.h"

// Parts of a bar, as getPartCode answers and scrollStep takes them.
constexpr int sbLeftArrow = 0, sbRightArrow = 1, sbPageLeft = 2, sbPageRight = 3, sbUpArrow = 4,
              sbDownArrow = 5, sbPageUp = 6, sbPageDown = 7, sbIndicator = 8;

class TScrollBar : public TView {
public:
    explicit TScrollBar(const TRect& bounds);

    void draw() override;
    void handleEvent(TEvent& event) override;

    // Each keeps minVal <= value <= maxVal (a maximum below the minimum is raised to it).
    void setParams(int aValue, int aMin, int aMax, int aPgStep, int aArStep);
    void setValue(int aValue);
    void setRange(int aMin, int aMax);
    void setStep(int aPgStep, int aArStep);

    // Tells the owner that the value changed.
    virtual void scrollDraw();
    // How far a press on an arrow or page part moves the value.
    virtual int scrollStep(int part);

    // The part under a point in the bar's own coordinates; -1 outside.
    int getPartCode(TPoint local) const;
    // The thumb's cell along the bar (1 .. length - 2).
    int getPos() const;
    // Cells along the bar, never less than 3 (two arrows and a page cell).
    int getSize() const;
    bool vertical() const { return size.x == 1; }

    int value = 0;
    int minVal = 0;
    int maxVal = 0;
    int pgStep = 1;
    int arStep = 1;

private:
    int valueAt(int pos) const;
    int along(TPoint local) const { return vertical() ? local.y : local.x; }
};
