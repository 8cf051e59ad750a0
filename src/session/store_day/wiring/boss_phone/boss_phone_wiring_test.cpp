// The boss's phone in the running store: the intro call rings on every device, holds the opening back until it is
// answered, and is answered from 2.8 m but not from 2.9 m; a stranded store gets the rescue call. Once a call
// introduced the business board, the tutorial sends the player there for the tree's first agreement.

#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

#include "features/player/replication/player_pose_wire_contract.hpp"
#include "features/progression/guidance/shared/boss_phone_records.hpp"
#include "presentation/audio/audio_services.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/tutorial/tutorial_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::StoreDay::Shared::StoreDayPhase;
using Testing::StoreRoom;

constexpr Engine::Vec3 PhoneAt{0.0f, 0.0f, -2.0f};

// The sounds a device's audio output was asked to play, with their volumes.
class RecordingAudio final : public Audio::IAudioPlayback {
public:
    bool PlayLocal(const Audio::AudioPlaybackRequest& request) override {
        if (request.Operation == Audio::AudioOperation::Sfx2D) Played.emplace_back(request.SoundId, request.Volume);
        return true;
    }
    bool PlaySfx2D(const std::shared_ptr<Engine::AudioClip>&, float) override { return true; }
    bool Heard(const std::string& id, float volume) const {
        return std::find(Played.begin(), Played.end(), std::pair{id, volume}) != Played.end();
    }
    std::vector<std::pair<std::string, float>> Played;
};

// `audio`: the host scene also has an initialised UI root playing through it.
Testing::StoreRoomOptions PhoneOptions(bool withPhone, RecordingAudio* audio = nullptr) {
    Testing::StoreRoomOptions options;
    if (withPhone) {
        options.ExtendScene = [audio](Engine::Scene scene) {
            auto& phone = scene.CreateObject("[BossPhone]");
            phone.GetTransform().SetPosition(PhoneAt);
            phone.AddComponent<Features::Tutorial::Client::BossPhoneDevice>();
            if (audio != nullptr) {
                auto& root = Ui::UiSceneBuilders::BuildRoot(scene.CreateObject("UI"));
                root.Initialize({std::make_shared<Ui::UiViewCatalog>(
                    "Tips", std::vector<Ui::UiViewCatalog::Entry>{{Ui::UiSceneBuilders::TipQueueViewTemplate(), true}})});
                root.BindAudio(audio);
            }
        };
    }
    return options;
}

class BossPhoneWiringTest : public ::testing::Test {
protected:
    void Start(bool withPhone, RecordingAudio* hearing = nullptr,
               const std::function<void(Testing::StoreRoomOptions&)>& adjust = {}) {
        auto options = PhoneOptions(withPhone, hearing);
        if (adjust) adjust(options);
        room.emplace(std::move(options));
        room->AddHost();
        room->AddGuest("guest1");
        room->StartHost();
        room->Join(room->Guest());
        results = room->Guest().Composition->Client()->CommandCompleted().Subscribe(
            [this](const Pellowick::Client::Entry::ClientCommandResultNotification& done) {
                reasons.push_back(done.Result.Reason);
            });
    }
    // The guest stands `metres` from the phone along +x; each pose a little later than the last.
    void StandAt(float metres) {
        auto& router = room->Guest().Router();
        Networking::Protocol::EphemeralMessage pose;
        pose.EntityId = router.LocalPlayerId();
        pose.StateTypeId = Features::Player::Replication::PlayerPoseWireContract::StateTypeId;
        pose.StateSchemaVersion = Features::Player::Replication::PlayerPoseWireContract::SchemaVersion;
        char payload[96];
        std::snprintf(payload, sizeof payload, "{\"x\":%.3f,\"y\":0.000,\"z\":%.3f,\"yw\":0.0}",
                      static_cast<double>(PhoneAt.x + metres), static_cast<double>(PhoneAt.z));
        pose.Payload = payload;
        for (int i = 0; i < 3; ++i) {
            pose.Sequence = ++poses;
            router.TrySetLatestClientEphemeral(pose);
            room->StepFor(0.25);
        }
    }
    std::string AnswerAndWait() {
        reasons.clear();
        EXPECT_TRUE(room->Guest().Store->BossPhone().Answer());
        EXPECT_TRUE(room->StepUntil([&] { return !reasons.empty(); }, 5.0));
        return reasons.empty() ? "(no answer)" : reasons.back();
    }
    // Steps the room until `condition`, presenting the host's store every frame as its window's HUD does.
    bool PresentUntil(const std::function<bool()>& condition, double seconds = 30.0) {
        return room->StepUntil([&] {
            room->Host().Store->TickPresentation(StoreRoom::FrameSeconds);
            return condition();
        }, seconds);
    }
    Features::Tutorial::Shared::BossPhoneState GuestPhone() { return room->Guest().Store->BossPhone().Replica()->Capture(); }

