/*
 * Table-driven tests of RegParser::merge. Well-formed texts are parsed into an empty Registry and
 * compared with one built by registryOf; malformed texts must fail with the exact 1-based line and
 * reason. Two more tests merge into a registry that already holds keys, checking that spellings
 * are kept and that the key limit counts every key. Mismatches print registries through
 * RegWriter::exportAll.
 */
#include "regedit/reg_parser.h"

#include "regedit/reg_writer.h"
#include "regedit/testing/registry_of.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace regedit {
namespace {

using namespace std::string_literals;

using testing::registryOf;

// bytes takes a string_view, so a literal converts only up to its first NUL; a lone zero byte is
// passed as std::string(1, '\0').
Value bytes(std::string_view data) {
    return Value::binary(data);
}

// Full path of the key in the first-use content; the merge test below spells it in other cases.
const std::string kFs = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\control\\FileSystem";

// what names the case in failure output; expected lists each key path with its values.
struct ParseCase {
    const char* what;
    std::string text;
    std::vector<testing::KeyEntry> expected;
};

TEST(RegParserTest, ReadsWellFormedText) {
    const ParseCase cases[] = {
        {"header alone", "REGEDIT4\r\n", {}},
        {"header without line end", "REGEDIT4", {}},
        {"header with trailing blanks", "REGEDIT4 \t\n\n", {}},
        {"the registry file's first-use content",
         "REGEDIT4\r\n\r\n[" + kFs + "]\r\n\"NameNumericTail\"=hex:01\r\n\r\n",
         {{kFs, {{"NameNumericTail", bytes("\x01")}}}}},
        {"LF line ends",
         "REGEDIT4\n\n[" + kFs + "]\n\"NameNumericTail\"=hex:00\n",
         {{kFs, {{"NameNumericTail", bytes(std::string(1, '\0'))}}}}},
        {"last line without a line end",
         "REGEDIT4\r\n[HKEY_USERS\\A]\r\n\"x\"=\"y\"",
         {{"HKEY_USERS\\A", {{"x", Value::text("y")}}}}},
        {"escapes in names and texts",
         "REGEDIT4\n[HKEY_USERS\\A]\n\"a\\\\\\\"b\"=\"c:\\\\dos\\\\\"\n\"q\"=\"say \\\"hi\\\"\"\n",
         {{"HKEY_USERS\\A",
           {{"a\\\"b", Value::text("c:\\dos\\")}, {"q", Value::text("say \"hi\"")}}}}},
        {"texts may hold ; = [ ] @ and bytes from 0x80 up",
         "REGEDIT4\n[HKEY_USERS\\A]\n\"k;=[\"=\"]@;x=\xc3\xa9\"\n",
         {{"HKEY_USERS\\A", {{"k;=[", Value::text("]@;x=\xc3\xa9")}}}}},
        {"default value, also written as an empty name",
         "REGEDIT4\n[HKEY_USERS\\A]\n@=\"one\"\n[HKEY_USERS\\B]\n\"\"=\"two\"\n",
         {{"HKEY_USERS\\A", {{"", Value::text("one")}}},
          {"HKEY_USERS\\B", {{"", Value::text("two")}}}}},
        {"hex lists in either case, blanks around bytes, the empty list",
         "REGEDIT4\n[HKEY_USERS\\A]\n\"a\"=hex:01,ff,0A\n\"b\"=HEX: 7f , 80 \n\"c\"=hex:\n",
         {{"HKEY_USERS\\A",
           {{"a", bytes("\x01\xff\x0a")}, {"b", bytes("\x7f\x80")}, {"c", bytes("")}}}}},
        {"hex continuation lines, CR LF",
         "REGEDIT4\r\n[HKEY_USERS\\A]\r\n\"a\"=hex:01,02,\\\r\n  03,04,\\\r\n  "
         "05\r\n\"b\"=hex:06\r\n",
         {{"HKEY_USERS\\A", {{"a", bytes("\x01\x02\x03\x04\x05")}, {"b", bytes("\x06")}}}}},
        {"hex continuation right after hex:, LF",
         "REGEDIT4\n[HKEY_USERS\\A]\n\"a\"=hex:\\\n\t01, \\ \n02\n",
         {{"HKEY_USERS\\A", {{"a", bytes("\x01\x02")}}}}},
        {"dwords of 1 to 8 digits",
         "REGEDIT4\n[HKEY_USERS\\A]\n\"a\"=dword:00000200\n\"b\"=DWORD:FFFFFFFF\n\"c\"=dword:1\n",
         {{"HKEY_USERS\\A",
           {{"a", Value::dword(0x200)}, {"b", Value::dword(0xffffffff)}, {"c", Value::dword(1)}}}}},
        {"blanks around '=' and at the start of lines",
         "REGEDIT4\n  [HKEY_USERS\\A]  \n\t\"a\" = \"b\" \n @ =dword:2\n",
         {{"HKEY_USERS\\A", {{"a", Value::text("b")}, {"", Value::dword(2)}}}}},
        {"comments and empty lines",
         "REGEDIT4\n; a comment\n\n   \n[HKEY_USERS\\A]\n  ; "
         "[HKEY_USERS\\B]\n\"a\"=\"b\"\n;\"c\"=\"d\"\n",
         {{"HKEY_USERS\\A", {{"a", Value::text("b")}}}}},
        {"a later value replaces an earlier one",
         "REGEDIT4\n[HKEY_USERS\\A]\n\"a\"=\"b\"\n\"a\"=dword:3\n",
         {{"HKEY_USERS\\A", {{"a", Value::dword(3)}}}}},
        {"value deletion, also of the default value and of missing values",
         "REGEDIT4\n[HKEY_USERS\\A]\n\"a\"=\"1\"\n\"b\"=\"2\"\n@=\"3\"\n\"a\"=-\n@ = - "
         "\n\"none\"=-\n",
         {{"HKEY_USERS\\A", {{"b", Value::text("2")}}}}},
        {"key deletion takes the subkeys along, not the parent or siblings",
         "REGEDIT4\n[HKEY_USERS\\A\\B\\C]\n\"x\"=\"1\"\n[HKEY_USERS\\A\\BB]\n[HKEY_USERS\\A\\B]"
         "\n\"y\"=\"2\"\n"
         "[-HKEY_USERS\\A\\B]\n",
         {{"HKEY_USERS\\A\\BB", {}}}},
        {"deleting a missing key, then making it anew",
         "REGEDIT4\n[-HKEY_USERS\\None\\Deeper]\n[-HKEY_USERS\\A]\n[HKEY_USERS\\A]\n\"n\"=\"v\"\n",
         {{"HKEY_USERS\\A", {{"n", Value::text("v")}}}}},
        {"parents exist with their child",
         "REGEDIT4\n[HKEY_USERS\\A\\B\\C]\n",
         {{"HKEY_USERS\\A\\B\\C", {}}}},
        {"names compare without case and keep their first spelling",
         "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Soft]\n\"Name\"=\"1\"\n[hkey_local_machine\\SOFT\\x]\n"
         "[HKEY_LOCAL_MACHINE\\soft]\n\"NAME\"=\"2\"\n",
         {{"HKEY_LOCAL_MACHINE\\Soft\\x", {}},
          {"HKEY_LOCAL_MACHINE\\Soft", {{"Name", Value::text("2")}}}}},
        {"key names may hold brackets and blanks; the last ']' ends them",
         "REGEDIT4\n[HKEY_USERS\\a]b\\[c] \\ d ]  \t\n",
         {{"HKEY_USERS\\a]b\\[c] \\ d ", {}}}},
        {"a CR inside a line is an ordinary byte",
         "REGEDIT4\r\n[HKEY_USERS\\A\rB]\r\n\"x\r\"=\"\r\"\r\n",
         {{"HKEY_USERS\\A\rB", {{"x\r", Value::text("\r")}}}}},
    };
    for (const ParseCase& c : cases) {
        Registry parsed;
        auto fault = RegParser::merge(c.text, parsed);
        // The streamed message is built only when the assertion fails, that is when fault is set,
        // so fault is never dereferenced while empty.
        ASSERT_FALSE(fault) << c.what << ": line " << fault->line << ": " << fault->reason;
        Registry expected = registryOf(c.expected);
        // Exporting both registries makes a difference readable as REGEDIT4 text.
        EXPECT_TRUE(parsed == expected) << c.what << "\nparsed:\n"
                                        << RegWriter::exportAll(parsed) << "expected:\n"
                                        << RegWriter::exportAll(expected);
    }
}

TEST(RegParserTest, KeepsTheSpellingOfExistingKeysWhenMerging) {
    // The registry holds the key under the spelling of kFs before the merge.
    Registry registry = registryOf({{kFs, {{"NameNumericTail", bytes("\x01")}}}});
    // Each part of the path and the value name differ only in case from what exists, so the merge
    // lands on the existing key and value.
    ASSERT_FALSE(RegParser::merge("REGEDIT4\n[hkey_local_machine\\system\\currentcontrolset\\"
                                  "CONTROL\\filesystem]\n\"namenumerictail\"=hex:00\n",
                                  registry));
    // Only the data changes, 0x01 to a zero byte; key and value names keep their first spelling.
    EXPECT_TRUE(registry == registryOf({{kFs, {{"NameNumericTail", bytes(std::string(1, '\0'))}}}}))
        << RegWriter::exportAll(registry);
}

// fault holds the expected line and reason.
struct FaultCase {
    std::string text;
    ParseError fault;
};

TEST(RegParserTest, NamesTheFirstMalformedLine) {
    const std::string h = "REGEDIT4\r\n\r\n[HKEY_USERS\\A]\r\n"; // value lines below are line 4
    // 256 bytes, one over the 255-byte limit that the expected reason names.
    const std::string longPart(256, 'p');
    // Starts at 10 bytes and adds 9 per loop, stopping at 1027 bytes after 113 parts of 8 bytes
    // each, so only the whole-name limit is broken, not the one per part.
    std::string longName = "HKEY_USERS";
    while (longName.size() <= 1024)
        longName += "\\abcdefgh";
    const FaultCase cases[] = {
        {"", {1, "the first line is not REGEDIT4"}},
        {"REGEDIT5\r\n", {1, "the first line is not REGEDIT4"}},
        {"Windows Registry Editor Version 5.00\r\n", {1, "the first line is not REGEDIT4"}},
        {"\r\nREGEDIT4\r\n", {1, "the first line is not REGEDIT4"}},
        {" REGEDIT4\r\n", {1, "the first line is not REGEDIT4"}},
        {"REGEDIT4\r\n\r\n[HKEY_USERS\\A\r\n\"a\"=\"b\"\r\n",
         {3, "key line does not end with ']'"}},
        {"REGEDIT4\n[HKEY_USERS\\A] x\n", {2, "key line does not end with ']'"}},
        {"REGEDIT4\n[\n", {2, "key line does not end with ']'"}},
        {"REGEDIT4\n[]\n", {2, "empty key name"}},
        {"REGEDIT4\n[-]\n", {2, "empty key name"}},
        {"REGEDIT4\n[HKEY_USERS\\\\A]\n", {2, "empty part in key name"}},
        {"REGEDIT4\n[HKEY_USERS\\A\\]\n", {2, "empty part in key name"}},
        {"REGEDIT4\n[\\HKEY_USERS]\n", {2, "empty part in key name"}},
        {"REGEDIT4\n[HKEY_NOWHERE\\A]\n", {2, "unknown root key \"HKEY_NOWHERE\""}},
        {"REGEDIT4\n[-HKLM\\A]\n", {2, "unknown root key \"HKLM\""}},
        {"REGEDIT4\n[HKEY_USERS\\" + longPart + "]\n",
         {2, "part of key name longer than 255 bytes"}},
        {"REGEDIT4\n[" + longName + "]\n", {2, "key name longer than 1024 bytes"}},
        {"REGEDIT4\n\"a\"=\"b\"\n", {2, "value line before the first key"}},
        {"REGEDIT4\n[-HKEY_USERS\\A]\n@=\"b\"\n",
         {3, "value line under a key that is being deleted"}},
        {h + "\"a\"=hex:0g\r\n", {4, "bad hex byte (two hex digits expected)"}},
        {h + "\"a\"=hex:1\r\n", {4, "bad hex byte (two hex digits expected)"}},
        {h + "\"a\"=hex:1,2\r\n", {4, "bad hex byte (two hex digits expected)"}},
        {h + "\"a\"=hex:123\r\n", {4, "bad hex byte (two hex digits expected)"}},
        {h + "\"a\"=hex:01,,02\r\n", {4, "bad hex byte (two hex digits expected)"}},
        {h + "\"a\"=hex:01 02\r\n", {4, "bad hex data (a comma or the line end expected)"}},
        {h + "\"a\"=hex:01,02\\\r\n03\r\n", {4, "bad hex data (a comma or the line end expected)"}},
        {h + "\"a\"=hex:01,\r\n", {4, "hex data ends where a byte is due"}},
        {h + "\"a\"=hex:01,02,\\\r\n", {4, "hex data continues past the end of the file"}},
        {h + "\"a\"=hex:01,02,\\", {4, "hex data continues past the end of the file"}},
        {h + "\"a\"=hex:01,\\\r\n02,\\\r\n", {5, "hex data continues past the end of the file"}},
        {h + "\"a\"=hex:01,\\\r\n\r\n\"b\"=hex:02\r\n", {5, "hex data ends where a byte is due"}},
        {h + "\"a\"=hex:01,\\\r\n  02,zz\r\n", {5, "bad hex byte (two hex digits expected)"}},
        {h + "\"a\"=hex:01,\\\r\n[HKEY_USERS\\B]\r\n",
         {5, "bad hex byte (two hex digits expected)"}},
        {h + "\"a\"=dword:\r\n", {4, "a dword value needs 1 to 8 hex digits"}},
        {h + "\"a\"=dword:123456789\r\n", {4, "a dword value needs 1 to 8 hex digits"}},
        {h + "\"a\"=dword:12x\r\n", {4, "a dword value needs 1 to 8 hex digits"}},
        {h + "\"a\"=dword:-1\r\n", {4, "a dword value needs 1 to 8 hex digits"}},
        {h + "\"a\"=hex(2):00\r\n", {4, "unknown kind of value (not \"text\", hex:, dword: or -)"}},
        {h + "\"a\"=12\r\n", {4, "unknown kind of value (not \"text\", hex:, dword: or -)"}},
        {h + "\"a\"=\r\n", {4, "unknown kind of value (not \"text\", hex:, dword: or -)"}},
        {h + "\"a\"=\"\\n\"\r\n", {4, "unknown escape in text (only \\\\ and \\\" are allowed)"}},
        {h + "\"\\t\"=\"b\"\r\n",
         {4, "unknown escape in value name (only \\\\ and \\\" are allowed)"}},
        {h + "\"a\"=\"b\r\n", {4, "text has no closing quote"}},
        {h + "\"a\"=\"b\\\"\r\n", {4, "text has no closing quote"}},
        {h + "\"a\"=\"b\\\r\n", {4, "text has no closing quote"}},
        {h + "\"a=1\r\n", {4, "value name has no closing quote"}},
        {h + "\"a\" \"b\"\r\n", {4, "'=' missing after the value name"}},
        {h + "@\r\n", {4, "'=' missing after the value name"}},
        {h + "\"a\"=\"b\" x\r\n", {4, "text after the closing quote"}},
        {h + "\"a\"=\"b\";c\r\n", {4, "text after the closing quote"}},
        {h + "\"a\"=- x\r\n", {4, "text after '-'"}},
        {h + "\"" + std::string(16384, 'n') + "\"=\"b\"\r\n",
         {4, "value name longer than 16383 bytes"}},
        {h + "a=b\r\n", {4, "not a key, a value or a comment"}},
        {h + "\"a\"=\"b\"\r\n\"c\"=\"d\r\n", {5, "text has no closing quote"}},
        {h + "\"a\"=\"b\0\"\r\n"s, {4, "NUL byte"}},
        {h + "\"a\"=hex:01,\\\r\n\0\r\n"s, {5, "NUL byte"}},
        // LF and CR LF mixed: lines are counted at each LF.
        {"REGEDIT4\n\r\n[HKEY_USERS\\A]\n\r\n\"ok\"=\"1\"\r\nbad\n",
         {6, "not a key, a value or a comment"}},
    };
    for (const FaultCase& c : cases) {
        Registry registry;
        auto fault = RegParser::merge(c.text, registry);
        // ASSERT stops the case before fault is dereferenced below.
        ASSERT_TRUE(fault) << "accepted: " << c.text;
        EXPECT_EQ(fault->line, c.fault.line) << c.text << "\n" << fault->reason;
        // Reasons are compared as exact strings, so rewording a fail message means changing this
        // table.
        EXPECT_EQ(fault->reason, c.fault.reason) << c.text;
    }
}

TEST(RegParserTest, BoundsTheNumberOfKeys) {
    std::string text = "REGEDIT4\r\n";
    for (size_t i = 1; i < kMaxKeys; ++i) // HKEY_USERS itself is the last one
        text += "[HKEY_USERS\\k" + std::to_string(i) + "]\r\n";
    Registry registry;
    // Exactly kMaxKeys keys are allowed; the check fails only past that.
    ASSERT_FALSE(RegParser::merge(text, registry));
    EXPECT_EQ(registry.keyCount(), kMaxKeys);

    // Deleted keys no longer count.
    ASSERT_FALSE(
        RegParser::merge("REGEDIT4\r\n[-HKEY_USERS\\k7]\r\n[HKEY_USERS\\again]\r\n", registry));
    EXPECT_EQ(registry.keyCount(), kMaxKeys);

    auto fault =
        RegParser::merge("REGEDIT4\r\n[HKEY_USERS]\r\n[HKEY_USERS\\one more]\r\n", registry);
    ASSERT_TRUE(fault);
    EXPECT_EQ(*fault, (ParseError{3, "more than 100000 keys"}));

    // Deleting HKEY_USERS drops it with its whole subtree; then HKEY_LOCAL_MACHINE, a and b are
    // made, which gives 3.
    ASSERT_FALSE(
        RegParser::merge("REGEDIT4\r\n[-HKEY_USERS]\r\n[HKEY_LOCAL_MACHINE\\a\\b]\r\n", registry));
    EXPECT_EQ(registry.keyCount(), 3u);
}

} // namespace
} // namespace regedit
