// TView: a rectangle of the screen that draws itself and handles events.
// Coordinates are relative to the owner group; drawing goes into the screen
// buffer, clipped to the view and all its owners, when the program repaints.
#pragma once

#include <string_view>

#include "tv/colors.h"
#include "tv/draw_buffer.h"
#include "tv/event.h"
#include "tv/geometry.h"
#include "tv/object.h"
#include "tv/types.h"

class TGroup;

// State flags.
constexpr ushort sfVisible = 0x001, sfCursorVis = 0x002, sfCursorIns = 0x004, sfShadow = 0x008,
                 sfActive = 0x010, sfSelected = 0x020, sfFocused = 0x040, sfDragging = 0x080,
                 sfDisabled = 0x100, sfModal = 0x200, sfDefault = 0x400, sfExposed = 0x800;

// Option flags.
constexpr ushort ofSelectable = 0x001, ofTopSelect = 0x002, ofFirstClick = 0x004, ofFramed = 0x008,
                 ofPreProcess = 0x010, ofPostProcess = 0x020, ofBuffered = 0x040,
                 ofTileable = 0x080, ofCenterX = 0x100, ofCenterY = 0x200, ofCentered = 0x300,
                 ofValidate = 0x400;

// Grow modes: which edges follow the owner when it changes size.
constexpr uchar gfGrowLoX = 0x01, gfGrowLoY = 0x02, gfGrowHiX = 0x04, gfGrowHiY = 0x08,
                gfGrowAll = 0x0F, gfGrowRel = 0x10;

class TView : public TObject {
public:
    enum phaseType { phFocused, phPreProcess, phPostProcess };
    enum selectMode { normalSelect, enterSelect, leaveSelect };

    explicit TView(const TRect& bounds);
    ~TView() override;

    virtual void draw();
    void drawView();
    virtual void handleEvent(TEvent& event);

    virtual void getData(void* rec);
    virtual void setData(void* rec);
    virtual ushort dataSize();
    virtual Boolean valid(ushort command);

    virtual void setState(ushort aState, Boolean enable);
    Boolean getState(ushort aState) const { return (state & aState) == aState; }
    void select();
    Boolean focus();
    void show();
    void hide();
    void makeFirst();
    Boolean exposed() const;

    TRect getExtent() const { return TRect(0, 0, size.x, size.y); }
    TRect getBounds() const { return TRect(origin, origin + size); }
    void setBounds(const TRect& bounds);
    virtual void changeBounds(const TRect& bounds);
    // Where this view goes when its owner's size changes by delta.
    virtual void calcBounds(TRect& bounds, TPoint delta);
    void locate(TRect& bounds);
    void moveTo(int x, int y);
    void growTo(int x, int y);

    TPoint makeGlobal(TPoint p) const;
    TPoint makeLocal(TPoint p) const;
    Boolean mouseInView(TPoint mouse) const;
    Boolean containsMouse(const TEvent& event) const;
    // Reads the next event matching mask; false once the mouse button is released,
    // or a key is pressed (the key is put back, to be read next).
    Boolean mouseEvent(TEvent& event, ushort mask);

    void clearEvent(TEvent& event);
    virtual void getEvent(TEvent& event);
    virtual void putEvent(TEvent& event);
    virtual void endModal(ushort command);
    virtual ushort execute();
    TView* TopView();

    void setCursor(int x, int y);
    void showCursor();
    void hideCursor();
    void normalCursor();
    void blockCursor();

    void shutDown() override;

    // Writing, in the view's own coordinates; clipped to what is visible.
    void writeLine(int x, int y, int w, int h, const TDrawBuffer& b);
    void writeBuf(int x, int y, int w, int h, const TScreenCell* cells);
    void writeChar(int x, int y, char32_t c, TColorAttr attr, int count);
    void writeStr(int x, int y, std::string_view str, TColorAttr attr);

    // Paints this view into the screen buffer (draw(), then its shadow).
    void paint();
    // With ofFramed: the single-line border one cell outside the view, which the
    // owner paints before any of its subviews.
    void paintBorder();
    // The view's visible area on the screen: its bounds clipped by every owner.
    TRect globalClip() const;

    TGroup* owner = nullptr;
    TPoint origin, size, cursor;
    uchar growMode = 0;
    ushort state = sfVisible;
    ushort options = 0;
    ushort eventMask = evMouseDown | evKeyDown | evCommand;

    // The modal view the event loop is running, if any.
    static TView* TheTopView;
};

// Delivers an event to receiver at once; returns the event's infoPtr if a
// handler cleared it (answered), otherwise null.
void* message(TView* receiver, ushort what, ushort command, void* infoPtr);
