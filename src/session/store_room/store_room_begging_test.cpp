// The begging stall in the running store, from a guest's scene: after the boss's call and the opening, the guest
// builds a stall on the street, the stall stands in both scenes, E at it seats the guest (kneeling on the mat, the
// whole body in view, the orbiting view turned by a drag on the seat HUD), the HUD's editor writes the sign (the
// host's stall and both scenes show it), passers-by walk by and one donates into the stall's bowl, and the HUD's
// leave button stands the guest up where it stood.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/crypto/random.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "session/store_day/wiring/begging/begging_wiring.hpp"
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_interaction.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Construction::Shared::OutdoorConstruction;
using Engine::Vec3;
using Features::StoreDay::Shared::StoreDayPhase;

// The packaged content over the tables' own business day (480 s). A passer-by's reaction is rolled from the visit
// and the host's random salt: in a 60 s day about fourteen passers-by come by the stall, and at the packaged odds
// (60 % respond, 35 % of those pay) none of them pays in about one day of thirty, so the store closes and releases
// the stall first. The street sends a pedestrian every few seconds whatever the day's length: the whole day brings
// many more than the test waits for.
const StoreRoomContent& LongDay() {
    static const StoreRoomContent content = LoadStoreRoomContent(PWK_SOURCE_DATA_DIR, 0);
    return content;
}

class StoreRoomBeggingTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StoreRoomSettings settings;
        settings.BossCalls = true;
        settings.SaveDirectory = directory;
        settings.SaveProtection = Testing::TestSaveProtection();
        room = std::make_unique<Testing::Room>(LongDay(), std::move(settings));
        // Each scene shows its own device's buildings.
        hostScene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), LongDay(), room->Host->Construction().Replica());
        room->Host->BindScene(_engine, _engine.Scenes().ActiveScene(), MotionOf(*hostScene));
        guest = &room->Join();
        room->GrantSelling();
        guestEngine.Scenes().Register("Main", [](Engine::Scene) {});
        guestEngine.Start("Main");
        guestScene =
            BuildStoreRoomScene(guestEngine.Scenes().ActiveScene(), LongDay(), guest->Construction().Replica());
        guestScene->UiRoot->Initialize({});
        auto motion = MotionOf(*guestScene);
        motion.Surface = nullptr;
        motion.ScriptedPlayer = true;
        guest->BindScene(guestEngine, guestEngine.Scenes().ActiveScene(), motion);
        self = guest->Composition()->Router()->LocalPlayerId();
        guest->Inventory()->RefreshLocalPlayerId(self);
        guest->Economy()->RefreshLocalPlayerId(self);
        guest->Store()->RefreshLocalPlayerId(self);
    }

    void TearDown() override {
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

    // The guest's avatar and its poses at `at`.
    void StandAt(Vec3 at) {
        if (auto* avatar = guest->ScriptedPlayers()->LocalPlayer()) {
            avatar->RestoreLocomotion(at);
        }
        for (int i = 0; i < 3; ++i) {
            PublishPlayerPose(*guest->Composition()->Router(), ++poses, at, 180.0F);
            Step([] { return false; }, 0.2);
        }
    }

    // The boss's first call answered by the phone and talked through, the products priced and the day opened.
    void AnswerTheCallAndOpen() {
        ASSERT_TRUE(Step([&] { return !guest->Store()->BossPhone().Replica()->Capture().Pending.empty(); }));
        const auto& phone = guestScene->BossPhone.Root->GetTransform();
        StandAt(phone.Position() + phone.Forward() * 1.1F);
        std::this_thread::sleep_for(StoreDay::BossPhoneWiring::RequestSpacing);
        ASSERT_TRUE(guest->Store()->BossPhone().Answer());
        ASSERT_TRUE(Step([&] { return guest->Store()->BossPhone().Replica()->Capture().IntroCompleted; }, 120.0));
        Testing::PriceThePackagedProducts(*guest);
        Step([] { return false; }, 1.0);
        ASSERT_TRUE(guest->Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128()));
        ASSERT_TRUE(Step([&] { return guest->Store()->Replica()->Capture().Phase == StoreDayPhase::Open; }));
    }

    Engine::EngineInstance guestEngine{Engine::Testing::TestOptions()};
    std::unique_ptr<StoreScene::StoreScene> hostScene;
    std::unique_ptr<StoreScene::StoreScene> guestScene;
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("store-room-begging-" + Crypto::NewRandomHexId128());
    std::unique_ptr<Testing::Room> room;
    StoreRoomDevice* guest = nullptr;
    std::string self;
    std::uint64_t poses = 0;
};

