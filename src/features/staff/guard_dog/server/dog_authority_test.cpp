/*
 * Exercises the authority and its agents together in a test room whose world the tests set by
 * hand: players, thieves, roam points and blocked paths. Most tests hire a guard, step the room
 * until an activity appears, then check the dog's state and the committed events. Exact times and
 * revisions are compared with the agent's constants and rules, so a change to either shows up
 * here.
 */
#include "features/staff/guard_dog/server/dog_authority.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/staff/guard_dog/server/testing/dog_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::Server {
namespace {

using Shared::DogActivity;
using Shared::DogWire;
using Testing::DogRoom;
using Testing::TypesOf;

// Repeats the text because the agent's own constant sits in an unnamed namespace and can't be
// reached from here.
constexpr const char* Busy = "狗狗正忙，请靠近后空手再试";

// Follows one dog from hiring to dismissal. The entrance differs from home, so the first position
// shows which of the two the spawn uses.
TEST(DogLife, AHiredGuardsDogSpawnsAtTheEntranceRestsAndRoamsInTurn) {
    DogRoom room;
    room.World->home = DogPoint{0.0f, 0.0f, 1.0f};
    room.World->roam = {{2, 0, 0}, {0, 0, 2}, {-2, 0, 0}};
    room.Hire("employee.4", {5.0f, 0.0f, 5.0f});
    room.Step();
    auto dog = room.Dog();
    EXPECT_TRUE(dog.Spawned);
    EXPECT_EQ(dog.Activity, DogActivity::Rest);
    EXPECT_EQ(dog.Position, (DogPoint{5.0f, 0.0f, 5.0f}));
    // A new state has revision 0, so the spawn is the first change and no other has slipped in.
    EXPECT_EQ(dog.Revision, 1u);
    // The full idle time is left, because the step that plans the spawn returns before the
    // countdown.
    EXPECT_EQ(dog.Remaining, 1000);

    std::vector<DogPoint> visited;
    // Four walks over three points: the fourth has to lead back to the first, which shows that the
    // points are taken in turn.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(room.StepUntil(DogActivity::Roam));
        ASSERT_TRUE(room.StepUntil(DogActivity::Rest));
        visited.push_back(room.Dog().Position);
    }
    ASSERT_EQ(visited.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Just above the 0.2 m at which the agent counts a walk as finished.
        EXPECT_LT(DogWire::Distance(visited[i], room.World->roam[i]), 0.21f) << i;
    }
    EXPECT_LT(DogWire::Distance(visited[3], room.World->roam[0]), 0.21f);

    // Paused: the dog leaves, the agent stays; dismissed: the agent goes too.
    room.World->guards[0].Working = false;
    room.Step();
    EXPECT_EQ(room.Authority.CaptureAll().Dogs.size(), 1u);
    EXPECT_FALSE(room.Dog().Spawned);
    room.World->guards.clear();
    // One step is enough here, since the pause has already despawned the dog and no plan is
    // waiting.
    room.Step();
    EXPECT_TRUE(room.Authority.CaptureAll().Dogs.empty());
}

// Pins the exact step at which a stuck dog gives up.
TEST(DogLife, ARoamingDogBlockedForTwoSecondsRests) {
    DogRoom room;
    room.World->roam = {{6, 0, 0}};
    room.Hire("employee.4");
    ASSERT_TRUE(room.StepUntil(DogActivity::Roam));
    room.World->blocked = true;
    const auto revision = room.Dog().Revision;
    // 39 steps of 50 ms make 1950 ms, still below the 2000 ms limit; the step after the loop
    // reaches it.
    for (int i = 0; i < 39; ++i) {
        room.Step();
    }
    EXPECT_EQ(room.Dog().Activity, DogActivity::Roam);
    room.Step();
    EXPECT_EQ(room.Dog().Activity, DogActivity::Rest);
    // Exactly one change: the blocked steps themselves commit nothing.
    EXPECT_EQ(room.Dog().Revision, revision + 1);
}

