// TInputLine: one line of editable text. Its data record is maxLen bytes: at
// most maxLen - 1 bytes of UTF-8 text and a NUL. Text wider than the line
// scrolls sideways, with arrows at the edge that hides some of it.
#pragma once

#include <string_view>

#include "tv/view.h"

class TValidator;

class TInputLine : public TView {
public:
    TInputLine(const TRect& bounds, int aMaxLen);
    ~TInputLine() override;

    void draw() override;
    void handleEvent(TEvent& event) override;
    void setState(ushort aState, Boolean enable) override;
    void getData(void* rec) override;
    void setData(void* rec) override;
    ushort dataSize() override;
    Boolean valid(ushort command) override;

    // The input line owns the validator and destroys it.
    void setValidator(TValidator* aValidator);
    void selectAll(Boolean enable);
    std::string_view text() const { return data; }

    char* data;
    int maxLen;                                             // bytes of text, without the NUL
    int curPos = 0, firstPos = 0, selStart = 0, selEnd = 0; // byte offsets
    TValidator* validator = nullptr;

private:
    int length() const;
    void deleteSelect();
    void makeCursorVisible();
    int mousePos(const TEvent& event);
    int visibleWidth() const { return std::max(0, size.x - 2); }
    int anchor = -1;
};
