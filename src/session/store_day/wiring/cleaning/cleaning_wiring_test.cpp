// Litter in the running store: who may sweep, where a customer's litter lands and test litter goes, a damaged
// save, and the local sweep (its cooldown and swing, the views following the replica).

#include "session/store_day/wiring/cleaning/cleaning_wiring.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/player/avatar/avatar_for_tests.hpp"
#include "features/player/replication/player_pose_wire_contract.hpp"
#include "features/player/replication/player_root_for_tests.hpp"
#include "presentation/visual_effects/visual_effects.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/cleaning/cleaning_wiring_world.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Cleaning::Shared::LitterState;
using Features::Cleaning::View::CleaningSceneSettings;
using Features::Cleaning::View::LitterView;

// Runs a real host store with one joined guest and checks what the cleaning code allows and shows.
// The base fixture sends the guest's pose through the guest's router and steps the room, so the
// tests on the host's CleaningWorld ask about a position that travelled over the session.
// LocalSweepTest adds a player root, a carried broom and litter view settings to the host's scene,
// then drives CleaningWiring directly: litter is put into the replica, and PresentCleaning turns
// it into views, swings and effects. Since nearly every distance is measured from this point,
// moving it shifts the litter, walls and expected positions together.
constexpr Engine::Vec3 GuestAt{2.0f, 0.0f, -4.0f};

DataTables::CleaningRuleData CleaningRules() {
    DataTables::CleaningRuleData rules;
    rules.StartDay = 2;
    rules.CustomerChancePercent = 0;
    rules.SpawnIntervalMilliseconds = 15000;
    rules.MaximumLitter = 24;
    rules.CleanReachMeters = 1.6f;
    rules.ServerReachMeters = 2.5f;
    // The sweep test expects a cooldown of 0.4 s, matching these 400 ms, so the two numbers have
    // to change together.
    rules.CleanCooldownMilliseconds = 400;
    rules.DirtGraceMilliseconds = 20000;
    rules.NoticeRadiusMeters = 4.0f;
    rules.DirtCountThreshold = 3;
    rules.SatisfactionPenalty = 10;
    rules.GmSpawnDistanceMeters = 1.5f;
    rules.Kinds = {{"litter.wrapper", 60}, {"litter.can", 40}};
    return rules;
}

// The litter is always a wrapper, one of the two kinds that both the rules above and the scene
// settings of LocalSweepTest know.
LitterState Litter(const std::string& id, Engine::Vec3 at) {
    LitterState litter;
    litter.Id = id;
    litter.ContentId = "litter.wrapper";
    litter.Position = {at.x, at.y, at.z};
    return litter;
}

// A host and the guest "guest1" whose store has cleaning rules; the guest stands at GuestAt facing +z.
class CleaningWiringTest : public ::testing::Test {
protected:
    // The order matters: the rules are set in the options before the room is built from them, the
    // host runs before the guest joins, and the pose is sent last because it needs the player id
    // of the guest's joined router.
    CleaningWiringTest() {
        Testing::StoreRoomOptions options;
        options.Rules.CleaningRules = CleaningRules();
        room.emplace(options);
        room->AddHost();
        room->AddGuest("guest1");
        room->StartHost();
        room->Join(room->Guest());
        auto& router = room->Guest().Router();
        Networking::Protocol::EphemeralMessage pose;
        pose.EntityId = router.LocalPlayerId();
        pose.StateTypeId = Features::Player::Replication::PlayerPoseWireContract::StateTypeId;
        pose.StateSchemaVersion = Features::Player::Replication::PlayerPoseWireContract::SchemaVersion;
        char payload[96];
        // The yaw of 0 makes the guest face +z, which the test litter case relies on when it
        // expects a spot at a larger z. Three decimals are enough for GuestAt, whose coordinates
        // are whole metres.
        std::snprintf(payload, sizeof payload, "{\"x\":%.3f,\"y\":%.3f,\"z\":%.3f,\"yw\":0.0}",
                      static_cast<double>(GuestAt.x), static_cast<double>(GuestAt.y), static_cast<double>(GuestAt.z));
        pose.Payload = payload;
        // The pose goes out three times with a rising sequence number, and the room is stepped a
        // quarter second after each, 0.75 s in all, so that the host has taken it in before a test
        // body starts.
        for (std::uint64_t i = 1; i <= 3; ++i) {
            pose.Sequence = i;
            router.TrySetLatestClientEphemeral(pose);
            room->StepFor(0.25);
        }
    }

public:
    CleaningWorld& World() { return *room->Host().Store->Cleaning().World(); }
    Engine::EngineInstance& HostEngine() { return *room->Host().Engine; }
    // A box of the given half extents centred at `at`, optionally loose (on a rigid body).
    void Box(Engine::Vec3 at, Engine::Vec3 half, bool loose = false) {
        // The box goes into the host's scene, since that is where CleaningWorld casts its rays and
        // looks for overlaps.
        auto& box = HostEngine().Scenes().ActiveScene().CreateObject("Box");
        box.GetTransform().SetPosition(at);
        // The collider is built from its full size, hence the doubling: half extents of {0.1, 0.5,
        // 0.5} give a box 0.2 m thick, 1 m high and 1 m deep.
        box.AddComponent<Engine::Physics::BoxCollider>(half * 2.0f);
        if (loose) {
            // An attached rigid body is what makes CleaningWorld::Transient ignore a collider, so
            // this one component decides whether the box blocks a line.
            box.AddComponent<Engine::Physics::RigidBody>();
        }
        // Without the sync, a query made straight after this call could still miss the box or find
        // it at its old place, since no physics step runs in between.
        HostEngine().Physics().SyncTransforms();
    }

