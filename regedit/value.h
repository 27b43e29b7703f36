#pragma once

// One registry value: a text ("name"="text"), a list of bytes ("name"=hex:01,02) or a 32-bit
// number ("name"=dword:00000200).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace regedit {

class Value {
public:
    enum class Type { Text, Binary, Dword };

    static Value text(std::string_view text);
    static Value binary(std::string_view bytes);
    static Value dword(std::uint32_t number);

    Type type() const { return type_; }
    // The text of a Text value, the bytes of a Binary value; empty for a Dword.
    const std::string& data() const { return data_; }
    std::uint32_t number() const { return number_; }

    bool operator==(const Value&) const = default;

private:
    Value(Type type, std::string data, std::uint32_t number)
        : type_(type), data_(std::move(data)), number_(number) {}

    Type type_;
    std::string data_;
    std::uint32_t number_;
};

} // namespace regedit
