/*
 * Builds random registries from an mt19937 shared by reference, so the caller's seed fixes them.
 * randomRegistry makes up to 12 keys; about half reuse a leading part of an earlier key's path in
 * new case, and each key gains up to four new parts within kMaxKeyNameLength and up to five values
 * from Generator.
 */
#include "regedit/testing/random_registry.h"

#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace regedit::testing {

namespace {

constexpr std::array<const char*, 6> kRoots = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE",
    "HKEY_USERS",        "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA",
};

class Generator {
public:
    explicit Generator(std::mt19937& random) : random_(random) {}

    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // Any byte but NUL and LF (which no line of the format can hold) and, in key names, the
    // backslash that separates their parts.
    std::string name(int maxLength, bool keyPart) {
        static const std::string special = "\"\\[]=;@- \t\rxX\xe9\xff";
        std::string out;
        int length = number(keyPart ? 1 : 0, maxLength);
        while (static_cast<int>(out.size()) < length) {
            // One byte in three comes from special, the others from 1..255, so NUL never appears.
            char c = number(0, 2) == 0
                         ? special[static_cast<size_t>(number(0, int(special.size()) - 1))]
                         : static_cast<char>(number(1, 255));
            // A skipped byte does not count, so the loop still reaches the length drawn.
            if (c == '\n' || (keyPart && c == '\\')) continue;
            out += c;
        }
        return out;
    }

    // The same letters in other cases, so that lookups must fold case.
    std::string recased(std::string s) {
        // Flipping bit 0x20 swaps the case of an ASCII letter; each letter is flipped with even
        // odds.
        for (char& c : s)
            if (std::isalpha(static_cast<unsigned char>(c)) && number(0, 1))
                c = static_cast<char>(c ^ 0x20);
        return s;
    }

    Value value() {
        switch (number(0, 2)) {
        case 0: return Value::text(name(30, false));
        case 1: {
            std::string bytes;
            int length = number(0, 40);
            for (int i = 0; i < length; ++i)
                bytes += static_cast<char>(number(0, 255));
            return Value::binary(bytes);
        }
        default: return Value::dword(static_cast<std::uint32_t>(random_()));
        }
    }

private:
    std::mt19937& random_;
};

} // namespace

Registry randomRegistry(std::mt19937& random) {
    Generator g(random);
    Registry registry;
    std::vector<std::vector<std::string>> keys;
    int count = g.number(0, 12);
    for (int k = 0; k < count; ++k) {
        std::vector<std::string> parts;
        if (!keys.empty() && g.number(0, 1)) {
            // Below (or beside) a key made before, spelled in another case.
            parts = keys[static_cast<size_t>(g.number(0, int(keys.size()) - 1))];
            // Keeping from 1 to all of the earlier parts, the root among them, places the new key
            // under or beside that key.
            parts.resize(static_cast<size_t>(g.number(1, int(parts.size()))));
            for (std::string& part : parts)
                part = g.recased(part);
        } else {
            parts.push_back(g.recased(kRoots[static_cast<size_t>(g.number(0, 5))]));
        }
        // Each part counts with one separator: a root of 10 letters, like HKEY_USERS, gives 11.
        size_t length = 0;
        for (const std::string& part : parts)
            length += part.size() + 1;
        for (int extra = g.number(0, 4); extra > 0; --extra) {
            // One extra part in ten may be as long as kMaxKeyPartLength; the rest stay short.
            std::string part =
                g.number(0, 9) == 0 ? g.name(kMaxKeyPartLength, true) : g.name(8, true);
            // length already holds a separator after each part, so length plus the new part is the
            // full name's length; a part that would pass kMaxKeyNameLength ends the extra parts.
            if (length + part.size() > kMaxKeyNameLength) break;
            length += part.size() + 1;
            parts.push_back(part);
        }
        std::vector<std::string_view> views(parts.begin(), parts.end());
        RegistryKey& key = registry.createKey(views);
        // One name in six is empty, the default value; a recased name may match one set before and
        // then only replaces its value.
        for (int v = g.number(0, 5); v > 0; --v)
            key.setValue(g.number(0, 5) == 0 ? std::string() : g.recased(g.name(12, false)),
                         g.value());
        keys.push_back(parts);
    }
    return registry;
}

} // namespace regedit::testing
