/*
 * Runs the GM panel controller's currency grants against a real economy authority and checks where
 * each one is stopped. The fixture's submit function records a command before it passes it to the
 * room, so `sent` counts what got past the controller, refused commands included, and the room's
 * balance shows that no money moved. Nothing has to be stepped, because the submit function
 * answers with a task that is already complete. The last test checks the schema versions without
 * the fixture.
 */
#include <gtest/gtest.h>

#include "features/economy/server/economy_authority_for_tests.hpp"
#include "features/social/gm/gm_panel_controller.hpp"
#include "core/foundation/error_message_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm {
namespace {

using Economy::Shared::EconomyCurrencyId;
using Foundation::Testing::MessageOf;

// Empty for a task that succeeded or is still pending, so matching an expected text also proves
// that the task failed.
std::string FailureOf(const Task<void>& task) {
    return task.IsFaulted() ? MessageOf([&] { task.Result(); }) : std::string();
}

struct Sent {
    std::uint16_t TypeId;
    std::uint16_t Schema;
    std::string Payload;
};

// A controller whose commands go to a real economy authority as player p1; a refusal fails the submission
// with the host's reason, as the store's client submission does.
class GmGrantFlow : public ::testing::Test {
protected:
    GmPanelController Make(bool developmentBuild) {
        // Built straight into the caller's variable, as the deleted copy constructor requires. The
        // functions capture the fixture, so a controller must not outlive it.
        return GmPanelController(
            developmentBuild,
            [this](std::uint16_t typeId, std::uint16_t schema, std::string payload) -> Task<std::string> {
                // The payload is copied here because the next line moves it into the room.
                sent.push_back({typeId, schema, payload});
                const auto outcome = room.Send(typeId, std::move(payload), schema);
                if (!outcome.Accepted()) {
                    return Task<std::string>::FromException(Foundation::InvalidOperationError(outcome.Result.Reason));
                }
                return Foundation::Threading::FromResult(std::string());
            },
            [this] { return "0123456789abcdef0123456789abcde" + std::to_string(nextId++); },
            [this] { return baseReason; });
    }

    std::int64_t Primary() const { return room.Authority.GetBalance(EconomyCurrencyId::Primary); }

    Economy::Server::Testing::EconomyRoom room{Economy::Server::Testing::EconomyState(1000, 0)};
    std::vector<Sent> sent;
    // The last digit of the next request id: 31 fixed digits and this one make the required 32,
    // which holds for ten ids, 0 to 9.
    int nextId = 0;
    std::optional<std::string> baseReason;
};

TEST_F(GmGrantFlow, GrantActionParsesExactlyAndTheHostRefusesIt) {
    GmPanelController controller = Make(true);
    ASSERT_NE(controller.Registry(), nullptr);
    controller.RegisterCurrencyGrant(EconomyCurrencyId::Primary, "发现金", "输入金额", "100");
    controller.RegisterCurrencyGrant(EconomyCurrencyId::Secondary, "发钻石", "输入数量", "10");
    GmActionRegistry& registry = *controller.Registry();
    const auto actions = registry.GetActions();
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0]->Id(), "economy.grant.Primary");
    EXPECT_EQ(actions[0]->InputDefault(), "100");
    // Without text input the panel gives its value field the decimal content type.
    EXPECT_FALSE(actions[0]->AcceptTextInput);

    EXPECT_EQ(FailureOf(registry.ExecuteAsync("economy.grant.Primary", false, std::string("0.001"))),
              "主货币最多输入两位小数。");
    EXPECT_EQ(FailureOf(registry.ExecuteAsync("economy.grant.Secondary", false, std::string("1.5"))),
              "次货币请输入整数。");
    // The default "100" is what the panel puts in its field; a run without a value does not fall
    // back on it.
    EXPECT_EQ(FailureOf(registry.ExecuteAsync("economy.grant.Primary")), "请输入有效的正数金额。");
    EXPECT_TRUE(sent.empty());

    // The panel's guard is only a courtesy: no host has a handler for the grant, so it fails with the
    // processor's reason and no money moves.
    EXPECT_EQ(FailureOf(registry.ExecuteAsync("economy.grant.Primary", false, std::string("12.34"))),
              "Unknown command type.");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].TypeId, 223);
    EXPECT_EQ(sent[0].Schema, 1);
    // 12.34 goes out in hundredths, as 1234. The id ends in 0, so the entries refused above drew
    // no id.
    EXPECT_EQ(sent[0].Payload, R"({"RequestId":"0123456789abcdef0123456789abcde0","Currency":1,"Amount":1234})");
    EXPECT_EQ(FailureOf(registry.ExecuteAsync("economy.grant.Secondary", false, std::string("5"))),
              "Unknown command type.");
    EXPECT_EQ(Primary(), 1000);
    EXPECT_EQ(room.Authority.GetBalance(EconomyCurrencyId::Secondary), 0);

    baseReason = "请先进入店铺。";
    EXPECT_EQ(FailureOf(registry.ExecuteAsync("economy.grant.Primary", false, std::string("5"))), "请先进入店铺。");
    // Called past the registry, the controller still applies the base guard itself.
    EXPECT_EQ(FailureOf(controller.GrantCurrencyAsync(EconomyCurrencyId::Primary, "5")), "请先进入店铺。");
    // These are the two grants the host refused; the two stopped by the base guard did not reach
    // the submit function.
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_FALSE(registry.IsBusy());
}

// A release build registers nothing and sends nothing; a host refuses a grant that a development client sends
// anyway.
TEST_F(GmGrantFlow, ReleaseBuildIsInertOnBothSides) {
    GmPanelController release = Make(false);
    EXPECT_EQ(release.Registry(), nullptr);
    release.RegisterCurrencyGrant(EconomyCurrencyId::Primary, "发现金", "输入金额", "100");
    EXPECT_EQ(FailureOf(release.GrantCurrencyAsync(EconomyCurrencyId::Primary, "5")),
              GmPanelController::ReleaseRefusal);
    EXPECT_TRUE(sent.empty());

    GmPanelController development = Make(true);
    EXPECT_EQ(FailureOf(development.GrantCurrencyAsync(EconomyCurrencyId::Primary, "5")), "Unknown command type.");
    // Both controllers write to the same list, so this one entry is the development client's.
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(Primary(), 1000);
}

TEST(GmPanelController, SchemaVersionsOfTheGmCommands) {
    // The last three rows stand for the default version, 1.
    const std::pair<std::uint16_t, std::uint16_t> rows[] = {{298, 12}, {302, 4}, {730, 4}, {663, 6},
                                                            {223, 1},  {271, 1}, {1800, 1}};
    for (const auto& [typeId, schema] : rows) {
        EXPECT_EQ(GmPanelController::SchemaVersionFor(typeId), schema) << typeId;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Social::Gm
