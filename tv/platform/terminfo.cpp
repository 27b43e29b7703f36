/*
 * Loads a terminal type's description from the terminfo database with setupterm, copies out what
 * the drawing code uses (cursor and colour strings, flags, colour count, the strings that function
 * keys send, the screen and keypad switch sequences with padding removed, and a default size),
 * then frees the description. load fails, with one sentence in error, when TERM is empty,
 * setupterm refuses, or the type has no cup. placesCursor runs the same load on a throwaway object
 * just to test a type.
 */
#include "tv/platform/terminfo.h"

#include <algorithm>

#include "tv/event.h"

#include <term.h> // included last: it defines many short macros

namespace {

std::string capString(const char* name) {
    const char* s = tigetstr(name);
    // tigetstr's answer for a name that is no string capability is (char*)-1.
    const auto* notAString = reinterpret_cast<const char*>(-1); // NOLINT(performance-no-int-to-ptr)
    // Both an absent capability and a name that is no string come back as an empty string, so
    // callers only test empty().
    if (!s || s == notAString) return {};
    return s;
}

// Plain capability strings as written to the terminal: padding ("$<5>") is
// for tputs' delays and would show up as text.
std::string plain(const char* name) {
    std::string s = capString(name), r;
    for (size_t i = 0; i < s.size(); ++i) {
        // For example "\E[H$<5>" becomes "\E[H"; a "$<" with no closing '>' is kept as text.
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
            size_t e = s.find('>', i);
            if (e != std::string::npos) {
                i = e;
                continue;
            }
        }
        r += s[i];
    }
    return r;
}

TTermCaps capsFromTerminfo() {
    TTermCaps c;
    c.cup = capString("cup");
    c.hpa = capString("hpa");
    c.vpa = capString("vpa");
    c.cuf = capString("cuf");
    c.cub = capString("cub");
    c.cuu = capString("cuu");
    c.cud = capString("cud");
    c.cuf1 = capString("cuf1");
    c.cub1 = capString("cub1");
    c.cuu1 = capString("cuu1");
    c.cud1 = capString("cud1");
    c.cr = capString("cr");
    c.rep = capString("rep");
    c.ech = capString("ech");
    c.el = capString("el");
    c.sgr0 = capString("sgr0");
    c.setaf = capString("setaf");
    c.setab = capString("setab");
    c.setf = capString("setf");
    c.setb = capString("setb");
    c.bold = capString("bold");
    c.rev = capString("rev");
    c.civis = capString("civis");
    c.cnorm = capString("cnorm");
    c.smam = capString("smam");
    c.rmam = capString("rmam");
    // tigetflag answers a negative number for a name that is no boolean capability and zero when
    // absent; only a positive answer counts.
    c.bce = tigetflag("bce") > 0;
    c.am = tigetflag("am") > 0;
    c.xenl = tigetflag("xenl") > 0;
    // A negative answer (absent or cancelled) becomes 0 colours.
    c.colors = std::max(tigetnum("colors"), 0);
    return c;
}

std::vector<TTerminfo::Key> keysFromTerminfo() {
    struct Name {
        const char* cap;
        ushort code;
        ushort state;
    };
    static constexpr Name names[] = {
        {"kcuu1", kbUp, 0},
        {"kcud1", kbDown, 0},
        {"kcub1", kbLeft, 0},
        {"kcuf1", kbRight, 0},
        {"khome", kbHome, 0},
        {"kend", kbEnd, 0},
        {"kpp", kbPgUp, 0},
        {"knp", kbPgDn, 0},
        {"kich1", kbIns, 0},
        {"kdch1", kbDel, 0},
        {"kcbt", kbShiftTab, kbShift},
        {"kf1", kbF1, 0},
        {"kf2", kbF2, 0},
        {"kf3", kbF3, 0},
        {"kf4", kbF4, 0},
        {"kf5", kbF5, 0},
        {"kf6", kbF6, 0},
        {"kf7", kbF7, 0},
        {"kf8", kbF8, 0},
        {"kf9", kbF9, 0},
        {"kf10", kbF10, 0},
        {"kf11", kbF11, 0},
        {"kf12", kbF12, 0},
    };
    std::vector<TTerminfo::Key> keys;
    // A key the terminal lacks still gets an entry, with an empty string.
    for (const Name& n : names)
        keys.push_back({capString(n.cap), n.code, n.state});
    return keys;
}

} // namespace

bool TTerminfo::load(const std::string& term, int outFd, std::string& error) {
    if (term.empty()) {
        error = "The TERM environment variable is not set, so the terminal type is unknown.";
        return false;
    }
    int err = 0;
    // setupterm sets err; the three values choose the sentence below.
    if (setupterm(term.c_str(), outFd, &err) != 0) {
        error = err == 1   ? "The terminal type \"" + term + "\" cannot show a screen."
                : err == 0 ? "The terminal type \"" + term + "\" is not known to terminfo."
                           : "No terminfo database was found for terminal type \"" + term + "\".";
        return false;
    }
    TTermCaps caps = capsFromTerminfo();
    if (caps.cup.empty()) {
        // The loaded description is freed on this failure too, as on success.
        del_curterm(cur_term);
        error = "The terminal type \"" + term + "\" cannot place the cursor.";
        return false;
    }
    caps_ = caps;
    keys_ = keysFromTerminfo();
    mouse_ = !capString("kmous").empty();
    switches_ = {plain("smcup"), plain("rmcup"), plain("smkx"), plain("rmkx"),
                 plain("civis"), plain("cnorm"), plain("sgr0"), plain("clear")};
    int cols = tigetnum("cols"), rows = tigetnum("lines");
    // With no size in the description, 80 columns by 24 rows are assumed.
    size_ = TPoint(cols > 0 ? cols : 80, rows > 0 ? rows : 24);
    del_curterm(cur_term);
    return true;
}

bool TTerminfo::placesCursor(const std::string& term, int outFd, std::string& why) {
    // Only the answer and the sentence in why are kept.
    TTerminfo probe;
    return probe.load(term, outFd, why);
}
