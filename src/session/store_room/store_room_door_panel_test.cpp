// The store's door panel on a guest, as a new store starts (the boss's call ringing): the panel follows the
// guest's management right, the one the host checks. Without the right neither button nor the breaker lever can be
// used and nothing is sent; once the host grants it, the open button and the breaker offer the opening and a press
// reaches the host (which holds the opening back until the call is answered). The closed store shows its flip sign
// turned to the closed face and the lever up.

#include "session/store_room/store_room_interaction.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/store_day/hud/door/store_day_door_control_panel.hpp"
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Engine::Vec3;
using Features::StoreDay::Client::StoreDayBreakerAction;
using Features::StoreDay::Client::StoreDayDoorButtonAction;

class StoreRoomDoorPanelTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        guestEngine.Scenes().Register("Main", [](Engine::Scene) {});
        guestEngine.Start("Main");
        hostScene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Testing::Packaged());
        guestScene = BuildStoreRoomScene(guestEngine.Scenes().ActiveScene(), Testing::Packaged());
        room = std::make_unique<Testing::Room>(directory, false, Testing::TestSaveProtection(), false, 1,
                                               StoreRoomSettings::NewStoreStart{}, true);
        room->Host->BindScene(_engine, _engine.Scenes().ActiveScene(), MotionOf(*hostScene));
        guest = &room->Join();
        self = guest->Composition()->Router()->LocalPlayerId();
        guest->Inventory()->RefreshLocalPlayerId(self);
        guest->Store()->RefreshLocalPlayerId(self);
        players = std::make_unique<StoreRoomPlayers>(guestEngine, guestEngine.Scenes().ActiveScene(), *guest,
                                                     guestScene->PlayerSpawns[1]->GetTransform().Position(),
                                                     &guestScene->Navigation());
        interaction = std::make_unique<StoreRoomInteraction>(guestEngine, *guestScene, *guest, *players);
        results = guest->Composition()->Client()->CommandCompleted().Subscribe(
            [this](const Client::Entry::ClientCommandResultNotification& done) { reasons.push_back(done.Result.Reason); });
        ASSERT_TRUE(Until([&] { return interaction->Runtime() != nullptr && guest->Store()->Client()->IsReady(); }));
    }
    void TearDown() override {
        results = {};
        interaction.reset();
        players.reset();
        room.reset();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    bool Until(const std::function<bool()>& done, double seconds = 20.0) {
        return room->StepEnginesUntil(_engine, guestEngine, done, seconds);
    }
    template <class Action>
    Action& ControlOf(const char* path) const {
        auto* object = guestScene->DoorPanelObject->FindChild(path);
        EXPECT_NE(object, nullptr) << path;
        return *object->GetComponent<Action>();
    }
    std::uint64_t Sent() const { return guest->Composition()->Client()->Commands().NextSequence(); }

    Engine::EngineInstance guestEngine{Engine::Testing::TestOptions()};
    std::unique_ptr<StoreScene::StoreScene> hostScene;
    std::unique_ptr<StoreScene::StoreScene> guestScene;
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("store-room-door-" + Crypto::NewRandomHexId128());
    std::unique_ptr<Testing::Room> room;
    StoreRoomDevice* guest = nullptr;
    std::string self;
    std::unique_ptr<StoreRoomPlayers> players;
    std::unique_ptr<StoreRoomInteraction> interaction;
    Foundation::Subscription results;
    std::vector<std::string> reasons;
};

TEST_F(StoreRoomDoorPanelTest, ThePanelFollowsTheGuestsManagementRightAndShowsTheClosedStore) {
    auto& panel = *guestScene->DoorPanel;
    auto& open = ControlOf<StoreDayDoorButtonAction>("OpenButton");
    auto& breaker = ControlOf<StoreDayBreakerAction>("Lever/Handle");
    auto* hand = players->CarrySlot();
    Until([] { return false; }, 1.0);

    // Without the right: nothing can be used and nothing goes out.
    EXPECT_FALSE(panel.CanControlStore());
    EXPECT_FALSE(open.CanInteract(hand));
    EXPECT_FALSE(breaker.CanInteract(hand));
    const auto before = Sent();
    EXPECT_FALSE(breaker.TryInteract(hand));
    EXPECT_FALSE(open.TryInteract(hand));
    EXPECT_EQ(Sent(), before);

    // The host grants management: the panel offers the opening, and a press reaches the host, which answers
    // that the boss's call comes first.
    room->GrantSelling();
    ASSERT_TRUE(Until([&] { return panel.CanControlStore(); }, 5.0));
    EXPECT_TRUE(open.CanInteract(hand));
    EXPECT_TRUE(breaker.CanInteract(hand));
    EXPECT_EQ(breaker.ActionText(), Features::StoreDay::Client::OpenStoreActionText);
    ASSERT_TRUE(breaker.TryInteract(hand));
    EXPECT_FALSE(breaker.CanInteract(hand)) << "the breaker takes one request a second";
    ASSERT_TRUE(Until([&] { return !reasons.empty(); }, 5.0));
    EXPECT_EQ(reasons.back(), StoreDay::BossPhoneWiring::OpeningBlocked);

    // Closed: the sign turned over to its closed face, the lever up.
    const auto& sign = guestScene->DoorPanelObject->FindChild("FlipSign")->GetTransform();
    EXPECT_LT((sign.LocalRotation() * Vec3(0.0F, 1.0F, 0.0F)).y, -0.99F);
    auto* board = guestScene->DoorPanelObject->FindChild("FlipSign/Board")->GetComponent<Engine::MeshRenderer>();
    ASSERT_NE(board->SharedMesh(), nullptr);
    EXPECT_EQ(board->SharedMesh()->Name(), "DoorSignClosed");
    EXPECT_NEAR(guestScene->DoorPanelObject->FindChild("Lever")->GetTransform().LocalEulerAngles().x, 35.0F, 0.5F);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