    // Optional only because the room can't be built until the constructor has filled in its
    // options; it is set for the whole of each test.
    std::optional<Testing::StoreRoom> room;
};

// Boxes pile up within this test, so the order of the checks counts: the loose crate and the side
// wall leave the line open, and only the last wall closes it.
TEST_F(CleaningWiringTest, APlayerSweepsWithTheBroomOrBareHandsWithinReachAndInAClearLine) {
    auto& cleaning = room->Host().Store->Cleaning();
    const auto near = Litter("litter-1", {GuestAt.x + 1.0f, 0.0f, GuestAt.z});
    // At 2 m this litter is inside a reach of 2.5 m but outside one of 1.5 m, where the squares
    // compare as 4 against 2.25.
    const auto far = Litter("litter-2", {GuestAt.x + 2.0f, 0.0f, GuestAt.z});
    EXPECT_FALSE(World().CanClean("guest1", near, 2.5f)) << "no broom and no bare-handed outfit";
    // The guest carries no broom, so from here on each permission rests on this callback together
    // with empty hands.
    cleaning.CanCleanBarehanded = [](std::string_view player) { return player == "guest1"; };
    EXPECT_TRUE(World().CanClean("guest1", near, 2.5f));
    EXPECT_FALSE(World().CanClean("guest1", far, 1.5f)) << "out of reach";
    EXPECT_FALSE(World().CanClean("nobody", near, 2.5f)) << "a player without a pose";
    // The line drops from 1 m above the player to 0.12 m above the litter, so 1.5 m along it is
    // about 0.34 m high. That passes straight through this crate, which fills heights 0 to 1 m,
    // and only its rigid body lets the sweep through.
    Box({GuestAt.x + 1.5f, 0.5f, GuestAt.z}, {0.1f, 0.5f, 0.5f}, true);
    EXPECT_TRUE(World().CanClean("guest1", far, 2.5f)) << "a loose crate does not block the line";
    // This wall covers z offsets from 1.5 to 2.5 m, while the line stays at offset 0 and so never
    // meets it.
    Box({GuestAt.x + 1.5f, 1.0f, GuestAt.z + 2.0f}, {0.1f, 1.0f, 0.5f});
    EXPECT_TRUE(World().CanClean("guest1", far, 2.5f)) << "a wall beside the line";
    // The same wall moved onto the line, spanning z offsets of -0.4 to 0.4 m and without a rigid
    // body, now stops it.
    Box({GuestAt.x + 1.5f, 1.0f, GuestAt.z}, {0.1f, 1.0f, 0.4f});
    EXPECT_FALSE(World().CanClean("guest1", far, 2.5f)) << "behind a wall";
}

TEST_F(CleaningWiringTest, LitterLandsOnFloorNearItsOriginInSightAndWithRoomAbove) {
    // OriginRise lifts the point the litter falls from, and an empty Obstacle leaves the spot
    // bare. The obstacle is placed relative to the spot, so a case works wherever the loop puts
    // it.
    struct Case {
        const char* Name;
        float OriginRise;
        std::function<void(CleaningWiringTest&, Engine::Vec3 spot)> Obstacle;
        bool Lands;
    };
    // The cases sit on both sides of GroundPoint's limits: origins 0.4 and 0.6 m up around the
    // step of 0.5 m, and tops at 0.1 and 0.3 m around the clearance of 0.15 m. The wall stands
    // halfway along the sight line, which is about 0.375 m high there.
    const std::vector<Case> cases = {
        {"bare floor", 0.0f, {}, true},
        {"an origin 0.4 m up", 0.4f, {}, true},
        {"an origin 0.6 m up", 0.6f, {}, false},
        {"a wall between", 0.0f,
         [](CleaningWiringTest& t, Engine::Vec3 spot) { t.Box(spot + Engine::Vec3(-0.5f, 1.0f, 0.0f), {0.05f, 1.0f, 0.5f}); },
         false},
        {"a box rising 0.3 m over the spot", 0.0f,
         [](CleaningWiringTest& t, Engine::Vec3 spot) { t.Box(spot + Engine::Vec3(0.1f, 0.15f, 0.0f), {0.1f, 0.15f, 0.1f}); },
         false},
        {"a mat 0.1 m high", 0.0f,
         [](CleaningWiringTest& t, Engine::Vec3 spot) { t.Box(spot + Engine::Vec3(0.1f, 0.05f, 0.0f), {0.1f, 0.05f, 0.1f}); },
         true},
        {"a loose crate over the spot", 0.0f,
         [](CleaningWiringTest& t, Engine::Vec3 spot) {
             // The crate's top is at 0.5 m, well over the clearance, so it would refuse the spot
             // if it had no rigid body.
             t.Box(spot + Engine::Vec3(0.1f, 0.25f, 0.0f), {0.1f, 0.25f, 0.1f}, true);
         },
         true},
    };
    // The obstacles stay in the scene, so each case gets its own spot 10 m further along x and
    // can't be disturbed by the one before.
    float x = 20.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Engine::Vec3 spot{x, 0.0f, 5.0f};
        x += 10.0f;
        if (c.Obstacle) {
            c.Obstacle(*this, spot);
        }
        // The origin lies 1 m to the side of the spot, which gives the sight line a length and
        // leaves room for the wall in between.
        const auto landed = World().GroundPoint(spot, spot + Engine::Vec3(-1.0f, c.OriginRise, 0.0f));
        ASSERT_EQ(landed.has_value(), c.Lands);
        if (landed) {
            // The floor is at height 0, so the height of a landed point is exactly the lift added
            // to it.
            EXPECT_NEAR(landed->y, CleaningWorld::SpotLift, 1e-6f);
        }
    }
}

TEST_F(CleaningWiringTest, TestLitterGoesAheadOfAPlayerWithAPoseAndADamagedSaveIsRefused) {
    std::vector<float> at;
    // With yaw 0 and a distance of 1.5 m the spot moves from z = -4 to z = -2.5 while x stays at
    // 2.
    ASSERT_TRUE(World().TryTestPosition("guest1", 1.5f, at));
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0], GuestAt.x, 1e-4f);
    EXPECT_NEAR(at[2], GuestAt.z + 1.5f, 1e-4f);
    EXPECT_FALSE(World().TryTestPosition("nobody", 1.5f, at));
    EXPECT_FALSE(World().TryTestPosition("guest1", std::numeric_limits<float>::quiet_NaN(), at));

    StoreCheckpointState checkpoint;
    // The text is an array that never closes, so it fails as JSON before any litter in it could be
    // looked at.
    checkpoint.OptionalSections.push_back({StoreCheckpointSections::Cleaning, 2, "[1"});
    try {
        room->Host().Store->Cleaning().ValidateSavedState(checkpoint);
        ADD_FAILURE() << "accepted";
    } catch (const Foundation::ArgumentError& error) {
        // Only the first 21 characters, the length of the expected phrase, are compared, so the
        // detail after them may change freely.
        EXPECT_EQ(std::string(error.what()).substr(0, 21), "Invalid cleaning save");
    }
    // A checkpoint with no cleaning section at all is valid, unlike one whose section can't be
    // read.
    EXPECT_NO_THROW(room->Host().Store->Cleaning().ValidateSavedState(StoreCheckpointState{}));
}

