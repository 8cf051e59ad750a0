#pragma once

// One hexadecimal digit's value, for the readers of hex text (JSON escapes, hashes).

namespace Quorvane::Pellowick::Foundation::Text {

// The value of a hexadecimal digit (either case), or -1 for any other character.
constexpr int HexDigitValue(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace Quorvane::Pellowick::Foundation::Text
