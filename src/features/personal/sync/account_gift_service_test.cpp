// Account gift redemptions end to end: the account gift service, the personal file's ledger and our gift-code
// service as its own process on 127.0.0.1, with its fault switches.

#include "features/personal/sync/account_gift_service.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "features/personal/gifts/gift_service_process_for_tests.hpp"
#include "features/personal/gifts/gift_transport.hpp"
#include "features/personal/storage/personal_store_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Personal::Sync {
namespace {

using namespace std::chrono_literals;
using Gifts::Testing::ServiceProcess;

// Different codes serve different outcomes, because an attempt left on record blocks a fresh one
// for its code. SPRING mixes two kinds of reward, HAT asks for two of one outfit, OLD has an
// expiry in the past, and entries with an error field make the service answer with that number.
constexpr const char* Codes = R"({"codes":[
    {"code":"SPRING","activity_id":"act-1","items":[{"name":"ad_coupon","number":5},{"name":"skin:outfit-chef","number":1}]},
    {"code":"CASH","activity_id":"act-2","items":[{"name":"store_cash","number":1200}]},
    {"code":"SUMMER","activity_id":"act-3","items":[{"name":"ad_coupon","number":2}]},
    {"code":"AUTUMN","activity_id":"act-6","items":[{"name":"ad_coupon","number":3}]},
    {"code":"HAT","activity_id":"act-5","items":[{"name":"skin:outfit-chef","number":2}]},
    {"code":"OLD","activity_id":"act-4","items":[{"name":"ad_coupon","number":1}],"expires":1600000000},
    {"code":"E100001","error":100001},{"code":"E100017","error":100017},{"code":"E100011","error":100011},
    {"code":"E100018","error":100018},{"code":"E100010","error":100010}]})";

std::int64_t UnixNow() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Joins a real store, a web client polled by hand and a spawned service; time and the lobby state
// are supplied by the test. Members are declared in the order they depend on each other, so the
// gift service, declared last, is destroyed before the transport and the personal service it
// refers to.
class AccountGiftServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the process starts. Later restarts use the same directory and find the same codes.
        std::ofstream(_service.Path() / "codes.json") << Codes;
        Start({});
        Await(_personal.PrepareAsync());
        ASSERT_TRUE(_personal.Ready());
    }

    void Start(const std::vector<std::string>& faults) {
        // The old process object goes first; a plain assignment would build the new one while the
        // old still exists over the same directory.
        _process.reset();
        _process = std::make_unique<ServiceProcess>(PWK_GIFT_SERVICE_EXECUTABLE, _service.Path(), faults);
        ASSERT_GT(_process->Port, 0);
        // The gift service's submit callback reads this member on each call, so replacing it
        // points an existing gift service at the new port.
        _transport =
            std::make_unique<Gifts::GiftTransport>(_web, "http://127.0.0.1:" + std::to_string(_process->Port), 400ms);
    }

public:
    // Waits for nothing: it only turns a fault into an exception, so callers pass tasks that
    // should already be finished. Public because the lifetime test below uses it without the
    // fixture.
    static void Await(Foundation::Threading::Task<void> task) {
        if (task.IsFaulted()) std::rethrow_exception(task.Error());
    }

protected:
    // Runs a task to its end, polling the web client as the lobby's frame would.
    void Run(Foundation::Threading::Task<void> task) {
        // Real time bounds the wait, because _now stands still unless a test moves it.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!task.IsCompleted() && std::chrono::steady_clock::now() < deadline) {
            _web.Poll();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(task.IsCompleted());
        Await(task);
    }

    std::string Redeem(const std::string& code) {
        Run(_gifts->RedeemAsync(code));
        return _gifts->Message();
    }

    std::int64_t Balance() { return _store->Load().Coupons->Balance; }

    Persistence::Testing::ScratchDirectory _device;
    Persistence::Testing::ScratchDirectory _service;
    std::unique_ptr<ServiceProcess> _process;
    Engine::Web::WebClient _web;
    std::unique_ptr<Gifts::GiftTransport> _transport;
    std::int64_t _now = UnixNow();
    std::shared_ptr<Storage::PersonalProgressStore> _store =
        Testing::OpenStore(_device.Path(), Persistence::Testing::RandomProtection());
    PersonalProgressService _personal{_store, nullptr, [] { return 0.0; }};
    // The key has to match the one the spawned service signs with; with another key its replies
    // stay unconfirmed.
    std::unique_ptr<AccountGiftService> _gifts = NewGifts("process-key");

    // A new gift service has no attempts in memory but works over the same store, which is how the
    // tests imitate a restart.
    std::unique_ptr<AccountGiftService> NewGifts(std::string key) {
        return std::make_unique<AccountGiftService>(
            _personal, [] { return std::string("client-1"); },
            [this](const std::string& body) { return _transport->SubmitAsync(body); }, [] { return true; },
            std::move(key), [this] { return _now; });
    }
};

