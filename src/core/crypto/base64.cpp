/*
 * Converts bytes to padded Base64 and back. Encoding takes three bytes at a time as a 24-bit group
 * and looks up four 6-bit indexes in the alphabet; decoding reverses this through a 256-entry
 * table built from the same alphabet at compile time. The decoder rejects text that the encoder
 * could not have produced, so each byte string has exactly one accepted spelling.
 */
#include "core/crypto/base64.hpp"

#include <array>

namespace Quorvane::Pellowick::Crypto {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Symbol values stop at 63, so 0xFF cannot be mistaken for one.
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table) {
        entry = kInvalid;
    }
    for (std::uint8_t i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    }
    return table;
}

constexpr auto kDecode = MakeDecodeTable();

}  // namespace

std::string Base64Encode(ByteView bytes) {
    std::string out;
    Base64EncodeInto(bytes, out);
    return out;
}

// `bytes` must not view the storage of `out`, since the resize may move or overwrite it before it
// is read.
void Base64EncodeInto(ByteView bytes, std::string& out) {
    // Sized once and written in place.
    out.resize(Base64EncodedLength(bytes.size()));
    char* write = out.data();
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        *write++ = kAlphabet[(group >> 18) & 0x3F];
        *write++ = kAlphabet[(group >> 12) & 0x3F];
        *write++ = kAlphabet[(group >> 6) & 0x3F];
        *write++ = kAlphabet[group & 0x3F];
    }
    // One or two bytes are left over, and the missing low bits of their group stay zero. "f"
    // (0x66) gives indexes 25 and 32, so "Zg==".
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) {
            group |= std::uint32_t{bytes[i + 1]} << 8;
        }
        *write++ = kAlphabet[(group >> 18) & 0x3F];
        *write++ = kAlphabet[(group >> 12) & 0x3F];
        *write++ = rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        *write++ = '=';
    }
}

std::optional<Bytes> TryBase64Decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        // The size is a non-zero multiple of 4 here, so the second to last character exists.
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    }
    Bytes out;
    // Exact size of the result: "Zm9vYg==" has 8 characters and 2 padding, so 8 / 4 * 3 - 2 = 4
    // bytes.
    out.reserve(text.size() / 4 * 3 - padding);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const std::size_t symbols = last ? 4 - padding : 4;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // Padding positions shift in six zero bits, which keeps the real symbols at the top of
            // the 24-bit group.
            std::uint8_t value = 0;
            if (k < symbols) {
                value = kDecode[static_cast<unsigned char>(text[i + k])];
                if (value == kInvalid) {
                    return std::nullopt;  // also catches '=' before the final padding
                }
            }
            group = (group << 6) | value;
        }
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        if (symbols >= 3) {
            // Two symbols carry 12 bits but only one byte. "Zh==" gives the group 0x661000, whose
            // low 16 bits are not zero, so it is refused.
            out.push_back(static_cast<std::uint8_t>(group >> 8));
        } else if ((group & 0xFFFF) != 0) {
            return std::nullopt;  // unused bits of "xx==" must be zero
        }
        if (symbols == 4) {
            out.push_back(static_cast<std::uint8_t>(group));
        } else if (symbols == 3 && (group & 0xFF) != 0) {
            return std::nullopt;  // unused bits of "xxx=" must be zero
        }
    }
    return out;
}

}  // namespace Quorvane::Pellowick::Crypto
