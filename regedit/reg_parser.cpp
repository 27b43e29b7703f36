/*
 * Merges REGEDIT4 text into a Registry one line at a time. merge builds a parser and calls run,
 * which checks the header and hands each later line, with leading blanks dropped, to keyLine or
 * valueLine; empty and ';' lines are skipped. keyLine sets current_, the key that value lines
 * write to, or clears it after a deletion. valueLine reads one of four value forms with quoted and
 * hexBytes. Faults go through fail into error_, and run pairs them with line_, which nextLine
 * advances, also when hexBytes calls it for continuation lines.
 */
#include "regedit/reg_parser.h"

#include <vector>

namespace regedit {

namespace {

// Only blank and tab are trimmed, so a CR inside a line stays content.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimStart(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view trimEnd(std::string_view s) {
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Value of one hex digit, or -1: '7' gives 7, 'F' and 'f' give 15, 'g' gives -1.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes `prefix` (ASCII letters compared in either case) off the front of `s`.
bool takePrefix(std::string_view& s, std::string_view prefix) {
    if (s.size() < prefix.size() || !sameName(s.substr(0, prefix.size()), prefix)) return false;
    s.remove_prefix(prefix.size());
    return true;
}

} // namespace

std::optional<ParseError> RegParser::merge(std::string_view text, Registry& registry) {
    return RegParser(text, registry).run();
}

// Returns false so callers can write return fail(...); run turns error_ into the ParseError.
bool RegParser::fail(std::string reason) {
    error_ = std::move(reason);
    return false;
}

// The next line without its LF or CR LF; false at the end of the text.
bool RegParser::nextLine(std::string_view& line) {
    // A text ending in LF leaves position_ at its size, so no empty line follows the last LF;
    // without a final LF, position_ becomes size + 1 and this check still stops.
    if (position_ >= text_.size()) return false;
    size_t end = text_.find('\n', position_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(position_, end - position_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    position_ = end + 1;
    // Continuation lines are counted too, so a fault names the line reached.
    ++line_;
    return true;
}

std::optional<ParseError> RegParser::run() {
    std::string_view line;
    if (!nextLine(line) || trimEnd(line) != "REGEDIT4")
        return ParseError{1, "the first line is not REGEDIT4"};
    while (nextLine(line)) {
        if (line.find('\0') != std::string_view::npos) return ParseError{line_, "NUL byte"};
        std::string_view s = trimStart(line);
        bool ok = true;
        if (s.empty() || s.front() == ';')
            continue;
        else if (s.front() == '[')
            ok = keyLine(trimEnd(s));
        else if (s.front() == '"' || s.front() == '@')
            ok = valueLine(s);
        else
            ok = fail("not a key, a value or a comment");
        // A hex value may have read further lines: the fault is on the line reached.
        if (!ok) return ParseError{line_, error_};
    }
    return std::nullopt;
}

bool RegParser::keyLine(std::string_view line) {
    // The caller trimmed both ends, so the last ']' closes the name and any ']' or blank before it
    // belongs to the name; "[" alone fails here.
    if (line.size() < 2 || line.back() != ']') return fail("key line does not end with ']'");
    std::string_view name = line.substr(1, line.size() - 2);
    // "[-]" leaves an empty name, which splitKeyName rejects as it does "[]".
    bool remove = !name.empty() && name.front() == '-';
    if (remove) name.remove_prefix(1);
    std::vector<std::string_view> parts;
    std::string reason;
    if (!splitKeyName(name, parts, &reason)) return fail(reason);
    if (remove) {
        registry_.removeKey(parts);
        // With current_ null, value lines fail until the next key line.
        current_ = nullptr;
    } else {
        current_ = &registry_.createKey(parts);
        // The count covers the whole registry, keys from before the merge included, and is taken
        // after createKey.
        if (registry_.keyCount() > kMaxKeys)
            return fail("more than " + std::to_string(kMaxKeys) + " keys");
    }
    inDeletedKey_ = remove;
    return true;
}

bool RegParser::valueLine(std::string_view rest) {
    if (!current_)
        return fail(inDeletedKey_ ? "value line under a key that is being deleted"
                                  : "value line before the first key");
    std::string name;
    // '@' leaves name empty, the same name that "" gives.
    if (rest.front() == '@')
        rest.remove_prefix(1);
    else if (!quoted(rest, name, "value name"))
        return false;
    if (name.size() > kMaxValueNameLength)
        return fail("value name longer than " + std::to_string(kMaxValueNameLength) + " bytes");
    rest = trimStart(rest);
    if (rest.empty() || rest.front() != '=') return fail("'=' missing after the value name");
    rest = trimStart(rest.substr(1));

    // Deleting a value that is not there is accepted.
    if (!rest.empty() && rest.front() == '-') {
        if (!trimEnd(rest.substr(1)).empty()) return fail("text after '-'");
        current_->removeValue(name);
        return true;
    }
    if (!rest.empty() && rest.front() == '"') {
        std::string text;
        if (!quoted(rest, text, "text")) return false;
        if (!trimEnd(rest).empty()) return fail("text after the closing quote");
        current_->setValue(name, Value::text(text));
        return true;
    }
    // takePrefix consumes nothing on a mismatch, so the same rest is then tried for "dword:".
    if (takePrefix(rest, "hex:")) {
        std::string bytes;
        if (!hexBytes(rest, bytes)) return false;
        current_->setValue(name, Value::binary(bytes));
        return true;
    }
    if (takePrefix(rest, "dword:")) {
        std::string_view digits = trimEnd(rest);
        // At most 8 digits keep the 4-bit shifts within 32 bits: "00000200" gives 0x200.
        if (digits.empty() || digits.size() > 8)
            return fail("a dword value needs 1 to 8 hex digits");
        std::uint32_t number = 0;
        for (char c : digits) {
            int digit = hexDigit(c);
            if (digit < 0) return fail("a dword value needs 1 to 8 hex digits");
            number = number << 4 | static_cast<std::uint32_t>(digit);
        }
        current_->setValue(name, Value::dword(number));
        return true;
    }
    return fail("unknown kind of value (not \"text\", hex:, dword: or -)");
}

// A double-quoted stretch at the front of `rest`, its escapes undone; `rest` is left behind it.
bool RegParser::quoted(std::string_view& rest, std::string& out, const char* what) {
    // Starts at index 1, where the caller saw the opening quote. An escaped pair adds its second
    // byte, so a\"b gives a"b. A backslash as the last byte ends the loop and is reported as a
    // missing quote.
    out.clear();
    for (size_t i = 1; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '"') {
            rest.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\') {
            if (++i == rest.size()) break;
            if (rest[i] != '\\' && rest[i] != '"')
                return fail(std::string("unknown escape in ") + what +
                            " (only \\\\ and \\\" are allowed)");
            c = rest[i];
        }
        out += c;
    }
    return fail(std::string(what) + " has no closing quote");
}

// Bytes as two hex digits each, separated by commas. Where a byte is due, a backslash at the end
// of the line carries the list on into the next line.
bool RegParser::hexBytes(std::string_view rest, std::string& bytes) {
    bool byteDue = false; // after a comma or a line break
    for (;;) {
        rest = trimStart(rest);
        // A continuation line holds just a backslash, blanks aside, after "hex:" or a comma; after
        // a byte without a comma the backslash fails at the comma check instead.
        if (trimEnd(rest) == "\\") {
            if (!nextLine(rest)) return fail("hex data continues past the end of the file");
            if (rest.find('\0') != std::string_view::npos) return fail("NUL byte");
            byteDue = true;
            continue;
        }
        // Empty right after "hex:" means no bytes; after a comma or a continuation it is a fault.
        if (rest.empty()) {
            if (byteDue) return fail("hex data ends where a byte is due");
            return true; // hex: with no bytes at all
        }
        int high = hexDigit(rest[0]);
        int low = rest.size() > 1 ? hexDigit(rest[1]) : -1;
        // A third hex digit fails, so "123" is not read as the byte 0x12; a missing second digit
        // gives low = -1.
        if (high < 0 || low < 0 || (rest.size() > 2 && hexDigit(rest[2]) >= 0))
            return fail("bad hex byte (two hex digits expected)");
        // "ff" gives 15 << 4 | 15 = 255.
        bytes += static_cast<char>(high << 4 | low);
        rest = trimStart(rest.substr(2));
        if (rest.empty()) return true;
        if (rest.front() != ',') return fail("bad hex data (a comma or the line end expected)");
        rest.remove_prefix(1);
        byteDue = true;
    }
}

} // namespace regedit
