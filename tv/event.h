// Events, key codes, the standard commands and the message helpers.
#pragma once

#include <string>

#include "tv/geometry.h"
#include "tv/types.h"

// Event kinds (TEvent::what).
constexpr ushort evMouseDown = 0x0001, evMouseUp = 0x0002, evMouseMove = 0x0004,
                 evMouseAuto = 0x0008, evMouseWheel = 0x0020, evKeyDown = 0x0010,
                 evCommand = 0x0100, evBroadcast = 0x0200, evNothing = 0x0000, evMouse = 0x002F,
                 evKeyboard = 0x0010, evMessage = 0xFF00;
constexpr ushort positionalEvents = evMouse, focusedEvents = evKeyboard | evCommand;

// Mouse buttons and flags.
constexpr uchar mbLeftButton = 0x01, mbRightButton = 0x02, mbMiddleButton = 0x04;
constexpr ushort meMouseMoved = 0x01, meDoubleClick = 0x02;
constexpr short mwUp = -1, mwDown = 1;

// Modifier state (controlKeyState).
constexpr ushort kbRightShift = 0x0001, kbLeftShift = 0x0002, kbShift = 0x0003,
                 kbCtrlShift = 0x0004, kbAltShift = 0x0008;

// Key codes: scan code in the high byte, character in the low byte, as in the
// classic framework, so hot-key and editing code reads as it always did.
enum : ushort {
    kbNoKey = 0x0000,
    kbEsc = 0x011B,
    kbBack = 0x0E08,
    kbTab = 0x0F09,
    kbShiftTab = 0x0F00,
    kbEnter = 0x1C0D,
    kbCtrlEnter = 0x1C0A,
    kbSpace = 0x3920,
    kbUp = 0x4800,
    kbDown = 0x5000,
    kbLeft = 0x4B00,
    kbRight = 0x4D00,
    kbHome = 0x4700,
    kbEnd = 0x4F00,
    kbPgUp = 0x4900,
    kbPgDn = 0x5100,
    kbIns = 0x5200,
    kbDel = 0x5300,
    kbCtrlLeft = 0x7300,
    kbCtrlRight = 0x7400,
    kbCtrlHome = 0x7700,
    kbCtrlEnd = 0x7500,
    kbCtrlPgUp = 0x8400,
    kbCtrlPgDn = 0x7600,
    kbCtrlBack = 0x0E7F,
    kbCtrlDel = 0x0600,
    kbF1 = 0x3B00,
    kbF2 = 0x3C00,
    kbF3 = 0x3D00,
    kbF4 = 0x3E00,
    kbF5 = 0x3F00,
    kbF6 = 0x4000,
    kbF7 = 0x4100,
    kbF8 = 0x4200,
    kbF9 = 0x4300,
    kbF10 = 0x4400,
    kbF11 = 0x8500,
    kbF12 = 0x8600,
    kbCtrlA = 0x1E01,
    kbCtrlB = 0x3002,
    kbCtrlC = 0x2E03,
    kbCtrlD = 0x2004,
    kbCtrlE = 0x1205,
    kbCtrlF = 0x2106,
    kbCtrlG = 0x2207,
    kbCtrlH = 0x2308,
    kbCtrlI = 0x1709,
    kbCtrlJ = 0x240A,
    kbCtrlK = 0x250B,
    kbCtrlL = 0x260C,
    kbCtrlM = 0x320D,
    kbCtrlN = 0x310E,
    kbCtrlO = 0x180F,
    kbCtrlP = 0x1910,
    kbCtrlQ = 0x1011,
    kbCtrlR = 0x1312,
    kbCtrlS = 0x1F13,
    kbCtrlT = 0x1414,
    kbCtrlU = 0x1615,
    kbCtrlV = 0x2F16,
    kbCtrlW = 0x1117,
    kbCtrlX = 0x2D18,
    kbCtrlY = 0x1519,
    kbCtrlZ = 0x2C1A,
    kbAltA = 0x1E00,
    kbAltB = 0x3000,
    kbAltC = 0x2E00,
    kbAltD = 0x2000,
    kbAltE = 0x1200,
    kbAltF = 0x2100,
    kbAltG = 0x2200,
    kbAltH = 0x2300,
    kbAltI = 0x1700,
    kbAltJ = 0x2400,
    kbAltK = 0x2500,
    kbAltL = 0x2600,
    kbAltM = 0x3200,
    kbAltN = 0x3100,
    kbAltO = 0x1800,
    kbAltP = 0x1900,
    kbAltQ = 0x1000,
    kbAltR = 0x1300,
    kbAltS = 0x1F00,
    kbAltT = 0x1400,
    kbAltU = 0x1600,
    kbAltV = 0x2F00,
    kbAltW = 0x1100,
    kbAltX = 0x2D00,
    kbAltY = 0x1500,
    kbAltZ = 0x2C00,
    kbAlt1 = 0x7800,
    kbAlt2 = 0x7900,
    kbAlt3 = 0x7A00,
    kbAlt4 = 0x7B00,
    kbAlt5 = 0x7C00,
    kbAlt6 = 0x7D00,
    kbAlt7 = 0x7E00,
    kbAlt8 = 0x7F00,
    kbAlt9 = 0x8000,
    kbAlt0 = 0x8100,
};

