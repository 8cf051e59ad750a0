// Gift codes: the request and reply checks, and whole redemptions over HTTP against our local service.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/crypto/random.hpp"
#include "core/foundation/error_message_for_tests.hpp"
#include "engine/web/local_http_server_for_tests.hpp"
#include "features/personal/gifts/gift_protocol.hpp"
#include "features/personal/gifts/gift_transport.hpp"
#include "features/personal/gifts/local_gift_service.hpp"

namespace Quorvane::Pellowick::Features::Personal::Gifts {
namespace {

using namespace std::chrono_literals;
using Engine::Web::Testing::HttpReply;
using Engine::Web::Testing::LocalHttpServer;

// The service is built with this id and key, and Read checks replies against the same pair, so
// both sides have to agree on them.
constexpr const char* ClientId = "client-1";
constexpr const char* MacKey = "local-service-key";
// The starting time of the test clock. It lies after the expiry of the code OLD (1600000000) and
// before the opening of SOON (1800000000), which is what makes those two codes fail.
constexpr std::int64_t Now = 1'700'000'000;

using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

TEST(GiftProtocol, RequestsAndSignatures) {
    // A fixed expected value, so a change in the signed fields, their order or the digest shows up
    // here and not just as a disagreement with a service that changed along with it.
    EXPECT_EQ(GiftProtocol::Sign(Now, "abcdef", ClientId), "255e066b11fd0cc983d3f1c01cd30c0aa5125edb");
    const auto body = GiftProtocol::Request(ClientId, "account-a", "SPRING", "abcdef", Now);
    // Compared as exact text, member order included. The signature equals the one above because
    // time, nonce and client id are the same.
    EXPECT_EQ(body,
              "{\"client_id\":\"client-1\",\"character_id\":\"account-a\",\"gift_code\":\"SPRING\",\"nonce_str\":"
              "\"abcdef\",\"timestamp\":1700000000,\"sign\":\"255e066b11fd0cc983d3f1c01cd30c0aa5125edb\",\"lang\":\"zh_"
              "CN\"}");
    // An inner space, no text at all, an ideographic space (U+3000) and 129 characters: each is
    // refused while the request is being built, so no body exists that could be sent.
    for (const std::string& code : std::vector<std::string>{"SPR ING", "", "SPR\u3000ING", std::string(129, 'a')}) {
        EXPECT_EQ(MessageOf([&] { GiftProtocol::Request(ClientId, "account-a", code, "n", Now); }), "请输入有效兑换码")
            << code;
    }
    // A blank client id is refused with the same message as a bad code.
    EXPECT_EQ(MessageOf([&] { GiftProtocol::Request(" ", "account-a", "SPRING", "n", Now); }), "请输入有效兑换码");
}

TEST(GiftProtocol, RepliesAreClassifiedByErrorCode) {
    EXPECT_EQ(GiftProtocol::Classify("{\"error\":0}").Kind, GiftFailureKind::None);
    // The success flag does not outweigh an error code that is not zero.
    EXPECT_EQ(GiftProtocol::Classify("{\"error\":100006,\"success\":true}").Kind, GiftFailureKind::Unknown);
    EXPECT_EQ(GiftProtocol::Classify("not json").Kind, GiftFailureKind::Unknown);
    // This number does not fit in 32 bits; it has to end as Unknown and not wrap into some other
    // code.
    EXPECT_EQ(GiftProtocol::Classify("{\"error\":99999999999}").Kind, GiftFailureKind::Unknown);
    // A code this version does not know may hide a redemption: unconfirmed, kept, its code not freed.
    for (const char* reply : {"{\"error\":100010}", "{\"error\":123456}", "{\"error\":-1}"}) {
        const auto failure = GiftProtocol::Classify(reply);
        EXPECT_EQ(failure.Kind, GiftFailureKind::Unknown) << reply;
        EXPECT_EQ(failure.Message, "兑换结果暂未确认") << reply;
        EXPECT_FALSE(failure.CanArchive()) << reply;
    }
    // A reply without an error member cannot be read as a rejection, so the call throws instead of
    // returning a failure.
    EXPECT_EQ(MessageOf([] { GiftProtocol::Rejection("{}"); }), "礼包响应格式异常，记录已保留");
}

// One redemption over HTTP: our service behind a local server, the client's transport and reply checks.
class GiftRedemptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto codes = _scratch.Path() / "codes.json";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the service below is given its path. The entries with an "error"
        // member let a test ask for that error code by name.
        std::ofstream(codes) << R"({"codes":[
            {"code":"SPRING","activity_id":"act-1","items":[{"name":"ad_coupon","number":5},{"name":"skin:outfit-chef","number":1}]},
            {"code":"SUMMER","activity_id":"act-6","items":[{"name":"ad_coupon","number":2}]},
            {"code":"CASH","activity_id":"act-2","items":[{"name":"store_cash","number":1200}]},
            {"code":"OLD","activity_id":"act-3","items":[{"name":"ad_coupon","number":1}],"expires":1600000000},
            {"code":"SOON","activity_id":"act-4","items":[{"name":"ad_coupon","number":1}],"opens":1800000000},
            {"code":"HAT","activity_id":"act-5","items":[{"name":"skin:headwear-cap","number":2}]},
            {"code":"E100001","error":100001},{"code":"E100005","error":100005},{"code":"E100017","error":100017},
            {"code":"E100025","error":100025},{"code":"E100011","error":100011},{"code":"E100012","error":100012},
            {"code":"E100022","error":100022},{"code":"E100018","error":100018},{"code":"E100010","error":100010}]})";
        // The clock is read through _now at each call, so the service and the requests built by
        // Redeem share one time.
        _service.emplace(ClientId, MacKey, codes, _scratch.Path() / "ledger.json", [this] { return _now; });
    }

    // Everything needed to repeat or check one redemption: the body is kept so that it can be sent
    // again unchanged, and the journal is what a reply is verified against. Reply stays empty when
    // the transport reports an error instead.
    struct Attempt {
        GiftAttempt Journal;
        std::string Body;
        std::optional<std::string> Reply;
        std::string Error;
    };

    Attempt Redeem(const std::string& code) {
        Attempt attempt;
        // The journal holds the hash of the code, not the code. Its new request id serves as the
        // nonce of the request, so each call of Redeem is a separate attempt even for the same
        // code.
        attempt.Journal = {Crypto::NewGuidHex(), "account-a", Shared::PersonalProgressWire::Hash(code), 0};
        attempt.Body = GiftProtocol::Request(ClientId, "account-a", code, attempt.Journal.RequestId, _now);
        Send(attempt);
        return attempt;
    }

    // Sends the stored body and polls the web client until the result callback has run. Calling it
    // again with the same attempt repeats the request with its original nonce. It returns void
    // because ASSERT_TRUE can only be used in such a function, which is why it is separate from
    // Redeem.
    void Send(Attempt& attempt) {
        bool done = false;
        _transport.Submit(attempt.Body, [&](const GiftSubmitResult& result) {
            attempt.Reply = result.Reply;
            attempt.Error = result.Error;
            done = true;
        });
        // The transport gives up after 300 ms, so even a stalled request reports its result well
        // within these 5 seconds.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!done && std::chrono::steady_clock::now() < deadline) {
            _web.Poll();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(done);
        // Stamped from the test clock before Read hands the journal to the reply check.
        attempt.Journal.ReceivedUtc = _now;
    }

    GiftReplyReading Read(const Attempt& attempt) {
        // An attempt without a reply is read as empty text, so it goes through the same checks as
        // a malformed answer.
        return GiftProtocol::Reward(attempt.Reply.value_or(""), ClientId, MacKey, attempt.Journal);
    }

    // The order of these members matters. The transport needs the web client and the server's
    // port, so both come before it, and the service is declared ahead of the server so that it
    // outlives the handler that uses it.
    Persistence::Testing::ScratchDirectory _scratch;
    std::int64_t _now = Now;
    std::optional<LocalGiftService> _service;
    LocalHttpServer _server{[this](const Engine::Web::Testing::ReceivedHttpRequest& request) {
        const auto answer = _service->Handle(request.Body);
        // 450 ms is longer than the transport's 300 ms limit, so the client reports a timeout
        // while the server is still holding the connection.
        if (!answer.Reply) return HttpReply{200, {}, "", 450ms};  // stalled: the client gives up first
        return HttpReply{answer.Status, {{"Content-Type", "application/json"}}, *answer.Reply};
    }};
    Engine::Web::WebClient _web;
    GiftTransport _transport{_web, "http://127.0.0.1:" + std::to_string(_server.Port()), 300ms};
};