// Goes through the refusals in the order the code meets them: unreadable payload, unknown guard,
// then the agent's own conditions. Two dogs are needed to tell a busy dog from a busy player.
TEST(DogPetting, APlayerPetsARestingDogAndBusyDogsAreRefused) {
    DogRoom room;
    room.Hire("employee.4");
    room.Hire("employee.5");
    room.World->players["p1"] = {1.0f, 0.0f, 0.0f};
    room.World->players["p2"] = {0.0f, 0.0f, 1.0f};
    room.Step();
    room.Step();

    EXPECT_EQ(room.Driver.Send("p1", DogWire::Command, DogWire::Schema, "{").Result.Reason, "撸狗请求无效");
    // Readable, but no agent has this id, so the authority refuses it before any agent is asked.
    EXPECT_EQ(
        room.Driver.Send("p1", DogWire::Command, DogWire::Schema, "{\"Revision\":1,\"EmployeeId\":\"employee.9\"}")
            .Result.Reason,
        "保安不在岗或正在互动");
    // A revision one ahead of the dog stands for a request made on a different state; the agent
    // requires an exact match.
    const auto stale = room.Driver.Send(
        "p1", DogWire::Command, DogWire::Schema,
        Testing::Protocol::Mapping::RecordJson::Write(Shared::DogPetRequest{room.Dog().Revision + 1, "employee.4"}));
    EXPECT_EQ(stale.Result.Reason, Busy);

    const auto pet = room.Pet("p1");
    ASSERT_TRUE(pet.Accepted()) << pet.Result.Reason;
    // The petting is a single change and brings no other event with it.
    EXPECT_EQ(TypesOf(pet.Commits.at(0)), std::vector<std::uint16_t>{DogWire::Event});
    auto dog = room.Dog();
    EXPECT_EQ(dog.Activity, DogActivity::Pet);
    EXPECT_EQ(dog.Petter, "p1");
    EXPECT_EQ(dog.Remaining, 2000);
    EXPECT_NEAR(dog.Yaw, 90.0f, 1e-3);  // facing the player at +x

    // p2 is petting no dog, so the request passes the authority's check and the agent refuses it.
    EXPECT_EQ(room.Pet("p2").Result.Reason, Busy);                                  // being petted
    EXPECT_EQ(room.Pet("p1", "employee.5").Result.Reason, "保安不在岗或正在互动");  // one dog at a time
    room.World->busyHands.insert("p2");
    EXPECT_EQ(room.Pet("p2", "employee.5").Result.Reason, Busy);  // hands full

    // Walking away ends the petting.
    room.World->players["p1"] = {9.0f, 0.0f, 0.0f};
    // The player is now 9 m away, so the permission check repeated on each step fails and the dog
    // rests long before its 2000 ms are over.
    room.Step();
    EXPECT_EQ(room.Dog().Activity, DogActivity::Rest);

    // No petting while any system plan waits: the queued change could not commit after it.
    room.World->busyHands.clear();
    // Only queued, with no step after it, so the plan is still waiting when the petting is planned
    // below.
    room.Server.Commands().EnqueueSystemPlan(
        "other", Commands::AuthorityCommandPlan::Accept({}, {Testing::Protocol::DomainEventRecord{9000, 1, "{}"}}));
    // Calls the authority directly with a hand-made context, which leaves the queue as it is.
    Commands::AuthorityCommandContext context;
    context.Key.TrustedSenderPlayerId = "p2";
    const auto plan = room.Authority.Plan(context, Testing::Protocol::Mapping::RecordJson::Write(Shared::DogPetRequest{
                                                       room.Dog("employee.5").Revision, "employee.5"}));
    EXPECT_EQ(plan.Detail(), Busy);
}

// Follows a pursuit from sensing to the bite, with a second thief present to check the choice of
// target.
TEST(DogGuarding, AThiefIsBarkedAtChasedAndBittenInOneCommitWithTheReturn) {
    DogRoom room;
    room.Hire("employee.4");
    room.Step();
    room.World->thieves["thief.1"] = {6.0f, 0.0f, 0.0f};
    // About 4.2 m from the origin (the root of 9 + 9), against 6 m for the other thief.
    room.World->thieves["thief.2"] = {3.0f, 0.0f, 3.0f};
    room.Step();
    auto dog = room.Dog();
    EXPECT_EQ(dog.Activity, DogActivity::Bark);
    EXPECT_EQ(dog.Target, "thief.2");  // the nearest
    EXPECT_TRUE(room.Authority.IsPursuing("thief.2"));
    EXPECT_FALSE(room.Authority.IsPursuing("thief.1"));
    EXPECT_EQ(room.Pet("p1").Result.Reason, Busy);

    ASSERT_TRUE(room.StepUntil(DogActivity::Chase));
    // The full chase time after a bark; a chase after a missed bite starts with 8000.
    EXPECT_EQ(room.Dog().Remaining, 12000);
    ASSERT_TRUE(room.StepUntil(DogActivity::Attack));
    EXPECT_LE(DogWire::Distance(room.Dog().Position, room.World->thieves["thief.2"]), 1.0f);
    ASSERT_TRUE(room.StepUntil(DogActivity::Return));
    const auto& bite = room.All.back();
    // The order matters: the events of the bite come before the dog's return, all in the same
    // commit.
    EXPECT_EQ(TypesOf(bite), (std::vector<std::uint16_t>{Testing::BiteEvent, DogWire::Event}));
    // The guard's id in the text shows that the bite was made in the employee's name.
    EXPECT_EQ(room.World->bites, std::vector<std::string>{"employee.4 bites thief.2"});
    EXPECT_FALSE(room.Authority.IsPursuing("thief.2"));
    EXPECT_FALSE(room.Server.Commands().IsFaulted());
}

