// The boss's phone in the running store: it rings on the host and the guest (the lamp blinks on both), the store
// stays closed with "先接一下老板的电话。" until a player answers, the host takes the answer from 2.8 m and refuses it
// from 2.9 m, and a player standing by the phone answers it with E through the interaction runtime. While the call
// waits the tutorial's line sends the players to the phone. With the host's calls off nothing rings on any device and
// nothing holds the opening back.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/crypto/random.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"
#include "session/store_day/wiring/tutorial/tutorial_wiring.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_interaction.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Engine::Vec3;
using Features::StoreDay::Shared::StoreDayPhase;
using StoreDay::BossPhoneWiring;

constexpr std::string_view CallHint = "接听杂物间的老板电话";

// A host and a guest with the selling right, each with the store scene and its phone; the guest's scripted player
// stands in the scene (its poses are the test's).
class StoreRoomBossPhoneTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        hostScene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Testing::Packaged());
        guestEngine.Scenes().Register("Main", [](Engine::Scene) {});
        guestEngine.Start("Main");
        guestScene = BuildStoreRoomScene(guestEngine.Scenes().ActiveScene(), Testing::Packaged());
        room = std::make_unique<Testing::Room>(directory, false, Testing::TestSaveProtection(), false, 1,
                                               StoreRoomSettings::NewStoreStart{}, BossCalls());
        room->Host->BindScene(_engine, _engine.Scenes().ActiveScene(), MotionOf(*hostScene));
        guest = &room->Join();
        room->GrantSelling();
        auto motion = MotionOf(*guestScene);
        motion.Surface = nullptr;
        motion.ScriptedPlayer = true;
        guest->BindScene(guestEngine, guestEngine.Scenes().ActiveScene(), motion);
        self = guest->Composition()->Router()->LocalPlayerId();
        guest->Inventory()->RefreshLocalPlayerId(self);
        guest->Economy()->RefreshLocalPlayerId(self);
        guest->Store()->RefreshLocalPlayerId(self);
        results = guest->Composition()->Client()->CommandCompleted().Subscribe(
            [this](const Client::Entry::ClientCommandResultNotification& done) { reasons.push_back(done.Result.Reason); });
    }

    virtual bool BossCalls() const { return true; }

    void TearDown() override {
        results = {};
        if (room) {
            room->Host->Shutdown();
            guest->Shutdown();
            room.reset();
            std::filesystem::remove_all(directory);
        }
        EngineTest::TearDown();
    }

    bool Step(const std::function<bool()>& done, double seconds = 20.0) {
        return room->StepEnginesUntil(_engine, guestEngine, done, seconds);
    }

    // The guest stands `metres` in front of the phone, its avatar there and its poses telling the host.
    void StandInFront(float metres) {
        const auto& phone = guestScene->BossPhone.Root->GetTransform();
        const Vec3 at = phone.Position() + phone.Forward() * metres;
        if (auto* avatar = guest->ScriptedPlayers()->LocalPlayer()) {
            avatar->RestoreLocomotion(at);
        }
        for (int i = 0; i < 3; ++i) {
            PublishPlayerPose(*guest->Composition()->Router(), ++poses, at, 180.0F);
            Step([] { return false; }, 0.2);
        }
    }
    std::string Result(const std::function<bool()>& send) {
        reasons.clear();
        if (!send()) {
            return "(not sent)";
        }
        Step([&] { return !reasons.empty(); }, 5.0);
        return reasons.empty() ? "(no answer)" : reasons.back();
    }
    Features::Tutorial::Shared::BossPhoneState GuestPhone() const {
        return guest->Store()->BossPhone().Replica()->Capture();
    }
    bool Rings() const {
        const auto state = GuestPhone();
        return !state.Pending.empty() || (state.Active && !state.Active->Started);
    }

    Engine::EngineInstance guestEngine{Engine::Testing::TestOptions()};
    std::unique_ptr<StoreScene::StoreScene> hostScene;
    std::unique_ptr<StoreScene::StoreScene> guestScene;
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("store-room-phone-" + Crypto::NewRandomHexId128());
    std::unique_ptr<Testing::Room> room;
    StoreRoomDevice* guest = nullptr;
    std::string self;
    std::uint64_t poses = 0;
    Foundation::Subscription results;
    std::vector<std::string> reasons;
};