TEST_F(AccountGiftServiceTest, ARewardIsGrantedOnceAndStoreCashWaitsForItsStore) {
    EXPECT_EQ(Redeem("SPR ING"), "请输入有效兑换码");
    EXPECT_TRUE(_gifts->Records().empty());

    const auto balance = Balance();
    EXPECT_EQ(Redeem(" SPRING "), "广告券 ×5 · 服装 ×1 已到账");
    EXPECT_EQ(Balance(), balance + 5);
    EXPECT_TRUE(_store->Load().Wardrobe->Owns("outfit-chef"));
    EXPECT_EQ(Redeem("SPRING"), "该兑换码已有记录，请查看领取状态");
    EXPECT_EQ(Balance(), balance + 5);

    EXPECT_EQ(Redeem("CASH"), "金币 ¥1,200 待领取");
    // The order of the two records is not assumed: the one whose reward holds store cash is taken.
    const auto cash =
        _gifts->Records()[0].Journal->Reward->StoreCashCents > 0 ? _gifts->Records()[0] : _gifts->Records()[1];
    _gifts->BindStore(cash.RequestId(), std::string(64, 'a'), "街角小店");
    // EXPECT_THROW checks only the type, so the inner catch compares the text and rethrows for the
    // outer check.
    EXPECT_THROW(
        {
            try {
                _gifts->BindStore(cash.RequestId(), std::string(64, 'b'), "另一家");
            } catch (const Foundation::InvalidOperationError& error) {
                EXPECT_STREQ(error.what(), "请返回已绑定的店铺领取");
                throw;
            }
        },
        Foundation::InvalidOperationError);
    _gifts->ConfirmStore(cash.RequestId(), std::string(64, 'a'));
    EXPECT_EQ(_gifts->Message(), "金币已到账");
    // SPRING and CASH; neither the malformed entry nor the repeated SPRING added a record.
    EXPECT_EQ(_gifts->HistoryRecords().size(), 2u);
}

