// A rewarded claw grab over the real router with the real reward side: the guest imports its profile, wins an
// outfit, and the guest's claw, wardrobe, coupon and personal replicas agree with the host's authorities.

#include <gtest/gtest.h>

#include "core/runtime/testing/feature_room_for_tests.hpp"
#include "features/claw/client/claw_replica.hpp"
#include "features/claw/rewards/claw_reward_host_for_tests.hpp"
#include "features/claw/server/claw_adapter_for_tests.hpp"
#include "features/economy/client/economy_replica.hpp"
#include "features/personal/client/personal_progress_replica.hpp"
#include "features/personal/client/wardrobe_replica.hpp"
#include "features/rewarded_ads/client/rewarded_ad_replica.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Testing {
namespace {

namespace Entry = ::Quorvane::Pellowick::Client::Entry;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
namespace Replication = ::Quorvane::Pellowick::Client::Replication;
using Networking::Protocol::CommandResultStatus;
using Shared::ClawAction;
using Shared::ClawPhase;
using Shared::ClawRequest;
using Shared::ClawResult;
using Shared::ClawWire;

// One device's replicas, the client-side copies of the five authorities. They only receive data
// once `Register` has attached them to the device's registry.
struct ClawDevice : Runtime::Testing::FeatureRoomDevice {
    std::shared_ptr<Client::ClawReplica> Claw = Client::ClawReplica::Create();
    std::shared_ptr<Personal::Client::PersonalProgressReplica> Personal =
        std::make_shared<Personal::Client::PersonalProgressReplica>();
    std::shared_ptr<Personal::Client::WardrobeReplica> Wardrobe = std::make_shared<Personal::Client::WardrobeReplica>();
    std::shared_ptr<RewardedAds::Client::RewardedAdReplica> Ads = RewardedAds::Client::RewardedAdReplica::Create();
    std::shared_ptr<Economy::Client::EconomyReplica> Cash = Economy::Client::EconomyReplica::Create();

    void Register(Replication::ClientReplicaRegistry& registry) {
        Claw->Register(&registry);
        Personal->Register(registry);
        Wardrobe->Register(registry);
        Ads->Register(&registry);
        Cash->Register(&registry);
    }
};

class ClawRewardRoom {
public:
    ClawRewardHost Host;

    ClawRewardRoom() {
        // Set before the host starts. The check matters because the claw authority does not exist
        // until `Install` has run.
        Room.EachFrame = [this] {
            if (Host.Claw) {
                // Advances the machine by 16 for each room frame of 1/60 second, close to the same
                // span in milliseconds.
                Host.Claw->Tick(16);
            }
        };
        Room.StartHost([this](auto& server) { Host.Install(server); });
    }

    // Gives an empty text for an accepted command and the refusal reason otherwise, so comparing
    // with "" makes a failed assertion print the reason.
    std::string Send(ClawDevice& device, std::uint16_t type, std::uint16_t schema, const std::string& payload) {
        const auto answer = Room.Submit(device, Entry::ClientIntent{type, schema, payload});
        return answer.Result.Status == CommandResultStatus::Accepted ? "" : answer.Result.Reason;
    }
    std::string Send(ClawDevice& device, const ClawRequest& request) {
        return Send(device, ClawWire::Command, ClawWire::Schema, RecordJson::Write(request));
    }

