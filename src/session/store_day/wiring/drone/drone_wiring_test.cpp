// The drones in the running store: the checks of a saved store's drones, the boxes a job search examines, a
// ground drop onto an occupied spot, and the clock samples a device takes per authority and epoch.

#include "session/store_day/wiring/drone/drone_wiring.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "engine/physics/physics_world.hpp"
#include "features/rewarded_ads/shared/rewarded_ad_wire.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/drone/drone_world.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using Features::Drones::Shared::DroneClockSample;
using Features::Drones::Shared::DroneSave;
using Features::Drones::Shared::DroneSecondSave;
using Features::Drones::Shared::DroneWire;
using Networking::Protocol::EphemeralMessage;

// Build gives both pads the same buildable definition, so only the instance id tells the second
// drone's pad from the first's.
constexpr const char* FirstPad = "drone.pad.1";
constexpr const char* SecondPad = "drone.pad.second";

// A saved store: the construction's pads, the drones' section, the boxes they hold and the bought second drone.
struct SavedStore {
    // A store written as {} still has the first pad, which is what the case without a drone
    // section relies on.
    std::vector<std::string> Pads{FirstPad};
    // Raw text and not a DroneSave, so a case can also store a payload that does not read as one,
    // such as "[1]".
    std::optional<std::string> DronePayload;
    std::vector<std::pair<std::string, std::int32_t>> HeldBoxes;  // pad, units
    // Unset leaves the rewarded-ad section out altogether, while 0 writes the section with level
    // 0. Both are tried, since a second pad must be refused either way.
    std::optional<std::int32_t> SecondDroneLevel;

    StoreCheckpointState Build() const {
        StoreCheckpointState state;
        for (const auto& pad : Pads) {
            Construction::Shared::BuildableInstanceDto instance;
            instance.InstanceId = pad;
            instance.DefinitionId = std::string(DroneWire::Buildable);
            state.Construction.Instances.push_back(instance);
        }
        if (DronePayload) {
            state.OptionalSections.push_back({StoreCheckpointSections::Drone, DroneWire::SaveSchema, *DronePayload});
        }
        if (SecondDroneLevel) {
            Features::RewardedAds::Shared::RewardedAdSave ads;
            ads.DroneLevel = 4;
            ads.SecondDroneLevel = *SecondDroneLevel;
            state.OptionalSections.push_back({StoreCheckpointSections::RewardedAds, 3, RecordJson::Write(ads)});
        }
        // Box ids follow the order of this list, box.0 for the first entry and box.1 for the next,
        // whichever pad holds them. The cargo test depends on this to tell the boxes apart.
        for (std::size_t i = 0; i < HeldBoxes.size(); ++i) {
            Features::Inventory::Shared::ProductBoxStateDto box;
            box.SetBoxEntityId("box." + std::to_string(i));
            box.HeldByDroneId = HeldBoxes[i].first;
            box.RemainingQuantity = HeldBoxes[i].second;
            // Above the units any case uses, so a refusal comes from the holder or the units and
            // not from an overfull box.
            box.Capacity = 8;
            state.Inventory.Boxes.push_back(box);
        }
        return state;
    }
};

std::string Drones(const std::string& first, std::optional<DroneSecondSave> second = std::nullopt) {
    DroneSave save;
    save.PadId = first;
    save.Second = std::move(second);
    return RecordJson::Write(save);
}

// `nested` fills the field for a further drone inside a second save. The one case that sets it
// passes a plain "x" and expects the save to be refused for its identity.
DroneSecondSave Second(const std::string& pad, std::optional<std::string> nested = std::nullopt) {
    DroneSecondSave save;
    save.PadId = pad;
    save.Second = std::move(nested);
    return save;
}