// Standard commands. The installer's own start at 100.
enum : ushort {
    cmValid = 0,
    cmQuit = 1,
    cmError = 2,
    cmMenu = 3,
    cmClose = 4,
    cmZoom = 5,
    cmResize = 6,
    cmNext = 7,
    cmPrev = 8,
    cmHelp = 9,
    cmOK = 10,
    cmCancel = 11,
    cmYes = 12,
    cmNo = 13,
    cmDefault = 14,
    cmReceivedFocus = 50,
    cmReleasedFocus = 51,
    cmCommandSetChanged = 52,
    cmScrollBarChanged = 53,
    cmScrollBarClicked = 54,
    cmSelectWindowNum = 55,
    cmListItemSelected = 56,
    cmRecordHistory = 60,
    cmGrabDefault = 61,
    cmReleaseDefault = 62,
    cmScreenChanged = 63,
    // Editor commands.
    cmCharLeft = 500,
    cmCharRight,
    cmWordLeft,
    cmWordRight,
    cmLineStart,
    cmLineEnd,
    cmLineUp,
    cmLineDown,
    cmPageUp,
    cmPageDown,
    cmTextStart,
    cmTextEnd,
    cmNewLine,
    cmBackSpace,
    cmDelChar,
    cmDelWord,
    cmDelStart,
    cmDelEnd,
    cmDelLine,
    cmInsMode,
    cmStartSelect,
    cmHideSelect,
    cmIndentMode,
    cmUpdateTitle,
    cmSelectAll,
};

struct MouseEventType {
    TPoint where;          // global (screen) position
    ushort eventFlags = 0; // meDoubleClick, meMouseMoved
    ushort controlKeyState = 0;
    uchar buttons = 0; // buttons held (for evMouseUp: the one released)
    short wheel = 0;   // mwUp / mwDown for evMouseWheel
};

struct CharScanType {
    uchar charCode;
    uchar scanCode;
};

struct KeyDownEvent {
    union {
        ushort keyCode;
        CharScanType charScan;
    };
    ushort controlKeyState;
    // The typed character as UTF-8 when the key produced text (ASCII included);
    // non-ASCII text comes with keyCode 0.
    char text[8];
    uchar textLength;
};

struct MessageEvent {
    ushort command;
    union {
        void* infoPtr;
        long infoLong;
        ushort infoWord;
        int infoInt;
        char infoChar;
    };
};

struct TEvent {
    ushort what = evNothing;
    union {
        MouseEventType mouse;
        KeyDownEvent keyDown;
        MessageEvent message;
    };
    TEvent() : mouse() {}
};

// Names for logs and test messages: "kbAltN", "evCommand cmOK", ...
std::string keyName(ushort keyCode);
std::string describeEvent(const TEvent& event);

// The Alt key code of a hot-key letter and back ('N' <-> kbAltN); 0 when none.
ushort getAltCode(char c);
char getAltChar(ushort keyCode);
// The character between tildes of a title ("~N~ext" -> 'N'), upper case; 0 when none.
char hotKey(const char* title);

// Builds a command or broadcast event.
TEvent messageEvent(ushort what, ushort command, void* infoPtr);
// Builds a key event as the keyboard would deliver it.
TEvent keyEvent(ushort keyCode, ushort controlKeyState = 0);
// Builds a key event for one typed character (UTF-8).
TEvent charEvent(const std::string& utf8Char);