// The host's scene gains its player root, a hand holding the broom and the litter views' settings.
class LocalSweepTest : public CleaningWiringTest {
protected:
    // The player, the hand with its broom and the view settings are all placed in the scene before
    // BindScene hands that scene to the store.
    void SetUp() override {
        auto& device = room->Host();
        auto& engine = *device.Engine;
        player = &Features::Player::Replication::Testing::CreatePlayerRoot(engine);
        // The host's own player stands at GuestAt too, so litter placed 1 m from that point is
        // within its local reach.
        player->Initialize("host", &bridge, GuestAt, Engine::IdentityRotation());
        auto& hand = engine.CreateObject("Hand");
        socket = &hand.CreateChild("Socket");
        slot = &hand.AddComponent<Features::Interaction::PlayerCarrySlot>();
        slot->BindViewHoldSocket(&socket->GetTransform());
        broom = &engine.CreateObject("Broom").AddComponent<Features::Interaction::CarryableEntity>();
        // The broom gets its identity as a tool before the slot takes it, so it is already a broom
        // when the carry is applied.
        broom->ConfigureIdentity("broom-1", Features::Interaction::CarryableKind::Tool, "tool.broom");
        ASSERT_TRUE(slot->ApplyAuthoritativeCarry(broom));
        // Both kinds of litter share this template. Each view built from it gets its own
        // highlight, and no second part.
        auto view = std::make_shared<Engine::ObjectTemplate>("Litter", [](Engine::SceneObject& litter) {
            litter.AddComponent<Features::Interaction::InteractionTarget>();
            auto& highlight = litter.AddComponent<Features::Interaction::Highlight>();
            litter.AddComponent<LitterView>().SetParts(&highlight, nullptr);
        });
        engine.CreateObject("Cleaning").AddComponent<CleaningSceneSettings>().SetBindings(
            std::vector<CleaningSceneSettings::Binding>{{"litter.wrapper", view}, {"litter.can", view}});
        device.Store->BindScene(engine, engine.Scenes().ActiveScene());
    }
    CleaningWiring& Cleaning() { return room->Host().Store->Cleaning(); }
    // Stages and commits the complete list, so litter left out of a later call disappears from the
    // replica rather than being kept.
    void Mirror(const std::vector<LitterState>& litter) {
        Cleaning().CleaningReplica()->Stage(Features::Cleaning::Shared::WriteLitterArray(litter))->Commit();
    }

    Features::Player::Client::Testing::RecordingPoseBridge bridge;
    Features::Player::Client::PlayerFeatureRoot* player = nullptr;
    Engine::SceneObject* socket = nullptr;
    Features::Interaction::PlayerCarrySlot* slot = nullptr;
    Features::Interaction::CarryableEntity* broom = nullptr;
};

TEST_F(LocalSweepTest, ViewsFollowTheReplicaAndASweepStartsTheCooldownAndOneSwing) {
    Mirror({Litter("litter-1", {GuestAt.x + 1.0f, 0.0f, GuestAt.z}), Litter("litter-2", {9.0f, 0.0f, 9.0f})});
    // A step of 0 seconds lets the views catch up with the replica without running down any timer.
    Cleaning().PresentCleaning(0.0);
    EXPECT_EQ(Cleaning().LitterViewCount(), 2u);
    EXPECT_FALSE(Cleaning().CanCleanLocally("litter-9")) << "not mirrored";
    ASSERT_TRUE(Cleaning().CanCleanLocally("litter-1"));

    // A hold time of zero means no hold will swing the broom, so the request has to start a single
    // swing itself.
    Cleaning().LocalHoldSeconds = [] { return 0.0f; };
    ASSERT_TRUE(Cleaning().RequestClean("litter-1"));
    EXPECT_FLOAT_EQ(Cleaning().Cooldown(), 0.4f);
    EXPECT_TRUE(Cleaning().Swinging()) << "no hold ran: one swing";
    EXPECT_FALSE(Cleaning().RequestClean("litter-2")) << "cooling down";
    EXPECT_FLOAT_EQ(Cleaning().Cooldown(), 0.4f) << "a refused request leaves the cooldown";
    // Half a second is longer than the 0.4 s left, so the exact comparison with zero shows that
    // the cooldown stops there and doesn't go negative.
    Cleaning().PresentCleaning(0.5);
    EXPECT_EQ(Cleaning().Cooldown(), 0.0f);

    // Litter-1 is missing from the new list, so its view goes and the count falls from 2 to 1.
    Mirror({Litter("litter-2", {9.0f, 0.0f, 9.0f})});
    Cleaning().PresentCleaning(0.0);
    EXPECT_EQ(Cleaning().LitterViewCount(), 1u);
}