    RecordingAudio audio;  // outlives the room whose UI root plays through it
    std::optional<StoreRoom> room;
    Foundation::Subscription results;
    std::vector<std::string> reasons;
    std::uint64_t poses = 0;
};

TEST_F(BossPhoneWiringTest, TheIntroCallHoldsTheOpeningBackUntilItIsAnsweredWithinReach) {
    Start(true);
    ASSERT_NE(room->Host().Store->BossPhone().Device(), nullptr);
    ASSERT_TRUE(room->StepUntil([&] { return !GuestPhone().Pending.empty() || GuestPhone().Active; }))
        << "the intro call rings on the guest";

    room->GrantSelling("guest1");
    reasons.clear();
    ASSERT_TRUE(room->Guest().Store->Client()->TryOpenStoreDay(StoreRoom::NewRequestId()));
    ASSERT_TRUE(room->StepUntil([&] { return !reasons.empty(); }, 5.0));
    EXPECT_EQ(reasons.back(), BossPhoneWiring::OpeningBlocked);
    EXPECT_EQ(room->Host().Store->Replica()->Phase(), StoreDayPhase::Preparation);

    StandAt(2.9f);
    EXPECT_EQ(AnswerAndWait(), Features::Tutorial::Server::BossPhoneAuthority::OutOfReach);
    StandAt(2.8f);
    std::this_thread::sleep_for(BossPhoneWiring::RequestSpacing);  // the taps are paced in real time
    reasons.clear();
    ASSERT_TRUE(room->Guest().Store->BossPhone().Answer());
    EXPECT_FALSE(room->Guest().Store->BossPhone().Answer()) << "a second tap within 0.15 s sends nothing";
    ASSERT_TRUE(room->StepUntil([&] { return !reasons.empty(); }, 5.0));
    room->StepFor(0.5);
    EXPECT_EQ(reasons, std::vector<std::string>{""});
    ASSERT_TRUE(room->StepUntil([&] { return GuestPhone().Owner == "guest1"; }, 5.0));

    // The boss talks the call through; then the store opens.
    ASSERT_TRUE(room->StepUntil([&] { return GuestPhone().IntroCompleted && !GuestPhone().Active; }, 120.0));
    ASSERT_TRUE(room->Guest().Store->Client()->TryOpenStoreDay(StoreRoom::NewRequestId()));
    EXPECT_TRUE(room->StepUntil([&] { return room->Guest().Store->Replica()->Phase() == StoreDayPhase::Open; }));
}

TEST_F(BossPhoneWiringTest, TheBoardACallIntroducedLeadsTheTutorialToTheTreesFirstAgreement) {
    Start(true, nullptr, [](Testing::StoreRoomOptions& options) { options.Balance.BusinessGrowth.UnlockDay = 1; });
    auto& guest = room->Guest();
    const auto& due = guest.Store->Services().BoardAgreementDue;
    ASSERT_TRUE(due) << "the boss phone tells the tutorial";
    StandAt(2.0f);
    // The guest answers every call that rings (the intro, then the morning call with the day's topics) and hears
    // each out, until the board is introduced; meanwhile the call comes first.
    const auto introduced = [&] {
        const auto& topics = GuestPhone().Introduced;
        return std::find(topics.begin(), topics.end(), "board") != topics.end();
    };
    ASSERT_TRUE(room->StepUntil([&] {
        if (introduced()) return true;
        const auto phone = GuestPhone();
        if (phone.Owner.empty() && (phone.Active || !phone.Pending.empty())) {
            if (!guest.Store->BossPhone().Answer()) {
                std::this_thread::sleep_for(BossPhoneWiring::RequestSpacing);  // the taps are paced in real time
            }
        }
        EXPECT_FALSE(due()) << "not before the board is introduced";
        return false;
    }, 600.0));
    ASSERT_TRUE(room->StepUntil([&] { return !GuestPhone().Active && GuestPhone().Pending.empty(); }, 60.0));
    EXPECT_TRUE(due()) << "the tree still asks for its root";
    guest.Store->Tutorial().TickPresentation(0.0);
    EXPECT_EQ(guest.Store->Tutorial().Hint(), "到杂物间黑板领取采购协议");
    EXPECT_TRUE(guest.Store->Tutorial().PointsAtBusinessBoard());
    EXPECT_FALSE(guest.Store->Tutorial().PointsAtBossPhone());
}

