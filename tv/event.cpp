/*
 * Converts between characters and key codes that hold a scan code in the high byte and a character
 * in the low byte, builds key, character and message events, and turns codes and events into
 * readable names. getAltCode and getAltChar read the same letter scan table, so each undoes the
 * other for letters and digits. keyName uses getAltChar for Alt combinations, and describeEvent
 * uses keyName for key events. The name tables are searched front to back, so the first entry with
 * a matching code wins.
 */
#include "tv/event.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Scan codes of the letter keys, A to Z, as a PC keyboard reports them.
constexpr uchar letterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                  0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                  0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct NamedKey {
    ushort code;
    const char* name;
};

// keyName checks this table before its Alt and Ctrl rules, so an entry here overrides them: kbBack
// (0x0E08) has low byte 8 and a nonzero scan byte and would otherwise print as kbCtrlH, and
// likewise kbTab and kbEnter.
constexpr NamedKey namedKeys[] = {
    {kbEsc, "kbEsc"},
    {kbBack, "kbBack"},
    {kbTab, "kbTab"},
    {kbShiftTab, "kbShiftTab"},
    {kbEnter, "kbEnter"},
    {kbSpace, "kbSpace"},
    {kbUp, "kbUp"},
    {kbDown, "kbDown"},
    {kbLeft, "kbLeft"},
    {kbRight, "kbRight"},
    {kbHome, "kbHome"},
    {kbEnd, "kbEnd"},
    {kbPgUp, "kbPgUp"},
    {kbPgDn, "kbPgDn"},
    {kbIns, "kbIns"},
    {kbDel, "kbDel"},
    {kbCtrlLeft, "kbCtrlLeft"},
    {kbCtrlRight, "kbCtrlRight"},
    {kbCtrlHome, "kbCtrlHome"},
    {kbCtrlEnd, "kbCtrlEnd"},
    {kbCtrlPgUp, "kbCtrlPgUp"},
    {kbCtrlPgDn, "kbCtrlPgDn"},
    {kbCtrlBack, "kbCtrlBack"},
    {kbCtrlDel, "kbCtrlDel"},
    {kbF1, "kbF1"},
    {kbF2, "kbF2"},
    {kbF3, "kbF3"},
    {kbF4, "kbF4"},
    {kbF5, "kbF5"},
    {kbF6, "kbF6"},
    {kbF7, "kbF7"},
    {kbF8, "kbF8"},
    {kbF9, "kbF9"},
    {kbF10, "kbF10"},
    {kbF11, "kbF11"},
    {kbF12, "kbF12"},
};

struct NamedCommand {
    ushort code;
    const char* name;
};

// describeEvent names only the commands listed here; any other prints as a decimal number, e.g.
// cmZoom shows as "evCommand 5".
constexpr NamedCommand namedCommands[] = {
    {cmValid, "cmValid"},
    {cmQuit, "cmQuit"},
    {cmClose, "cmClose"},
    {cmOK, "cmOK"},
    {cmCancel, "cmCancel"},
    {cmYes, "cmYes"},
    {cmNo, "cmNo"},
    {cmDefault, "cmDefault"},
    {cmReceivedFocus, "cmReceivedFocus"},
    {cmReleasedFocus, "cmReleasedFocus"},
    {cmScrollBarChanged, "cmScrollBarChanged"},
    {cmScrollBarClicked, "cmScrollBarClicked"},
    {cmListItemSelected, "cmListItemSelected"},
    {cmRecordHistory, "cmRecordHistory"},
    {cmGrabDefault, "cmGrabDefault"},
    {cmReleaseDefault, "cmReleaseDefault"},
    {cmTextStart, "cmTextStart"},
    {cmTextEnd, "cmTextEnd"},
};

} // namespace

// Upper-cases first, so 'n' and 'N' give the same code: index 13, with letterScan[13] shifted into
// the high byte and a zero low byte.
ushort getAltCode(char c) {
    c = char(std::toupper(uchar(c)));
    if (c >= 'A' && c <= 'Z') return ushort(letterScan[c - 'A'] << 8);
    // The digit codes kbAlt1 to kbAlt9 step by one in the high byte, so '3' gives kbAlt1 + (2 <<
    // 8) = 0x7A00, which is kbAlt3; '0' is handled apart because it comes before '1' in ASCII but
    // after kbAlt9 among the codes.
    if (c >= '1' && c <= '9') return ushort(kbAlt1 + ((c - '1') << 8));
    if (c == '0') return kbAlt0;
    return 0;
}

// Only codes with a zero low byte count, so a code that carries a character never maps back to a
// hot-key letter; letters come back in upper case.
char getAltChar(ushort keyCode) {
    if ((keyCode & 0xFF) != 0) return 0;
    uchar scan = uchar(keyCode >> 8);
    for (int i = 0; i < 26; ++i)
        if (letterScan[i] == scan) return char('A' + i);
    // The low byte is zero here, so the distance from kbAlt1 shifted down by 8 is the digit
    // offset: 0x7C00 - 0x7800 = 0x400, which is 4, giving '5'.
    if (keyCode >= kbAlt1 && keyCode <= kbAlt9) return char('1' + ((keyCode - kbAlt1) >> 8));
    if (keyCode == kbAlt0) return '0';
    return 0;
}

