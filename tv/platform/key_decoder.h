// Turns the bytes a terminal sends into key and mouse events. A pure object:
// it sees only the bytes it is fed and the times the caller passes in, so the
// Esc-versus-Alt decision and double clicks are testable without a terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tv/event.h"

class TKeyDecoder {
public:
    // A lone ESC is the Esc key only once this long has passed without the rest
    // of a sequence arriving. Alt+key and the function keys arrive as ESC plus
    // the rest in one write, so they never wait; Esc itself acts after this
    // delay. The price: on a link slow enough to split a sequence by more than
    // this, its tail reads as Esc followed by typed characters.
    static constexpr int escapeDelayMs = 25;
    // A press of the same button on the same cell within this time of the
    // previous press is a double click.
    static constexpr int doubleClickMs = 400;

    // utf8: the terminal sends UTF-8 text; otherwise bytes above 0x7F are
    // taken as Latin-1.
    explicit TKeyDecoder(bool utf8 = true) : utf8_(utf8) {}

    // A key sequence the terminal's description names (terminfo), tried before
    // the built-in xterm/vt/linux-console forms.
    void addSequence(std::string sequence, ushort keyCode, ushort controlKeyState = 0);

    // Bytes that arrived at nowMs (any monotonic millisecond clock).
    void feed(std::string_view bytes, long long nowMs);

    // The next complete event, if any. A sequence still waiting for bytes is
    // settled once escapeDelayMs have passed since its last byte.
    bool next(TEvent& event, long long nowMs);

    // How long the caller may wait for more bytes before calling next() again
    // so that a pending ESC is settled; -1 when nothing is pending.
    int waitMs(long long nowMs) const;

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

    bool utf8_;
    std::vector<Sequence> sequences_;
    std::string buf_;
    size_t pos_ = 0;        // next byte to decode
    size_t settledEnd_ = 0; // bytes before this were followed by a pause
    long long lastByteMs_ = 0;
    bool waiting_ = false;     // the buffered bytes are an incomplete sequence
    bool skippingCsi_ = false; // swallowing the tail of an over-long control sequence
    uchar buttons_ = 0;        // mouse buttons held
    struct {
        uchar button = 0;
        TPoint where;
        long long atMs = 0;
        bool wasDouble = false;
    } lastPress_;
};
