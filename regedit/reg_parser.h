#pragma once

// Reads the REGEDIT4 text format into a registry:
//
//   REGEDIT4                          the first line, exactly
//   [HKEY_LOCAL_MACHINE\Some\Key]     a key: created with its parents; the lines below set values
//   in it "name"="text"                     \\ and \" are the only escapes inside the quotes
//   "name"=hex:01,ff,\                bytes, two hex digits each; a line that ends in a backslash
//     02                              after a comma goes on in the next line
//   "name"=dword:00000200             a 32-bit number, 1 to 8 hex digits
//   @="text"                          the key's default value
//   "name"=-                          deletes the value
//   [-HKEY_LOCAL_MACHINE\Some\Key]    deletes the key and everything below it
//   ; a comment                       comments and empty lines are skipped
//
// Lines end in LF or CR LF; blanks and tabs are allowed at the start and end of a line and around
// the '='. Type prefixes ("hex:", "dword:") are read in either case. Work and memory are linear in
// the size of the text, whatever its bytes.

#include "regedit/registry.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace regedit {

struct ParseError {
    size_t line; // 1-based
    std::string reason;
    bool operator==(const ParseError&) const = default;
};

class RegParser {
public:
    // Merges the text into `registry`, line by line. On a malformed line the first fault comes
    // back and `registry` holds what the lines before it did: merge into a registry that can be
    // thrown away when the text must be taken whole or not at all.
    static std::optional<ParseError> merge(std::string_view text, Registry& registry);

private:
    RegParser(std::string_view text, Registry& registry) : text_(text), registry_(registry) {}

    std::optional<ParseError> run();
    bool nextLine(std::string_view& line);
    bool keyLine(std::string_view line);
    bool valueLine(std::string_view line);
    bool quoted(std::string_view& rest, std::string& out, const char* what);
    bool hexBytes(std::string_view rest, std::string& bytes);
    bool fail(std::string reason);

    std::string_view text_;
    size_t position_ = 0;
    size_t line_ = 0;
    Registry& registry_;
    RegistryKey* current_ = nullptr; // the key that value lines go to
    bool inDeletedKey_ = false;      // the last key line was a deletion
    std::string error_;
};

} // namespace regedit
