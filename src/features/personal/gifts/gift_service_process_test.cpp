// The gift-code service as its own process on 127.0.0.1, redeemed through the client's transport.

#include <gtest/gtest.h>

#include <fstream>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/crypto/random.hpp"
#include "features/personal/gifts/gift_protocol.hpp"
#include "features/personal/gifts/gift_service_process_for_tests.hpp"
#include "features/personal/gifts/gift_transport.hpp"

namespace Quorvane::Pellowick::Features::Personal::Gifts {
namespace {

using namespace std::chrono_literals;
using Testing::ServiceProcess;

// Turns the callback into a blocking call by polling. The 2-second transport time-out lies inside
// the 5-second deadline, leaving time for the transport to report its own failure. Both a missing
// answer and a refused one give nullopt.
std::optional<std::string> Submit(int port, const std::string& body) {
    Engine::Web::WebClient web;
    GiftTransport transport(web, "http://127.0.0.1:" + std::to_string(port), 2s);
    std::optional<GiftSubmitResult> result;
    transport.Submit(body, [&](const GiftSubmitResult& r) { result = r; });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!result && std::chrono::steady_clock::now() < deadline) {
        web.Poll();
        std::this_thread::sleep_for(1ms);
    }
    return result ? result->Reply : std::nullopt;
}

TEST(GiftServiceProcess, RedeemsOverLoopbackAndKeepsItsLedger) {
    Persistence::Testing::ScratchDirectory directory;
    std::ofstream(directory.Path() / "codes.json")
        << R"({"codes":[{"code":"SPRING","activity_id":"act-1","items":[{"name":"ad_coupon","number":5}]}]})";
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The attempt's RequestId must be the nonce sent in `body`, or Reward would refuse the reply
    // as answering another attempt.
    const GiftAttempt attempt{Crypto::NewGuidHex(), "account-a", Shared::PersonalProgressWire::Hash("SPRING"), now};
    const auto body = GiftProtocol::Request("client-1", "account-a", "SPRING", attempt.RequestId, now);
    {
        // The inner scope ends this process before the second one opens the same ledger. An hour
        // of skew is well beyond the 120-second window, so the reward must be read and the flag
        // set.
        ServiceProcess service(PWK_GIFT_SERVICE_EXECUTABLE, directory.Path(), {"skew=3600"});
        ASSERT_GT(service.Port, 0);
        const auto reply = Submit(service.Port, body);
        ASSERT_TRUE(reply);
        const auto reading = GiftProtocol::Reward(*reply, "client-1", "process-key", attempt);
        EXPECT_EQ(reading.Reward.Coupons, 5);
        EXPECT_TRUE(reading.ClockSkewed);
        // Only the key differs from the accepted reading above, so the MAC check is what has to
        // throw.
        EXPECT_THROW(GiftProtocol::Reward(*reply, "client-1", "another-key", attempt), Foundation::ArgumentError);
    }
    ServiceProcess restarted(PWK_GIFT_SERVICE_EXECUTABLE, directory.Path(), {});
    ASSERT_GT(restarted.Port, 0);
    EXPECT_EQ(Submit(restarted.Port, body), Submit(restarted.Port, body));  // the recorded answer, by nonce
    // A new nonce makes this a second attempt with a code already redeemed, not a repeat of the
    // first request. An absent reply becomes "", which classifies as Unknown with a different text
    // and fails the check.
    const auto other = GiftProtocol::Request("client-1", "account-a", "SPRING", Crypto::NewGuidHex(), now);
    EXPECT_EQ(GiftProtocol::Classify(Submit(restarted.Port, other).value_or("")).Message,
              "该礼包已领取或领取次数已达上限");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Gifts
