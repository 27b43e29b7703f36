/*
 * Builds the desktop group with a background view that covers its whole extent and fills every row
 * with the pattern; both grow with their right and bottom edges.
 */
#include "tv/desktop.h"

TBackground::TBackground(const TRect& bounds, char32_t aPattern)
    : TView(bounds), pattern(aPattern) {
    growMode = gfGrowHiX | gfGrowHiY;
}

void TBackground::draw() {
    TDrawBuffer b;
    b.moveChar(0, pattern, colorOf(ColorRole::background), size.x);
    writeLine(0, 0, size.x, size.y, b);
}

TDeskTop::TDeskTop(const TRect& bounds) : TGroup(bounds) {
    growMode = gfGrowHiX | gfGrowHiY;
    background = new TBackground(getExtent(), defaultBkgrnd);
    insert(background);
}

void TDeskTop::shutDown() {
    background = nullptr;
    TGroup::shutDown();
}
