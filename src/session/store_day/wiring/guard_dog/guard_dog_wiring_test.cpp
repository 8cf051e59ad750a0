// The guard dogs in the running store: the pose samples a device takes per authority and epoch, who may pet a dog,
// where a dog may walk and roam, the bite of a thief that is gone, which dogs are shown, and one pet at a time.

#include "session/store_day/wiring/guard_dog/guard_dog_wiring.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "features/staff/client/employee_replica.hpp"
#include "features/staff/guard_dog/view/store_dog_scene.hpp"
#include "features/staff/guard_dog/view/store_dog_view.hpp"
#include "presentation/audio/recording_audio_for_tests.hpp"
#include "session/store_day/testing/begging_stall_room_for_tests.hpp"
#include "session/store_day/testing/listening_player_for_tests.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"
#include "session/store_day/wiring/guard_dog/guard_dog_wiring_world.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using Features::Employees::Shared::EmployeeRole;
using Features::Employees::Shared::EmployeeSnapshot;
using Features::Employees::Shared::EmployeeState;
using Features::StoreDog::Shared::DogActivity;
using Features::StoreDog::Shared::DogSnapshot;
using Features::StoreDog::Shared::DogState;
using Features::StoreDog::Shared::DogWire;
using Networking::Protocol::EphemeralMessage;
using DogPoint = GuardDogWorld::DogPoint;

// The roster and the mirrored dog share this id, which is what ties a dog to its guard in the
// tests below.
constexpr const char* Guard = "employee.1";

// A dog with a fixed revision of 3; tests vary the clock, place, spawn flag and activity. A petter
// is named only for the Pet activity.
DogState Dog(std::int64_t clock, float x, bool spawned = true, DogActivity activity = DogActivity::Rest) {
    DogState dog;
    dog.EmployeeId = Guard;
    dog.Revision = 3;
    dog.Clock = clock;
    dog.Spawned = spawned;
    dog.Activity = activity;
    dog.Position = {x, 0.0f, 0.0f};
    if (activity == DogActivity::Pet) {
        dog.Petter = "guest1";
    }
    return dog;
}

// Writes the dog straight into the device's replica through the same stage and commit steps as a
// snapshot, without asking the host. The host's authority therefore knows nothing of a dog set
// this way.
void Mirror(GuardDogWiring& dogs, const DogState& dog) {
    auto stage = dogs.DogReplica()->Stage(RecordJson::Write(DogSnapshot{{dog}}));
    stage->Commit();
}

// The sequence and the dog's clock are chosen separately, so a case can tell a sample that raised
// the floor from one that changed the pose.
EphemeralMessage Sample(std::uint64_t sequence, const std::string& sender, std::int64_t clock) {
    return {sender, sequence, DogWire::Pose, DogWire::Schema, RecordJson::Write(DogSnapshot{{Dog(clock, 1.0f)}})};
}