// Runs each saved store through ValidateDroneCargo alone, which reports the section, identity,
// entitlement and cargo errors. Some rows could fail for two reasons and so fix the precedence: a
// second drone on drone.pad.2 expects the identity message although the store has no bought second
// drone either.
TEST(DroneWiringTest, SavedDronesMustMatchTheConstructionTheEntitlementAndTheirBoxes) {
    // An empty expected message marks a store that must be accepted.
    const std::string ok;
    const std::string cargo = "Invalid saved drone cargo";
    const std::string mismatch = "Second drone save does not match construction and entitlement";
    const std::string identity = "Invalid saved drone pad identity";
    struct Case {
        const char* Name;
        SavedStore Store;
        std::string Error;
    };
    // A row reads name, {pads, drone payload, held boxes, second drone level}, expected message.
    // {} in the payload or level place means unset, so "a held box without any drone save" has a
    // box on a pad but no drone section.
    const std::vector<Case> cases = {
        {"no drone section", {}, ok},
        {"the first drone holding one box", {{FirstPad}, Drones(FirstPad), {{FirstPad, 3}}, {}}, ok},
        {"both drones holding a box",
         {{FirstPad, SecondPad}, Drones(FirstPad, Second(SecondPad)), {{FirstPad, 3}, {SecondPad, 1}}, 1},
         ok},
        {"a box held by a pad no drone has", {{FirstPad}, Drones(FirstPad), {{"drone.pad.9", 3}}, {}}, cargo},
        {"two boxes on one pad", {{FirstPad}, Drones(FirstPad), {{FirstPad, 3}, {FirstPad, 2}}, {}}, cargo},
        {"a held box without units", {{FirstPad}, Drones(FirstPad), {{FirstPad, 0}}, {}}, cargo},
        {"a held box without any drone save", {{FirstPad}, {}, {{FirstPad, 2}}, {}}, cargo},
        {"a second pad without the bought drone", {{FirstPad, SecondPad}, Drones(FirstPad), {}, {}}, mismatch},
        {"a second pad with level 0", {{FirstPad, SecondPad}, Drones(FirstPad), {}, 0}, mismatch},
        {"a second drone on a pad the store lacks", {{FirstPad}, Drones(FirstPad, Second(SecondPad)), {}, {}},
         mismatch},
        {"the first drone on the second pad", {{FirstPad}, Drones(SecondPad), {}, {}}, identity},
        {"the second drone on another pad", {{FirstPad, "drone.pad.2"}, Drones(FirstPad, Second("drone.pad.2")), {}, {}},
         identity},
        {"a second drone with a second of its own",
         {{FirstPad, SecondPad}, Drones(FirstPad, Second(SecondPad, "x")), {}, 1},
         identity},
        {"a drone section that is not a drone save", {{FirstPad}, std::string("[1]"), {}, {}}, "Invalid drone save"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto checkpoint = c.Store.Build();
        if (c.Error.empty()) {
            EXPECT_NO_THROW(DroneWiring::ValidateDroneCargo(checkpoint));
            continue;
        }
        // Only ArgumentError is caught, so any other exception type escapes and fails the test.
        // ADD_FAILURE does not stop the loop, and the remaining cases still run after a store is
        // wrongly accepted.
        try {
            DroneWiring::ValidateDroneCargo(checkpoint);
            ADD_FAILURE() << "accepted";
        } catch (const Foundation::ArgumentError& error) {
            // Only the start of the message is compared, which lets the thrown text carry more
            // after the expected words.
            EXPECT_EQ(std::string(error.what()).substr(0, c.Error.size()), c.Error);
        }
    }
}

TEST(DroneWiringTest, ASavedDroneGetsBackTheBoxItsPadHolds) {
    // The second pad's box is listed first on purpose: box.0 hangs under the second drone and
    // box.1 under the first, so handing out boxes in list order instead of by pad would fail.
    SavedStore store{{FirstPad, SecondPad}, Drones(FirstPad, Second(SecondPad)), {{SecondPad, 2}, {FirstPad, 3}}, 1};
    const auto checkpoint = store.Build();
    const auto first = DroneWiring::SavedDrone(checkpoint);
    const auto second = DroneWiring::SecondSave(first);
    // Both saves are dereferenced below, so the test has to stop here when either is missing.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->PadId, SecondPad);
    EXPECT_EQ(DroneWiring::SavedDroneCargo(checkpoint, first)->BoxId, "box.1");
    EXPECT_EQ(DroneWiring::SavedDroneCargo(checkpoint, second)->BoxId, "box.0");
    // Without a drone save there is no job, even though this store has two held boxes.
    EXPECT_FALSE(DroneWiring::SavedDroneCargo(checkpoint, std::nullopt));
}

TEST(DroneWorldTest, AJobSearchExaminesThreeBoxesFromAnOffsetThatMovesOnByThree) {
    struct Step {
        std::size_t Boxes;
        std::vector<std::size_t> Examined;
        std::int32_t Offset;
    };
    // One search after another with the same offset.
    const std::vector<Step> steps = {
        {1, {0}, 0}, {5, {3, 4, 0}, 3}, {5, {1, 2, 3}, 1}, {2, {0, 1}, 0}, {2, {1, 0}, 1}, {0, {}, 1},
    };
    // Carried through all steps. With five boxes, (0 + 3) % 5 starts at 3 and (3 + 3) % 5 at 1, so
    // two searches reach all five. An empty list leaves the offset as it was, which the last step
    // checks.
    std::int32_t offset = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Boxes);
        EXPECT_EQ(DroneWorld::CandidateIndices(offset, step.Boxes), step.Examined);
        EXPECT_EQ(offset, step.Offset);
    }
}

