// The wardrobe in the running store: the reach and recovery an outfit gives, the equip test's order and texts,
// and a guest who brings its wardrobe, is refused a change of clothes while holding the pricing gun, and changes
// once its hands are empty, the host then timing its recovery and allowing its arrests by the new outfit.

#include "session/store_day/wiring/wardrobe/wardrobe_wiring.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "core/crypto/random.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/player/replication/player_pose_wire_contract.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/combat/combat_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Personal::Shared::WardrobeRequest;
using Features::Personal::Shared::WardrobeWire;
using Testing::StoreRoom;
using W = WardrobeWiring;

TEST(WardrobeWiringRules, ReachGrowsForBoxesAndLanesOnlyAndNeverPassesEightMetres) {
    struct Case {
        const char* Name;
        float MaxDistance;
        bool BoxOrLane;
        std::int32_t Bonus;
        float Reach;
    };
    for (const Case c : {Case{"a box at 6 m with 50 % is cut to 8 m, not 9 m", 6.0f, true, 50, 8.0f},
                         Case{"an unrelated 10 m target is cut to 8 m", 10.0f, false, 50, 8.0f},
                         Case{"a box at 4 m with 50 %", 4.0f, true, 50, 6.0f},
                         Case{"an unrelated target keeps its distance", 4.0f, false, 50, 4.0f},
                         Case{"no bonus", 6.0f, true, 0, 6.0f}}) {
        SCOPED_TRACE(c.Name);
        EXPECT_FLOAT_EQ(W::InteractionReach(c.MaxDistance, c.BoxOrLane, c.Bonus), c.Reach);
    }
}

TEST(WardrobeWiringRules, RecoveryIsShortenedByTheOutfitAndLastsAtLeastOneMillisecond) {
    struct Case {
        std::optional<std::int32_t> Reduction;
        std::int32_t Milliseconds;
        std::int32_t Expected;
    };
    for (const Case c : {Case{40, 3000, 1800}, Case{100, 3000, 1}, Case{std::nullopt, 3000, 3000}, Case{0, 3000, 3000},
                         Case{15, 3000, 2550}, Case{90, 5, 1}}) {
        SCOPED_TRACE(c.Reduction.value_or(-1));
        DataTables::WardrobeItemData effects;
        effects.RecoveryReductionPercent = c.Reduction.value_or(0);
        EXPECT_EQ(W::WardrobeDuration(c.Reduction ? &effects : nullptr, c.Milliseconds), c.Expected);
    }
}

TEST(WardrobeWiringRules, TheEquipTestAnswersTheFirstReasonInItsOrder) {
    struct Case {
        W::EquipFacts Facts;
        std::optional<std::string_view> Reason;
    };
    for (const Case c : {Case{{true, true, true, true, true}, W::AtClawMachine},
                         Case{{true, false, false, true, false}, W::AtClawMachine},
                         Case{{false, true, false, true, false}, W::KnockedDown},
                         Case{{false, false, true, true, true}, W::AtBeggingStall},
                         Case{{false, false, false, true, true}, W::Holding},
                         Case{{false, false, false, false, true}, W::AtCheckout},
                         Case{{}, std::nullopt}}) {
        const auto reason = W::EquipBlock(c.Facts);
        SCOPED_TRACE(reason.value_or("(allowed)"));
        ASSERT_EQ(reason.has_value(), c.Reason.has_value());
        if (reason) {
            EXPECT_EQ(*reason, *c.Reason);
        }
    }
    EXPECT_EQ(W::AtClawMachine, "请先离开抓娃娃机");
    EXPECT_EQ(W::KnockedDown, "倒地时不能换装");
    EXPECT_EQ(W::AtBeggingStall, "请先结束摆摊");
    EXPECT_EQ(W::Holding, "请先放下手持物品");
    EXPECT_EQ(W::AtCheckout, "请先离开收银台");
}

// Beside the stored pricing gun (-3.2, 1.05, 3.35).
constexpr Engine::Vec3 GunSide{-3.2f, 0.0f, 3.35f};
constexpr std::string_view Gun = "tool.pricing_gun.1";

Testing::StoreRoomOptions WardrobeOptions() {
    Testing::StoreRoomOptions options;
    options.Rules.WardrobeRows = DataTables::Testing::DefaultCatalog().Load<DataTables::WardrobeItemData>("wardrobe");
    // Without careers the store runs no personal progress, so the wardrobe comes by its own import (303).
    options.Balance = Testing::StoreBalance([](Json::Value& row) {
        Testing::Tables::Set(Testing::Tables::Child(row, "Features"), "CareerProgress",
                             Json::Value::Bool(false));
    });
    return options;
}

class WardrobeWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        room.emplace(WardrobeOptions());
        room->AddHost();
        room->AddGuest("guest1");
        room->StartHost();
        room->Join(room->Guest());
    }

    WardrobeWiring& Guest() { return room->Guest().Store->Wardrobe(); }
    WardrobeWiring& Host() { return room->Host().Store->Wardrobe(); }

    // The guest's wardrobe as it brings it into the store: the astronaut worn, the boxer owned.
    void BringWardrobe() {
        auto profile = Guest().Rules()->NewProfile("guest1");
        profile.Revision = 1;
        profile.GenderSelected = true;
        profile.Owned.push_back("outfit-astronaut");
        profile.Owned.push_back("outfit-boxer");
        profile.Look->OutfitId = "outfit-astronaut";
        WardrobeRequest request;
        request.RequestId = Crypto::NewGuidHex();
        request.Profile = profile;
        ASSERT_TRUE(room->Guest().Composition->Client()->TrySubmitIntent(
            {WardrobeWire::ImportPersonal, WardrobeWire::Schema,
             Networking::Protocol::Mapping::RecordJson::Write(request)}));
        ASSERT_TRUE(room->StepUntil([&] {
            const auto* effects = Guest().LocalWardrobeEffects();
            return effects != nullptr && effects->Id == "outfit-astronaut";
        }, 5.0)) << "the guest's wardrobe reaches its replica";
    }

    void StandBesideTheGun() {
        auto& router = room->Guest().Router();
        Networking::Protocol::EphemeralMessage pose;
        pose.EntityId = router.LocalPlayerId();
        pose.StateTypeId = Features::Player::Replication::PlayerPoseWireContract::StateTypeId;
        pose.StateSchemaVersion = Features::Player::Replication::PlayerPoseWireContract::SchemaVersion;
        char payload[96];
        std::snprintf(payload, sizeof payload, "{\"x\":%.3f,\"y\":0.000,\"z\":%.3f,\"yw\":0.0}",
                      static_cast<double>(GunSide.x), static_cast<double>(GunSide.z));
        pose.Payload = payload;
        for (int i = 0; i < 3; ++i) {
            pose.Sequence = ++poses;
            router.TrySetLatestClientEphemeral(pose);
            room->StepFor(0.25);
        }
    }

    // The guest's equip request and the tip it ends with.
    std::string Equip(std::string_view item) {
        EXPECT_TRUE(Guest().EquipWardrobe(item));
        EXPECT_TRUE(room->StepUntil([&] { return !Guest().RequestInFlight(); }, 5.0));
        return Guest().LastTip();
    }

    std::optional<StoreRoom> room;
    std::uint64_t poses = 0;
};

TEST_F(WardrobeWiringTest, AGuestChangesClothesOnlyWithEmptyHandsAndTheHostUsesTheNewOutfit) {
    EXPECT_FALSE(Guest().EquipWardrobe("outfit-boxer"));
    EXPECT_EQ(Guest().LastTip(), W::AwaitSync) << "nothing is sent before the host holds the guest's wardrobe";
    BringWardrobe();

    // The astronaut's reach bonus (10 %) grows a product box's reach, not another target's, and is cut at 8 m.
    // Only the host has a scene on the bench; the targets may stand in any.
    auto scene = room->Host().Engine->Scenes().ActiveScene();
    auto& box = scene.CreateObject("Box");
    box.AddComponent<Features::Interaction::CarryableEntity>().SetSceneValues(
        "box.reach", Features::Interaction::CarryableKind::ProductBox, "", "");
    auto& boxTarget = box.AddComponent<Features::Interaction::InteractionTarget>();
    boxTarget.SetSceneValues("box.reach", "", "", 6.0f);
    auto& door = scene.CreateObject("Door").AddComponent<Features::Interaction::InteractionTarget>();
    door.SetSceneValues("door.reach", "", "", 10.0f);
    EXPECT_FLOAT_EQ(Guest().WardrobeInteractionReach(boxTarget), 6.6f);
    EXPECT_FLOAT_EQ(Guest().WardrobeInteractionReach(door), 8.0f);

    auto& inventory = *room->Guest().Inventory->Client();
    StandBesideTheGun();
    ASSERT_TRUE(inventory.TryPickup(StoreRoom::NewRequestId(), Gun));
    ASSERT_TRUE(room->StepUntil([&] {
        return room->Host().Inventory->Authority()->GetCarry("guest1").HeldEntityId == Gun;
    }, 5.0));
    EXPECT_EQ(Guest().LocalBonuses(), (std::pair<std::int32_t, std::int32_t>{10, 0}))
        << "the carry bonus needs a product box in hand, not a tool";
    EXPECT_EQ(Equip("outfit-boxer"), W::Holding);
    EXPECT_EQ(Guest().LocalWardrobeEffects()->Id, "outfit-astronaut");

    Features::Inventory::Shared::InventoryPositionDto at;
    at.X = GunSide.x + 0.5f;
    at.Y = 0.5f;
    at.Z = GunSide.z - 0.25f;
    ASSERT_TRUE(inventory.TryDrop(StoreRoom::NewRequestId(), Gun, at, {}, false));
    ASSERT_TRUE(room->StepUntil([&] {
        return room->Host().Inventory->Authority()->GetCarry("guest1").HeldEntityId.empty();
    }, 5.0));
    auto& effects = room->Host().Store->Services();  // what combat asks of the outfit
    EXPECT_EQ(effects.RecoveryMilliseconds("guest1", 3000), 3000) << "the astronaut does not shorten a recovery";
    EXPECT_FALSE(effects.CanArrestBarehanded("guest1"));

    ASSERT_TRUE(Guest().EquipWardrobe("outfit-boxer"));
    EXPECT_FALSE(Guest().EquipWardrobe("outfit-astronaut")) << "one request at a time";
    EXPECT_EQ(Guest().LastTip(), W::AwaitSync);
    ASSERT_TRUE(room->StepUntil([&] { return !Guest().RequestInFlight(); }, 5.0));
    EXPECT_EQ(Guest().LastTip(), W::Changed);
    ASSERT_TRUE(room->StepUntil([&] { return Guest().LocalWardrobeEffects()->Id == "outfit-boxer"; }, 5.0));
    EXPECT_EQ(effects.RecoveryMilliseconds("guest1", 3000), 2550) << "the boxer's 15 %";
    EXPECT_TRUE(effects.CanArrestBarehanded("guest1"));
    EXPECT_EQ(Guest().LocalBonuses(), (std::pair<std::int32_t, std::int32_t>{0, 0}));
    EXPECT_FALSE(room->Host().Server().Commands().IsFaulted());
}

// Sweeping without a broom comes from the outfit's career: with a career that allows it (here the astronaut's, at
// a 1 s hold) the host lets the guest sweep bare-handed while its hands are empty and the guest's cleaning offers
// it with the career's hold; without the career neither, and the hold is the default 2 s.
TEST_F(WardrobeWiringTest, ACareerThatCleansBarehandedLetsTheGuestSweepWithEmptyHands) {
    BringWardrobe();
    auto& host = room->Host().Store->Services();
    auto& guest = room->Guest().Store->Services();
    EXPECT_FALSE(host.CanCleanBarehanded("guest1")) << "the astronaut's own row does not sweep";
    EXPECT_FALSE(guest.LocalCanCleanBarehanded());
    EXPECT_FLOAT_EQ(guest.LocalCleaningHoldSeconds(), 2.0f);

    std::vector<std::string> asked;
    const auto career = [&asked](const std::string& player, const std::string& outfit, bool onHost) {
        asked.push_back(player + "/" + outfit + (onHost ? "/host" : "/device"));
        Features::Personal::Shared::CareerResolvedEffects effects;
        effects.Enabled = true;
        effects.Effects.CanCleanBarehanded = outfit == "outfit-astronaut";
        effects.CleaningHoldMilliseconds = 1000;
        return std::optional<Features::Personal::Shared::CareerResolvedEffects>(effects);
    };
    host.CareerEffects = career;
    guest.CareerEffects = career;
    EXPECT_TRUE(host.CanCleanBarehanded("guest1"));
    EXPECT_TRUE(guest.LocalCanCleanBarehanded());
    EXPECT_FLOAT_EQ(guest.LocalCleaningHoldSeconds(), 1.0f);
    EXPECT_NE(std::find(asked.begin(), asked.end(), "guest1/outfit-astronaut/host"), asked.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), "guest1/outfit-astronaut/device"), asked.end());

    StandBesideTheGun();
    ASSERT_TRUE(room->Guest().Inventory->Client()->TryPickup(StoreRoom::NewRequestId(), Gun));
    ASSERT_TRUE(room->StepUntil([&] {
        return room->Host().Inventory->Authority()->GetCarry("guest1").HeldEntityId == Gun;
    }, 5.0));
    EXPECT_FALSE(host.CanCleanBarehanded("guest1")) << "not with the pricing gun in hand";
    host.CareerEffects = nullptr;
    guest.CareerEffects = nullptr;
}

// The customers the store received are counted as they come in, with the store progression of the day, and the
// count travels to every device; a count that goes back is refused.
TEST_F(WardrobeWiringTest, TheStoreCountsTheCustomersItReceivesAsTheyComeIn) {
    auto& host = room->Host();
    room->PriceAndOpen(room->Guest());
    const auto entered = [&] { return host.Store->StoreDayAuthority()->CaptureSnapshot().EnteredCustomers; };
    ASSERT_TRUE(room->StepUntil([&] { return entered() >= 2; }, 90.0)) << "customers come in";
    ASSERT_TRUE(room->StepUntil([&] {
        const auto& mirrored = Guest().Replica()->Snapshot();
        return mirrored.Customers >= 2 && mirrored.Seen >= 2;
    }, 10.0)) << "the count follows the entered customers";
    const auto counted = Host().Authority()->Capture();
    EXPECT_EQ(counted.Day, 1);
    EXPECT_LE(counted.Seen, entered());
    EXPECT_EQ(counted.Customers, counted.Seen) << "the store's first day";
    EXPECT_EQ(Guest().Replica()->Snapshot().Customers, counted.Customers);

    // The count of another day than the store's joins nothing; a count going back refuses the progression.
    EXPECT_TRUE(Host().PlanCustomersReceived(counted.Day + 1).Events().empty());
    auto& services = host.Store->Services();
    const auto received = services.CustomersReceived;
    services.CustomersReceived = [&](std::int32_t day) { return Host().Authority()->Observe(day, 0); };
    EXPECT_FALSE(services.Progression(1, 0, false, 0).Accepted());
    services.CustomersReceived = received;
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
