// The street of a running store room: host and guest devices each with their own store scene show the same
// pedestrians, and customers come into the store from among them; where the scene has a player root, the street
// follows its tick.

#include <gtest/gtest.h>

#include <filesystem>
#include <glm/geometric.hpp>
#include <string>

#include "core/crypto/random.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "session/store_day/wiring/street_population/street_population_wiring.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Engine::Vec3;
using Testing::Packaged;
using Testing::PriceThePackagedProducts;

class StoreRoomStreetTest : public Engine::Testing::EngineTest {};

// Gives the place where a scene draws the pedestrian `id`. A walker that is missing or has no root
// yet gives (1e6, 1e6, 1e6), so a distance check against it fails and the wait tries again on a
// later frame.
Vec3 Figure(const StoreScene::StoreScene& scene, const std::string& id) {
    const auto walker = scene.Street->Root().TryGetWalker(id);
    return walker && walker->Root != nullptr ? walker->Root->GetTransform().Position() : Vec3{1e6F};
}

// Goes through three stages on one room: the two streets come to agree, the store opens and a
// pedestrian is admitted as a customer, and the shutdown takes the figures away. Each stage needs
// the state the one before has left.
TEST_F(StoreRoomStreetTest, HostAndGuestShowTheSamePedestriansAndCustomersComeInFromTheStreet) {
    // The scenes and the guest's engine are declared outside the inner block, so they outlive the
    // room that binds to them and can still be read after its devices have shut down.
    auto hostScene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Packaged());
    // The fixture has one engine, which the host uses, so the guest starts a second. Its "Main"
    // scene is registered with an empty builder, and BuildStoreRoomScene fills it afterwards.
    Engine::EngineInstance guestEngine(Engine::Testing::TestOptions());
    guestEngine.Scenes().Register("Main", [](Engine::Scene) {});
    guestEngine.Start("Main");
    auto guestScene = BuildStoreRoomScene(guestEngine.Scenes().ActiveScene(), Packaged());
    const auto directory =
        std::filesystem::temp_directory_path() / ("store-room-street-" + Crypto::NewRandomHexId128());
    {
        Testing::Room room(directory);
        room.Host->BindScene(_engine, _engine.Scenes().ActiveScene(), MotionOf(*hostScene));
        auto& guest = room.Join();
        room.GrantSelling();
        auto guestMotion = MotionOf(*guestScene);
        guestMotion.Surface = nullptr;  // a guest walks nobody
        guest.BindScene(guestEngine, guestEngine.Scenes().ActiveScene(), guestMotion);
        auto& hostStreet = room.Host->Store()->Street();
        auto& guestStreet = guest.Store()->Street();
        // Each device must drive the street of its own scene. If both held the same root, the
        // comparison of figures below would prove nothing.
        ASSERT_EQ(hostStreet.Street(), &hostScene->Street->Root());
        ASSERT_EQ(guestStreet.Street(), &guestScene->Street->Root());
        const auto frame = [&] {
            _engine.Step(Testing::FrameSeconds);
            guestEngine.Step(Testing::FrameSeconds);
        };

        // Pedestrians walk in on the host; the guest's figures stand near the host's after its pose samples.
        const auto agree = [&] {
            // Without the two minimums an empty street would pass, since the loop below returns
            // true when it has no pedestrian to compare.
            const auto walking = hostStreet.Authority()->Capture();
            if (walking.size() < 3 || guestStreet.PosesApplied() < 10) {
                return false;
            }
            for (const auto& pedestrian : walking) {
                const Vec3 host = Figure(*hostScene, pedestrian.Id);
                const Vec3 shown = Figure(*guestScene, pedestrian.Id);
                const Vec3 at{pedestrian.Position[0], pedestrian.Position[1], pedestrian.Position[2]};
                if (glm::distance(host, at) > 1.0F || glm::distance(shown, host) > 0.5F) {
                    return false;
                }
            }
            return true;
        };
        ASSERT_TRUE(room.StepUntil(
            [&] {
                // Both engines step before the comparison, so it reads figures from the same frame
                // on each side.
                frame();
                return agree();
            },
            40.0))
            << "pedestrians: " << hostStreet.Authority()->Count() << ", samples: " << guestStreet.PosesApplied();
        // This scene has no player root, so the street player is null and the pulses come from the
        // engine's frames. The guest's sequence stays 0 although its engine has stepped as often:
        // it shows samples and runs no street.
        EXPECT_GT(hostStreet.PulseSequence(), 0U) << "headless: the engine's frame drives the street";
        EXPECT_EQ(hostStreet.StreetPlayer(), nullptr);
        EXPECT_EQ(guestStreet.PulseSequence(), 0U);
        // The comparison above goes through the host's pedestrians and would miss a surplus one on
        // the guest; equal counts rule that out.
        EXPECT_EQ(guest.Store()->Street().Replica()->Count(), hostStreet.Authority()->Count());

        // Once the store opens, customers come in from among the pedestrians.
        const std::string self = guest.Composition()->Router()->LocalPlayerId();
        // Economy and store are given the guest's player id before it sends its first commands,
        // the prices and the opening.
        guest.Economy()->RefreshLocalPlayerId(self);
        guest.Store()->RefreshLocalPlayerId(self);
        PriceThePackagedProducts(guest);
        // The opening is asked for again on each step until the call returns true, with a new id
        // each time so that no try repeats an earlier one.
        ASSERT_TRUE(room.StepUntil([&] {
            frame();
            return guest.Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128());
        }));
        std::string admitted;
        ASSERT_TRUE(room.StepUntil(
            [&] {
                frame();
                // Read from the guest's replica, so this also shows that the origin reaches the
                // other device. Customers without an admission origin are passed over.
                for (const auto& customer : guest.Store()->CustomerReplica()->Capture().ActiveCustomers) {
                    if (customer.AdmissionOrigin) {
                        admitted = customer.AdmissionOrigin->PedestrianId;
                        return true;
                    }
                }
                return false;
            },
            60.0));
        EXPECT_TRUE(Features::Customers::Shared::StreetPopulationWire::IsPedestrian(admitted)) << admitted;
        // Were the id still known to the authority, one person would be on the street and in the
        // store at once.
        EXPECT_FALSE(hostStreet.Authority()->TryGet(admitted)) << "the pedestrian left the street as it came in";

        room.Host->Shutdown();
        guest.Shutdown();
        EXPECT_EQ(hostScene->Street->Root().WalkerCount(), 0U) << "the figures go with the scene binding";
    }
    std::filesystem::remove_all(directory);
}

TEST_F(StoreRoomStreetTest, WithAPlayerRootInTheSceneTheStreetFollowsItsTickAlone) {
    auto scene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Packaged());
    const auto directory =
        std::filesystem::temp_directory_path() / ("store-room-street-" + Crypto::NewRandomHexId128());
    {
        Testing::Room room(directory);
        // The players are made before the host binds the scene, and right after the binding the
        // street is expected to hold their root. They are declared after the room, so they are
        // destroyed before it.
        StoreRoomPlayers players(_engine, _engine.Scenes().ActiveScene(), *room.Host,
                                 scene->PlayerSpawns[0]->GetTransform().Position(), &scene->Navigation());
        room.Host->BindScene(_engine, _engine.Scenes().ActiveScene(), MotionOf(*scene));
        auto& street = room.Host->Store()->Street();
        ASSERT_EQ(street.StreetPlayer(), &players.Root());
        ASSERT_TRUE(room.StepUntil([&] {
            _engine.Step(Testing::FrameSeconds);
            return players.LocalPlayer() != nullptr && street.PulseSequence() > 0;
        }));

        // The root's tick alone pulses.
        auto before = street.PulseSequence();
        // A quarter of a second in one raise is one pulse, not more: what is left over is dropped
        // rather than carried on.
        players.Root().PresentationTicked().Raise(0.25f);
        EXPECT_EQ(street.PulseSequence(), before + 1);
        // A second of frames, each counted once: a pulse every 12 or 13 frames, the remainder dropped. The players'
        // module ticks the root in each (its presentation phase alone: the room stands still, so every pulse is due).
        auto* module = room.Host->PlayerModule();
        // The loop ticks the module and not the root, so it must be attached to this root for its
        // ticks to reach the street.
        ASSERT_EQ(module->AttachedRoot(), &players.Root());
        const Foundation::Lifecycle::RuntimeTickContext tick(0, 0, Testing::FrameSeconds, 0.0, false, 0.0);
        before = street.PulseSequence();
        for (int frame = 0; frame < 60; ++frame) {
            _engine.Step(Testing::FrameSeconds);
            module->Tick(Foundation::Lifecycle::RuntimePhase::Presentation, tick);
        }
        // At a pulse every 12 frames 60 frames give 5, and at every 13 they give 4 whole ones.
        // Were the engine's step counted beside the root's tick, 120 counts would give about 9.
        const auto pulses = street.PulseSequence() - before;
        EXPECT_GE(pulses, 4U);
        EXPECT_LE(pulses, 5U) << "the street counted a frame twice";

        // The players are still alive here, so their root can go on raising ticks. The raise of a
        // whole second, four times the one that pulsed above, must now leave the sequence alone.
        room.Host->Store()->UnbindScene();
        EXPECT_EQ(street.StreetPlayer(), nullptr);
        before = street.PulseSequence();
        players.Root().PresentationTicked().Raise(1.0f);
        EXPECT_EQ(street.PulseSequence(), before) << "unbound with the scene";
    }
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
