/*
 * Turns a buffered stream of terminal bytes into key, mouse and auto-repeat events. feed() appends
 * bytes and stamps the time, and next() walks the buffer from pos_ through parse(). parse() sends
 * ESC-led input to parseEscape (terminfo sequences first, then CSI, SS3 or an Alt prefix) and
 * everything else to parsePlain. Each parser reports Event, Swallow or NeedMore and how many bytes
 * it used. An unfinished sequence stays buffered until more bytes come or a pause of
 * escapeDelayMs_ settles it. Mouse reports update the held buttons that drive evMouseAuto.
 */
#include "tv/platform/key_decoder.h"

#include "tv/text.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr char ESC = '\x1b';

// Ctrl+A .. Ctrl+Z as the classic key codes (scan code in the high byte).
constexpr ushort ctrlKeys[26] = {kbCtrlA, kbCtrlB, kbCtrlC, kbCtrlD, kbCtrlE, kbCtrlF, kbCtrlG,
                                 kbCtrlH, kbCtrlI, kbCtrlJ, kbCtrlK, kbCtrlL, kbCtrlM, kbCtrlN,
                                 kbCtrlO, kbCtrlP, kbCtrlQ, kbCtrlR, kbCtrlS, kbCtrlT, kbCtrlU,
                                 kbCtrlV, kbCtrlW, kbCtrlX, kbCtrlY, kbCtrlZ};

// A longer parameter string than any key or mouse report is garbage; its tail
// is skipped rather than buffered.
constexpr size_t maxSequence = 64;

bool isFinal(char c) {
    // Final bytes of a control sequence run from '@' to '~'.
    return c >= 0x40 && c <= 0x7E;
}

void setKey(TEvent& ev, ushort keyCode, ushort controlKeyState) {
    ev = keyEvent(keyCode, controlKeyState);
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
ushort modifierState(int param) {
    // Example: "1;5" gives param 5, so m is 4 and the state is Ctrl only; a param of 1, or a
    // missing one (0), gives no modifiers.
    int m = param - 1;
    if (m <= 0) return 0;
    ushort s = 0;
    if (m & 1) s |= kbShift;
    // Alt and Meta both become kbAltShift.
    if (m & (2 | 8)) s |= kbAltShift;
    if (m & 4) s |= kbCtrlShift;
    return s;
}

// Ctrl with a movement key has its own classic code where one exists.
ushort withCtrl(ushort keyCode) {
    switch (keyCode) {
    case kbLeft: return kbCtrlLeft;
    case kbRight: return kbCtrlRight;
    case kbHome: return kbCtrlHome;
    case kbEnd: return kbCtrlEnd;
    case kbPgUp: return kbCtrlPgUp;
    case kbPgDn: return kbCtrlPgDn;
    case kbDel: return kbCtrlDel;
    default: return keyCode;
    }
}

void setModifiedKey(TEvent& ev, ushort keyCode, ushort state) {
    // Example: Left with Ctrl becomes kbCtrlLeft and keeps kbCtrlShift in the state; keys without
    // a Ctrl code pass unchanged.
    if (state & kbCtrlShift) keyCode = withCtrl(keyCode);
    setKey(ev, keyCode, state);
}

// The number in "\e[N~" forms (vt220, xterm, linux console, rxvt).
ushort tildeKey(int n) {
    // Unknown numbers, including 0, 9, 10, 16 and 22, give 0, which callers drop.
    switch (n) {
    case 1:
    case 7: return kbHome;
    case 2: return kbIns;
    case 3: return kbDel;
    case 4:
    case 8: return kbEnd;
    case 5: return kbPgUp;
    case 6: return kbPgDn;
    case 11: return kbF1;
    case 12: return kbF2;
    case 13: return kbF3;
    case 14: return kbF4;
    case 15: return kbF5;
    case 17: return kbF6;
    case 18: return kbF7;
    case 19: return kbF8;
    case 20: return kbF9;
    case 21: return kbF10;
    case 23: return kbF11;
    case 24: return kbF12;
    default: return 0;
    }
}

// The final letter of "\e[1;mX" and "\eOX" forms.
ushort letterKey(char c) {
    switch (c) {
    case 'A': return kbUp;
    case 'B': return kbDown;
    case 'C': return kbRight;
    case 'D': return kbLeft;
    case 'H': return kbHome;
    case 'F': return kbEnd;
    case 'P': return kbF1;
    case 'Q': return kbF2;
    case 'R': return kbF3;
    case 'S': return kbF4;
    default: return 0;
    }
}

uchar buttonMask(int button) {
    // The low two bits of a mouse report; 3 (no button, or an X10 release) gives 0.
    switch (button) {
    case 0: return mbLeftButton;
    case 1: return mbMiddleButton;
    case 2: return mbRightButton;
    default: return 0;
    }
}

std::string utf8Encode(char32_t c) {
    // Used for Latin-1 input, where the byte value is taken as the code point.
    std::string s;
    tv::text::appendUtf8(s, c);
    return s;
}

} // namespace