TEST(GuardDogWiringTest, PoseSamplesAreTakenAboveTheFloorOfTheirAuthorityAndEpoch) {
    Testing::StoreRoomOptions options;
    options.BindScene = false;
    Testing::StoreRoom room(options);
    auto& dogs = room.AddHost().Store->GuardDogs();
    // The dog has to be in the replica before the first sample: the loop dereferences what Capture
    // returns, and a missing dog would leave it nothing to read.
    Mirror(dogs, Dog(0, 0.0f));
    // The three spoiled samples carry sequence 9 and clock 900, well above the floor of 5 they
    // meet, so their age cannot be the reason for refusing them. Had one raised the floor to 9,
    // the later sample with sequence 6 would be refused as well.
    auto malformed = Sample(9, "host", 900);
    malformed.Payload = "{";
    auto oldSchema = Sample(9, "host", 900);
    oldSchema.StateSchemaVersion = 2;
    auto otherType = Sample(9, "host", 900);
    otherType.StateTypeId = DogWire::Pose + 1;
    struct Case {
        const char* Name;
        EphemeralMessage Message;
        std::string Authority;
        std::uint32_t Epoch;
        std::uint64_t Floor;
        std::int64_t Clock;
    };
    // The rows run in order against one wiring and each starts from the floor the previous one
    // left. Six refusals keep it at 5, sequence 6 raises it, and epoch 2 then accepts sequence 1,
    // which would be too old under epoch 1.
    const std::vector<Case> cases = {
        {"the first sample", Sample(5, "host", 500), "host", 1, 5, 500},
        {"an older sequence", Sample(4, "host", 600), "host", 1, 5, 500},
        {"the same sequence", Sample(5, "host", 600), "host", 1, 5, 500},
        {"another sender", Sample(6, "guest1", 600), "host", 1, 5, 500},
        {"another schema", oldSchema, "host", 1, 5, 500},
        {"another state type", otherType, "host", 1, 5, 500},
        {"a malformed sample: the floor stays", malformed, "host", 1, 5, 500},
        {"the next", Sample(6, "host", 600), "host", 1, 6, 600},
        {"a restarted host counting from 1", Sample(1, "host", 700), "host", 2, 1, 700},
        {"its next", Sample(2, "host", 800), "host", 2, 2, 800},
        {"a replaced host starts its own floor", Sample(1, "host2", 900), "host2", 3, 1, 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The authority and epoch are handed in directly instead of coming from the router, so a
        // row can play a restarted or replaced host without one existing.
        dogs.ReceiveDog(c.Message, c.Authority, c.Epoch);
        EXPECT_EQ(dogs.ReceiveFloor().Floor(), c.Floor);
        EXPECT_EQ(dogs.DogReplica()->Capture(Guard)->Clock, c.Clock);
    }
    EXPECT_EQ(dogs.ReceiveFloor().AuthorityPlayerId(), "host2");
}

class GuardDogWorldTest : public ::testing::Test {
protected:
    // Looked up on each call through the host's store; the reference is good only while the
    // fixture's room lives.
    GuardDogWorld& World() { return *stalls.room->Host().Store->GuardDogs().World(); }
    Engine::EngineInstance& HostEngine() { return *stalls.room->Host().Engine; }
    // A wall across the street a metre beyond the first stall, on the default layer or on another one.
    void Wall(bool otherLayer = false) {
        auto& wall = HostEngine().Scenes().ActiveScene().CreateObject("Wall");
        const auto stall = Testing::BeggingStallRoom::FirstAt;
        // The far point of the petting test lies 2.5 m along x from the stall, so a wall at 1 m
        // stands between it and the player.
        wall.GetTransform().SetPosition({stall.x + 1.0f, 0.5f, stall.z});
        wall.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(0.1f, 1.0f, 3.0f));
        if (otherLayer) {
            wall.SetLayer(5);
        }
        // The wall is placed by its transform, and the physics queries must see that place before
        // the next CanPet or CanBite asks about the line.
        HostEngine().Physics().SyncTransforms();
    }

    Testing::BeggingStallRoom stalls;
};

TEST_F(GuardDogWorldTest, APlayerPetsADogOnlyWithinReachInAClearLineAndNotWhileSeated) {
    const auto at = Testing::BeggingStallRoom::FirstAt;
    stalls.StandAt(at);
    const DogPoint near{at.x + 1.0f, at.y, at.z};
    // Beyond the 1.5 m reach asked for first. Later the same point is asked for with a reach of 3
    // m, so distance no longer refuses it and only the wall can.
    const DogPoint far{at.x + 2.5f, at.y, at.z};
    EXPECT_TRUE(World().CanPet("guest1", near, 1.5f));
    EXPECT_FALSE(World().CanPet("guest1", far, 1.5f)) << "out of reach";
    EXPECT_FALSE(World().CanPet("nobody", near, 1.5f)) << "a player without a pose";
    // A point is exactly three numbers; a fourth makes it invalid even though the first three are
    // the accepted near point.
    EXPECT_FALSE(World().CanPet("guest1", {at.x + 1.0f, at.y, at.z, 0.0f}, 1.5f)) << "not a point";

    // The wall on the other layer comes first and stays. The second one stands in the same place
    // on the default layer, so the changed answer is due to the layer alone.
    Wall(true);
    EXPECT_TRUE(World().CanPet("guest1", far, 3.0f)) << "another layer does not block the line";
    Wall();
    EXPECT_FALSE(World().CanPet("guest1", far, 3.0f)) << "behind a wall";
    EXPECT_FALSE(World().CanBite({at.x, at.y, at.z}, far));

    stalls.Open();
    stalls.Occupy();
    // Confirms that the player really holds the seat before the refusal below is put down to it.
    EXPECT_TRUE(World().IsBegging("guest1"));
    EXPECT_FALSE(World().CanPet("guest1", near, 1.5f)) << "seated at a begging stall";
}

