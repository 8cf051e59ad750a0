/*
 * Drives a DroneAuthority through whole hauls and edge cases inside a DroneRoom, which supplies
 * the server, a fake world and a command driver. A typical test starts the room, adds one box and
 * one free slot, steps until a phase is reached and compares the captured state. Two logs back up
 * the state: the fake world's list of inventory changes that took effect, and the room's list of
 * commits with their event types. Phases have to be reached in order, because later checks rely on
 * the flight, cargo or battery left by the earlier ones. Each test, and each case within a test,
 * builds its own room, so no drone state carries over.
 */
#include "features/staff/drones/server/drone_authority.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/staff/drones/server/testing/drone_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Drones::Server {
namespace {

using Shared::DroneNotice;
using Shared::DronePhase;
using Shared::DroneWire;
using Testing::DroneRoom;
using Testing::TypesOf;

// Gives the drone exactly one possible job. The keys are fixed, so calling it again puts the same
// box and slot back instead of adding a second pair.
void AddHaul(Testing::FakeDroneWorld& world) {
    world.boxes["box.1"] = {3.0f, 0.2f, 0.0f};
    // The second point is where the box itself ends up; the haul test expects it as BoxDestination
    // once the drone is loaded.
    world.slots["rack.slot.1"] = {{0.0f, 2.0f, 3.0f}, {0.0f, 1.8f, 3.4f}};
}

TEST(DroneHaul, ToTheBoxGripToTheRackAndPlaceEachCommitWithItsInventoryPlan) {
    DroneRoom room;
    room.Start();
    AddHaul(*room.World);

    ASSERT_TRUE(room.StepUntil(DronePhase::ToBox));
    auto state = room.Authority.Capture();
    EXPECT_EQ(state.BoxId, "box.1");
    EXPECT_EQ(state.SlotId, "rack.slot.1");
    ASSERT_TRUE(state.Flight.has_value());
    // The flight ends above the box, not at it: 0.2 + 1.0 gives the height 1.2. The restore test
    // relies on the same offset.
    EXPECT_EQ(state.Flight->Points.back(), (DronePoint{3.0f, 1.2f, 0.0f}));  // LiftOffset above the box
    EXPECT_EQ(state.Flight->Speed, 4.0f);

    ASSERT_TRUE(room.StepUntil(DronePhase::Grip));
    // Read on entering the phase, before any of the grip time has counted down.
    EXPECT_EQ(room.Authority.Capture().Remaining, 200);
    // Up to here the box is only reserved. The inventory changes with the commit that ends the
    // grip, so a haul given up before that has nothing to undo.
    EXPECT_TRUE(room.World->committed.empty());

    ASSERT_TRUE(room.StepUntil(DronePhase::ToRack));
    // Both events must sit in the same commit, the inventory's first. Splitting pickup and drone
    // state into two commits would leave a moment where the box is neither on the floor nor on the
    // drone, and would fail here.
    EXPECT_EQ(TypesOf(room.All.back()), (std::vector<std::uint16_t>{Testing::PickupEvent, DroneWire::Event}));
    state = room.Authority.Capture();
    EXPECT_TRUE(state.Carrying);
    // A loaded drone flies at half the empty speed of 4.0 checked above.
    EXPECT_EQ(state.Flight->Speed, 2.0f);
    EXPECT_EQ(state.BoxDestination, (DronePoint{0.0f, 1.8f, 3.4f}));
    EXPECT_EQ(room.World->committed, std::vector<std::string>{"pickup box.1"});

    ASSERT_TRUE(room.StepUntil(DronePhase::Place));
    EXPECT_EQ(room.Authority.Capture().Remaining, 200);
    ASSERT_TRUE(room.StepUntil(DronePhase::Seeking));
    EXPECT_EQ(TypesOf(room.All.back()), (std::vector<std::uint16_t>{Testing::DropEvent, DroneWire::Event}));
    EXPECT_EQ(room.World->committed.back(), "drop box.1 rack.slot.1");
    state = room.Authority.Capture();
    EXPECT_FALSE(state.Carrying);
    EXPECT_EQ(state.BoxId, "");

    // Nothing left to haul: home and docked.
    room.World->slots.clear();
    ASSERT_TRUE(room.StepUntil(DronePhase::Docked));
    EXPECT_EQ(room.Authority.Capture().Position, room.World->home);
    EXPECT_FALSE(room.Server.Commands().IsFaulted());
}

TEST(DroneHaul, AnotherFeaturesPlanQueuedOnEveryStepHoldsNoHaulBack) {
    DroneRoom room;
    room.Start();
    // The step limit turns a starved drone into a failed comparison below instead of an endless
    // loop.
    AddHaul(*room.World);
    // Another feature queues a plan just before the drone's step, every step.
    for (int step = 0; step < 400 && room.World->committed.size() < 2; ++step) {
        // Queued before the step, so the drone finds a foreign plan waiting whenever it decides.
        // If it waited for an empty queue, it would not get through the haul.
        room.Server.Commands().EnqueueSystemPlan(
            "other", Testing::Commands::AuthorityCommandPlan::Accept(
                         {}, {Testing::Protocol::DomainEventRecord{9000, 1, "{}"}}));
        room.Step();
    }
    EXPECT_EQ(room.World->committed, (std::vector<std::string>{"pickup box.1", "drop box.1 rack.slot.1"}));
    EXPECT_FALSE(room.Server.Commands().IsFaulted());
}

TEST(DroneHaul, SwitchedOffMidFlightItFliesHomeAndAMovedBoxSendsItSeeking) {
    {
        DroneRoom room;
        room.Start();
        AddHaul(*room.World);
        ASSERT_TRUE(room.StepUntil(DronePhase::ToBox));
        room.Step();
        // Switching off is accepted in mid-flight. The next step drops the reserved box and
        // replaces the flight with one that ends at home; docking follows later.
        ASSERT_TRUE(room.Switch(false).Accepted());
        room.Step();
        const auto state = room.Authority.Capture();
        EXPECT_EQ(state.Phase, DronePhase::Return);
        EXPECT_EQ(state.BoxId, "");
        EXPECT_EQ(state.Flight->Points.back(), room.World->home);
        ASSERT_TRUE(room.StepUntil(DronePhase::Docked));
        EXPECT_EQ(DroneWire::Status(room.Authority.Capture()), "已暂停");
    }
    {
        DroneRoom room;
        room.Start();
        AddHaul(*room.World);
        ASSERT_TRUE(room.StepUntil(DronePhase::ToBox));
        // The flight was planned for the box's old place. One step is enough to notice the shift
        // and release the box, so the drone does not go on to grip empty air.
        room.World->boxes["box.1"] = {3.0f, 0.2f, 0.3f};  // pushed 0.3 m
        room.Step();
        EXPECT_EQ(room.Authority.Capture().Phase, DronePhase::Seeking);
        EXPECT_EQ(room.Authority.Capture().BoxId, "");
    }
}

TEST(DroneHaul, ABlockedStepHoldsTheFlightUntilARetryFindsTheWayAgain) {
    DroneRoom room;
    room.Start();
    AddHaul(*room.World);
    ASSERT_TRUE(room.StepUntil(DronePhase::ToBox));
    room.World->blocked = true;
    room.Step();
    auto state = room.Authority.Capture();
    EXPECT_EQ(state.Notice, DroneNotice::Blocked);
    ASSERT_TRUE(state.Flight.has_value());
    // A blocked flight is kept and marked as held, not discarded: the phase stays ToBox and the
    // speed drops to zero, so the same job can resume once the way is clear.
    EXPECT_TRUE(state.Flight->Held);
    EXPECT_EQ(state.Speed, 0.0f);
    EXPECT_EQ(DroneWire::Status(state), "路径受阻");
    room.World->blocked = false;
    for (int i = 0; i < 12; ++i) {
        room.Step();
    }
    state = room.Authority.Capture();
    EXPECT_EQ(state.Phase, DronePhase::ToBox);
    EXPECT_FALSE(state.Flight->Held);
}

// A drone that cannot get on (a carried box with no rack slot left, a way home that stays blocked) retries every
// RetryMilliseconds but commits nothing while its state stays the same: the store around it settles.
TEST(DroneHaul, AStuckDroneStopsCommittingWhileNothingChanges) {
    // Each case names how to get the drone stuck and the phase it must stay in. The hook returns
    // void because gtest's fatal assertions can only be used in void functions.
    struct Case {
        const char* name;
        std::function<void(DroneRoom&)> stick;
        DronePhase phase;
    };
    const std::vector<Case> cases{
        {"carrying, no slot left",
         [](DroneRoom& room) {
             ASSERT_TRUE(room.StepUntil(DronePhase::ToRack));
             // The slot disappears after pickup, so the drone cannot simply drop the job: it holds
             // a box and has to keep looking for a place.
             room.World->slots.clear();
         },
         DronePhase::Recover},
        {"no way home",
         [](DroneRoom& room) {
             ASSERT_TRUE(room.StepUntil(DronePhase::Grip));  // at the box, away from the pad
             // Without the box the grip cannot end in a pickup, and the blocked world then stops
             // the flight home as well.
             room.World->boxes.clear();
             room.World->blocked = true;
         },
         DronePhase::Return},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DroneRoom room;
        room.Start();
        AddHaul(*room.World);
        c.stick(room);
        // Lets the drone settle first. Getting stuck involves real state changes that do commit,
        // so the count is taken only afterwards.
        for (int i = 0; i < 200; ++i) {
            room.Step();
        }
        const auto stuck = room.Authority.Capture();
        EXPECT_EQ(stuck.Phase, c.phase);
        EXPECT_EQ(stuck.Notice, DroneNotice::Blocked);
        const auto before = room.All.size();
        for (int i = 0; i < 200; ++i) {  // ten seconds, ten retries
            room.Step();
        }
        // The retries go on, but a result equal to the current state must not be queued. One extra
        // commit per retry would show up as growth here.
        EXPECT_EQ(room.All.size(), before) << "revision " << stuck.Revision << " went on to "
                                           << room.Authority.Capture().Revision;
        // Unstuck, it goes on at once.
        room.World->blocked = false;
        room.World->slots["rack.slot.1"] = {{0.0f, 2.0f, 3.0f}, {0.0f, 1.8f, 3.4f}};
        // The two cases end differently: the loaded drone gets its slot back and moves on to
        // placing, while the empty one has no box left and just docks.
        ASSERT_TRUE(room.StepUntil(c.phase == DronePhase::Recover ? DronePhase::Place : DronePhase::Docked));
        EXPECT_FALSE(room.Server.Commands().IsFaulted());
    }
}

TEST(DroneBatteryRules, WorkDrainsAnEmptyDroneChargesFullyAndUnlimitedTiersStayFull) {
    DroneRoom room;
    DataTables::DroneUpgradeTierData tier;
    tier.WorkSeconds = 2;
    tier.ChargeSeconds = 1;
    // The tier is captured by reference, so the later change to WorkSeconds reaches the authority
    // without setting the hook again.
    room.Authority.ResolveBatteryTier = [&tier] { return std::optional(tier); };
    room.Start();
    AddHaul(*room.World);
    ASSERT_TRUE(room.StepUntil(DronePhase::ToBox));
    // Rates are per millisecond and negative while draining: 2 s of work gives -1 / 2000 =
    // -0.0005. Charging in 1 s gives 1 / 1000 = 0.001 further down.
    EXPECT_FLOAT_EQ(room.Authority.Capture().BatteryRate, -0.0005f);
    // 2 s of work empties it; the job it holds is still delivered, then it goes home and charges.
    ASSERT_TRUE(room.StepUntil(DronePhase::ToRack));
    ASSERT_TRUE(room.StepUntil(DronePhase::Place));
    // The recharge flag is already set while the box is still being placed. It blocks the next
    // job, not the current one.
    EXPECT_TRUE(room.Authority.Capture().RechargeRequired);
    ASSERT_TRUE(room.StepUntil(DronePhase::Charging));
    EXPECT_EQ(room.World->committed.back(), "drop box.1 rack.slot.1");
    EXPECT_FLOAT_EQ(room.Authority.Capture().BatteryRate, 0.001f);
    // Compares only the first three characters, which take three bytes each in UTF-8; whatever the
    // status text adds after them is left open.
    EXPECT_EQ(DroneWire::Status(room.Authority.Capture()).substr(0, 9), "充电中");
    ASSERT_TRUE(room.StepUntil(DronePhase::Docked));
    EXPECT_EQ(room.Authority.Capture().Battery, 1.0f);
    EXPECT_FALSE(room.Authority.Capture().RechargeRequired);

    // A tier that never drains forces the battery back to full.
    tier.WorkSeconds = 0;
    AddHaul(*room.World);
    ASSERT_TRUE(room.StepUntil(DronePhase::ToBox));
    EXPECT_EQ(room.Authority.Capture().BatteryRate, 0.0f);
    EXPECT_EQ(room.Authority.Capture().Battery, 1.0f);
}

TEST(DronePad, APadThatVanishesUnderACarryingDroneFirstPutsTheBoxDown) {
    DroneRoom room;
    room.Start();
    AddHaul(*room.World);
    ASSERT_TRUE(room.StepUntil(DronePhase::ToRack));
    room.World->pad.reset();
    room.Step();
    // One step does both things in one commit: the world's release of the box, then the drone's
    // reset. A reset committed alone would lose track of the carried box.
    EXPECT_EQ(TypesOf(room.All.back()), (std::vector<std::uint16_t>{Testing::ReleaseEvent, DroneWire::Event}));
    EXPECT_EQ(room.World->committed.back(), "release box.1");
    const auto state = room.Authority.Capture();
    EXPECT_EQ(state.PadId, "");
    EXPECT_FALSE(state.Carrying);
    EXPECT_FALSE(state.Enabled);
    EXPECT_EQ(state.Phase, DronePhase::Docked);

    // A new pad starts a fresh first drone, switched off.
    room.World->pad = "pad.2";
    room.Step();
    EXPECT_EQ(room.Authority.Capture().PadId, "pad.2");
    EXPECT_FALSE(room.Authority.Capture().Enabled);
}

TEST(DroneHaul, ALastBoxGoesToTheOtherDroneOnlyWhenThisOneFinishesSooner) {
    DroneRoom room;
    room.Start();
    // Even a limit of 1000 seconds gives false, because a drone without a box of its own has
    // nothing to finish first.
    EXPECT_FALSE(room.Authority.CanFinishLastBoxSooner({1, 0, 1}, 2.0, 1000.0));  // docked: not busy
    AddHaul(*room.World);
    ASSERT_TRUE(room.StepUntil(DronePhase::ToRack));
    // At the rack: the rest of the loaded flight, the place time, then the candidate haul.
    EXPECT_TRUE(room.Authority.CanFinishLastBoxSooner({0, 0.2f, 3}, 2.0, 60.0));
    // The 2 m candidate haul alone takes 1 s at the loaded speed of 2.0. The rest of the current
    // flight and the place time come on top, so a 1 s limit cannot be met, while 60 s leaves
    // plenty.
    EXPECT_FALSE(room.Authority.CanFinishLastBoxSooner({0, 0.2f, 3}, 2.0, 1.0));
    ASSERT_TRUE(room.Switch(false).Accepted());
    // The drone still carries its box here, but once switched off it will not take another, so it
    // must not claim the last one.
    EXPECT_FALSE(room.Authority.CanFinishLastBoxSooner({0, 0.2f, 3}, 2.0, 60.0));  // switched off
}

TEST(DroneCommands, RevisionCouponPadAndControlChecks) {
    DroneRoom room;
    room.Step();
    const auto state = room.Authority.Capture();
    // The request holds the revision the sender last saw, the pad and the wanted switch position.
    // Sending it by hand lets each check below spoil one of them.
    const auto send = [&room](const Shared::DroneRequest& request, const std::string& player = "p1") {
        return room.Driver.Send(player, DroneWire::Command, DroneWire::Schema,
                                Testing::Protocol::Mapping::RecordJson::Write(request));
    };
    EXPECT_EQ(room.Driver.Send("p1", DroneWire::Command, DroneWire::Schema, "{").Result.Reason, "无人机操作无效");
    // Wrong revision, wrong pad, unknown player and unavailable pad share one refusal text, so
    // each line changes a single condition to show which one caused it.
    EXPECT_EQ(send({state.Revision + 1, "pad.1", true}).Result.Reason, "请靠近可用的停机坪后重试");
    EXPECT_EQ(send({state.Revision, "pad.9", true}).Result.Reason, "请靠近可用的停机坪后重试");
    EXPECT_EQ(send({state.Revision, "pad.1", true}, "stranger").Result.Reason, "请靠近可用的停机坪后重试");
    room.World->padAvailable = false;
    EXPECT_EQ(send({state.Revision, "pad.1", true}).Result.Reason, "请靠近可用的停机坪后重试");
    // Restored before the coupon check, so that the missing activation is the only reason left to
    // refuse.
    room.World->padAvailable = true;
    std::int32_t level = 0;
    room.Authority.CouponLevel = [&level] { return level; };
    EXPECT_EQ(send({state.Revision, "pad.1", true}).Result.Reason, "请先使用广告券激活无人机");
    // Only switching on needs the coupon; switching off works at level 0. The revision captured at
    // the start is still used, so the refusals above must not have advanced it.
    EXPECT_TRUE(send({state.Revision, "pad.1", false}).Accepted());
    level = 1;
    EXPECT_TRUE(room.Switch(true).Accepted());
    EXPECT_TRUE(room.Authority.Capture().Enabled);

    // The drone is switched on but has no job yet, so its pad may still change. Once it is under
    // way the same question is refused, while a pad that is not its own stays free to change.
    EXPECT_TRUE(room.Authority.CanChangePad("pad.1").Accepted());
    AddHaul(*room.World);
    ASSERT_TRUE(room.StepUntil(DronePhase::ToBox));
    EXPECT_EQ(room.Authority.CanChangePad("pad.1").Detail(), "请先暂停，等待无人机返回");
    EXPECT_TRUE(room.Authority.CanChangePad("pad.other").Accepted());
    EXPECT_TRUE(room.Authority.ReservesBox("box.1"));
    // The slot is reserved together with the box, before the pickup, so that another drone cannot
    // fill it while this one is on its way.
    EXPECT_TRUE(room.Authority.ReservesSlot("rack.slot.1"));
    EXPECT_FALSE(room.Authority.ReservesBox("box.2"));
}

TEST(DroneClockSamples, OnlyTheHostsEmptyRequestIsAnswered) {
    DroneRoom room;
    room.Step();
    Testing::Protocol::EphemeralMessage incoming{"", 7, DroneWire::Pose, DroneWire::Schema, "{}"};
    Testing::Protocol::EphemeralMessage canonical;
    ASSERT_TRUE(room.Authority.TryCanonicalize("host", incoming, canonical));
    // The incoming message names no entity; the answer takes the sender's name and keeps the
    // sequence number, which lets the client match it to its request.
    EXPECT_EQ(canonical.EntityId, "host");
    EXPECT_EQ(canonical.Sequence, 7u);
    EXPECT_EQ(canonical.StateTypeId, DroneWire::Pose);
    Shared::DroneClockSample sample;
    ASSERT_TRUE(Testing::Protocol::Mapping::RecordJson::TryReadObject(canonical.Payload, sample));
    EXPECT_EQ(sample.Revision, room.Authority.Capture().Revision);
    EXPECT_FALSE(room.Authority.TryCanonicalize("p1", incoming, canonical));
    // The same JSON object with a space inside is refused: the payload has to be the exact text of
    // an empty object.
    incoming.Payload = "{ }";
    EXPECT_FALSE(room.Authority.TryCanonicalize("host", incoming, canonical));
}

TEST(DroneSave, TheFirstDroneCarriesTheSecondAndACarryingDroneComesBackRecovering) {
    // The first argument selects the second drone, with its own message types. Rooms built with
    // false as the second argument accept Restore; the default room at the end of this test
    // refuses it.
    DroneRoom first(false, false);
    DroneRoom second(true, false);
    EXPECT_EQ(second.Authority.CommandTypeId(), DroneWire::SecondCommand);
    EXPECT_EQ(second.Authority.StateTypeId(), DroneWire::SecondPose);
    // Reads the second drone when the first one is saved, so the first drone's record holds the
    // second's current values. Without this hook the record has no second part, as the room below
    // shows.
    first.Authority.SecondSave = [&second]() -> std::optional<Shared::DroneSecondSave> {
        const auto save = second.Authority.CaptureSave();
        return Shared::DroneSecondSave{std::nullopt, save.PadId, save.Enabled, save.Battery, save.RechargeRequired};
    };
    const Shared::DroneSave saved{std::nullopt, std::string(DroneWire::SecondPadId), true, 0.4f, true};
    second.Authority.Restore(saved, std::nullopt);
    const auto save = first.Authority.CaptureSave();
    ASSERT_TRUE(save.Second.has_value());
    EXPECT_EQ(save.Second->PadId, "drone.pad.second");
    EXPECT_EQ(save.Second->Battery, 0.4f);
    DroneRoom alone(false, false);
    EXPECT_FALSE(alone.Authority.CaptureSave().Second.has_value());

    // The cargo has a box and a position but no slot, so the restored drone has to find a new slot
    // before it can deliver.
    Shared::DroneJob cargo{"box.7", "", {2.0f, 0.3f, 1.0f}, {}, {}};
    first.Authority.Restore(Shared::DroneSave{std::nullopt, "pad.1", true, 1.0f, false}, cargo);
    const auto state = first.Authority.Capture();
    EXPECT_EQ(state.Phase, DronePhase::Recover);
    EXPECT_TRUE(state.Carrying);
    EXPECT_EQ(state.Notice, DroneNotice::Blocked);
    // The drone is put back above its box at the usual offset: 0.3 + 1.0 = 1.3. With no slot
    // known, the destination holds a far-off placeholder that must not be read as a real target.
    EXPECT_EQ(state.Position, (DronePoint{2.0f, 1.3f, 1.0f}));
    EXPECT_EQ(state.BoxDestination, (DronePoint{999.0f, 999.0f, 999.0f}));
    EXPECT_EQ(state.Revision, 0u);
    // Cargo without a drone record is refused, and so is an enabled drone without a pad.
    EXPECT_THROW(first.Authority.Restore(std::nullopt, cargo), Foundation::ArgumentError);
    EXPECT_THROW(first.Authority.Restore(Shared::DroneSave{std::nullopt, "", true, 1.0f, false}, std::nullopt),
                 Foundation::ArgumentError);

    DroneRoom active;
    EXPECT_THROW(active.Authority.Restore(std::nullopt, std::nullopt), Foundation::InvalidOperationError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Drones::Server