void TKeyDecoder::addSequence(std::string sequence, ushort keyCode, ushort controlKeyState) {
    if (sequence.size() < 2 || sequence[0] != ESC) return; // single bytes are decoded anyway
    // Sequences are tried in the order added, so an earlier one wins when two match.
    sequences_.push_back({std::move(sequence), keyCode, controlKeyState});
}

void TKeyDecoder::feed(std::string_view bytes, long long nowMs) {
    // Empty input leaves lastByteMs_ alone, so it does not restart the Esc delay.
    if (bytes.empty()) return;
    buf_.append(bytes);
    lastByteMs_ = nowMs;
}

bool TKeyDecoder::next(TEvent& event, long long nowMs) {
    waiting_ = false;
    // Example with a 100 ms delay: last byte at 1000, next(1100) settles the whole buffer and
    // next(1099) does not. Clearing skippingCsi_ keeps a skip from eating bytes read after the
    // pause.
    if (nowMs - lastByteMs_ >= escapeDelayMs_) {
        // A pause after the last byte: whatever is waiting can no longer be continued.
        settledEnd_ = buf_.size();
        skippingCsi_ = false;
    }
    while (pos_ < buf_.size()) {
        // Bytes before settledEnd_ are decoded apart from anything read after the pause, with
        // settled true so incomplete forms resolve at once; bytes after it may still wait for
        // more.
        bool settledSlice = pos_ < settledEnd_;
        size_t end = settledSlice ? settledEnd_ : buf_.size();
        bool settled = settledSlice;
        std::string_view in(buf_.data() + pos_, end - pos_);
        size_t used = 0;
        TEvent ev;
        Parse r = parse(in, settled, ev, used);
        if (r == Parse::NeedMore) {
            // An unsettled incomplete tail leaves pos_ on its first byte, so the next call decodes
            // it again with whatever has arrived since.
            if (!settled) {
                waiting_ = true;
                break;
            }
            r = Parse::Swallow; // cannot happen by design; never stall on it
            used = in.size();
        }
        // The clamp forces progress of at least one byte and keeps a parser's count inside the
        // slice, so the loop always ends.
        pos_ += std::clamp<size_t>(used, 1, in.size());
        if (r == Parse::Event) {
            // A key lets go of held buttons: their release may never be
            // reported, and the repeat would go on under the keyboard's use.
            if (ev.what == evKeyDown) buttons_ = 0;
            event = ev;
            compact();
            return true;
        }
    }
    compact();
    // Auto-repeat is reported only when the buffer yielded no event.
    if (buttons_ && nowMs >= nextAutoMs_) {
        event = TEvent();
        event.what = evMouseAuto;
        event.mouse.where = mouseWhere_;
        event.mouse.buttons = buttons_;
        event.mouse.controlKeyState = mouseState_;
        // A caller that was busy gets one event now, not a burst to catch up.
        nextAutoMs_ = std::max(nextAutoMs_ + autoRepeatIntervalMs, nowMs + 1);
        return true;
    }
    return false;
}

void TKeyDecoder::buttonsChanged(uchar before) {
    // Only a press from no buttons starts the schedule: press bytes fed at 2000 repeat first at
    // 2400, and further buttons or moves while held keep the running schedule.
    if (!before && buttons_) nextAutoMs_ = lastByteMs_ + autoRepeatDelayMs;
}

void TKeyDecoder::compact() {
    // Fully consumed input is dropped outright; a partly consumed buffer is shifted only after
    // 4096 bytes are used, so small reads avoid an erase per event.
    if (pos_ >= buf_.size()) {
        buf_.clear();
        pos_ = 0;
        settledEnd_ = 0;
    } else if (pos_ > 4096) {
        buf_.erase(0, pos_);
        // Example: pos_ 5000 and settledEnd_ 5100 leave settledEnd_ at 100; a settledEnd_ already
        // passed becomes 0.
        settledEnd_ = settledEnd_ > pos_ ? settledEnd_ - pos_ : 0;
        pos_ = 0;
    }
}