TEST_F(GiftRedemptionTest, ASuccessfulCodeGrantsItsItemsOnce) {
    const auto attempt = Redeem("SPRING");
    const auto reading = Read(attempt);
    EXPECT_EQ(reading.ActivityId, "act-1");
    EXPECT_EQ(reading.Reward.Coupons, 5);
    // The "skin:" prefix of the item name is gone: "skin:outfit-chef" arrives as "outfit-chef".
    EXPECT_EQ(reading.Reward.Outfits, (std::vector<std::string>{"outfit-chef"}));
    EXPECT_FALSE(reading.ClockSkewed);
    // The reward id is built from client, account, activity and code hash. The nonce is not part
    // of it, so a repeated attempt at the same code leads to the same id.
    EXPECT_EQ(reading.Reward.Id, Shared::PersonalProgressWire::Hash(std::string(ClientId) + "|account-a|act-1|" +
                                                                    attempt.Journal.CodeHash));
    // The service counts whole units and the reward counts cents: 1200 * 100 = 120000.
    EXPECT_EQ(Read(Redeem("CASH")).Reward.StoreCashCents, 120'000);

    // A second Redeem carries a new nonce, so this is a new attempt at a claimed code and not a
    // repeat of the first request.
    const auto again = Redeem("SPRING");
    EXPECT_EQ(GiftProtocol::Classify(*again.Reply).Message, "该礼包已领取或领取次数已达上限");
    // The ledger outlives the service.
    _service.emplace(ClientId, MacKey, _scratch.Path() / "codes.json", _scratch.Path() / "ledger.json",
                     [this] { return _now; });
    // The service was rebuilt from the same ledger file, so the claim must have been read back
    // from disk.
    EXPECT_EQ(GiftProtocol::Classify(*Redeem("SPRING").Reply).Kind, GiftFailureKind::Rejected);
}

TEST_F(GiftRedemptionTest, EveryErrorCodeCarriesItsText) {
    struct Case {
        std::string Code;
        GiftFailureKind Kind;
        std::string Message;
    };
    // NOPE is absent from the codes file, OLD and SOON fail by their dates, and the E-codes return
    // the number in their name. Several numbers share one text, for example 100001 and 100005.
    const std::vector<Case> cases = {
        {"NOPE", GiftFailureKind::Rejected, "兑换码无效"},
        {"OLD", GiftFailureKind::Rejected, "兑换码已过期"},
        {"SOON", GiftFailureKind::Retryable, "礼包活动尚未开放"},
        {"E100001", GiftFailureKind::Rejected, "礼包配置有误"},
        {"E100005", GiftFailureKind::Rejected, "礼包配置有误"},
        {"E100017", GiftFailureKind::Rejected, "该礼包已领取或领取次数已达上限"},
        {"E100025", GiftFailureKind::Rejected, "该礼包已领取或领取次数已达上限"},
        {"E100011", GiftFailureKind::Retryable, "领取人数较多，请稍后重试"},
        {"E100012", GiftFailureKind::Retryable, "领取人数较多，请稍后重试"},
        {"E100022", GiftFailureKind::Rejected, "兑换码无效"},
        {"E100018", GiftFailureKind::Rejected, "礼包尚未配置为无服务器兑换"},
        {"E100010", GiftFailureKind::Unknown, "兑换结果暂未确认"},
    };
    for (const auto& c : cases) {
        const auto attempt = Redeem(c.Code);
        ASSERT_TRUE(attempt.Reply) << c.Code;
        const auto failure = GiftProtocol::Classify(*attempt.Reply);
        EXPECT_EQ(failure.Kind, c.Kind) << c.Code;
        EXPECT_EQ(failure.Message, c.Message) << c.Code;
        // Reading an error reply as a reward fails with one general message whatever the code; the
        // specific text comes from Classify.
        EXPECT_EQ(MessageOf([&] { Read(attempt); }), "礼包兑换未成功") << c.Code;
    }
    _service->Faults().Busy = true;
    const auto busy = Redeem("SPRING");
    EXPECT_TRUE(GiftProtocol::Classify(*busy.Reply).CanRetry());
    _service->Faults().Busy = false;
    EXPECT_NO_THROW(Read(Redeem("SPRING")));                  // a retryable answer claimed nothing
    EXPECT_THROW(Read(Redeem("HAT")), UnsupportedGiftError);  // a skin item with number 2
}

TEST_F(GiftRedemptionTest, ForgedOrReplayedRepliesAreRefusedAndASkewedClockOnlyWarns) {
    // The steps of this test redeem different codes, so a claim made in one step cannot decide the
    // outcome of another.
    _service->Faults().ForeignNonce = true;
    EXPECT_EQ(MessageOf([&] { Read(Redeem("SPRING")); }), "礼包响应校验失败，记录已保留");
    _service->Faults().ForeignNonce = false;

    // A broken MAC gives the same message as a foreign nonce.
    _service->Faults().BrokenMac = true;
    EXPECT_EQ(MessageOf([&] { Read(Redeem("CASH")); }), "礼包响应校验失败，记录已保留");
    _service->Faults().BrokenMac = false;

    // A valid reply of one attempt is not accepted for another.
    const auto first = Redeem("OLD");
    auto other = first;
    other.Journal.RequestId = Crypto::NewGuidHex();
    EXPECT_THROW(Read(other), Foundation::ArgumentError);

    // A difference of 600 seconds sets the flag, yet the reward is still read in full.
    _service->Faults().ClockSkewSeconds = 600;
    const auto skewed = Read(Redeem("SUMMER"));
    EXPECT_TRUE(skewed.ClockSkewed);
    EXPECT_EQ(skewed.Reward.Coupons, 2);
}

TEST_F(GiftRedemptionTest, AStalledRequestIsConfirmedByResendingIt) {
    _service->Faults().Stall = true;
    // The client gives up, but the request has already reached the service. The outcome is
    // therefore reported as unconfirmed and not as a failure.
    auto attempt = Redeem("SPRING");
    EXPECT_FALSE(attempt.Reply);
    EXPECT_EQ(attempt.Error, "兑换结果暂未确认");
    _service->Faults().Stall = false;
    // The timeout took 300 ms and this adds 200 ms, which together exceed the 450 ms the server
    // holds its answer.
    std::this_thread::sleep_for(200ms);  // the one-connection server finishes the stalled answer
    Send(attempt);                       // the same journal, the same nonce: the recorded answer
    // The full reward arrives although the code was already used, because the repeated nonce
    // identifies the same attempt; a new nonce would be told that the gift is claimed.
    EXPECT_EQ(Read(attempt).Reward.Coupons, 5);
    // Both sends reached the server, so the reward came from the second request and not from a
    // late first answer.
    EXPECT_EQ(_server.Received().size(), 2u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Gifts