// The agent asks for room in the queue, not for an empty queue. With the stricter test this dog
// would not even spawn, because another plan waits at each step.
TEST(DogGuarding, AnotherFeaturesPlanQueuedOnEveryStepHoldsNoDecisionBack) {
    DogRoom room;
    room.Hire("employee.4");
    // Another feature queues a plan just before the dog's step, every step.
    const auto step = [&room] {
        room.Server.Commands().EnqueueSystemPlan(
            "other", Commands::AuthorityCommandPlan::Accept({}, {Testing::Protocol::DomainEventRecord{9000, 1, "{}"}}));
        room.Step();
    };
    step();
    EXPECT_TRUE(room.Dog().Spawned);
    room.World->thieves["thief.1"] = {3.0f, 0.0f, 3.0f};
    step();
    EXPECT_EQ(room.Dog().Activity, DogActivity::Bark);
    // The bound keeps a dog that makes no progress from looping forever; 600 steps of 50 ms are 30
    // seconds.
    for (int i = 0; i < 600 && room.Dog().Activity != DogActivity::Return; ++i) {
        step();
    }
    EXPECT_EQ(room.Dog().Activity, DogActivity::Return);
    // One entry only: the crowded queue must not lead to a second bite.
    EXPECT_EQ(room.World->bites, std::vector<std::string>{"employee.4 bites thief.1"});
    EXPECT_FALSE(room.Server.Commands().IsFaulted());
}

// Covers the two ways a pursuit goes wrong: a bite that is refused and a thief who disappears.
TEST(DogGuarding, ARefusedBiteTriesOnceThenChasesAgainAndALostThiefSendsTheDogHome) {
    DogRoom room;
    room.Hire("employee.4");
    room.Step();
    room.World->biteRefused = true;
    // Near enough for the attack to start without a long chase.
    room.World->thieves["thief.1"] = {0.5f, 0.0f, 0.0f};
    ASSERT_TRUE(room.StepUntil(DogActivity::Attack));
    ASSERT_TRUE(room.StepUntil(DogActivity::Chase));
    // 8000 marks the chase that follows a miss, as opposed to the 12000 after a bark.
    EXPECT_EQ(room.Dog().Remaining, 8000);
    EXPECT_TRUE(room.World->bites.empty());
    room.World->thieves.clear();
    room.Step();
    // With the thief gone the lookup by id fails, and the next step sends the dog home whatever
    // time the chase had left.
    EXPECT_EQ(room.Dog().Activity, DogActivity::Return);
    // The return carries no target, so the dog no longer counts as pursuing anyone.
    EXPECT_EQ(room.Dog().Target, "");
}

// The range is kept twice, by the world's answer and by the agent's own distance check. The second
// round switches off the first, so only the agent can turn the far thief down.
TEST(DogGuarding, AThiefIsSensedOnlyWithinTheDetectionRadiusAndFollowedBeyondIt) {
    // The same with a world that offers every thief whatever range it is asked for.
    for (const bool honoursRange : {true, false}) {
        SCOPED_TRACE(honoursRange ? "the world keeps to the range" : "the world ignores the range");
        DogRoom room;
        room.World->honoursRange = honoursRange;
        room.Hire("employee.4");
        room.Step();
        room.World->thieves["thief.1"] = {10.5f, 0.0f, 0.0f};  // detection radius 10 m
        // 20 steps of 50 ms cover one second, enough for several looks at 200 ms intervals.
        for (int i = 0; i < 20; ++i) {
            room.Step();
            ASSERT_FALSE(Shared::IsGuarding(room.Dog().Activity)) << "step " << i;
        }
        room.World->thieves["thief.1"] = {9.5f, 0.0f, 0.0f};
        // Ten steps are 500 ms, so at least one look falls within them.
        ASSERT_TRUE(room.StepUntil(DogActivity::Bark, "employee.4", 10));
        EXPECT_EQ(room.Dog().Target, "thief.1");
        // Once sensed, the thief is pursued out of the radius.
        room.World->thieves["thief.1"] = {16.0f, 0.0f, 0.0f};
        ASSERT_TRUE(room.StepUntil(DogActivity::Chase));
        for (int i = 0; i < 10; ++i) {
            room.Step();
        }
        // A known thief is asked for with range 0 and without a distance check, so 16 m does not
        // end the pursuit.
        EXPECT_TRUE(room.Authority.IsPursuing("thief.1"));
    }
}

// Gathers the smaller contracts: who gets a pose answer, which rules and states are rejected, and
// what the constructor demands of its world.
TEST(DogAuthority, PoseRequestsRulesAndStates) {
    DogRoom room;
    Testing::Protocol::EphemeralMessage incoming{"", 1, DogWire::Pose, DogWire::Schema, "{}"};
    Testing::Protocol::EphemeralMessage canonical;
    // Without dogs the empty list is answered once, not at every pulse.
    ASSERT_TRUE(room.Authority.TryCanonicalize("host", incoming, canonical));
    EXPECT_EQ(canonical.Payload, room.Authority.CapturePayload());
    incoming.Sequence = 2;
    // Nothing changed since the empty list was sent, so the pulse is refused although it is valid
    // in form.
    EXPECT_FALSE(room.Authority.TryCanonicalize("host", incoming, canonical));
    room.Hire("employee.4");
    room.Step();
    incoming.Sequence = 3;
    ASSERT_TRUE(room.Authority.TryCanonicalize("host", incoming, canonical));
    EXPECT_EQ(canonical.Payload, room.Authority.CapturePayload());
    EXPECT_EQ(canonical.Sequence, 3u);
    incoming.Sequence = 4;
    // With a dog present, repeated pulses are answered each time, because its pose may have
    // changed.
    ASSERT_TRUE(room.Authority.TryCanonicalize("host", incoming, canonical));
    EXPECT_EQ(canonical.Sequence, 4u);
    incoming.Sequence = 3;
    // Refused for its sender alone: the same payload from the host is answered above.
    EXPECT_FALSE(room.Authority.TryCanonicalize("p1", incoming, canonical));
    // The payload is compared as text, so anything but "{}" is refused, even well-formed JSON.
    incoming.Payload = "{\"x\":1}";
    EXPECT_FALSE(room.Authority.TryCanonicalize("host", incoming, canonical));

    // Each entry spoils one value in a fresh copy of the test rules, so a failure points to that
    // value.
    const std::vector<std::function<void(DataTables::StoreDogRuleData&)>> badRules{
        [](auto& r) { r.AttackMeters = 2.5f; },
        [](auto& r) { r.WalkSpeed = 5.0f; },
        [](auto& r) { r.IdleMilliseconds = 50; },
        [](auto& r) { r.ServerInteractionMeters = 1.0f; },
    };
    for (const auto& change : badRules) {
        auto rules = Testing::Rules();
        change(rules);
        EXPECT_THROW(DogWire::ValidateRules(rules), Foundation::ArgumentError);
    }
    Shared::DogState petted;
    petted.Activity = DogActivity::Pet;
    // A petting without a petter is invalid, which is why PlanPet fills it in before Change
    // validates the state.
    EXPECT_THROW(DogWire::Validate(petted), Foundation::ArgumentError);
    petted.Petter = "p1";
    EXPECT_NO_THROW(DogWire::Validate(petted));

    // Implements the world interface but not the roster, so the constructor's cast yields null.
    // The answers themselves don't matter, as construction fails before any is used.
    class NoRoster final : public IStoreDogWorld {
    public:
        std::string HostId() const override { return "host"; }
        bool TryHome(DogPoint&) const override { return false; }
        bool CanPet(std::string_view, const DogPoint&, float) const override { return false; }
        bool TryPlayer(std::string_view, DogPoint&) const override { return false; }
        bool TryThief(const DogPoint&, std::string_view, float, std::string&, DogPoint&) const override {
            return false;
        }
        bool TryCompanion(const DogPoint&, std::string&, DogPoint&, bool&) const override { return false; }
        bool IsBegging(std::string_view) const override { return false; }
        bool TryRoam(std::int32_t, DogPoint&) const override { return false; }
        bool Move(const DogPoint&, const DogPoint&, float, DogPoint&) const override { return false; }
        Commands::AuthorityCommandPlan Catch(std::string_view, const DogPoint&, float) override {
            return Commands::AuthorityCommandPlan::AcceptNoChange();
        }
    };
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry server{std::nullopt, 5, 30.0, 2048, 4194304};
    // Caught by hand rather than with EXPECT_THROW, so that the message can be compared too; the
    // failure inside the block reports a constructor that did not throw.
    try {
        StoreDogAuthority authority(&server, Testing::Rules(), std::make_shared<NoRoster>());
        ADD_FAILURE();
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_EQ(error.Message(), "Employee roster required");
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDog::Server