int TKeyDecoder::waitMs(long long nowMs) const {
    long long wait = -1;
    if (waiting_)
        wait = std::clamp<long long>(escapeDelayMs_ - (nowMs - lastByteMs_), 0, escapeDelayMs_);
    if (buttons_) {
        // Capped at autoRepeatDelayMs; the shorter wait wins, and -1 remains only when neither is
        // pending.
        long long untilAuto = std::clamp<long long>(nextAutoMs_ - nowMs, 0, autoRepeatDelayMs);
        wait = wait < 0 ? untilAuto : std::min(wait, untilAuto);
    }
    return int(wait);
}

bool TKeyDecoder::settleDue(long long nowMs) const {
    // True only while next() left an incomplete tail and the delay has run out since its last
    // byte.
    return waiting_ && nowMs - lastByteMs_ >= escapeDelayMs_;
}

void TKeyDecoder::reset() {
    buf_.clear();
    pos_ = 0;
    settledEnd_ = 0;
    waiting_ = false;
    skippingCsi_ = false;
    buttons_ = 0;
    // Terminfo sequences, the last mouse position and nextAutoMs_ are kept; with buttons_ zero, no
    // auto-repeat comes due.
    lastPress_ = {};
}

TKeyDecoder::Parse TKeyDecoder::parse(std::string_view in, bool settled, TEvent& ev, size_t& used) {
    // After an over-long sequence, bytes 0x20..0x3F and one final byte are swallowed. The skip
    // outlives this slice only if the slice ran out unsettled; a first byte outside that range is
    // decoded normally.
    if (skippingCsi_) {
        size_t i = 0;
        while (i < in.size() && in[i] >= 0x20 && in[i] <= 0x3F)
            ++i;
        if (i < in.size() || settled) skippingCsi_ = false;
        if (i < in.size() && isFinal(in[i])) ++i;
        if (i > 0) {
            used = i;
            return Parse::Swallow;
        }
    }
    // in is never empty here, because next() passes only slices with pos_ before their end.
    if (in[0] == ESC) return parseEscape(in, settled, ev, used);
    return parsePlain(in, settled, ev, used);
}