TEST_F(LocalSweepTest, AHoldSwingsUntilItEndsAndFallingOrDroppingTheBroomStopsTheSwing) {
    // Kept from before the first swing, to show that ending a hold leaves the hand's socket turned
    // as it was.
    const auto rest = socket->GetTransform().LocalRotation();
    Cleaning().SetCleaningHold(true);
    EXPECT_TRUE(Cleaning().Swinging());
    Cleaning().SetCleaningHold(false);
    EXPECT_FALSE(Cleaning().Swinging());
    EXPECT_EQ(socket->GetTransform().LocalRotation(), rest);

    Cleaning().SetCleaningHold(true);
    // Blocking the input is followed by a PresentCleaning call before anything is checked, as that
    // is the step in which the wiring reacts to it.
    player->SetKnockdownInputBlocked(true);
    Cleaning().PresentCleaning(0.1);
    EXPECT_FALSE(Cleaning().Swinging()) << "knocked down";
    EXPECT_FALSE(Cleaning().Holding()) << "the blocked input ends the hold";
    EXPECT_FALSE(Cleaning().CanCleanLocally("litter-1"));
    // Input has to be free again before the next hold, and the assertion after it makes sure the
    // broom really swings before it is taken away.
    player->SetKnockdownInputBlocked(false);

    Cleaning().SetCleaningHold(true);
    ASSERT_TRUE(Cleaning().Swinging());
    ASSERT_TRUE(slot->ApplyAuthoritativeRelease(broom));
    Cleaning().PresentCleaning(0.1);
    EXPECT_FALSE(Cleaning().Swinging()) << "the broom is gone";
}

// The effects played, by id and where.
class RecordingEffects final : public VisualEffects::IVisualEffects {
public:
    // Copies the id into a string, because the view passed in need not outlive the call. The empty
    // handle returned stands for no running effect.
    VisualEffects::VisualEffectHandle Play(std::string_view effectId, Engine::Vec3 position, Engine::Quat) override {
        Played.emplace_back(std::string(effectId), position);
        return {};
    }
    // Records nothing, so the counts in the test below cover effects started through Play only.
    VisualEffects::VisualEffectHandle PlayLocal(const VisualEffects::VisualEffectPlaybackRequest&) override {
        return {};
    }
    bool Stop(const VisualEffects::VisualEffectHandle&) override { return false; }
    void StopAll() override {}

    std::vector<std::pair<std::string, Engine::Vec3>> Played;
};

// Litter swept within 10 m of the local player sparkles just above where it lay; a sweep farther off does not, and
// one swept before a resynchronisation is not replayed after it.
TEST_F(LocalSweepTest, LitterSweptNearbySparklesWhereItLay) {
    RecordingEffects effects;
    Cleaning().SetCleaningEffects(&effects);
    const auto nearby = Litter("litter-1", {GuestAt.x + 1.0f, 0.0f, GuestAt.z});
    // This litter is 7 m away in x and 13 m in z, about 14.8 m in all, and so beyond the 10 m
    // limit.
    const auto faraway = Litter("litter-2", {9.0f, 0.0f, 9.0f});
    // Sends one removal as the record text the replica reads. The change carries the whole litter,
    // position included, so the place is still known once the litter is gone.
    const auto sweep = [&](const LitterState& litter) {
        Features::Cleaning::Shared::CleaningChange change;
        change.Removed = true;
        change.Litter = litter;
        Cleaning().CleaningReplica()->Apply(Networking::Protocol::Mapping::RecordJson::Write(change));
    };
    Mirror({nearby, faraway});
    Cleaning().PresentCleaning(0.0);
    // Both removals arrive before the next PresentCleaning, so that single call has to tell the
    // near one from the far one.
    sweep(nearby);
    sweep(faraway);
    Cleaning().PresentCleaning(0.0);
    ASSERT_EQ(effects.Played.size(), 1u);
    EXPECT_EQ(effects.Played[0].first, CleaningWiring::CleanedEffect);
    // The litter lay at height 0, and the effect is expected 0.04 m above it.
    EXPECT_EQ(effects.Played[0].second, Engine::Vec3(GuestAt.x + 1.0f, 0.04f, GuestAt.z));
    EXPECT_EQ(Cleaning().LitterViewCount(), 0u);

    // The removal is left pending and a new snapshot is committed over it before anything is
    // presented, so the count must stay at the one effect from before.
    Mirror({nearby});
    sweep(nearby);
    Mirror({});
    Cleaning().PresentCleaning(0.0);
    EXPECT_EQ(effects.Played.size(), 1u) << "the snapshot dropped the pending sweep";
    // The recorder is a local of this test, while the room lives until the fixture is destroyed,
    // so the pointer is taken back before the recorder goes.
    Cleaning().SetCleaningEffects(nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
