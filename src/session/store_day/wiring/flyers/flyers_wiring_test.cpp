// The entrance flyers in the running store: the rack's label counts down the day's allowance, a stack is taken
// within the rack's reach and not beyond it, and the rack's label follows on every device.

#include "session/store_day/wiring/flyers/flyers_wiring.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include "features/player/replication/player_pose_wire_contract.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Flyers::Shared::FlyerAction;
using Testing::StoreRoom;

// StandAt offsets only x from this point and sends y 0, so the distance from guest to rack is
// exactly the metres asked for.
constexpr Engine::Vec3 RackAt{0.0f, 0.0f, -4.0f};

// Puts the rack into the room's scene through the ExtendScene hook. The view gets the object's own
// transform as its first reference and null for the other four, which is enough for the label and
// reach checked here.
Testing::StoreRoomOptions RackOptions() {
    Testing::StoreRoomOptions options;
    options.ExtendScene = [](Engine::Scene scene) {
        auto& object = scene.CreateObject("[FlyerRack]");
        object.GetTransform().SetPosition(RackAt);
        auto& rack = object.AddComponent<Features::Flyers::Client::FlyerRackView>();
        rack.SetSceneReferences(&object.GetTransform(), nullptr, nullptr, nullptr, nullptr);
    };
    return options;
}

// What is left is limit minus used minus held: 200 - 150 - 20 gives 30. In the third case 200 -
// 190 - 20 would be -10, and the label shows 0. The last case repeats the first one's numbers with
// localHolds set, so the return label wins whatever is left.
TEST(FlyerRackLabelTest, TheRackOffersWhatIsLeftOfTheDay) {
    struct Case {
        std::int32_t Limit;
        std::int32_t Used;
        std::int64_t Held;
        bool LocalHolds;
        std::string Label;
    };
    for (const auto& c : {Case{200, 150, 20, false, "领取传单（剩30）"},
                          Case{200, 0, 0, false, "领取传单（剩200）"},
                          Case{200, 190, 20, false, "领取传单（剩0）"},
                          Case{200, 150, 20, true, "归还传单"}}) {
        EXPECT_EQ(FlyersWiring::RackLabel(c.Limit, c.Used, c.Held, c.LocalHolds), c.Label)
            << c.Limit << "/" << c.Used << "/" << c.Held;
    }
}

class FlyersWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        room.emplace(RackOptions());
        room->AddHost();
        room->AddGuest("guest1");
        room->StartHost();
        room->Join(room->Guest());
        // Listens on the guest's client, the one that sends the intents. The type check keeps
        // results of other commands out of reasons, so an entry there is an answer to a flyer
        // intent.
        results = room->Guest().Composition->Client()->CommandCompleted().Subscribe(
            [this](const Pellowick::Client::Entry::ClientCommandResultNotification& done) {
                if (done.Command.CommandTypeId == Features::Flyers::Shared::FlyerWire::Command) {
                    reasons.push_back(done.Result.Reason);
                }
            });
    }
    // The guest stands `metres` from the rack along +x; each pose a little later than the last.
    void StandAt(float metres) {
        auto& router = room->Guest().Router();
        Networking::Protocol::EphemeralMessage pose;
        pose.EntityId = router.LocalPlayerId();
        pose.StateTypeId = Features::Player::Replication::PlayerPoseWireContract::StateTypeId;
        pose.StateSchemaVersion = Features::Player::Replication::PlayerPoseWireContract::SchemaVersion;
        char payload[96];
        std::snprintf(payload, sizeof payload, "{\"x\":%.3f,\"y\":0.000,\"z\":%.3f,\"yw\":0.0}",
                      static_cast<double>(RackAt.x + metres), static_cast<double>(RackAt.z));
        pose.Payload = payload;
        // Sequence comes from a fixture member, so it keeps rising across calls: the first call
        // sends 1 to 3, the next 4 to 6. Restarting at 1 would break the rule that each pose is
        // later than the last. The room steps 0.25 after each send, so the host has time to
        // receive the position before an intent follows.
        for (int i = 0; i < 3; ++i) {
            pose.Sequence = ++poses;
            router.TrySetLatestClientEphemeral(pose);
            room->StepFor(0.25);
        }
    }
    // Returns the host's rejection reason, empty when the intent was accepted. The bracketed texts
    // mark an intent refused locally or one left without an answer, so neither can pass for
    // acceptance.
    std::string Submit(FlyerAction action) {
        reasons.clear();
        if (!Guest().SubmitFlyer(action)) {
            return "(not sent)";
        }
        // Sent before the room steps, while the first intent is still waiting, so it must be
        // refused on the guest itself.
        EXPECT_FALSE(Guest().SubmitFlyer(action)) << "one flyer intent at a time";
        // Waits for the room to settle as well as for the answer, because the callers go on to
        // compare replicated counts and labels on both devices.
        EXPECT_TRUE(room->StepUntil([&] { return !reasons.empty() && room->Settled(); }, 5.0));
        return reasons.empty() ? "(no answer)" : reasons.back();
    }
    FlyersWiring& Guest() { return room->Guest().Store->Flyers(); }
    FlyersWiring& Host() { return room->Host().Store->Flyers(); }

    std::optional<StoreRoom> room;
    // Declared after room, so it is destroyed before the room whose client it listens to.
    Foundation::Subscription results;
    std::vector<std::string> reasons;
    std::uint64_t poses = 0;
};

TEST_F(FlyersWiringTest, AStackIsTakenWithinTheRacksReachAndTheLabelsFollow) {
    ASSERT_NE(Host().Rack(), nullptr);
    room->PriceAndOpen(room->Guest());
    const auto limit = room->Host().Store->StoreBalance().Flyers.DailyLimit;
    const auto reach = room->Host().Store->StoreBalance().Flyers.ServerInteractionMeters;
    const auto pickup = room->Host().Store->StoreBalance().Flyers.PickupCount;

    // Just outside the reach first, then exactly at it: the limit itself counts as within reach.
    StandAt(reach + 0.1f);
    EXPECT_EQ(Submit(FlyerAction::Take), "请靠近传单架");
    EXPECT_EQ(Guest().LocalCount(), 0);
    StandAt(reach);
    EXPECT_EQ(Submit(FlyerAction::Take), "");
    EXPECT_EQ(Guest().LocalCount(), pickup);
    EXPECT_EQ(Guest().Label(), FlyersWiring::ReturnLabel);
    // The host holds nothing, so it sees the countdown while the guest sees the return label. Held
    // flyers lower what is left even though none has been handed out yet.
    EXPECT_EQ(Host().Label(), "领取传单（剩" + std::to_string(limit - pickup) + "）");
    EXPECT_EQ(Host().Rack()->ActionText(), Host().Label());

    // The guest still stands at the reach. Returning the stack restores the full allowance, which
    // shows that taking it used nothing up.
    EXPECT_EQ(Submit(FlyerAction::Return), "");
    EXPECT_EQ(Guest().LocalCount(), 0);
    EXPECT_EQ(Host().Label(), "领取传单（剩" + std::to_string(limit) + "）");
    EXPECT_FALSE(room->Host().Server().Commands().IsFaulted());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