TEST_F(GuardDogWorldTest, ADogWalksAlongTheFloorAndRoamsThePointsOfTheScene) {
    struct Case {
        const char* Name;
        DogPoint From;
        DogPoint To;
        float Step;
        bool Moves;
        DogPoint Next;
    };
    // Starts above the floor come down to height 0, even with a step of 0. The second row is 5 m
    // long (3 along x, 4 along z) with a step of 9, so the dog must stop at the target and not
    // overshoot. The last start has only two coordinates and is refused.
    const std::vector<Case> cases = {
        {"one step along the way", {0.0f, 0.3f, 0.0f}, {3.0f, 0.0f, 0.0f}, 1.0f, true, {1.0f, 0.0f, 0.0f}},
        {"the whole way", {0.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 4.0f}, 9.0f, true, {3.0f, 0.0f, 4.0f}},
        {"no step: the sampled start", {1.0f, 0.4f, 1.0f}, {3.0f, 0.0f, 0.0f}, 0.0f, true, {1.0f, 0.0f, 1.0f}},
        {"not a point", {1.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, 1.0f, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        DogPoint next;
        EXPECT_EQ(World().Move(c.From, c.To, c.Step, next), c.Moves);
        // A refused move promises nothing about the output point, so it is compared only after a
        // successful one.
        if (c.Moves) {
            ASSERT_EQ(next.size(), 3u);
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_NEAR(next[i], c.Next[i], 1e-5f);
            }
        }
    }
    DogPoint next;
    // The target is 0.5 m away and the step 2 m, so the result must equal the target exactly;
    // Move's results above are allowed a small tolerance.
    EXPECT_TRUE(World().RecoverMove({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f}, 2.0f, next));
    EXPECT_EQ(next, (DogPoint{0.0f, 0.0f, 0.5f})) << "the target when nearer than the step";

    // Without a dog scene nobody has a home; the roam points follow the sign-cleared index.
    DogPoint point;
    EXPECT_FALSE(World().TryHome(point));
    EXPECT_FALSE(World().TryRoam(2, point));
}

TEST_F(GuardDogWorldTest, ABiteOfAThiefNoLongerThereIsRejectedAndNobodyIsGuarded) {
    // The customer id belongs to nobody in the room. The bite must come back as an ordinary
    // rejection with its reason, not as an exception.
    const auto bite = World().Catch("customer-gone", {0.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_FALSE(bite.Accepted());
    EXPECT_EQ(bite.Rejection(), Pellowick::Server::Commands::AuthorityCommandRejection::Conflict);
    EXPECT_EQ(bite.Detail(), GuardDogWorld::BiteUnreachable);
    std::string thief;
    DogPoint at;
    EXPECT_FALSE(World().TryThief({0.0f, 0.0f, 0.0f}, "", 10.0f, thief, at));
    EXPECT_TRUE(World().CaptureGuards().empty()) << "no employees";
}

// The roster a device mirrors: one employee with the given role and state.
EmployeeSnapshot Roster(EmployeeRole role, bool paused, bool dismissing) {
    EmployeeState guard;
    guard.Id = Guard;
    guard.DefinitionId = "employee.guard";
    guard.Role = role;
    guard.Paused = paused;
    guard.DismissRequested = dismissing;
    guard.SpeedMillimetersPerSecond = 1200;
    EmployeeSnapshot roster;
    // The revision stays 1 whatever the roster holds, so the test that stages one roster per row
    // relies on the replica taking another snapshot of an equal revision.
    roster.Revision = 1;
    roster.NextNumber = 2;
    roster.Employees = {guard};
    return roster;
}

TEST(GuardDogWiringTest, OnlyTheSpawnedFreeDogOfAWorkingGuardCanBePetted) {
    struct Case {
        const char* Name;
        EmployeeRole Role;
        bool Paused;
        bool Dismissing;
        bool Spawned;
        DogActivity Activity;
        bool Petted;
    };
    // Every refused row differs from the first in a single field, so a failure points at the
    // condition that broke. Rest and Roam are the two activities that leave a dog free.
    const std::vector<Case> cases = {
        {"a working guard's resting dog", EmployeeRole::Security, false, false, true, DogActivity::Rest, true},
        {"roaming", EmployeeRole::Security, false, false, true, DogActivity::Roam, true},
        {"already petted", EmployeeRole::Security, false, false, true, DogActivity::Pet, false},
        {"barking", EmployeeRole::Security, false, false, true, DogActivity::Bark, false},
        {"chasing", EmployeeRole::Security, false, false, true, DogActivity::Chase, false},
        {"biting", EmployeeRole::Security, false, false, true, DogActivity::Attack, false},
        {"a paused guard", EmployeeRole::Security, true, false, true, DogActivity::Rest, false},
        {"a guard asked to leave", EmployeeRole::Security, false, true, true, DogActivity::Rest, false},
        {"a dog not spawned", EmployeeRole::Security, false, false, false, DogActivity::Rest, false},
    };
    Testing::StoreRoomOptions options;
    options.BindScene = false;
    Testing::StoreRoom room(options);
    auto& dogs = room.AddHost().Store->GuardDogs();
    auto& employees = *room.Host().Store->Employees().Replica();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both the guard and the dog are written anew for each row, so a paused guard or an
        // unspawned dog cannot leak into the next one.
        employees.Stage(RecordJson::Write(Roster(c.Role, c.Paused, c.Dismissing)))->Commit();
        Mirror(dogs, Dog(0, 0.0f, c.Spawned, c.Activity));
        EXPECT_EQ(dogs.CanPetDogLocally(Guard), c.Petted);
    }
}

TEST(GuardDogWiringTest, APetWaitsForItsResultAtMostFiveSecondsAndTheHostPulsesEveryFifthOfASecond) {
    Testing::StoreRoom room;
    auto& host = room.AddHost();
    room.StartHost();
    auto& dogs = host.Store->GuardDogs();
    // A pet needs a ready client, so the refusal that follows is due to the missing dog and not to
    // a connection still starting.
    ASSERT_TRUE(room.StepUntil([&] { return host.IsReady(); }));
    EXPECT_FALSE(dogs.Pet(Guard)) << "no such dog";
    // The dog exists on the device only. That is enough for Pet to queue its request, while the
    // host has no matching guard and must refuse it.
    Mirror(dogs, Dog(0, 0.0f));
    ASSERT_TRUE(dogs.Pet(Guard));
    EXPECT_EQ(dogs.PendingSeconds(), GuardDogWiring::PetWaitSeconds);
    // The wait runs down by the frame's own seconds, here from 5 to 4, without stepping the room.
    dogs.PresentDog(1.0);
    EXPECT_DOUBLE_EQ(dogs.PendingSeconds(), 4.0);
    // The host has no such guard: the rejection ends the wait.
    ASSERT_TRUE(room.StepUntil([&] { return dogs.PendingSeconds() == 0.0; }, 10.0));

    dogs.PresentDog(9.0);  // a pulse, and the count starts again
    // Earlier frames may have pulsed as well, so the checks below count from this value and not
    // from zero.
    const auto sequence = dogs.PulseSequence();
    // 0.15 s is short of the 0.2 s interval; the next 0.06 s brings the count to 0.21 s and one
    // pulse goes out.
    dogs.PresentDog(0.15);
    EXPECT_EQ(dogs.PulseSequence(), sequence);
    dogs.PresentDog(0.06);
    EXPECT_EQ(dogs.PulseSequence(), sequence + 1);
    // Nine seconds cover 45 intervals, yet missed pulses are not made up: the sequence rises by
    // one.
    dogs.PresentDog(9.0);
    EXPECT_EQ(dogs.PulseSequence(), sequence + 2) << "one pulse a frame however long";
    // The rejected pet must have been handled as a normal answer, leaving the host's command
    // processing in working order.
    EXPECT_FALSE(host.Server().Commands().IsFaulted());
}

TEST(GuardDogWiringTest, ADogSceneWithoutItsTemplateOrHomeStopsTheBindingAndAWholeOneGivesAHome) {
    const auto dogTemplate = std::make_shared<Engine::ObjectTemplate>(
        "Dog", [](Engine::SceneObject& dog) { dog.AddComponent<Features::StoreDog::View::StoreDogView>(); });
    struct Case {
        const char* Name;
        bool Template;
        bool Home;
    };
    for (const auto& c : {Case{"no template", false, true}, Case{"no home", true, false}, Case{"both", true, true}}) {
        SCOPED_TRACE(c.Name);
        Testing::StoreRoomOptions options;
        options.ExtendScene = [&](Engine::Scene scene) {
            auto& dogs = scene.CreateObject("Dogs").AddComponent<Features::StoreDog::View::StoreDogScene>();
            if (c.Template) {
                dogs.DogTemplate = dogTemplate;
            }
            if (c.Home) {
                auto& home = scene.CreateObject("Home");
                // Raised 0.3 m on purpose: the home handed out below has height 0, which shows
                // that the point is brought down to the floor.
                home.GetTransform().SetPosition({4.0f, 0.3f, 2.0f});
                dogs.Home = &home;
            }
        };
        Testing::StoreRoom room(options);
        if (!c.Home || !c.Template) {
            try {
                // The scene is bound while the host is added, so the error surfaces here. Reaching
                // the line after it means that an incomplete scene was accepted.
                room.AddHost();
                ADD_FAILURE() << "bound";
            } catch (const Foundation::InvalidOperationError& error) {
                EXPECT_EQ(std::string(error.what()), GuardDogWiring::SceneMissing);
            }
            continue;
        }
        auto& world = *room.AddHost().Store->GuardDogs().World();
        DogPoint home;
        ASSERT_TRUE(world.TryHome(home));
        EXPECT_EQ(home, (DogPoint{4.0f, 0.0f, 2.0f})) << "on the floor";
        DogPoint roam;
        // A negative index must be harmless, and with no roam points in the scene whatever index
        // is asked for ends at home.
        EXPECT_TRUE(world.TryRoam(-7, roam)) << "without roam points: home";
        EXPECT_EQ(roam, home);
    }
}

// A shown dog's animation follows its activity on its view, and the wiring hears it start to bark, once per bark.
TEST(GuardDogWiringTest, AShownDogThatStartsToBarkIsHeardWhereItStands) {
    const auto dogTemplate = std::make_shared<Engine::ObjectTemplate>(
        "Dog", [](Engine::SceneObject& dog) { dog.AddComponent<Features::StoreDog::View::StoreDogView>(); });
    Testing::StoreRoomOptions options;
    options.ExtendScene = [&](Engine::Scene scene) {
        auto& dogs = scene.CreateObject("Dogs").AddComponent<Features::StoreDog::View::StoreDogScene>();
        dogs.DogTemplate = dogTemplate;
        dogs.Home = &scene.CreateObject("Home");
    };
    Testing::StoreRoom room(options);
    auto& host = room.AddHost();
    room.StartHost();
    ASSERT_TRUE(room.StepUntil([&] { return host.IsReady(); }));
    // Declared before the listening player that is given it, so it is destroyed after that player.
    Audio::Testing::RecordingAudioOutput heard;
    // The listener stands at the origin and the dog is mirrored at x = 1, close enough for the
    // bark to be heard.
    Testing::ListeningPlayer listener(host.Engine->Scenes().ActiveScene(), heard, Engine::Vec3(0.0f));
    auto& dogs = host.Store->GuardDogs();
    // A dog is shown only for a working guard, so the roster is mirrored first. From here the test
    // drives PresentDog itself and no longer steps the room.
    host.Store->Employees().Replica()->Stage(RecordJson::Write(Roster(EmployeeRole::Security, false, false)))->Commit();

    // Barks is the running total. The second Bark in a row adds nothing because the state did not
    // change; after a Rest the next one counts again, giving 2.
    const struct {
        DogActivity Activity;
        const char* Animation;
        std::size_t Barks;
    } steps[] = {{DogActivity::Rest, "Idle", 0}, {DogActivity::Bark, "Bark", 1}, {DogActivity::Bark, "Bark", 1},
                 {DogActivity::Rest, "Idle", 1}, {DogActivity::Bark, "Bark", 2}};
    std::int64_t clock = 0;
    for (const auto& step : steps) {
        // The clock rises from 1 to 5, so each mirrored state is newer than the one before it.
        Mirror(dogs, Dog(++clock, 1.0f, true, step.Activity));
        dogs.PresentDog(0.016);
        // Without a shown view no bark could be heard, so a missing dog stops the test here
        // instead of looking like a silent one.
        ASSERT_EQ(dogs.PresentedDogs(), std::vector<std::string>{Guard});
        EXPECT_EQ(heard.Played.size(), step.Barks) << step.Animation;
    }
    for (const auto& sound : heard.Played) {
        EXPECT_EQ(sound, GuardDogWiring::BarkSound);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