    // Last, so the room's compositions go before the authorities they call.
    Runtime::Testing::FeatureRoom<ClawDevice> Room{1.0 / 60.0, 10.0};
};

// Works from whatever machine state it is given. The test passes the guest's replica, so it must
// wait for each change to arrive before building the next request.
ClawRequest Next(const Shared::ClawState& machine, ClawAction action, ClawPhase phase, std::int32_t prize) {
    return Server::Testing::NextRequest(machine, action, phase, prize, "connection-guest");
}

TEST(ClawRewardRoomTest, AWonOutfitReachesTheGuestsWardrobeCouponAndPersonalReplicas) {
    ClawRewardRoom room;
    auto& guest = room.Room.JoinGuest("guest");
    // An accepted answer means the host took the command, not that the guest's replicas show the
    // result; that is waited for separately below.
    for (const auto& [type, payload] : ClawRewardHost::UploadCommands(ClawRewardHost::ProfileOf("guest"))) {
        ASSERT_EQ(room.Send(guest, type, 4, payload), "");
    }
    ASSERT_TRUE(room.Room.StepUntil([&] {
        return guest.Claw->Find("claw-a").has_value() && guest.Personal->Profile("guest").has_value() && guest.Ads->IsReady;
    }));
    // Returns a fresh copy on each call. Dereferencing is valid because the wait above has already
    // seen "claw-a" in the replica.
    const auto machine = [&] { return *guest.Claw->Find("claw-a"); };
    // Copied from the host before the grab, so the prize's outfit and receipt can still be
    // compared after it has left the machine.
    const auto prizes = room.Host.Claw->CaptureSave().Machines.at(0).Prizes;
    const auto& prize = prizes.at(2);

    ASSERT_EQ(room.Send(guest, Next(machine(), ClawAction::Enter, ClawPhase::Idle, -1)), "");
    ASSERT_TRUE(room.Room.StepUntil([&] { return machine().Owner == "guest"; }));
    // The guest aims in a frame of its own, with coordinates taken from its replicated poses, and
    // only then starts the descent from that position.
    auto aim = Next(machine(), ClawAction::Frame, ClawPhase::Aiming, -1);
    aim.X = machine().Poses.at(static_cast<std::size_t>(prize.Id)).X;
    aim.Z = machine().Poses.at(static_cast<std::size_t>(prize.Id)).Z;
    ASSERT_EQ(room.Send(guest, aim), "");
    // Exact comparison of the coordinates works because the host is expected to send back the very
    // values it was given.
    ASSERT_TRUE(room.Room.StepUntil([&] { return machine().X == aim.X && machine().Z == aim.Z; }));
    auto start = Next(machine(), ClawAction::Frame, ClawPhase::Descending, -1);
    // The guest takes these numbers from its own personal replica, as a real client would, so the
    // start also proves that the replica was up to date.
    start.PersonalOperationSequence = guest.Personal->Profile("guest")->OperationSequence + 1;
    start.ExpectedPersonalRevision = guest.Personal->Profile("guest")->Revision;
    start.PersonalRequestId = "claw-start-1";
    ASSERT_EQ(room.Send(guest, start), "");
    ASSERT_TRUE(room.Room.StepUntil([&] { return machine().Phase == ClawPhase::Descending; }));
    for (const auto& [phase, held] : Server::Testing::GrabFrames(prize.Id)) {
        ASSERT_EQ(room.Send(guest, Next(machine(), ClawAction::Frame, phase, held)), "") << static_cast<int>(phase);
        // The next request is derived from the replicated machine, so moving on before this phase
        // arrives would build it from an outdated state.
        ASSERT_TRUE(room.Room.StepUntil([&] { return machine().Phase == phase; }));
    }
    ASSERT_EQ(room.Send(guest, Next(machine(), ClawAction::Complete, ClawPhase::Returning, prize.Id)), "");

    const auto& host = room.Host;
    // The replicas may catch up in different frames, so one condition waits for them all. Checking
    // after the machine's result alone could compare an old wardrobe with a new claw state.
    ASSERT_TRUE(room.Room.StepUntil([&] {
        const auto personal = guest.Personal->Profile("guest");
        return machine().Result == ClawResult::Awarded && personal && personal->Wardrobe->LastRewardId == prize.ReceiptId &&
               guest.Ads->Capture() == host.Ads.Capture() && guest.Wardrobe->Snapshot() == host.Wardrobe.Capture();
    }));
    const auto personal = *guest.Personal->Profile("guest");
    // Compares the whole profile with the host's, then its coupon and wardrobe parts with the
    // guest's separate replicas of the same records.
    EXPECT_EQ(personal, *host.Personal.Profile("guest"));
    EXPECT_EQ(*personal.Coupons, *guest.Ads->Capture().ProfileOf("guest"));
    EXPECT_EQ(*personal.Wardrobe, *guest.Wardrobe->Snapshot().Profile("guest"));
    EXPECT_TRUE(personal.Wardrobe->Owns(prize.OutfitId));
    EXPECT_EQ(personal.Coupons->LastClawEvent, "claw_attempt_success");
    // Covers the full snapshot, so differences in stock, poses or owner would show up too.
    EXPECT_EQ(guest.Claw->Capture(), host.Claw->CurrentState());
    EXPECT_EQ(machine().ResultOutfit, prize.OutfitId);

    std::vector<std::string> kinds;
    Personal::Shared::PersonalProgressFact fact;
    // Empties the queue of facts the guest received; the loop ends when no fact is left. `fact` is
    // reused, and its kind is copied out before the next one replaces it.
    while (guest.Personal->TryDequeueFact(fact)) {
        kinds.push_back(fact.Kind);
        if (fact.Kind == "claw_attempt_success") {
            EXPECT_EQ(fact.OutfitId, prize.OutfitId);
            EXPECT_EQ(fact.Rarity, host.Rules->Find(prize.OutfitId)->Rarity);
        }
    }
    // Only the presence of both facts is required, so other kinds in the queue or a different
    // order do not fail the test.
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "claw_attempt_started"), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "claw_attempt_success"), kinds.end());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::Testing
