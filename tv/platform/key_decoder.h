// Turns the bytes a terminal sends into key and mouse events. A pure object:
// it sees only the bytes it is fed and the times the caller passes in, so the
// Esc-versus-Alt decision and double clicks are testable without a terminal.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tv/event.h"

class TKeyDecoder {
public:
    // A lone ESC is the Esc key only once this long has passed without the rest
    // of a sequence arriving. Alt+key and the function keys arrive as ESC plus
    // the rest in one write, so they never wait; Esc itself acts after this
    // delay. Too short a delay splits a sequence whose tail comes late, and an
    // arrow key read as Esc ends a page: a terminal emulator, tmux or ssh
    // that is busy on a loaded machine can easily be 25 ms late, hardly ever
    // 100 ms. Too long a delay makes Esc feel slow; 100 ms is at the edge of
    // what a user notices (ncurses waits 1000 ms). ESCDELAY overrides it.
    static constexpr int defaultEscapeDelayMs = 100;
    // A held mouse button repeats as evMouseAuto: first after this long, then
    // at this pace, as long as it is held.
    static constexpr int autoRepeatDelayMs = 400;
    static constexpr int autoRepeatIntervalMs = 100;
    // A press of the same button on the same cell within this time of the
    // previous press is a double click.
    static constexpr int doubleClickMs = 400;
    // utf8: the terminal sends UTF-8 text; otherwise bytes above 0x7F are
    // taken as Latin-1.
    explicit TKeyDecoder(bool utf8 = true, int escapeDelayMs = defaultEscapeDelayMs)
        : utf8_(utf8), escapeDelayMs_(std::max(escapeDelayMs, 0)) {}
    int escapeDelayMs() const { return escapeDelayMs_; }

    // A key sequence the terminal's description names (terminfo), tried before
    // the built-in xterm/vt/linux-console forms.
    void addSequence(std::string sequence, ushort keyCode, ushort controlKeyState = 0);

    // Bytes read at nowMs (any monotonic millisecond clock). They continue
    // whatever sequence is pending, however late they were read: a pause is
    // what next() observes, not a gap between time stamps, so that a process
    // that was busy and read the tail of a sequence late still sees one key.
    void feed(std::string_view bytes, long long nowMs);

    // The next complete event, if any. A sequence still waiting for bytes is
    // settled when next() is called escapeDelayMs or more after its last byte
    // (the caller reads what has arrived first). While a mouse button is held,
    // evMouseAuto events come due with the last mouse position and buttons.
    bool next(TEvent& event, long long nowMs);

    // How long the caller may wait for more bytes before calling next() again:
    // until a pending ESC is settled or the next evMouseAuto is due; -1 when
    // nothing is pending.
    int waitMs(long long nowMs) const;
    // A pending sequence is due to be settled: read what has arrived first.
    bool settleDue(long long nowMs) const;

    // Forgets buffered bytes, held buttons and the last click.
    void reset();

private:
    enum class Parse { Event, Swallow, NeedMore };
    struct Sequence {
        std::string bytes;
        ushort keyCode;
        ushort controlKeyState;
    };

    Parse parse(std::string_view in, bool settled, TEvent& ev, size_t& used);
    Parse parseEscape(std::string_view in, bool settled, TEvent& ev, size_t& used);
    Parse parseCsi(std::string_view in, bool settled, TEvent& ev, size_t& used);
    Parse parseSs3(std::string_view in, bool settled, TEvent& ev, size_t& used);
    Parse parsePlain(std::string_view in, bool settled, TEvent& ev, size_t& used);
    Parse mouseEvent(int code, int x, int y, bool release, bool knowsButton, TEvent& ev);
    void compact();

    void buttonsChanged(uchar before);

    bool utf8_;
    int escapeDelayMs_;
    std::vector<Sequence> sequences_;
    std::string buf_;
    size_t pos_ = 0;        // next byte to decode
    size_t settledEnd_ = 0; // bytes before this were followed by a pause
    long long lastByteMs_ = 0;
    bool waiting_ = false;     // the buffered bytes are an incomplete sequence
    bool skippingCsi_ = false; // swallowing the tail of an over-long control sequence
    uchar buttons_ = 0;        // mouse buttons held
    TPoint mouseWhere_;        // where the mouse was last reported
    ushort mouseState_ = 0;    // modifier keys of the last mouse report
    long long nextAutoMs_ = 0; // when the next evMouseAuto is due while buttons_
    struct {
        uchar button = 0;
        TPoint where;
        long long atMs = 0;
        bool wasDouble = false;
    } lastPress_;
};