TKeyDecoder::Parse TKeyDecoder::parsePlain(std::string_view in, bool settled, TEvent& ev,
                                           size_t& used) {
    uchar c = uchar(in[0]);
    used = 1;
    if (c < 0x20) {
        switch (c) {
        case '\r':
        case '\n': setKey(ev, kbEnter, 0); return Parse::Event;
        case '\t': setKey(ev, kbTab, 0); return Parse::Event;
        case '\b': setKey(ev, kbBack, 0); return Parse::Event;
        default:
            if (c >= 1 && c <= 26) {
                setKey(ev, ctrlKeys[c - 1], kbCtrlShift);
                return Parse::Event;
            }
            return Parse::Swallow; // Ctrl+Space, Ctrl+\ and friends mean nothing here
        }
    }
    if (c == 0x7F) {
        setKey(ev, kbBack, 0);
        return Parse::Event;
    }
    if (c < 0x80) {
        ev = charEvent(std::string(1, char(c)));
        return Parse::Event;
    }
    if (!utf8_) {
        // In Latin-1 mode each byte from 0xA0 up is re-encoded as UTF-8, so 0xE9 becomes the two
        // bytes C3 A9.
        if (c < 0xA0) return Parse::Swallow; // C1 controls
        ev = charEvent(utf8Encode(c));
        return Parse::Event;
    }
    // The lead byte sets the length: C0..DF two, E0..EF three, F0..F4 four. A stray continuation
    // byte (80..BF) or a lead above F4 is dropped alone.
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (len == 0 || c > 0xF4) return Parse::Swallow;
    // Keeps the lead byte's payload bits: mask 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t cp = c & (0x3F >> (len - 1));
    for (size_t i = 1; i < len; ++i) {
        // A truncated character waits for more bytes unless settled, when everything left is
        // dropped.
        if (i >= in.size()) {
            if (settled) {
                used = in.size();
                return Parse::Swallow;
            }
            return Parse::NeedMore;
        }
        uchar cc = uchar(in[i]);
        if ((cc & 0xC0) != 0x80) {
            used = i; // the odd byte starts the next key
            return Parse::Swallow;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    used = len;
    static constexpr char32_t minOf[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Example: C0 80 decodes to 0, below the 0x80 minimum, and is dropped; C2 85 gives 0x85, a C1
    // control, and is dropped too.
    if (cp < minOf[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp < 0xA0)
        return Parse::Swallow; // over-long forms, surrogates, C1 controls
    ev = charEvent(std::string(in.substr(0, len)));
    return Parse::Event;
}

TKeyDecoder::Parse TKeyDecoder::parseEscape(std::string_view in, bool settled, TEvent& ev,
                                            size_t& used) {
    // Terminfo sequences come first; while the input is still a prefix of one, the decoder waits
    // instead of falling back to the built-in forms.
    for (const Sequence& s : sequences_) {
        if (in.starts_with(s.bytes)) {
            setKey(ev, s.keyCode, s.controlKeyState);
            used = s.bytes.size();
            return Parse::Event;
        }
        if (!settled && std::string_view(s.bytes).starts_with(in)) return Parse::NeedMore;
    }
    // A lone ESC becomes Esc only once settled, which is what makes Esc wait escapeDelayMs_.
    if (in.size() == 1) {
        if (!settled) return Parse::NeedMore;
        setKey(ev, kbEsc, 0);
        used = 1;
        return Parse::Event;
    }
    switch (in[1]) {
    case '[': return parseCsi(in, settled, ev, used);
    case 'O': return parseSs3(in, settled, ev, used);
    case ESC:
        // Some terminals (rxvt) send Alt+Up as ESC followed by the plain sequence.
        if (in.size() == 2 && !settled) return Parse::NeedMore;
        // The nested form is decoded from the second ESC; used also counts the first ESC, and a
        // decoded key gains Alt.
        if (in.size() > 2 && (in[2] == '[' || in[2] == 'O')) {
            Parse r = parseEscape(in.substr(1), settled, ev, used);
            ++used;
            if (r == Parse::Event && ev.what == evKeyDown) ev.keyDown.controlKeyState |= kbAltShift;
            return r;
        }
        // Any other ESC ESC: the first is Esc, and the second starts the next decode.
        setKey(ev, kbEsc, 0);
        used = 1;
        return Parse::Event;
    default: break;
    }
    // ESC + key: the key with Alt (xterm's metaSendsEscape, the linux console, most others).
    Parse r = parsePlain(in.substr(1), settled, ev, used);
    ++used;
    if (r != Parse::Event) return r;
    KeyDownEvent& k = ev.keyDown;
    if (k.textLength == 1 && std::isalnum(uchar(k.text[0]))) {
        k.keyCode = getAltCode(k.text[0]);
        k.textLength = 0;
    } else if (k.textLength == 1) {
        k.textLength = 0; // Alt+punctuation types nothing
    }
    k.controlKeyState |= kbAltShift;
    return Parse::Event;
}

TKeyDecoder::Parse TKeyDecoder::parseCsi(std::string_view in, bool settled, TEvent& ev,
                                         size_t& used) {
    size_t n = in.size();
    // An unfinished form waits while unsettled; once settled, all its bytes are dropped.
    auto incomplete = [&]() {
        if (!settled) return Parse::NeedMore;
        used = n;
        return Parse::Swallow;
    };
    if (n == 2) {
        if (!settled) return Parse::NeedMore;
        setKey(ev, '[', kbAltShift); // Alt+[ typed alone
        ev.keyDown.textLength = 0;
        used = 2;
        return Parse::Event;
    }
    if (in[2] == '[') { // linux console F1-F5: "\e[[A" .. "\e[[E"
        if (n < 4) return incomplete();
        char c = in[3];
        // Example: "\e[[C" gives kbF1 + 0x200; a non-final fourth byte is left to be read next,
        // with used 3.
        used = isFinal(c) ? 4 : 3;
        if (c >= 'A' && c <= 'E') {
            setKey(ev, ushort(kbF1 + ((c - 'A') << 8)), 0);
            return Parse::Event;
        }
        return Parse::Swallow;
    }
    if (in[2] == 'M') { // X10 mouse: "\e[M" and three bytes, each value + 32
        if (n < 6) return incomplete();
        used = 6;
        // Example: the bytes ' ', '!', '!' give code 0 at (0,0). The release test needs low bits 3
        // with bits 32 and 64 clear, so a move or wheel report with those low bits is not a
        // release.
        int b = uchar(in[3]) - 32, x = uchar(in[4]) - 33, y = uchar(in[5]) - 33;
        return mouseEvent(b, x, y, (b & 0x63) == 3, false, ev);
    }
    size_t j = 2;
    // Parameter bytes are 0x30..0x3F; intermediates follow, 0x20..0x2F.
    while (j < n && in[j] >= 0x30 && in[j] <= 0x3F)
        ++j;
    size_t paramEnd = j;
    // rxvt ends modified keys with '$' ("\e[2$" = Shift+Ins), which is an
    // intermediate byte by the book; no report we ask for uses it.
    while (j < n && in[j] >= 0x20 && in[j] <= 0x2F && in[j] != '$')
        ++j;
    if (j == n) {
        // Example: 70 bytes with no final byte yet exceed maxSequence, so they are dropped and the
        // rest is skipped up to its final byte.
        if (n > maxSequence) {
            skippingCsi_ = true;
            used = n;
            return Parse::Swallow;
        }
        return incomplete();
    }
    char final = in[j];
    if (!isFinal(final) && final != '$') {
        used = j; // broken off by a control byte, which is read next
        return Parse::Swallow;
    }
    used = j + 1;
    if (j != paramEnd) return Parse::Swallow; // intermediates: nothing we decode

    std::string_view p = in.substr(2, paramEnd - 2);
    char prefix = 0;
    // A private marker '<', '=', '>' or '?' is set apart; only '<' (SGR mouse) is decoded.
    if (!p.empty() && p[0] >= '<' && p[0] <= '?') {
        prefix = p[0];
        p.remove_prefix(1);
    }
    int params[8] = {};
    int count = 0;
    bool sub = false;
    // Example: "1;5" gives params {1, 5} and count 2. Sub-parameters after ':' are ignored and
    // values stop at 100000. More than 8 parameters, or any other byte, drops the sequence; an
    // empty list leaves count 0.
    for (char c : p) {
        if (c == ';') {
            if (++count >= 8) return Parse::Swallow;
            sub = false;
        } else if (c == ':') {
            sub = true;
        } else if (c >= '0' && c <= '9') {
            if (!sub) params[count] = std::min(params[count] * 10 + (c - '0'), 100000);
        } else {
            return Parse::Swallow;
        }
    }
    if (!p.empty()) ++count;

    if (prefix == '<') {
        if ((final != 'M' && final != 'm') || count < 3) return Parse::Swallow;
        // Example: "\e[<0;10;5M" is a left press at (9,4), and the same ending in 'm' is its
        // release; SGR names the released button.
        return mouseEvent(params[0], params[1] - 1, params[2] - 1, final == 'm', true, ev);
    }
    if (prefix) return Parse::Swallow;

    switch (final) {
    case 'Z': setKey(ev, kbShiftTab, kbShift); return Parse::Event;
    case '~':
    case '$':
    case '^':
    case '@': {
        ushort key = tildeKey(params[0]);
        if (!key) return Parse::Swallow;
        // Example: "\e[3;5~" is Del with Ctrl, which becomes kbCtrlDel; "\e[2^" is Ins with Ctrl.
        ushort state = final == '~'   ? modifierState(params[1])
                       : final == '$' ? kbShift
                       : final == '^' ? kbCtrlShift
                                      : ushort(kbCtrlShift | kbShift);
        setModifiedKey(ev, key, state);
        return Parse::Event;
    }
    case 'M':
        if (count == 3) { // urxvt's decimal mouse report
            // Example: "\e[32;10;5M" gives code 0, a left press at (9,4).
            int b = params[0] - 32;
            return mouseEvent(b, params[1] - 1, params[2] - 1, (b & 0x63) == 3, false, ev);
        }
        return Parse::Swallow;
    default: {
        ushort key = letterKey(final);
        if (!key) return Parse::Swallow; // focus reports, keypad 5 and the unknown
        // Example: "\e[1;5C" gives kbCtrlRight; "\e[A" has params[1] 0 and so no modifiers.
        setModifiedKey(ev, key, modifierState(params[1]));
        return Parse::Event;
    }
    }
}

TKeyDecoder::Parse TKeyDecoder::parseSs3(std::string_view in, bool settled, TEvent& ev,
                                         size_t& used) {
    size_t n = in.size();
    if (n == 2) {
        if (!settled) return Parse::NeedMore;
        setKey(ev, getAltCode('O'), kbAltShift);
        used = 2;
        return Parse::Event;
    }
    size_t i = 2;
    int mod = 0;
    // Up to four digits form the modifier, as in "\eO5C" for Ctrl+Right; a plain "\eOA" leaves mod
    // 0.
    while (i < n && i < 6 && in[i] >= '0' && in[i] <= '9')
        mod = mod * 10 + (in[i++] - '0');
    if (i == n) {
        if (!settled) return Parse::NeedMore;
        used = n;
        return Parse::Swallow;
    }
    char c = in[i];
    // A non-final byte ends the form and is left to be read next.
    if (!isFinal(c)) {
        used = i;
        return Parse::Swallow;
    }
    used = i + 1;
    if (ushort key = letterKey(c)) {
        setModifiedKey(ev, key, modifierState(mod));
        return Parse::Event;
    }
    // The numeric keypad in application mode (smkx also sets DECKPAM).
    static constexpr std::string_view keypad = "*+,-./0123456789";
    if (c == 'M') {
        setKey(ev, kbEnter, 0);
    } else if (c >= 'j' && c <= 'y') {
        ev = charEvent(std::string(1, keypad[size_t(c - 'j')]));
    } else if (c == 'X') {
        ev = charEvent("=");
    } else {
        return Parse::Swallow;
    }
    return Parse::Event;
}

TKeyDecoder::Parse TKeyDecoder::mouseEvent(int code, int x, int y, bool release, bool knowsButton,
                                           TEvent& ev) {
    MouseEventType& m = ev.mouse;
    m = MouseEventType();
    // Coordinates below 0 are clamped to the first cell.
    m.where = TPoint(std::max(x, 0), std::max(y, 0));
    if (code & 4) m.controlKeyState |= kbShift;
    if (code & 8) m.controlKeyState |= kbAltShift;
    if (code & 16) m.controlKeyState |= kbCtrlShift;
    int button = code & 3;
    uchar before = buttons_;
    // Wheel reports leave unchanged the position and modifiers that evMouseAuto uses.
    if (!(code & 64)) {
        mouseWhere_ = m.where;
        mouseState_ = m.controlKeyState;
    }

    if (code & 64) {
        if (release || button > 1) return Parse::Swallow; // horizontal wheel
        ev.what = evMouseWheel;
        m.wheel = button == 0 ? mwUp : mwDown;
        m.buttons = buttons_;
        return Parse::Event;
    }
    // Motion reports (bit 32) with no button held are dropped, so plain hovering produces no
    // events.
    if (code & 32) {
        buttons_ |= buttonMask(button); // the press may have happened outside our window
        if (!buttons_) return Parse::Swallow;
        buttonsChanged(before);
        ev.what = evMouseMove;
        m.eventFlags = meMouseMoved;
        m.buttons = buttons_;
        return Parse::Event;
    }
    if (release) {
        // The X10 report does not say which button went up: all of them did.
        uchar mask = knowsButton ? buttonMask(button) : buttons_;
        // A release when no matching button is held is dropped.
        if (!mask) return Parse::Swallow;
        buttons_ &= uchar(~mask);
        ev.what = evMouseUp;
        m.buttons = mask;
        return Parse::Event;
    }
    uchar mask = buttonMask(button);
    if (!mask) return Parse::Swallow;
    buttons_ |= mask;
    buttonsChanged(before);
    ev.what = evMouseDown;
    m.buttons = buttons_;
    // Example: presses at 1000 and 1300 on the same cell make a double click. A third press at
    // 1500 does not, because wasDouble is set, and it starts a new pair. Times are those of the
    // feed() that brought the bytes.
    bool isDouble = !lastPress_.wasDouble && lastPress_.button == mask &&
                    lastPress_.where == m.where && lastByteMs_ - lastPress_.atMs <= doubleClickMs;
    if (isDouble) m.eventFlags |= meDoubleClick;
    lastPress_.button = mask;
    lastPress_.where = m.where;
    lastPress_.atMs = lastByteMs_;
    lastPress_.wasDouble = isDouble;
    return Parse::Event;
}
