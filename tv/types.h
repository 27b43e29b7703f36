// Basic names shared by every view: the classic Boolean and small integer types.
#pragma once

#include <cstdint>

typedef bool Boolean;
constexpr Boolean False = false;
constexpr Boolean True = true;
typedef unsigned short ushort;
typedef unsigned char uchar;
typedef unsigned int uint;
typedef uint8_t TColorAttr;