TEST_F(StoreRoomBeggingTest, AGuestBuildsAStallSitsAtItWritesItsSignAndTakesADonation) {
    AnswerTheCallAndOpen();
    if (HasFatalFailure()) {
        return;
    }
    // The stall is built where the construction catalog's street lets it stand.
    auto& construction = guest->Construction();
    construction.Client()->Place({Crypto::NewRandomHexId128(), std::string(OutdoorConstruction::StallDefinition),
                                  Construction::Shared::GridPoseDto(std::string(OutdoorConstruction::AreaId), 10, -23, 0)});
    std::string stallId;
    ASSERT_TRUE(Step([&] {
        for (const auto& [id, instance] : construction.Replica()->Instances()) {
            if (OutdoorConstruction::IsStall(instance.DefinitionId)) {
                stallId = id;
            }
        }
        return !stallId.empty() && guestScene->Begging->Stall(stallId) != nullptr &&
               hostScene->Begging->Stall(stallId) != nullptr;
    }));
    auto& begging = guest->Store()->Begging();
    auto* stall = guestScene->Begging->Stall(stallId);
    const Vec3 standing = stall->Parts().OperatorAnchor->Position() + Vec3(0.0F, 0.0F, 1.0F);
    StandAt(standing);

    // E at the stall seats the guest: kneeling, seen whole, with the seat HUD.
    auto& interaction = *guest->Interaction();
    const auto* target = stall->Object().GetComponent<Features::Interaction::InteractionTarget>();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->TargetId(), stallId);
    ASSERT_TRUE(Step([&] { return interaction.AimAt(target->Anchor().Position()) && interaction.Aimed() == target; },
                     5.0));
    EXPECT_NE(interaction.Prompt().Primary.find("摆摊"), std::string::npos) << interaction.Prompt().Primary;
    interaction.Press(Engine::Key::E);
    ASSERT_TRUE(Step([&] { return begging.IsSeated() && begging.SeatHud() != nullptr; }, 10.0)) << begging.LastTip();
    EXPECT_TRUE(Step([&] { return room->Host->Store()->Begging().Replica()->CaptureStall(stallId).Owner == self; }, 2.0));
    ASSERT_NE(begging.SeatPose(), nullptr);
    EXPECT_TRUE(begging.SeatPose()->IsPraying());
    auto* avatar = guest->ScriptedPlayers()->LocalPlayer();
    ASSERT_NE(avatar, nullptr);
    EXPECT_FALSE(avatar->FirstPersonBody()) << "the kneeling body is seen whole";
    EXPECT_LT(glm::length(avatar->GetTransform().Position() - stall->Parts().OperatorAnchor->Position()), 0.01F);

    // A drag on the HUD's orbit area turns the view round the stall.
    auto* hud = begging.SeatHud();
    const float yaw = begging.SeatOrbit().x;
    hud->PointerDown(-1, true);
    hud->Drag(-1, {120.0F, 0.0F}, 720.0F);
    hud->PointerUp(-1);
    Step([] { return false; }, 0.1);
    EXPECT_GT(std::abs(begging.SeatOrbit().x - yaw), 5.0F) << "the orbit turned";

    // The sign written in the HUD's editor: the host's stall and both scenes show it.
    Step([] { return false; }, 0.5);
    hud->OpenEditor();
    ASSERT_TRUE(hud->IsEditing());
    hud->Parts().Input->SetText("今天开张");
    // A passer-by's reaction in the same moment changes the stall, and the host answers "摊位状态已更新，请重试。":
    // the editor stays open with the text, and the player saves again, as here.
    const auto signShown = [&] {
        return room->Host->Store()->Begging().Replica()->CaptureStall(stallId).SignText == "今天开张" &&
               !hud->IsPending() && !hud->IsEditing();
    };
    for (int attempt = 0; attempt < 5 && !signShown(); ++attempt) {
        ASSERT_TRUE(hud->IsEditing()) << "a refused sign keeps its editor open";
        hud->SubmitTyped();
        if (attempt == 0) {
            EXPECT_TRUE(hud->IsPending());  // later attempts may meet the request cooldown first
        }
        ASSERT_TRUE(Step([&] { return !hud->IsPending(); }, 10.0)) << "the host answered the sign";
        Step([] { return false; }, 0.5);
    }
    ASSERT_TRUE(signShown()) << begging.LastTip();
    ASSERT_TRUE(Step([&] { return hostScene->Begging->Stall(stallId)->Parts().SignLines[0]->Text() == "今天开张"; }, 2.0));
    EXPECT_EQ(stall->Parts().SignLines[0]->Text(), "今天开张");

    // Passers-by walk past; one drops money in the bowl (the packaged odds), credited to the store's cash. A stall
    // released first says why: the store closed (its phase), the site gone, or the player knocked down or away.
    const auto released = [&] {
        const auto day = room->Host->Store()->Replica()->Capture();
        const auto host = room->Host->Store()->Begging().Replica()->CaptureStall(stallId);
        return "no passer-by gave anything; the stall's owner is '" + host.Owner + "', its revision " +
               std::to_string(host.Revision) + "; the store's phase " + std::to_string(static_cast<int>(day.Phase)) +
               (day.AdmissionsPaused ? " (admissions paused)" : "") + ", its stall site " +
               (room->Host->Construction().Replica()->Instances().contains(stallId) ? "standing" : "gone") +
               ", the guest " + (begging.IsSeated() ? "seated" : "not seated") + " at " +
               std::to_string(glm::length(avatar->GetTransform().Position() - stall->Parts().OperatorAnchor->Position())) +
               " m from its seat";
    };
    ASSERT_TRUE(Step([&] { return begging.Replica()->CaptureStall(stallId).ReceivedCents > 0; }, 300.0)) << released();
    const auto received = begging.Replica()->CaptureStall(stallId).ReceivedCents;
    EXPECT_GE(received, room->Host->Store()->StoreBalance().Begging.MinimumDonationCents);
    EXPECT_TRUE(Step([&] { return stall->Parts().Money->TotalCents() == received; }, 5.0)) << "the coins are shown";

    // The leave button stands the guest up where it was.
    Step([] { return false; }, 0.5);
    ASSERT_TRUE(hud->Parts().Leave->IsActiveAndEnabled());
    ASSERT_TRUE(hud->Parts().Leave->IsInteractable());
    hud->Parts().Leave->Press();
    ASSERT_TRUE(Step([&] { return !begging.IsSeated(); }, 10.0)) << begging.LastTip();
    EXPECT_TRUE(avatar->FirstPersonBody());
    EXPECT_LT(glm::length(avatar->GetTransform().Position() - standing), 0.3F);
    EXPECT_EQ(begging.SeatHud(), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
