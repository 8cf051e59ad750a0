/*
 * Checks the truck scene and its dialogue by feeding fleets through a real replica and reading
 * back what is drawn. Each scene test starts with a bound scene on a straight 100 m road, calls
 * Publish to commit a new sample with a chosen clock, then Frame to advance presentation time. The
 * two clocks are independent, so a test decides how far apart samples lie and how many frames pass
 * between them. Horns are read from the recording audio output and lines from the scene's bubbles.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/camera.hpp"
#include "features/orders/scene/delivery_truck_dialogue.hpp"
#include "features/orders/scene/delivery_truck_scene.hpp"
#include "features/orders/shared/orders_json.hpp"
#include "presentation/audio/recording_audio_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::Scene {
namespace {

using Engine::Vec3;
using Shared::DeliveryFleetState;
using Shared::DeliveryTruckPhase;
using Shared::DeliveryTruckState;

DeliveryTruckState Truck(std::int64_t id, DeliveryTruckPhase phase, float distance, float speed = 0.0f) {
    DeliveryTruckState truck;
    truck.Id = id;
    truck.Phase = phase;
    truck.Distance = distance;
    truck.Speed = speed;
    return truck;
}

class DeliveryTruckSceneTest : public Engine::Testing::EngineTest {
protected:
    // Bind refuses incomplete settings, so the template, parked truck, route and font all have to
    // be ready before it.
    void SetUp() override {
        EngineTest::SetUp();
        auto& object = _engine.CreateObject("Trucks");
        Scene = &object.AddComponent<DeliveryTruckScene>();
        Visual = &_engine.CreateObject("ParkedTruck");
        Settings.Truck = std::make_shared<Engine::ObjectTemplate>("Truck", [](Engine::SceneObject& root) {
            root.CreateChild("Body").CreateChild("WheelFront");
            root.CreateChild("WheelBack");
            root.CreateChild("Bubble");
        });
        Settings.Visual = Visual;
        // One wheel lies below a body part and the other directly under the root, so both nested
        // and plain paths are looked up.
        Settings.Wheels = {"Body/WheelFront", "WheelBack"};
        Settings.Bubble = "Bubble";
        // 0 → 40 m along x, the stop at 40 m, then on to 100 m.
        Settings.Route = {Vec3(0, 0, 0), Vec3(20, 0, 0), Vec3(40, 0, 0), Vec3(70, 0, 0), Vec3(100, 0, 0)};
        Settings.StopIndex = 2;
        Settings.SpeechFont = std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>("text"), "font");
        Scene->SetSettings(Settings);
        auto& eye = _engine.CreateObject("Camera");
        // From here each point of the road, lifted by 3.6 m, is nearer than the 65 m bubble range;
        // the far end is about 61 m away. No line in these tests is lost to distance.
        eye.GetTransform().SetPosition(Vec3(40, 2, -10));
        Camera = &eye.AddComponent<Engine::Camera>();
        Scene->Bind(Replica, &Audio, Camera);
    }

    // Sends the trucks as one new sample. The revision rises on each call, so the scene treats
    // even an unchanged fleet as new, while the clock is free to go backwards. Writing JSON and
    // staging it makes the trucks pass through the replica's own reading path.
    void Publish(std::vector<DeliveryTruckState> trucks, std::int64_t clock) {
        DeliveryFleetState fleet;
        fleet.Revision = ++_revision;
        fleet.Clock = clock;
        fleet.NextId = 100;
        for (auto& truck : trucks) {
            truck.Clock = clock;
            // Stop and launch times later than the fleet clock are lowered to it.
            truck.StopAt = std::min(truck.StopAt, clock);
            truck.LaunchAt = std::min(truck.LaunchAt, clock);
        }
        fleet.Trucks = std::move(trucks);
        Replica->Stage(Shared::OrdersJson::Write(fleet))->Commit();
    }
    void Frame(float delta = 0.05f) { Scene->Present(delta, true); }

    DeliveryTruckSceneSettings Settings;
    DeliveryTruckScene* Scene = nullptr;
    Engine::SceneObject* Visual = nullptr;
    Engine::Camera* Camera = nullptr;
    std::shared_ptr<DeliveryTruckReplica> Replica = DeliveryTruckReplica::Create();
    Audio::Testing::RecordingAudioOutput Audio;
    std::uint64_t _revision = 0;
};

TEST_F(DeliveryTruckSceneTest, TheRoadIsMeasuredFromItsPoints) {
    EXPECT_FLOAT_EQ(Scene->Length(), 100.0f);
    EXPECT_FLOAT_EQ(Scene->StopDistance(), 40.0f);
    EXPECT_FLOAT_EQ(Scene->DistanceTo(1), 20.0f);
    // Distances off either end stay on the end points.
    EXPECT_EQ(Scene->Point(-5.0f), Vec3(0.0f));
    EXPECT_EQ(Scene->Point(500.0f), Vec3(100, 0, 0));
    EXPECT_EQ(Scene->Point(55.0f), Vec3(55, 0, 0));
    EXPECT_EQ(Scene->Direction(0.0f), Vec3(1, 0, 0));
    EXPECT_FALSE(Visual->ActiveSelf());

    auto doubled = Settings;
    // The first segment has length 0. Point(0) must return its start without dividing by zero, and
    // Point(5) must pass over it and land halfway along the next 10 m.
    doubled.Route = {Vec3(0.0f), Vec3(0.0f), Vec3(0, 0, 10), Vec3(0, 0, 20)};
    Scene->SetSettings(doubled);
    EXPECT_EQ(Scene->Point(0.0f), Vec3(0.0f));
    EXPECT_EQ(Scene->Point(5.0f), Vec3(0, 0, 5));
    auto still = Settings;
    // With all points equal there is no heading to measure, so the fixed -x direction is expected.
    // The geometry works here although SetSettings has unbound the scene.
    still.Route = {Vec3(1.0f), Vec3(1.0f), Vec3(1.0f), Vec3(1.0f)};
    Scene->SetSettings(still);
    EXPECT_EQ(Scene->Direction(0.0f), Vec3(-1, 0, 0));
}

TEST_F(DeliveryTruckSceneTest, BindingNeedsACompleteScene) {
    // Each case spoils one thing in a fresh copy of the valid settings, so the exception can only
    // come from that change.
    const auto refused = [&](auto change) {
        auto settings = Settings;
        change(settings);
        Scene->SetSettings(settings);
        EXPECT_THROW(Scene->Bind(Replica, nullptr, nullptr), Foundation::InvalidOperationError);
    };
    refused([](DeliveryTruckSceneSettings& s) { s.Route.resize(3); });
    refused([](DeliveryTruckSceneSettings& s) { s.StopIndex = 0; });
    // Index 4 is the last of the five points, and the stop has to lie strictly inside the route.
    refused([](DeliveryTruckSceneSettings& s) { s.StopIndex = 4; });
    refused([](DeliveryTruckSceneSettings& s) { s.Truck = nullptr; });
    refused([](DeliveryTruckSceneSettings& s) { s.SpeechFont = nullptr; });
    Scene->SetSettings(Settings);
    // Null audio and a null camera are accepted; they only mean no horn and no bubbles.
    EXPECT_NO_THROW(Scene->Bind(Replica, nullptr, nullptr));
}

TEST_F(DeliveryTruckSceneTest, ATruckFirstSeenIsPlacedAtItsDistanceAndSpeaksAtOnce) {
    Frame();
    EXPECT_EQ(Scene->ViewCount(), 0u);  // nothing before the first fleet
    Publish({Truck(1, DeliveryTruckPhase::Waiting, 0.0f), Truck(2, DeliveryTruckPhase::Arriving, 30.0f)}, 1000);
    Frame();
    ASSERT_EQ(Scene->ViewCount(), 1u);  // a waiting truck has no view
    auto* root = Scene->ViewRoot(2);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "DeliveryVehicle");
    EXPECT_FALSE(root->FindChild("Bubble")->ActiveSelf());
    // A first sample is not glided to: the view starts at 30 m on its first frame.
    EXPECT_NEAR(root->GetTransform().Position().x, 30.0f, 1e-4f);
    ASSERT_EQ(Scene->Bubbles().size(), 1u);
    const auto style = Scene->ViewStyle(2);
    EXPECT_EQ(style, DeliveryTruckDialogue::StyleAtBirth(2, 0));
    EXPECT_EQ(Scene->Bubbles()[0]->Text()->Text(), DeliveryTruckDialogue::Line(style, 0));
    EXPECT_FLOAT_EQ(Scene->Bubbles()[0]->Tilt(), 3.0f);
    EXPECT_NE(Scene->Bubbles()[0]->Material(), nullptr);
    EXPECT_EQ(Scene->Bubbles()[0]->Material()->GetInt("OUTLINE_ON"), 1);

    Scene->Present(0.05f, false);  // a frame that is not ready hides everything and drops the bubbles
    EXPECT_FALSE(root->ActiveSelf());
    EXPECT_TRUE(Scene->Bubbles().empty());
}

TEST_F(DeliveryTruckSceneTest, ANormalTruckGlidesBetweenSamplesAndAnExpressOnePredictsItsSpeed) {
    Publish({Truck(2, DeliveryTruckPhase::Arriving, 10.0f)}, 1000);
    Frame();
    Publish({Truck(2, DeliveryTruckPhase::Arriving, 14.0f)}, 1500);
    // The samples are 0.5 s apart, so the glide lasts 0.5 s. This frame covers a fifth of it,
    // giving 10.8 m, and the next one gives 11.6 m.
    Frame(0.1f);
    const float first = Scene->ViewDistance(2);
    EXPECT_GT(first, 10.0f);
    EXPECT_LT(first, 14.0f);
    Frame(0.1f);
    EXPECT_GT(Scene->ViewDistance(2), first);
    for (int i = 0; i < 10; ++i) {
        Frame(0.1f);
    }
    EXPECT_FLOAT_EQ(Scene->ViewDistance(2), 14.0f);  // and no further

    auto express = Truck(3, DeliveryTruckPhase::Arriving, 20.0f, 30.0f);
    express.Express = true;
    Publish({express}, 2000);
    Frame(0.1f);
    EXPECT_NEAR(Scene->ViewDistance(3), 23.0f, 1e-3f);  // 20 + 30 m/s × 0.1
    for (int i = 0; i < 10; ++i) {
        Frame(0.1f);
    }
    EXPECT_NEAR(Scene->ViewDistance(3), 35.0f, 1e-3f);  // at most 0.5 s beyond the sample
    // Prediction alone would give 39.5 + 30 × 0.1 = 42.5 m in the first frame, so the limit at the
    // stop is what holds the truck at 40 m.
    express.Distance = 39.5f;
    Publish({express}, 2500);
    for (int i = 0; i < 5; ++i) {
        Frame(0.1f);
    }
    EXPECT_FLOAT_EQ(Scene->ViewDistance(3), 40.0f);  // stops exactly at the stop
}

TEST_F(DeliveryTruckSceneTest, TheHornSoundsOnceWhenTheDisplayedTruckReachesTheStop) {
    Publish({Truck(2, DeliveryTruckPhase::Arriving, 39.0f)}, 1000);
    Frame();
    auto unloading = Truck(2, DeliveryTruckPhase::Unloading, 40.0f);
    unloading.StopAt = 1200;
    Publish({unloading}, 1200);
    // The glide from 39 to 40 m takes the 0.2 s between the samples, so one 0.05 s frame reaches
    // only 39.25 m. The horn waits for the drawn truck, not for the replicated phase.
    Frame(0.05f);
    EXPECT_TRUE(Audio.Played.empty());  // still gliding
    for (int i = 0; i < 20; ++i) {
        Frame(0.05f);
    }
    EXPECT_EQ(Audio.Played, std::vector<std::string>{"traffic.order-arrival"});
    // A further sample in the same phase is no new arrival, because the view already holds
    // Unloading.
    Publish({unloading}, 1700);
    Frame();
    EXPECT_EQ(Audio.Played.size(), 1u);

    // Truck 5 has no earlier phase on screen, so it was never seen arriving and must not sound the
    // horn.
    Publish({unloading, Truck(5, DeliveryTruckPhase::Unloading, 40.0f)}, 1800);  // first seen while unloading
    for (int i = 0; i < 20; ++i) {
        Frame();
    }
    EXPECT_EQ(Audio.Played.size(), 1u);
}

TEST_F(DeliveryTruckSceneTest, AKnockedOffTruckTumblesUpwardsAndVanishes) {
    Publish({Truck(2, DeliveryTruckPhase::Arriving, 30.0f)}, 1000);
    Frame();
    auto flying = Truck(2, DeliveryTruckPhase::Flying, 30.0f);
    flying.LaunchAt = 1000;
    // Code 5 comes while the cool-down of the truck's first line is still running; codes from 2 up
    // are shown regardless.
    flying.Speech = 5;
    Publish({flying}, 2000);
    Frame();
    auto* root = Scene->ViewRoot(2);
    ASSERT_NE(root, nullptr);
    EXPECT_GT(root->GetTransform().Position().y, 30.0f);  // 32 t + 8 t² at t = 1 s
    // One second after launch the truck has moved 6 m towards -x from its road point at 30 m.
    EXPECT_NEAR(root->GetTransform().Position().x, 24.0f, 1e-3f);
    ASSERT_FALSE(Scene->Bubbles().empty());
    const auto* bubble = Scene->Bubbles().back().get();
    EXPECT_FLOAT_EQ(bubble->Tilt(), -7.0f);
    // To the camera's right (its right is +x here) and 1.2 m up of the road point, plus the 3.6 m lift.
    EXPECT_NEAR(bubble->Root()->GetTransform().Position().x, 32.5f, 1e-3f);
    EXPECT_NEAR(bubble->Root()->GetTransform().Position().y, 4.8f, 1e-3f);
    // The flight time is now 3.9 s, just past FlyingSeconds. The model is hidden but its view
    // remains, and only the empty fleet below removes it.
    Publish({flying}, 4900);
    Frame();
    EXPECT_FALSE(root->ActiveSelf());
    Publish({}, 7100);
    Frame();
    EXPECT_EQ(Scene->ViewCount(), 0u);
}

TEST_F(DeliveryTruckSceneTest, AClockThatGoesBackSnapsTheViews) {
    Publish({Truck(2, DeliveryTruckPhase::Arriving, 30.0f)}, 5000);
    Frame();
    // The clock falls from 5000 to 1000, so the displayed 30 m is dropped and the view starts
    // again from the new sample.
    Publish({Truck(2, DeliveryTruckPhase::Arriving, 10.0f)}, 1000);
    Frame();
    EXPECT_FLOAT_EQ(Scene->ViewDistance(2), 10.0f);
}

TEST_F(DeliveryTruckSceneTest, TheTwentyFifthBubbleRemovesTheOldest) {
    std::vector<DeliveryTruckState> trucks;
    // All 25 trucks are new and speak in the same frame, so the last one finds the list full and
    // pushes out the first bubble.
    for (int id = 1; id <= 25; ++id) {
        auto truck = Truck(id, DeliveryTruckPhase::Unloading, 40.0f);
        truck.Speech = 2;  // shown whatever the cool-down
        trucks.push_back(truck);
    }
    Publish(trucks, 1000);
    Frame();
    EXPECT_EQ(Scene->Bubbles().size(), DeliveryTruckScene::MaximumBubbles);
    // Sixty frames make 3 s. The speech codes do not change in that time, so no new bubbles
    // replace the finished ones.
    for (int i = 0; i < 60; ++i) {
        Frame(0.05f);
    }
    EXPECT_TRUE(Scene->Bubbles().empty());  // 2.8 s later every bubble is gone
}

TEST(DeliveryTruckDialogueTest, LinesFollowTheSpeechCodes) {
    EXPECT_EQ(DeliveryTruckDialogue::Get(0, 0, false), "这条街我一天跑八趟。");
    EXPECT_EQ(DeliveryTruckDialogue::Get(0, 0, true), "老板催得紧，借个道！");
    // Codes from 1 to 5 read the column one higher: code 1 of style 2 is its third line.
    EXPECT_EQ(DeliveryTruckDialogue::Get(2, 1, false), "也就是这儿不好超车。");
    // The express flag matters only outside codes 1 to 5, so this is the last line of style 3, not
    // its express line.
    EXPECT_EQ(DeliveryTruckDialogue::Get(3, 5, true), "老板，这趟得加钱啊！");
    EXPECT_EQ(DeliveryTruckDialogue::Get(4, 4, false), "现在就一车了。");
    for (std::int64_t id = 1; id < 50; ++id) {
        const auto style = DeliveryTruckDialogue::StyleAtBirth(id, id * 1000);
        EXPECT_GE(style, 0);
        EXPECT_LT(style, 5);
        // The same id and departure time must give the same style again, because a rebuilt view
        // works it out anew.
        EXPECT_EQ(style, DeliveryTruckDialogue::StyleAtBirth(id, id * 1000));
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Orders::Client::Scene