// The host's device hears the intro call ring, the guest pick it up, the boss's voice while his line is typed out,
// and the handset put down once the call is over.
TEST_F(BossPhoneWiringTest, TheDeviceHearsThePhoneRingTheCallTakenSpokenAndEnded) {
    Start(true, &audio);
    ASSERT_TRUE(PresentUntil([&] { return audio.Heard("phone.ring", BossPhoneWiring::RingVolume); }))
        << "the intro call rings on the host's device";
    EXPECT_FALSE(audio.Heard("phone.pickup", BossPhoneWiring::HandsetVolume));

    StandAt(1.0f);
    EXPECT_EQ(AnswerAndWait(), "");
    ASSERT_TRUE(PresentUntil([&] { return audio.Heard("phone.pickup", BossPhoneWiring::HandsetVolume); }, 5.0))
        << "the call taken is heard";
    const auto pops = [&] {
        return std::count_if(audio.Played.begin(), audio.Played.end(), [](const auto& played) {
            return played.first.rfind("speech.pop-", 0) == 0 && played.second == 0.5f;
        });
    };
    EXPECT_TRUE(PresentUntil([&] { return pops() > 0; }, 5.0)) << "the boss's voice while his line is typed out";
    ASSERT_TRUE(PresentUntil([&] { return GuestPhone().IntroCompleted && !GuestPhone().Active; }, 120.0));
    EXPECT_TRUE(PresentUntil([&] { return audio.Heard("phone.hangup", BossPhoneWiring::HandsetVolume); }, 5.0))
        << "the call ended is heard";
}

TEST_F(BossPhoneWiringTest, AStoreWithoutAPhoneOpensWhileTheCallRings) {
    Start(false);
    ASSERT_TRUE(room->StepUntil([&] { return !GuestPhone().Pending.empty() || GuestPhone().Active; }));
    room->PriceAndOpen(room->Guest());
    EXPECT_FALSE(room->Host().Server().Commands().IsFaulted());
}

// Once the intro is heard, a store that cannot pay a restart gets the boss's rescue call on every device.
TEST_F(BossPhoneWiringTest, TheRescueCallRingsOnceTheStoreIsStranded) {
    Start(true);
    ASSERT_TRUE(room->StepUntil([&] { return !GuestPhone().Pending.empty() || GuestPhone().Active; }));
    StandAt(2.0f);
    ASSERT_TRUE(room->Guest().Store->BossPhone().Answer());
    ASSERT_TRUE(room->StepUntil([&] { return GuestPhone().IntroCompleted && !GuestPhone().Active; }, 120.0));
    const auto rescueRings = [&] {
        const auto phone = GuestPhone();
        return phone.RescueEligible &&
               std::any_of(phone.Pending.begin(), phone.Pending.end(), [](const auto& call) {
                   return Features::Tutorial::Shared::BossPhoneTopics::Rescue(call);
               });
    };
    room->StepFor(1.0);
    EXPECT_FALSE(rescueRings()) << "a store that is not stranded gets no rescue call";

    // Fixtures far beyond what the store holds: no product can be sold again without help.
    room->Host().Store->Services().RescueFacilities = [](std::string_view) {
        return std::pair<std::int64_t, std::int64_t>(1'000'000'000'000, 0);
    };
    EXPECT_TRUE(room->StepUntil(rescueRings, 10.0)) << "the rescue call rings on the guest";
}

// The stranded test over the store's own cash and stock: every orderable product's restart (its missing fixtures
// and one box) weighed against the cash and surplus alone, then against everything the store is worth.
TEST_F(BossPhoneWiringTest, TheStoreIsStrandedOnlyWhenNoRestartCanBePaid) {
    Start(false);
    auto& phone = room->Host().Store->BossPhone();
    auto& services = room->Host().Store->Services();
    EXPECT_FALSE(phone.Stranded()) << "without the fixtures' costs nothing counts towards a restart";
    constexpr std::int64_t Far = 1'000'000'000'000;
    struct Case {
        const char* Name;
        std::int64_t Missing;
        std::int64_t Surplus;
        bool Stranded;
    } const cases[] = {
        {"no product can be sold again", -1, 0, false},
        {"the cash pays a box", 0, 0, false},
        {"nothing the store holds pays the fixtures", Far, 0, true},
        {"the surplus fixtures pay the restart", Far, Far, false},
    };
    for (const auto& c : cases) {
        services.RescueFacilities = [&c](std::string_view) { return std::pair(c.Missing, c.Surplus); };
        EXPECT_EQ(phone.Stranded(), c.Stranded) << c.Name;
    }
    services.RescueFacilities = {};
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
