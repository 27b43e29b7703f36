// TGroup: a view that owns subviews, routes events to them and runs modal loops.
// Subviews are kept in insertion order; the last inserted is drawn on top.
#pragma once

#include <vector>

#include "tv/view.h"

class TGroup : public TView {
public:
    explicit TGroup(const TRect& bounds);
    ~TGroup() override;

    void shutDown() override;
    void draw() override;
    void handleEvent(TEvent& event) override;
    void setState(ushort aState, Boolean enable) override;
    Boolean valid(ushort command) override;
    void changeBounds(const TRect& bounds) override;
    void getData(void* rec) override;
    void setData(void* rec) override;
    ushort dataSize() override;
    void endModal(ushort command) override;
    ushort execute() override;

    void insert(TView* p);
    void remove(TView* p);
    ushort execView(TView* p);

    // Moves the selection to the next selectable view: False follows the order
    // of insertion (wrapping from the last to the first), True goes back.
    void selectNext(Boolean forwards);
    void setCurrent(TView* p, selectMode mode);
    void resetCurrent();

    void lock();
    void unlock();
    Boolean isLocked() const;
    // Part of the view tree the screen shows.
    bool onScreen() const;

    const std::vector<TView*>& subviews() const { return views; }
    TView* first() const { return views.empty() ? nullptr : views.back(); }
    void bringToFront(TView* p);

    TView* current = nullptr;
    phaseType phase = phFocused;
    ushort endState = 0;

protected:
    void insertView(TView* p);
    void removeView(TView* p);

private:
    void routeTo(TView* p, TEvent& event);
    std::vector<TView*> views;
    int lockFlag = 0;
};
