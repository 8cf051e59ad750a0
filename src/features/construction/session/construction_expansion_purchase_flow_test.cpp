#include "features/construction/session/construction_expansion_purchase_flow.hpp"

#include <gtest/gtest.h>

#include "features/construction/client/testing/construction_room_for_tests.hpp"

namespace Quorvane::Pellowick::Construction::Session {
namespace {

using Client::Testing::ConstructionRouterRoom;

TEST(ConstructionExpansionPurchaseFlowTest, GuestBuysTheNextExpansion) {
    ConstructionRouterRoom room(400000);
    std::int32_t maximum = 0;
    room.Authority.BindExpansionProgression([&] { return maximum; });
    room.StartHost();
    auto& guest = room.JoinGuest("guest");
    ASSERT_TRUE(room.StepUntil([&] { return guest.Replica->Expansion().has_value(); }));

    std::vector<std::string> tips;
    int ids = 0;
    ConstructionExpansionPurchaseFlow flow(
        guest.Client.get(),
        [&] {
            Shared::StoreExpansionPurchaseState state;
            state.Rules = &room.Catalog->ExpansionRules();
            state.Progress = guest.Replica->Expansion() ? &*guest.Replica->Expansion() : nullptr;
            state.ProgressionReady = true;
            state.MaximumExpansionSequence = maximum;
            state.RequiredLevel = [](std::int32_t number) { return number + 1; };
            state.PrimaryCents = guest.Cash();
            return state;
        },
        [&](std::string_view tip) { tips.emplace_back(tip); }, [&] { return "expansion." + std::to_string(++ids); });

    // Below the level: the tip names it and nothing is sent.
    EXPECT_FALSE(flow.Purchase(1));
    EXPECT_EQ(tips.back(), "需要店铺 Lv.2");
    maximum = 8;
    // Without the management right the page shows the lock and the device refuses before sending.
    bool manages = false;
    guest.Client->SetManagementAccess([&] { return manages; });
    EXPECT_EQ(flow.BlockReason(), "需要房主开启管理权限");
    EXPECT_FALSE(flow.Purchase(1));
    EXPECT_FALSE(flow.InFlight());
    EXPECT_EQ(tips.back(), "需要房主开启管理权限");
    tips.pop_back();
    manages = true;
    EXPECT_EQ(flow.BlockReason(), "");
    EXPECT_FALSE(flow.Purchase(3));  // not the next one: nothing sent, nothing shown
    EXPECT_EQ(tips.size(), 1u);

    ASSERT_TRUE(flow.Purchase(1));
    EXPECT_TRUE(flow.InFlight());
    EXPECT_FALSE(flow.Purchase(1));  // a second tap while in flight sends nothing
    ASSERT_TRUE(room.StepUntil([&] { return !flow.InFlight(); }));
    EXPECT_EQ(flow.LastError(), std::nullopt);
    ASSERT_TRUE(room.StepUntil([&] { return guest.Replica->Expansion()->OpenedCount == 1; }));

    // Money runs short on the device first: the same reason the host gives, before anything is sent.
    EXPECT_EQ(flow.BlockReason(), "资金不足");
    EXPECT_FALSE(flow.Purchase(2));
    EXPECT_EQ(tips.back(), "资金不足");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Session
