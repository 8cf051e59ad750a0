// The gift transport over a loopback HTTP server: which answers come back as reply text.

#include "features/personal/gifts/gift_transport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/web/local_http_server_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Personal::Gifts {
namespace {

using namespace std::chrono_literals;
using Engine::Web::Testing::HttpReply;

std::string Repeat(const std::string& unit, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += unit;
    return text;
}

// The server is declared before the client, so the client is destroyed first, while the server
// still exists.
GiftSubmitResult SubmitAgainst(const HttpReply& reply) {
    Engine::Web::Testing::LocalHttpServer server{
        [&](const Engine::Web::Testing::ReceivedHttpRequest&) { return reply; }};
    Engine::Web::WebClient web;
    GiftTransport transport(web, "http://127.0.0.1:" + std::to_string(server.Port()), 2s);
    std::optional<GiftSubmitResult> result;
    transport.Submit("{}", [&](const GiftSubmitResult& done) { result = done; });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!result && std::chrono::steady_clock::now() < deadline) {
        web.Poll();
        std::this_thread::sleep_for(1ms);
    }
    // "no answer" differs from the transport's own error text, so a request that never completes
    // also fails the rows that expect a refusal.
    return result.value_or(GiftSubmitResult{std::nullopt, "no answer"});
}

TEST(GiftTransport, RepliesAreKeptByStatusAndLengthInUtf16Units) {
    const std::string emoji = "\xF0\x9F\x8E\x81";  // one character, two UTF-16 units
    struct Case {
        const char* Name;
        HttpReply Reply;
        bool Kept;
    };
    // 8,191 emoji make 16,382 units and "ab" brings them to exactly 16,384; 8,192 emoji and "a"
    // make 16,385. The "店" row is 49,152 bytes long, which shows that the limit counts units and
    // not bytes. "busy" is not JSON and is still kept, since the transport passes text on unread.
    const Case cases[] = {
        {"404 with a body", {404, {}, "{\"error\":100001}"}, true},
        {"500 with a body", {500, {}, "busy"}, true},
        {"empty 200", {200, {}, ""}, false},
        {"404 without a body", {404, {}, ""}, false},
        {"redirect", {302, {{"Location", "/elsewhere"}}, "moved"}, false},
        {"16,384 units", {200, {}, Repeat(emoji, 8191) + "ab"}, true},
        {"16,384 one-unit characters", {200, {}, Repeat("店", 16384)}, true},
        {"16,385 units", {200, {}, Repeat(emoji, 8192) + "a"}, false},
    };
    for (const auto& c : cases) {
        const auto result = SubmitAgainst(c.Reply);
        if (c.Kept) {
            // ASSERT rather than EXPECT, because the next line dereferences the reply; a failure
            // here ends the test and leaves the remaining rows unrun.
            ASSERT_TRUE(result.Reply.has_value()) << c.Name << ": " << result.Error;
            EXPECT_EQ(*result.Reply, c.Reply.Body) << c.Name;
        } else {
            EXPECT_FALSE(result.Reply.has_value()) << c.Name;
            EXPECT_EQ(result.Error, "兑换结果暂未确认") << c.Name;
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Gifts
