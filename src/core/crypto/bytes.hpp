#pragma once

// Byte strings as the crypto and codec helpers pass them around.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Crypto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The bytes of a text, viewed without copying.
inline ByteView AsBytes(std::string_view text) noexcept {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(ByteView bytes) noexcept {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace Quorvane::Pellowick::Crypto