// The same drop is planned twice, before and after a crate appears, so the changed answer can only
// come from the crate. The empty slot id makes it a ground drop; a drop into a slot skips the
// ground test.
TEST(DroneWorldTest, AGroundDropOntoAnOccupiedSpotIsRefused) {
    Testing::StoreRoom room;
    auto& host = room.AddHost();
    auto* world = host.Store->Drones().World(false);
    ASSERT_NE(world, nullptr);
    const DronePoint spot{2.0f, 10.0f, 2.0f};
    const auto before = world->Drop(FirstPad, "box.1", "", spot);
    EXPECT_NE(before.Detail(), DroneWorld::DropOccupied);  // a free spot: the inventory's own answer

    auto& crate = host.Engine->Scenes().ActiveScene().CreateObject("Crate");
    crate.GetTransform().SetPosition({2.0f, 10.2f, 2.0f});
    // The crate carries no carryable component, so it blocks whichever box id the drop ignores.
    crate.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(0.4f));
    // Brings the physics world up to date with the crate just placed, so the overlap query of the
    // second drop can find it.
    host.Engine->Physics().SyncTransforms();
    const auto after = world->Drop(FirstPad, "box.1", "", spot);
    EXPECT_FALSE(after.Accepted());
    EXPECT_EQ(after.Rejection(), Pellowick::Server::Commands::AuthorityCommandRejection::Conflict);
    EXPECT_EQ(after.Detail(), DroneWorld::DropOccupied);
}

EphemeralMessage Clock(std::uint64_t sequence, const std::string& sender, std::int64_t clock,
                       std::uint16_t type = DroneWire::Pose) {
    return {sender, sequence, type, DroneWire::Schema, RecordJson::Write(DroneClockSample{0, clock, 1.0f, 0.0f, false})};
}

// The cases share one device and must stay in this order, since each expects the floor and clock
// left by those before it. No scene is bound: taking samples needs only the replicas.
TEST(DroneWiringTest, ClockSamplesAreTakenAboveTheFloorOfTheirAuthorityAndEpoch) {
    Testing::StoreRoomOptions options;
    options.BindScene = false;
    Testing::StoreRoom room(options);
    auto& drones = room.AddHost().Store->Drones();
    // Sequence 9 lies above the floor of 5, so only the broken payload can refuse this sample. Had
    // it raised the floor to 9, the later sample 6 would be dropped.
    auto malformed = Clock(9, "host", 900);
    malformed.Payload = "{";
    auto oldSchema = Clock(9, "host", 900);
    // Readable and new enough, so the schema number is the only reason left to refuse it.
    oldSchema.StateSchemaVersion = 2;
    struct Case {
        const char* Name;
        EphemeralMessage Message;
        std::string Authority;
        std::uint32_t Epoch;
        std::uint64_t Floor;
        std::int64_t Clock;
    };
    const std::vector<Case> cases = {
        {"the first sample", Clock(5, "host", 500), "host", 1, 5, 500},
        {"an older sequence", Clock(4, "host", 600), "host", 1, 5, 500},
        {"another sender", Clock(6, "guest1", 600), "host", 1, 5, 500},
        {"another schema", oldSchema, "host", 1, 5, 500},
        {"a malformed sample: the floor stays", malformed, "host", 1, 5, 500},
        {"the next", Clock(6, "host", 600), "host", 1, 6, 600},
        {"a restarted host counting from 1", Clock(1, "host", 700), "host", 2, 1, 700},
        {"its next", Clock(2, "host", 800), "host", 2, 2, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        drones.ReceiveDrone(c.Message, c.Authority, c.Epoch);
        EXPECT_EQ(drones.ReceiveFloor(false).Floor(), c.Floor);
        EXPECT_EQ(drones.DroneReplica(false)->Capture().Clock, c.Clock);
    }
    // The restart cases moved the floor to epoch 2, where sequence 1 counted as new although epoch
    // 1 had reached 6.
    EXPECT_EQ(drones.ReceiveFloor(false).AuthorityEpoch(), 2u);
    // The second drone keeps its own floor.
    drones.ReceiveDrone(Clock(1, "host", 100, DroneWire::SecondPose), "host", 2);
    // The first drone's floor stands at 2 in this epoch, so with a shared floor this sample with
    // sequence 1 would have been refused.
    EXPECT_EQ(drones.ReceiveFloor(true).Floor(), 1u);
    EXPECT_EQ(drones.DroneReplica(true)->Capture().Clock, 100);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
