/*
 * Runs LocalGiftServiceUrl over a table of addresses and checks both the returned origin and that
 * each refusal gives a reason.
 */
#include "lobby/game_lobby_gifts.hpp"

#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Apps::Game {
namespace {

TEST(LocalGiftServiceUrlTest, AcceptsOnlyPlainHttpOriginsOnThisMachine) {
    struct Case {
        const char* Value;
        const char* Accepted;  // null: refused
    };
    // The accepted rows cover a port, a dropped trailing slash and no port at all. The refused
    // ones each break one rule: scheme, host, credentials, path, port range, empty port, query,
    // empty text.
    const Case cases[] = {
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123"},
        {"http://localhost:9/", "http://localhost:9"},
        {"http://127.0.0.1", "http://127.0.0.1"},
        {"https://127.0.0.1:8123", nullptr},
        {"http://gifts.example:80", nullptr},
        {"http://127.0.0.1.example:80", nullptr},
        {"http://user@127.0.0.1:80", nullptr},
        {"http://127.0.0.1:80/redeem", nullptr},
        {"http://127.0.0.1:0", nullptr},
        {"http://127.0.0.1:70000", nullptr},
        {"http://127.0.0.1:", nullptr},
        {"http://localhost:80?x=1", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        std::string refusal;
        const auto url = LocalGiftServiceUrl(c.Value, refusal);
        if (c.Accepted != nullptr) {
            // ASSERT and not EXPECT, because the next line dereferences `url`.
            ASSERT_TRUE(url.has_value()) << c.Value << ": " << refusal;
            EXPECT_EQ(*url, c.Accepted);
        } else {
            // value_or keeps the message valid when there is no address to print.
            EXPECT_FALSE(url.has_value()) << c.Value << " was accepted as " << url.value_or("");
            EXPECT_FALSE(refusal.empty()) << c.Value;
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
