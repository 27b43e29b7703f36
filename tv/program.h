// TProgram and TApplication: the group that covers the whole screen, owns the
// desktop and reads events for every modal loop. TProgInit carries the three
// creation functions (status line, menu bar, desktop), called in that order.
#pragma once

#include <deque>

#include "tv/group.h"

class TDeskTop;

// No status line or menu bar ships with the framework yet; the types exist so
// that creation functions can be written as usual and return none.
class TStatusLine : public TView {
public:
    using TView::TView;
};
class TMenuBar : public TView {
public:
    using TView::TView;
};

class TProgInit {
public:
    TProgInit(TStatusLine* (*cStatusLine)(TRect), TMenuBar* (*cMenuBar)(TRect),
              TDeskTop* (*cDeskTop)(TRect))
        : createStatusLine(cStatusLine), createMenuBar(cMenuBar), createDeskTop(cDeskTop) {}

protected:
    TStatusLine* (*createStatusLine)(TRect);
    TMenuBar* (*createMenuBar)(TRect);
    TDeskTop* (*createDeskTop)(TRect);
};

class TProgram : public TGroup, public virtual TProgInit {
public:
    TProgram();
    ~TProgram() override;

    static TStatusLine* initStatusLine(TRect r);
    static TMenuBar* initMenuBar(TRect r);
    static TDeskTop* initDeskTop(TRect r);

    void getEvent(TEvent& event) override;
    void putEvent(TEvent& event) override;
    void handleEvent(TEvent& event) override;
    virtual void run();
    void shutDown() override;

    static TProgram* application;
    static TStatusLine* statusLine;
    static TMenuBar* menuBar;
    static TDeskTop* deskTop;

private:
    void screenResized();
    std::deque<TEvent> pending;
};

class TApplication : public TProgram {
public:
    TApplication();
    ~TApplication() override;
};
