/*
 * Each factory zeroes the field its type leaves unused, so the defaulted == can compare every
 * field.
 */
#include "regedit/value.h"

namespace regedit {

Value Value::text(std::string_view text) {
    return Value(Type::Text, std::string(text), 0);
}

Value Value::binary(std::string_view bytes) {
    return Value(Type::Binary, std::string(bytes), 0);
}

Value Value::dword(std::uint32_t number) {
    return Value(Type::Dword, std::string(), number);
}

} // namespace regedit