TEST_F(StoreRoomBossPhoneTest, TheCallRingsOnEveryDeviceAndHoldsTheOpeningUntilAnsweredWithinReach) {
    // The scene's phone is the one each device's store day answers through.
    ASSERT_EQ(room->Host->Store()->BossPhone().Device(), hostScene->BossPhone.Device);
    ASSERT_EQ(guest->Store()->BossPhone().Device(), guestScene->BossPhone.Device);
    ASSERT_TRUE(Step([&] { return Rings(); })) << "the intro call rings on the guest";
    EXPECT_TRUE(Step([&] { return hostScene->BossPhone.LampView->Lit() && guestScene->BossPhone.LampView->Lit(); }, 2.0))
        << "the phone's lamp blinks on both devices";
    const auto& tutorial = guest->Store()->Tutorial();
    EXPECT_TRUE(Step([&] { return tutorial.Hint() == CallHint && tutorial.PointsAtBossPhone(); }, 2.0))
        << "the tutorial sends the players to the phone first: " << tutorial.Hint();

    Testing::PriceThePackagedProducts(*guest);
    Step([] { return false; }, 1.0);
    EXPECT_EQ(Result([&] { return guest->Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128()); }),
              BossPhoneWiring::OpeningBlocked);
    EXPECT_EQ(room->Host->Store()->Replica()->Capture().Phase, StoreDayPhase::Preparation);

    StandInFront(2.9F);
    EXPECT_EQ(Result([&] { return guest->Store()->BossPhone().Answer(); }),
              Features::Tutorial::Server::BossPhoneAuthority::OutOfReach);
    // 2.8 m, less a millimetre for the float arithmetic of the pose's way to the host.
    StandInFront(2.799F);
    std::this_thread::sleep_for(BossPhoneWiring::RequestSpacing);  // the taps are paced in real time
    EXPECT_EQ(Result([&] { return guest->Store()->BossPhone().Answer(); }), "");
    ASSERT_TRUE(Step([&] { return GuestPhone().Owner == self; }, 5.0));
    EXPECT_TRUE(Step([&] { return !hostScene->BossPhone.LampView->Lit(); }, 2.0)) << "a call on the line rings no more";

    // The boss talks the call through; then the store opens.
    ASSERT_TRUE(Step([&] { return GuestPhone().IntroCompleted && !GuestPhone().Active && !Rings(); }, 90.0));
    EXPECT_TRUE(Step([&] { return tutorial.Hint() != CallHint && !tutorial.PointsAtBossPhone(); }, 2.0))
        << "answered: the tutorial's own steps again";
    EXPECT_EQ(Result([&] { return guest->Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128()); }), "");
    EXPECT_TRUE(Step([&] { return guest->Store()->Replica()->Capture().Phase == StoreDayPhase::Open; }));
}

TEST_F(StoreRoomBossPhoneTest, APlayerByThePhoneAnswersItWithE) {
    ASSERT_TRUE(Step([&] { return Rings(); }));
    StandInFront(1.1F);
    auto& interaction = *guest->Interaction();
    const auto* target = guestScene->BossPhone.Root->GetComponent<Features::Interaction::InteractionTarget>();
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(Step([&] { return interaction.AimAt(target->Anchor().Position()) && interaction.Aimed() == target; },
                     5.0))
        << "aimed at " << (interaction.Aimed() ? interaction.Aimed()->TargetId() : "nothing");
    EXPECT_EQ(interaction.Prompt().Primary.rfind("按E接听 / 记录", 0), 0U) << interaction.Prompt().Primary;
    interaction.Press(Engine::Key::E);
    ASSERT_TRUE(Step([&] { return GuestPhone().Owner == self && GuestPhone().Active && GuestPhone().Active->Started; },
                     5.0));
    EXPECT_EQ(GuestPhone().Active->Id, "intro");
}

// The same room with the host's calls off: the guest's scene keeps its phone, and still nothing rings.
class StoreRoomWithoutBossCallsTest : public StoreRoomBossPhoneTest {
protected:
    bool BossCalls() const override { return false; }
};

TEST_F(StoreRoomWithoutBossCallsTest, NoDeviceRingsOrSendsItsPlayersToThePhoneAndTheStoreOpens) {
    ASSERT_EQ(room->Host->Store()->BossPhone().Device(), nullptr);
    ASSERT_EQ(guest->Store()->BossPhone().Device(), guestScene->BossPhone.Device);
    const auto& tutorial = guest->Store()->Tutorial();
    ASSERT_TRUE(Step([&] { return guest->Store()->BossPhone().Replica()->IsReady() && !tutorial.Hint().empty(); }));
    Step([] { return false; }, 1.0);
    EXPECT_TRUE(GuestPhone().IntroCompleted);
    EXPECT_FALSE(Rings()) << "no call waits on the guest";
    EXPECT_FALSE(guest->Store()->BossPhone().CallDue());
    EXPECT_NE(tutorial.Hint(), CallHint);
    EXPECT_FALSE(tutorial.PointsAtBossPhone());
    EXPECT_FALSE(guestScene->BossPhone.LampView->Lit());
    EXPECT_FALSE(room->Host->Store()->BossPhone().Authority()->BlocksOpening());

    Testing::PriceThePackagedProducts(*guest);
    Step([] { return false; }, 1.0);
    EXPECT_EQ(Result([&] { return guest->Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128()); }), "");
    EXPECT_TRUE(Step([&] { return guest->Store()->Replica()->Capture().Phase == StoreDayPhase::Open; }));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
