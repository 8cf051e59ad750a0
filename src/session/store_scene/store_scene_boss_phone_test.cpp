// The boss's phone in the built scene: the one phone device, aimed at through its own target, standing in the
// utility room where a player walks up to it from the shop floor (within and beyond its answer reach), and its lamp
// blinking only while a call rings.

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "session/store_scene/store_scene_content_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;

class StoreSceneBossPhoneTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        store = StoreScene::Build(_engine.Scenes().ActiveScene(), packaged.Content());
    }

    Testing::PackagedStoreContent packaged;
    std::unique_ptr<StoreScene> store;
};

TEST_F(StoreSceneBossPhoneTest, ThePhoneStandsInTheUtilityRoomWherePlayersWalkUpToIt) {
    const auto& phone = store->BossPhone;
    const auto devices = _engine.Scenes().ActiveScene().FindComponents<Features::Tutorial::Client::BossPhoneDevice>();
    ASSERT_EQ(devices.size(), 1U);
    EXPECT_EQ(devices.front(), phone.Device);
    const auto* target = phone.Root->GetComponent<Features::Interaction::InteractionTarget>();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->TargetId(), StoreSceneBossPhone::TargetId);
    EXPECT_EQ(target->DisplayName(), "老板电话");
    EXPECT_FLOAT_EQ(phone.Root->GetTransform().Position().y, 0.0F) << "the answer reach is measured over the floor";

    // From a player's spawn to where one answers it and to just beyond the reach, all on the floor a player walks.
    const auto& floor = store->Navigation().World();
    const Vec3 spawn = store->PlayerSpawns.front()->GetTransform().Position();
    for (const float metres : {1.1F, 2.8F, 2.9F}) {
        const Vec3 at = phone.Root->GetTransform().Position() + phone.Root->GetTransform().Forward() * metres;
        const auto found = floor.FindNearest(at, 0.3F, Engine::Navigation::AllAreas);
        ASSERT_TRUE(found.has_value()) << metres << " m";
        EXPECT_LT(glm::length(Vec3(found->Position.x - at.x, 0.0F, found->Position.z - at.z)), 0.05F) << metres;
        Engine::Navigation::NavigationPath path;
        EXPECT_EQ(floor.FindPath(spawn, found->Position, Engine::Navigation::AllAreas, path),
                  Engine::Navigation::PathStatus::Complete)
            << metres << " m";
    }
}

TEST_F(StoreSceneBossPhoneTest, TheLampBlinksOnlyWhileACallRings) {
    auto& lamp = *store->BossPhone.LampView;
    bool ringing = false;
    lamp.SetRinging([&ringing] { return ringing; });
    StepFrames(10);
    EXPECT_FALSE(store->BossPhone.Lamp->ActiveSelf());
    ringing = true;
    bool lit = false;
    bool dark = false;
    for (int frame = 0; frame < 90; ++frame) {
        StepFrames(1, 1.0 / 60.0);
        lit = lit || store->BossPhone.Lamp->ActiveSelf();
        dark = dark || (lit && !store->BossPhone.Lamp->ActiveSelf());
    }
    EXPECT_TRUE(lit && dark) << "on and off while it rings";
    lamp.SetRinging({});
    EXPECT_FALSE(store->BossPhone.Lamp->ActiveSelf());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreScene
