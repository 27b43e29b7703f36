// TWindow: a group with a frame, a title and a shadow. Tab and Shift+Tab move
// the focus; cmClose closes it, or cancels it while it runs modally.
#pragma once

#include <string>

#include "tv/group.h"

class TFrame;

constexpr uchar wfMove = 0x01, wfGrow = 0x02, wfClose = 0x04, wfZoom = 0x08;
constexpr short wnNoNumber = 0;

// The standard frame, for windows that do not name a creation function.
TFrame* standardFrame(TRect r);

class TWindowInit {
public:
    explicit TWindowInit(TFrame* (*cFrame)(TRect)) : createFrame(cFrame) {}
    TWindowInit() : createFrame(&standardFrame) {}

protected:
    TFrame* (*createFrame)(TRect);
};

class TWindow : public TGroup, public virtual TWindowInit {
public:
    TWindow(const TRect& bounds, const char* aTitle, short aNumber);
    ~TWindow() override;

    static TFrame* initFrame(TRect r);
    void handleEvent(TEvent& event) override;
    void setState(ushort aState, Boolean enable) override;
    void shutDown() override;
    virtual void close();
    virtual const char* getTitle(short maxSize);

    uchar flags = wfMove | wfClose;
    std::string title;
    short number;
    TFrame* frame = nullptr;
};
