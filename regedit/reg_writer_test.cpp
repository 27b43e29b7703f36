/*
 * Checks RegWriter's output byte for byte against hand-written REGEDIT4 text. Registries come from
 * firstUse or registryOf, and key names are split into parts with partsOf. shown turns each CR
 * into <CR>, so a failed comparison prints one readable line per line. The tests cover value kinds
 * and escaping, ordering, case-insensitive lookup, missing keys and the size bound.
 */
#include "regedit/reg_writer.h"

#include "regedit/registry_file.h"
#include "regedit/testing/registry_of.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace regedit {
namespace {

using testing::registryOf;

// The parts are views into `name`, so the name must outlive them; every caller passes a string
// literal, which lives for the whole program.
std::vector<std::string_view> partsOf(std::string_view name) {
    std::vector<std::string_view> parts;
    splitKeyName(name, parts, nullptr);
    return parts;
}

// CR shown as <CR>, so that a failure prints the file one readable line per line.
std::string shown(std::string text) {
    std::string out;
    for (char c : text)
        out += c == '\r' ? std::string("<CR>") : std::string(1, c);
    return out;
}

// The whole export lists every ancestor of FileSystem with an empty block, because writeKey writes
// each key even when it holds no values.
TEST(RegWriterTest, ExportsTheFirstUseRegistryByteForByte) {
    EXPECT_EQ(RegWriter::exportKey(
                  RegistryFile::firstUse(),
                  partsOf("HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\control\\FileSystem")),
              "REGEDIT4\r\n"
              "\r\n"
              "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\control\\FileSystem]\r\n"
              "\"NameNumericTail\"=hex:01\r\n"
              "\r\n");
    EXPECT_EQ(RegWriter::exportAll(RegistryFile::firstUse()),
              "REGEDIT4\r\n\r\n"
              "[HKEY_LOCAL_MACHINE]\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\System]\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet]\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\control]\r\n\r\n"
              "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\control\\FileSystem]\r\n"
              "\"NameNumericTail\"=hex:01\r\n\r\n");
}

// Covers each value type and escaping: an empty binary becomes "hex:" with nothing after it, and
// 0xfedcba98 exercises the top nibble. The name a\"b becomes "a\\\"b". The expected order puts Big
// after a\"b and before bytes, which only a case-insensitive order gives.
TEST(RegWriterTest, WritesEachKindOfValue) {
    Registry registry =
        registryOf({{"HKEY_USERS\\K",
                     {{"text", Value::text("c:\\dos \"quoted\"")},
                      {"", Value::text("default")},
                      {"bytes", Value::binary(std::string("\x00\x01\x7f\x80\xff\xab", 6))},
                      {"none", Value::binary("")},
                      {"number", Value::dword(0x200)},
                      {"Big", Value::dword(0xfedcba98)},
                      {"a\\\"b", Value::dword(0)}}}});
    // The default value comes first, the others in case-insensitive order.
    EXPECT_EQ(shown(RegWriter::exportAll(registry)),
              shown("REGEDIT4\r\n\r\n"
                    "[HKEY_USERS]\r\n\r\n"
                    "[HKEY_USERS\\K]\r\n"
                    "@=\"default\"\r\n"
                    "\"a\\\\\\\"b\"=dword:00000000\r\n"
                    "\"Big\"=dword:fedcba98\r\n"
                    "\"bytes\"=hex:00,01,7f,80,ff,ab\r\n"
                    "\"none\"=hex:\r\n"
                    "\"number\"=dword:00000200\r\n"
                    "\"text\"=\"c:\\\\dos \\\"quoted\\\"\"\r\n"
                    "\r\n"));
}

TEST(RegWriterTest, ExportsAKeyWithWhatIsBelowItAndNothingElse) {
    // Keys are given out of order. SoftwareX shares a prefix and HKEY_USERS\Software shares a
    // name, and neither may show up in the Software export. C sorts after b despite its capital,
    // and deep comes along under C.
    Registry registry = registryOf({
        {"HKEY_LOCAL_MACHINE\\Software\\b", {{"v", Value::dword(1)}}},
        {"HKEY_LOCAL_MACHINE\\Software\\C\\deep", {}},
        {"HKEY_LOCAL_MACHINE\\Software\\a", {}},
        {"HKEY_LOCAL_MACHINE\\SoftwareX", {{"other", Value::dword(2)}}},
        {"HKEY_LOCAL_MACHINE\\Software", {{"top", Value::text("t")}}},
        {"HKEY_USERS\\Software", {}},
    });
    const std::string software = "REGEDIT4\r\n\r\n"
                                 "[HKEY_LOCAL_MACHINE\\Software]\r\n"
                                 "\"top\"=\"t\"\r\n\r\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\a]\r\n\r\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\b]\r\n"
                                 "\"v\"=dword:00000001\r\n\r\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\C]\r\n\r\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\C\\deep]\r\n\r\n";
    EXPECT_EQ(shown(RegWriter::exportKey(registry, partsOf("HKEY_LOCAL_MACHINE\\Software"))),
              shown(software));
    // Asked in another case, the key comes out under its stored spelling.
    EXPECT_EQ(RegWriter::exportKey(registry, partsOf("hkey_local_machine\\SOFTWARE")), software);
    // A leaf asked for in another case comes out alone, under its stored spelling.
    EXPECT_EQ(RegWriter::exportKey(registry, partsOf("HKEY_LOCAL_MACHINE\\Software\\C\\DEEP")),
              "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\C\\deep]\r\n\r\n");
}

TEST(RegWriterTest, AMissingKeyGivesTheHeaderAlone) {
    Registry registry = RegistryFile::firstUse();
    // The three misses are a missing child of a root key, a root key that firstUse never creates,
    // and a child below the deepest existing key.
    for (const char* key :
         {"HKEY_LOCAL_MACHINE\\Nothing", "HKEY_USERS",
          "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\control\\FileSystem\\x"})
        EXPECT_EQ(RegWriter::exportKey(registry, partsOf(key)), "REGEDIT4\r\n\r\n") << key;
    EXPECT_EQ(RegWriter::exportKey(registry, {}), "REGEDIT4\r\n\r\n");
    // An empty registry has no root keys, so only the header is written.
    EXPECT_EQ(RegWriter::exportAll(Registry()), "REGEDIT4\r\n\r\n");
}

TEST(RegWriterTest, StopsAtTheSizeBound) {
    Registry registry =
        registryOf({{"HKEY_USERS\\a", {{"v", Value::dword(1)}}}, {"HKEY_USERS\\b", {}}});
    const std::string all = RegWriter::exportAll(registry);
    // The check is out.size() > maxSize, so a bound equal to the full length passes, while one
    // byte less fails at the last key's block.
    EXPECT_EQ(RegWriter::exportAllWithin(registry, all.size()), all);
    EXPECT_EQ(RegWriter::exportAllWithin(registry, all.size() - 1), std::nullopt);
    // A bound of 0 already fails at the first key, since the 12-byte header alone exceeds it.
    EXPECT_EQ(RegWriter::exportAllWithin(registry, 0), std::nullopt);
    // "A" differs in case from the stored "a", so this also tests case-insensitive lookup under
    // the bound.
    std::vector<std::string_view> a = partsOf("HKEY_USERS\\A");
    const std::string one = RegWriter::exportKey(registry, a);
    EXPECT_EQ(RegWriter::exportKeyWithin(registry, a, one.size()), one);
    EXPECT_EQ(RegWriter::exportKeyWithin(registry, a, one.size() - 1), std::nullopt);
    // The header alone always fits: a missing key is no failure.
    EXPECT_EQ(RegWriter::exportKeyWithin(registry, partsOf("HKEY_USERS\\none"), 0),
              "REGEDIT4\r\n\r\n");
}

} // namespace
} // namespace regedit
