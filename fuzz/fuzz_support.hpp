#pragma once

// Helpers of every fuzz target: invariant checks that abort the run, and the
// fixed keys the targets seal and unseal test files with.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Fuzz {

inline void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Two different 32-byte test keys: the cipher's (0x01..0x20) and the tag's (0x41..0x60).
inline std::array<std::uint8_t, 32> TestKey(std::uint8_t first) {
    std::array<std::uint8_t, 32> key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(first + i);
    }
    return key;
}
inline std::array<std::uint8_t, 32> TestEncryptionKey() { return TestKey(0x01); }
inline std::array<std::uint8_t, 32> TestAuthenticationKey() { return TestKey(0x41); }

inline std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline std::string_view Text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace Quorvane::Pellowick::Fuzz
