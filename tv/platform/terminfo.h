// The terminal's description: TERM's entry in the terminfo database, read once
// and kept as plain strings and numbers. The screen writer takes its
// capabilities, the key decoder its key sequences, and the driver the strings
// that switch the terminal's modes. No curses state outlives load().
#pragma once

#include <string>
#include <vector>

#include "tv/geometry.h"
#include "tv/platform/screen_writer.h"
#include "tv/types.h"

class TTerminfo {
public:
    // A key the entry names, and the key code it stands for.
    struct Key {
        std::string sequence;
        ushort code;
        ushort state;
    };

    // The strings that switch the terminal's modes, as written to the
    // terminal (no padding); empty where the entry has none.
    struct Switches {
        std::string smcup, rmcup; // alternate screen on, off
        std::string smkx, rmkx;   // cursor keys and keypad in "application" mode, normal
        std::string civis, cnorm; // cursor hidden, normal
        std::string sgr0;         // plain pen
        std::string clear;        // clears the screen
    };

    // Reads TERM's entry for the terminal written through outFd. On failure
    // returns false and puts one sentence into `error`.
    bool load(const std::string& term, int outFd, std::string& error);

    // Whether `term` names an entry that can place the cursor: false for an
    // empty name, one terminfo does not know, and one without cursor
    // addressing ("dumb"); `why` then says so in one sentence.
    static bool placesCursor(const std::string& term, int outFd, std::string& why);

    const TTermCaps& caps() const { return caps_; }
    const std::vector<Key>& keys() const { return keys_; }
    const Switches& switches() const { return switches_; }
    // The terminal reports the mouse as xterm does (kmous).
    bool mouse() const { return mouse_; }
    // The size the entry gives, for a terminal that tells none itself.
    TPoint size() const { return size_; }

private:
    TTermCaps caps_;
    std::vector<Key> keys_;
    Switches switches_;
    bool mouse_ = false;
    TPoint size_{80, 24};
};
