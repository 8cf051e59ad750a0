/*
 * Checks LocalGiftServiceOrigin against a table that pairs each endpoint with its expected origin,
 * or with none.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "session/store_room/store_room_gifts.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

// A switch names where the player's gift requests go: only a port of this machine's loopback address is taken.
TEST(StoreRoomGiftsTest, OnlyALoopbackPortBecomesTheGiftServiceOrigin) {
    // The accepted rows include both ends of the port range, 1 and 65535, and the refused rows
    // include their neighbours 0 and 65536. The others cover a missing port, a leading zero or
    // sign, trailing text and foreign hosts.
    const struct {
        const char* Endpoint;
        std::optional<std::string> Origin;
    } cases[] = {
        {"127.0.0.1:8123", "http://127.0.0.1:8123"},
        {"127.0.0.1:1", "http://127.0.0.1:1"},
        {"127.0.0.1:65535", "http://127.0.0.1:65535"},
        {"", std::nullopt},
        {"127.0.0.1", std::nullopt},
        {"127.0.0.1:", std::nullopt},
        {"127.0.0.1:0", std::nullopt},
        {"127.0.0.1:65536", std::nullopt},
        {"127.0.0.1:080", std::nullopt},
        {"127.0.0.1:80/path", std::nullopt},
        {"127.0.0.1:80@evil.example", std::nullopt},
        {"127.0.0.1.evil.example:80", std::nullopt},
        {"localhost:8123", std::nullopt},
        {"10.0.0.1:8123", std::nullopt},
        {"http://127.0.0.1:8123", std::nullopt},
        {"127.0.0.1:+80", std::nullopt},
    };
    // The endpoint is streamed into the message so a failure names its row, and EXPECT_EQ lets the
    // remaining rows run.
    for (const auto& c : cases) {
        EXPECT_EQ(LocalGiftServiceOrigin(c.Endpoint), c.Origin) << c.Endpoint;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