// Looks only at the first tilde: a null title, a tilde at the end or a doubled "~~" yield 0, while
// "E~x~it" yields 'X'.
char hotKey(const char* title) {
    if (!title) return 0;
    const char* p = std::strchr(title, '~');
    if (!p || !p[1] || p[1] == '~') return 0;
    return char(std::toupper(uchar(p[1])));
}

// what is stored as given and is not checked against evCommand or evBroadcast.
TEvent messageEvent(ushort what, ushort command, void* infoPtr) {
    TEvent e;
    e.what = what;
    e.message.command = command;
    e.message.infoPtr = infoPtr;
    return e;
}

// Text is set only when the low byte is printable ASCII, so kbSpace carries " " while kbEnter (low
// byte 0x0D) and arrow keys (low byte 0) carry no text.
TEvent keyEvent(ushort keyCode, ushort controlKeyState) {
    TEvent e;
    e.what = evKeyDown;
    e.keyDown.keyCode = keyCode;
    e.keyDown.controlKeyState = controlKeyState;
    e.keyDown.textLength = 0;
    uchar c = uchar(keyCode & 0xFF);
    if (c >= 0x20 && c < 0x7F) {
        e.keyDown.text[0] = char(c);
        e.keyDown.textLength = 1;
    }
    return e;
}

// Copies at most sizeof text (8) bytes, cutting longer input, and an empty string gives textLength
// 0. keyCode stays 0 unless the input is one printable ASCII byte: space becomes kbSpace, a letter
// gets its scan code above the character as typed ('a' and 'A' share the scan byte), and any other
// character, such as '5', becomes 0x0035 with no scan byte.
TEvent charEvent(const std::string& utf8Char) {
    TEvent e;
    e.what = evKeyDown;
    e.keyDown.controlKeyState = 0;
    e.keyDown.keyCode = 0;
    size_t n = std::min(utf8Char.size(), sizeof e.keyDown.text);
    std::memcpy(e.keyDown.text, utf8Char.data(), n);
    e.keyDown.textLength = uchar(n);
    if (n == 1 && uchar(utf8Char[0]) >= 0x20 && uchar(utf8Char[0]) < 0x7F) {
        char c = utf8Char[0];
        if (c == ' ')
            e.keyDown.keyCode = kbSpace;
        else if (std::isalpha(uchar(c)))
            e.keyDown.keyCode = ushort(letterScan[std::toupper(uchar(c)) - 'A'] << 8 | uchar(c));
        else
            e.keyDown.keyCode = uchar(c);
    }
    return e;
}

// Tries, in order, the name table, Alt letters and digits, Ctrl letters, printable characters, and
// finally hexadecimal.
std::string keyName(ushort keyCode) {
    for (const auto& k : namedKeys)
        if (k.code == keyCode) return k.name;
    if (char c = getAltChar(keyCode)) return std::string("kbAlt") + c;
    uchar ch = uchar(keyCode & 0xFF);
    // A Ctrl letter needs a nonzero scan byte, e.g. kbCtrlS 0x1F13 has low byte 19 and prints as
    // kbCtrlS, while a bare 0x0013 falls through to the hexadecimal form.
    if (ch >= 1 && ch <= 26 && (keyCode >> 8) != 0)
        return std::string("kbCtrl") + char('A' + ch - 1);
    // The scan byte is ignored here, so 0x1E61 prints as 'a' in quotes.
    if (ch >= 0x20 && ch < 0x7F) return std::string("'") + char(ch) + "'";
    char buf[16];
    // Reached for codes no rule names, e.g. 0x0080 prints as "0x0080".
    std::snprintf(buf, sizeof buf, "0x%04X", keyCode);
    return buf;
}

// Key events report Shift but not Ctrl or Alt, and append any text bytes in quotes as they are,
// including non-ASCII UTF-8. Mouse events show the position and double-clicks but not the buttons.
// A combined value such as evMouseDown | evMouseUp matches no case and prints as "event 0x0003".
std::string describeEvent(const TEvent& event) {
    char buf[96];
    switch (event.what) {
    case evNothing: return "evNothing";
    case evKeyDown: {
        std::string s = "evKeyDown " + keyName(event.keyDown.keyCode);
        if (event.keyDown.textLength)
            s += " \"" + std::string(event.keyDown.text, event.keyDown.textLength) + "\"";
        if (event.keyDown.controlKeyState & kbShift) s += " +Shift";
        return s;
    }
    case evMouseDown:
    case evMouseUp:
    case evMouseMove:
    case evMouseAuto:
    case evMouseWheel: {
        const char* kind = event.what == evMouseDown   ? "evMouseDown"
                           : event.what == evMouseUp   ? "evMouseUp"
                           : event.what == evMouseMove ? "evMouseMove"
                           : event.what == evMouseAuto ? "evMouseAuto"
                                                       : "evMouseWheel";
        std::snprintf(buf, sizeof buf, "%s (%d,%d)%s", kind, event.mouse.where.x,
                      event.mouse.where.y,
                      (event.mouse.eventFlags & meDoubleClick) ? " double" : "");
        return buf;
    }
    case evCommand:
    case evBroadcast: {
        std::string s = event.what == evCommand ? "evCommand " : "evBroadcast ";
        for (const auto& c : namedCommands)
            if (c.code == event.message.command) return s + c.name;
        return s + std::to_string(event.message.command);
    }
    default: std::snprintf(buf, sizeof buf, "event 0x%04X", event.what); return buf;
    }
}