TEST_F(AccountGiftServiceTest, EveryRefusalShowsItsTextAndAFailureFreesTheCode) {
    const std::pair<const char*, const char*> cases[] = {
        {"NOPE", "兑换码无效"},
        {"OLD", "兑换码已过期"},
        {"E100001", "礼包配置有误"},
        {"E100017", "该礼包已领取或领取次数已达上限"},
        {"E100018", "礼包尚未配置为无服务器兑换"},
        {"E100011", "领取人数较多，请稍后重试"},
        {"HAT", "当前版本暂不支持此礼包"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(Redeem(code), text) << code;
    // Seven codes were entered, but HAT is kept as an ordinary record instead of a failure, which
    // leaves six. Entering E100011 again below files a second failure for it, making seven.
    EXPECT_EQ(_store->LoadFailedGiftAttempts().size(), 6u);
    EXPECT_EQ(Redeem("E100011"), "领取人数较多，请稍后重试");  // a finished failure may be entered again
    EXPECT_EQ(_store->LoadFailedGiftAttempts().size(), 7u);
    EXPECT_EQ(Redeem("HAT"), "该兑换码已有记录，请查看领取状态");  // kept, never granted
}

// The service answers with an error the client does not take as a refusal, so the outcome stays
// open: one record, neither rejected nor rewarded, that a second entry must not duplicate.
TEST_F(AccountGiftServiceTest, AnUnknownErrorCodeStaysUnconfirmedAndKeepsItsCode) {
    EXPECT_EQ(Redeem("E100010"), "兑换结果暂未确认");
    EXPECT_TRUE(_store->LoadFailedGiftAttempts().empty()) << "not filed as refused";
    ASSERT_EQ(_gifts->Records().size(), 1u);
    EXPECT_FALSE(_gifts->Records()[0].Rejected);
    EXPECT_EQ(_gifts->HistoryRecords().size(), 1u) << "listed as unconfirmed";
    EXPECT_EQ(Redeem("E100010"), "兑换结果暂未确认") << "the server may have redeemed it: no new attempt";
    EXPECT_EQ(_gifts->Records().size(), 1u);
    EXPECT_TRUE(_store->LoadFailedGiftAttempts().empty());
}

TEST_F(AccountGiftServiceTest, ForeignOrForgedRepliesAreNeverGrantedAndASkewedClockIsConfirmed) {
    const auto balance = Balance();
    // Each step below restarts the service with one fault and enters a code not used before, since
    // an unconfirmed code would not start a new attempt.
    Start({"foreign-nonce"});
    EXPECT_EQ(Redeem("SPRING"), "兑换结果暂未确认");
    Start({"broken-mac"});
    EXPECT_EQ(Redeem("SUMMER"), "兑换结果暂未确认");
    EXPECT_EQ(Balance(), balance);
    for (const auto& record : _gifts->Records()) {
        EXPECT_TRUE(record.Journal->Response) << "the reply stays journalled";
        EXPECT_FALSE(record.Journal->Reward);
    }
    Start({"skew=3600"});
    EXPECT_EQ(Redeem("CASH"), "金币 ¥1,200 待领取");
    // Our key is required: a service signing under another key is not believed.
    _gifts = NewGifts("another-key");
    // The service runs without faults here, so the differing key is the only reason left for the
    // reply not to be believed.
    Start({});
    EXPECT_EQ(Redeem("AUTUMN"), "兑换结果暂未确认");
    // The confirmed CASH gift does not disturb this comparison, because store cash waits for a
    // store and adds no coupons.
    EXPECT_EQ(Balance(), balance);
}

TEST_F(AccountGiftServiceTest, AStalledRequestIsConfirmedLaterByResendingTheSameJournal) {
    const auto balance = Balance();
    Start({"stall"});
    EXPECT_EQ(Redeem("SPRING"), "兑换结果暂未确认");
    EXPECT_EQ(Redeem("SPRING"), "兑换结果暂未确认");  // still unanswered and not yet due again
    ASSERT_EQ(_gifts->Records().size(), 1u);
    const auto requestId = _gifts->Records()[0].RequestId();

    // The resend timer, while the application runs.
    Start({});
    // The service would answer now, but _now has not moved since the request was sent, so nothing
    // is due and the balance stays.
    _gifts->ProcessLobbyRewards();
    EXPECT_EQ(Balance(), balance);
    // Exactly the delay, without an extra second: an attempt is due as soon as the full 60 seconds
    // have passed.
    _now += AccountGiftService::ResendDelaySeconds;
    _gifts->ProcessLobbyRewards();
    // Polling brings the reply in and ProcessLobbyRewards files and applies it, so both must run
    // in each round. The loop ends at the first change of balance, or after 2000 rounds.
    for (int i = 0; i < 2000 && Balance() == balance; ++i) {
        _web.Poll();
        std::this_thread::sleep_for(1ms);
        _gifts->ProcessLobbyRewards();
    }
    EXPECT_EQ(Balance(), balance + 5);
    ASSERT_EQ(_gifts->Records().size(), 1u);
    // The same request id shows that the reward came from the first attempt and not from a second
    // one.
    EXPECT_EQ(_gifts->Records()[0].RequestId(), requestId);

    // After a restart: entering the code again resends its journal once it is due.
    Start({"stall"});
    EXPECT_EQ(Redeem("SUMMER"), "兑换结果暂未确认");
    _gifts = NewGifts("process-key");
    Start({});
    // The new gift service has sent nothing itself, yet the code must still wait, because the
    // clock has not moved since the first sending.
    EXPECT_EQ(Redeem("SUMMER"), "兑换结果暂未确认");
    _now += AccountGiftService::ResendDelaySeconds;
    EXPECT_EQ(Redeem("SUMMER"), "广告券 ×2 已到账");
    EXPECT_EQ(_gifts->Records().size(), 2u);
}

TEST(AccountGiftServiceLifetime, AServiceGoneWhileARequestIsOutIsNeverTouchedAgain) {
    Persistence::Testing::ScratchDirectory device;
    std::shared_ptr<Storage::PersonalProgressStore> store =
        Testing::OpenStore(device.Path(), Persistence::Testing::RandomProtection());
    PersonalProgressService personal(store, nullptr, [] { return 0.0; });
    AccountGiftServiceTest::Await(personal.PrepareAsync());
    Foundation::Threading::TaskCompletionSource<std::string> reply;
    auto gifts = std::make_unique<AccountGiftService>(
        personal, [] { return std::string("client-1"); }, [&](const std::string&) { return reply.GetTask(); },
        [] { return true; }, "key");
    auto redeem = gifts->RedeemAsync("SPRING");
    EXPECT_FALSE(redeem.IsCompleted());
    gifts.reset();
    // The submit callback's task completes only now, after its gift service is destroyed. Nothing
    // is polled afterwards, so the redemption must be finished when SetResult returns, and the
    // late reply must not reach the store.
    reply.SetResult(std::string("{\"error\":0}"));
    EXPECT_TRUE(redeem.IsCompleted());
    EXPECT_EQ(store->LoadGifts().size(), 1u);  // journalled before it was sent, still without a reply
    EXPECT_FALSE(store->LoadGifts()[0].Journal->Response);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Sync
