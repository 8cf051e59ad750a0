/*
 * Runs the GM catalogue through its registry, first over a scripted submission and then against a
 * real special event authority. The fixture's closures read its fields, so a test sets the host
 * flag, base reason, event state or refusal and sees guards, captions and sent commands follow.
 * The last test replaces the script with a server driver, to show that the host decides even when
 * the panel's own guard lets an action through.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/error_message_for_tests.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/events/server/event_day_authority.hpp"
#include "features/events/testing/event_day_rows_for_tests.hpp"
#include "features/social/gm/gm_panel_controller.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm {
namespace {

using Foundation::Testing::MessageOf;
using SpecialEvents::Shared::SpecialEventPhase;
using SpecialEvents::Shared::SpecialEventState;

// Gives the error text of a faulted task and an empty string otherwise, so tests compare with ""
// to expect success.
std::string FailureOf(const Task<void>& task) {
    return task.IsFaulted() ? MessageOf([&] { task.Result(); }) : std::string();
}

// One submission as the controller handed it over; the fixture keeps them in call order.
struct Sent {
    std::uint16_t TypeId;
    std::uint16_t Schema;
    std::string Payload;
};

// The whole catalogue over a submission that records what it is given and answers with `refusal` (none: accepted).
class GmCatalogTest : public ::testing::Test {
protected:
    // The checks are closures over the fixture's fields. Changing host or special later takes
    // effect at the next guard or caption read, with no new registration.
    void SetUp() override {
        controller.SetHostCheck([this] { return host; });
        controller.SetSpecialEvent([this] { return special; });
        controller.RegisterSpecialEventActions();
        controller.RegisterClawActions();
        controller.RegisterGrowthActions();
        controller.RegisterEventSummon("event.thief", "召唤小偷");
        controller.RegisterCurrencyGrant(Economy::Shared::EconomyCurrencyId::Primary, "发现金", "输入金额", "100");
    }

    // Looks the action up in the public list, the one a panel would show, and records a test
    // failure when the id is not there.
    std::shared_ptr<const GmAction> Action(std::string_view id) {
        for (const auto& action : controller.Registry()->GetActions()) {
            if (action->Id() == id) {
                return action;
            }
        }
        ADD_FAILURE() << "no action " << id;
        return nullptr;
    }
    // Leaves confirmed false unless told otherwise, so an action that asks for confirmation is
    // refused by default.
    std::string Run(std::string_view id, std::optional<std::string> value = std::nullopt, bool confirmed = false) {
        return FailureOf(controller.Registry()->ExecuteAsync(id, confirmed, std::move(value)));
    }

    std::vector<Sent> sent;
    std::optional<std::string> refusal;
    std::optional<std::string> baseReason;
    bool host = true;
    // Resetting this to nullopt plays the part of a panel with no event connection.
    std::optional<SpecialEventState> special = SpecialEventState{};
    int nextId = 0;
    // Declared last because its closures refer to the fields above: members are built in order of
    // declaration and destroyed in reverse, so those fields exist for the controller's whole life.
    GmPanelController controller{
        true,
        [this](std::uint16_t type, std::uint16_t schema, std::string payload) -> Task<std::string> {
            // Recorded before the refusal is looked at, so sent also counts commands that were
            // turned down.
            sent.push_back({type, schema, std::move(payload)});
            if (refusal) {
                return Task<std::string>::FromException(Foundation::InvalidOperationError(*refusal));
            }
            return Foundation::Threading::FromResult(std::string());
        },
        [this] { return "r" + std::to_string(nextId++); }, [this] { return baseReason; }};
};

// Fixes the sort by category, then order, then id. "claw.unlimited" precedes "claw.restock" by
// order 0 against 1, although the ids alone would sort the other way. The start actions share
// order 0 and so fall back to their ids, which puts "halloween" between "generous" and "litter".
TEST_F(GmCatalogTest, TheCatalogueIsListedByCategoryAndOrder) {
    std::vector<std::string> ids;
    for (const auto& action : controller.Registry()->GetActions()) {
        ids.push_back(action->Id());
    }
    // Categories in ordinal (UTF-8 byte) order: 娃娃机, 特殊事件, 经验树, 货币, 随机事件.
    const std::vector<std::string> expected{
        "claw.unlimited", "claw.restock",
        "special.start.generous", "special.start.halloween", "special.start.litter", "special.start.sale",
        "special.start.shortage", "special.start.thieves", "special.stop", "special.status",
        "growth.node", "growth.level", "growth.tree.cart.1", "growth.tree.cart.2", "growth.tree.cart.3",
        "growth.tree.cart.4", "growth.tree.yard", "growth.tree.flyers", "growth.tree.restock", "growth.all",
        "economy.grant.Primary", "random-events.summon.event.thief"};
    // Compares the whole list, so an added or lost action fails the test as well as a misplaced
    // one.
    EXPECT_EQ(ids, expected);
    EXPECT_TRUE(Action("growth.node")->AcceptTextInput);
    EXPECT_FALSE(Action("growth.level")->AcceptTextInput);
    EXPECT_EQ(Action("growth.all")->Confirmation(), "点亮当前店铺全部已开放节点？");
    EXPECT_EQ(Action("claw.restock")->SuccessMessage, "娃娃机已补满。");
    EXPECT_EQ(Action("claw.unlimited")->SuccessMessage, "");
}

TEST_F(GmCatalogTest, GuardsNameWhyAnActionCannotRunNow) {
    struct Case {
        const char* Name;
        bool Host;
        std::optional<std::string> Base;
        SpecialEventPhase Phase;
        std::vector<std::pair<const char*, std::string>> Reasons;  // action, its guard's text
    };
    // In the last row the event is idle, so "special.stop" would have a reason of its own. Getting
    // the store message instead shows that the base reason is asked first. The guest row shows
    // which actions do not need the host.
    const std::vector<Case> cases{
        {"host, idle", true, std::nullopt, SpecialEventPhase::Idle,
         {{"claw.restock", ""}, {"special.start.sale", ""}, {"special.stop", "没有运行中的事件。"},
          {"random-events.summon.event.thief", ""}}},
        {"host, running", true, std::nullopt, SpecialEventPhase::Active,
         {{"special.start.sale", "已有事件运行或收尾中。"}, {"special.stop", ""}}},
        {"guest", false, std::nullopt, SpecialEventPhase::Idle,
         {{"claw.restock", "仅房主可操作。"}, {"growth.all", "仅房主可操作。"}, {"growth.node", "仅房主可操作。"},
          {"special.start.sale", "仅房主可调度特殊事件。"}, {"random-events.summon.event.thief", ""},
          {"economy.grant.Primary", ""}}},
        {"not in a store", true, std::string("请先进入店铺。"), SpecialEventPhase::Idle,
         {{"claw.restock", "请先进入店铺。"}, {"special.stop", "请先进入店铺。"},
          {"random-events.summon.event.thief", "请先进入店铺。"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        host = c.Host;
        baseReason = c.Base;
        special->Phase = c.Phase;
        for (const auto& [id, reason] : c.Reasons) {
            EXPECT_EQ(Action(id)->UnavailableReason(), reason) << id;
            // An action with a reason is also run, to show that the registry refuses it with the
            // very text its guard gives. Passing confirmed as true rules out the confirmation
            // check as the cause.
            if (!reason.empty()) {
                EXPECT_EQ(Run(id, std::nullopt, true), reason) << id;
            }
        }
    }
    EXPECT_TRUE(sent.empty()) << "no unavailable action sent anything";
}

// The expected request ids depend on the order of the rows. The start action draws r0 and the four
// growth rows r1 to r4. The claw restock draws none, so the summon gets r5. An unconfirmed run and
// refused levels draw none either, which leaves r6 for the level command at the end.
TEST_F(GmCatalogTest, ActionsSendTheirCommandsAsTheHostReadsThem) {
    special->Phase = SpecialEventPhase::Idle;
    struct Case {
        const char* Id;
        std::optional<std::string> Value;
        std::uint16_t Type;
        std::uint16_t Schema;
        std::string Payload;  // exact, or a part of it when it starts with '~'
    };
    const std::vector<Case> cases{
        {"special.start.thieves", std::nullopt, 1800, 1, R"({"RequestId":"r0","EventId":"special.thieves"})"},
        {"growth.node", std::string("  手推车 "), 730, 4, R"(~"Action":6,"Id":"手推车")"},
        {"growth.level", std::string("12"), 730, 4, R"(~"Action":7,"Id":"12")"},
        {"growth.tree.yard", std::nullopt, 730, 4, R"(~"Action":6,"Id":"tree.yard")"},
        {"growth.all", std::nullopt, 730, 4, R"(~"Action":7,"Id":"50")"},
        {"claw.restock", std::nullopt, 298, 12, R"(~"Action":10)"},
        {"random-events.summon.event.thief", std::nullopt, 236, 1, R"({"requestId":"r5","eventId":"event.thief"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Id);
        const auto before = sent.size();
        // Confirmed for every row because "growth.all" requires it; the flag makes no difference
        // to actions that ask for no confirmation.
        EXPECT_EQ(Run(c.Id, c.Value, true), "");
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back().TypeId, c.Type);
        EXPECT_EQ(sent.back().Schema, c.Schema);
        // The marker is cut off before the search. Partial rows leave out the rest of the record,
        // such as the request id.
        if (c.Payload.starts_with('~')) {
            EXPECT_NE(sent.back().Payload.find(c.Payload.substr(1)), std::string::npos) << sent.back().Payload;
        } else {
            EXPECT_EQ(sent.back().Payload, c.Payload);
        }
    }
    // The same action went through above with confirmation, so the missing flag is the sole reason
    // for this refusal.
    EXPECT_EQ(Run("growth.all"), "请先确认此操作。");

    // One value for each way to fail: zero is out of range, a sign, a space and a dot are not
    // digits, and the last is empty. SetLevelAsync is called directly, as the registered catalogue
    // has no level command.
    for (const char* level : {"0", "+3", " 3", "3.0", ""}) {
        EXPECT_EQ(FailureOf(controller.SetLevelAsync(level)), "请输入有效的正整数等级。") << level;
    }
    const auto before = sent.size();
    EXPECT_EQ(FailureOf(controller.SetLevelAsync("7")), "");
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().TypeId, 271);
    EXPECT_EQ(sent.back().Payload, R"({"RequestId":"r6","Level":7})");
}

TEST_F(GmCatalogTest, StateChangesOnlyAfterTheHostAccepted) {
    // The claw toggle: a refusal keeps the state and the caption.
    refusal = "当前版本不支持开发操作。";
    // The refused command still reached the submission; what must not change is the flag and the
    // caption read below.
    EXPECT_EQ(Run("claw.unlimited"), "当前版本不支持开发操作。");
    EXPECT_FALSE(controller.ClawUnlimitedEnabled());
    EXPECT_EQ(Action("claw.unlimited")->Caption(), "无限抓娃娃机：已关闭");
    refusal.reset();
    EXPECT_EQ(Run("claw.unlimited"), "");
    EXPECT_TRUE(controller.ClawUnlimitedEnabled());
    EXPECT_NE(sent.back().Payload.find(R"("DevelopmentEnabled":true)"), std::string::npos);
    EXPECT_EQ(Action("claw.unlimited")->Caption(), "无限抓娃娃机：已开启");
    // With the flag now on, the next accepted run has to ask for the opposite value.
    EXPECT_EQ(Run("claw.unlimited"), "");
    EXPECT_NE(sent.back().Payload.find(R"("DevelopmentEnabled":false)"), std::string::npos);

    // The special status reports and sends nothing; stop reads the state again when it runs.
    const auto before = sent.size();
    // An active event with a run id gives the status label all three of its parts; the event id
    // appears as the name here.
    special->Phase = SpecialEventPhase::Active;
    special->RunId = "run-7";
    special->EventId = "special.sale";
    EXPECT_EQ(Run("special.status"), "");
    EXPECT_EQ(controller.Registry()->Progress(), "special.sale · 运行中 · run-7");
    // Takes the state away altogether. The caption and the guard read it afresh, so both change at
    // once.
    special.reset();
    EXPECT_EQ(Action("special.status")->Caption(), "当前事件：未连接");
    EXPECT_EQ(FailureOf(controller.Registry()->ExecuteAsync("special.stop")), "没有运行中的事件。");
    EXPECT_EQ(sent.size(), before);
}

// The panel's guards are a courtesy: the host's special event handlers admit only the host's own player, and a
// release host has no handler at all.
TEST(GmCatalogHostCheck, TheHostDecidesOnSpecialEvents) {
    for (const bool developmentHost : {true, false}) {
        SCOPED_TRACE(developmentHost ? "development host" : "release host");
        // Server and rules are handed to the authority by address and declared before it, so they
        // are destroyed after it.
        std::vector<SpecialEvents::Shared::SpecialEventRuleData> rules{
            SpecialEvents::Testing::EventRow("special.thieves", 10, 5)};
        Server::Entry::AuthorityServerEntry server(std::nullopt, 4, 30.0, 2048, 4194304);
        auto world = std::make_shared<SpecialEvents::Testing::ScriptedEventDay>();
        // The day is open and not finished, the setting in which the development host accepts a
        // start below. A refusal there thus comes down to who is asking.
        world->open = true;
        world->finished = false;
        SpecialEvents::Server::SpecialEventAuthority authority(&server, world, &rules, developmentHost);
        ASSERT_TRUE(server.InitializeAsync({}).IsCompletedSuccessfully());
        ASSERT_TRUE(server.StartAsync({}).IsCompletedSuccessfully());
        server.ActivateSession();
        Server::Testing::AuthorityCommandDriver driver(server);
        driver.Ready("host");
        driver.Ready("guest");

        // The submission reads this by reference, so assigning it changes the sender of the next
        // command while the panel stays the same.
        std::string player;
        int nextId = 0;
        GmPanelController controller(
            true,
            [&](std::uint16_t type, std::uint16_t schema, std::string payload) -> Task<std::string> {
                const auto outcome = driver.Send(player, type, schema, std::move(payload));
                // Turns the host's refusal into a faulted task carrying its reason, the form in
                // which the fixture's scripted refusals arrive too.
                if (!outcome.Accepted()) {
                    return Task<std::string>::FromException(Foundation::InvalidOperationError(outcome.Result.Reason));
                }
                return Foundation::Threading::FromResult(std::string());
            },
            [&] { return "req" + std::to_string(nextId++); });
        controller.SetHostCheck([] { return true; });  // a panel that believes it is the host
        controller.SetSpecialEvent([&] { return std::optional<SpecialEventState>(authority.Capture()); });
        controller.RegisterSpecialEventActions();

        player = "guest";
        // The panel's guard passes, since it claims to be the host and the event is idle. The
        // failure therefore comes from the server, and the phase shows that nothing was started.
        EXPECT_NE(FailureOf(controller.Registry()->ExecuteAsync("special.start.thieves")), "");
        EXPECT_EQ(authority.Capture().Phase, SpecialEventPhase::Idle);
        player = "host";
        const std::string hostRun = FailureOf(controller.Registry()->ExecuteAsync("special.start.thieves"));
        // The same action from the host's own player starts the event on a development host and is
        // refused on a release host.
        EXPECT_EQ(hostRun.empty(), developmentHost) << hostRun;
        EXPECT_EQ(authority.Capture().Phase, developmentHost ? SpecialEventPhase::Active : SpecialEventPhase::Idle);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Social::Gm
