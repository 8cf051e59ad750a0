/*
 * Runs the presenter against a real replica, effect player and engine scene; only the audio is a
 * recorder. States are written as JSON into the replica, and nothing shows until a Tick, so the
 * tests commit a state, run frames and then read the body, the root, the hips or the recorded
 * calls. The fixture's single actor, c:ped-1, is the target of the states with id ped-1. Many
 * checks depend on frame counts, as each helper frame lasts 0.1 s unless told otherwise.
 */
#include "features/events/scene/combat_knockdown_presenter.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/events/scene/combat_hit_feedback.hpp"
#include "features/events/scene/combat_scene_settings.hpp"
#include "features/events/scene/knockdown_figure_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Combat::Scene {
namespace {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;
using Engine::Vec3;
using Shared::KnockdownPhase;
using Shared::KnockdownState;

// Keeps each local request so that a test can count the voices and read their values, and reports
// success so that the presenter sees a working player.
class RecordingAudio final : public Audio::IAudioPlayback {
public:
    std::vector<Audio::AudioPlaybackRequest> Played;
    bool PlayLocal(const Audio::AudioPlaybackRequest& request) override {
        Played.push_back(request);
        return true;
    }
    bool PlaySfx2D(const std::shared_ptr<Engine::AudioClip>&, float) override { return false; }
};

KnockdownState State(std::string id, std::uint32_t hit, KnockdownPhase phase, Vec3 at, std::int32_t remaining,
                     Vec3 velocity = Vec3(0.0F)) {
    return KnockdownState{
        std::move(id), true,        "p1", hit, phase, {at.x, at.y, at.z}, {velocity.x, velocity.y, velocity.z},
        remaining,     std::nullopt};
}

class CombatKnockdownPresenterTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto& holder = _engine.CreateObject("Combat Settings");
        _settings = &holder.AddComponent<CombatSceneSettings>();
        // The clips last 1.0 s and 0.8 s, both shorter than the 2000 ms phases below, so the tests
        // can look at a pose after its clip has ended but before the phase has.
        _settings->GettingUp = std::make_shared<Testing::TippingClip>(1.0F, true);
        _settings->Falling = std::make_shared<Testing::TippingClip>(0.8F);
        auto audio = std::make_shared<Client::CombatHitAudioCatalog>();
        audio->MaleSounds = {"combat.hit.male.1", "combat.hit.male.2"};
        audio->FemaleSounds = {"combat.hit.female.1"};
        _settings->HitAudio = audio;
        _settings->HitEffect = CombatHitFeedback::Sparks();
        _effects = std::make_unique<VisualEffects::VisualEffectPlayer>(_engine, _engine.Scenes().ActiveScene(), 4);
        _presenter =
            std::make_unique<CombatKnockdownPresenter>(_settings, CombatKnockdownPresenter::Timings{2000, 2000});
        // Keeps the order of the downs and ups as well as their number, so a repeated or missing
        // report makes a comparison fail.
        _presenter->KnockdownChanged = [this](const std::string& key, bool down) {
            _changes.push_back(key + (down ? " down" : " up"));
        };
        // Binding comes before AddActor because Bind first removes all actors.
        _presenter->Bind(_replica, _effects.get(), &_audio);
        _figure = Testing::KnockdownFigure::Build(_engine.Scenes().ActiveScene(), "Passer-by", {0.0F, 0.0F, 0.0F},
                                                  nullptr, nullptr);
        _presenter->AddActor("c:ped-1", &_figure.Root->GetTransform(), _figure.Animator, false);
    }

    void TearDown() override {
        // The presenter holds a plain pointer to the effect player, so it is destroyed first.
        _presenter.reset();
        _effects.reset();
    }

    // Goes through the replica's own decoding, which leads to the presenter's Changed callback.
    // The actor itself moves only at the next Tick.
    void Commit(const KnockdownState& state) { _replica->Apply(Mapping::RecordJson::Write(state)); }
    void Frames(int count, float delta = 0.1F) {
        for (int i = 0; i < count; ++i) {
            _presenter->Tick(delta, true, nullptr);
        }
    }
    // Valid only after a first knock-down has made the body; before that Knockdown returns null.
    const UI::CharacterKnockdown& Body() const { return *_presenter->Knockdown("c:ped-1"); }
    Vec3 RootPosition() const { return _figure.Root->GetTransform().Position(); }
    float HipsHeight() const { return _figure.Hips->GetTransform().LocalPosition().y; }

    CombatSceneSettings* _settings = nullptr;
    std::shared_ptr<Client::CombatReplica> _replica = Client::CombatReplica::Create();
    RecordingAudio _audio;
    std::unique_ptr<VisualEffects::VisualEffectPlayer> _effects;
    std::unique_ptr<CombatKnockdownPresenter> _presenter;
    Testing::KnockdownFigure _figure;
    std::vector<std::string> _changes;
};

TEST_F(CombatKnockdownPresenterTest, DownRecoveringStandingFollowTheReplica) {
    Commit(State("ped-1", 1, KnockdownPhase::Down, {2.0F, 0.0F, -18.0F}, 2000));
    // Ten frames make 1.0 s: past the 0.8 s fall, so the figure lies still, and well before the 2
    // s on the ground are over.
    Frames(10);
    ASSERT_NE(_presenter->Knockdown("c:ped-1"), nullptr);
    EXPECT_TRUE(Body().Active());
    EXPECT_FALSE(Body().Recovering());
    EXPECT_NEAR(RootPosition().x, 2.0F, 1e-4);
    EXPECT_NEAR(RootPosition().z, -18.0F, 1e-4);
    EXPECT_NEAR(HipsHeight(), 0.2F, 1e-4);  // lying on the back

    Commit(State("ped-1", 1, KnockdownPhase::Recovering, {2.5F, 0.0F, -18.0F}, 2000));
    // A frame of zero length applies the new state without moving time, so the start of the
    // recovery can be checked by itself.
    Frames(1, 0.0F);
    EXPECT_TRUE(Body().Recovering());
    EXPECT_NEAR(RootPosition().x, 2.5F, 1e-4);  // stands up at the host's safe place
    // 1.9 s of the 2 s recovery have passed, so the hips are almost at their standing height of
    // 0.9 m although the phase has not ended.
    Frames(19);
    EXPECT_GT(HipsHeight(), 0.8F);

    Commit(State("ped-1", 1, KnockdownPhase::Standing, {2.5F, 0.0F, -18.0F}, 0));
    Frames(1);
    EXPECT_FALSE(Body().Active());
    EXPECT_NEAR(HipsHeight(), 0.9F, 1e-4);
    // Going from Down to Recovering reports nothing; the actor counts as down until it stands.
    EXPECT_EQ(_changes, (std::vector<std::string>{"c:ped-1 down", "c:ped-1 up"}));
}

TEST_F(CombatKnockdownPresenterTest, EachStateIsShownFromWhereTheHostHasIt) {
    struct Case {
        const char* Name;
        KnockdownState Target;
        std::function<std::int32_t(const std::string&, std::int32_t)> Duration;
        bool Recovering;
        float Elapsed;
        float SlidX;  // root x after 0.6 s more
    };
    const auto halved = [](const std::string&, std::int32_t ms) { return ms / 2; };
    // The expected elapsed time is the shown phase length minus the time left: 2.0 - 0.5 = 1.5 s,
    // or 1.0 - 0.5 = 0.5 s when Duration halves the phase. The knock-back covers 1.5 m in 0.6 s,
    // half of what a steady 5 m/s would give.
    const std::vector<Case> cases{
        {"fresh hit", State("ped-1", 1, KnockdownPhase::Down, {0.0F, 0.0F, 0.0F}, 2000), nullptr, false, 0.0F, 0.0F},
        {"joined with 0.5 s left", State("ped-1", 1, KnockdownPhase::Down, {0.0F, 0.0F, 0.0F}, 500), nullptr, false,
         1.5F, 0.0F},
        {"shown shorter for the actor", State("ped-1", 1, KnockdownPhase::Down, {0.0F, 0.0F, 0.0F}, 500), halved, false,
         0.5F, 0.0F},
        {"joined while getting up", State("ped-1", 1, KnockdownPhase::Recovering, {1.0F, 0.0F, 0.0F}, 500), nullptr,
         true, 1.5F, 1.0F},
        {"car knock-back slides 1.5 m", State("ped-1", 1, KnockdownPhase::Down, {0.0F, 0.0F, 0.0F}, 2000, {-5, 0, 0}),
         nullptr, false, 0.0F, -1.5F},
    };
    std::uint32_t hit = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        _presenter->Duration = test.Duration;
        auto target = test.Target;
        // The number has to change because the actor remembers its last hit and phase even after
        // it has stood up; a second Down with the same number would be skipped as a repeat.
        target.Hit = ++hit;  // every case a new knock-down
        auto snapshot = _replica->Stage("[" + Mapping::RecordJson::Write(target) + "]");
        snapshot->Commit();
        // Applies the state with no time added, so Elapsed is exactly the point where the body
        // started.
        Frames(1, 0.0F);
        ASSERT_NE(_presenter->Knockdown("c:ped-1"), nullptr);
        EXPECT_TRUE(Body().Active());
        EXPECT_EQ(Body().Recovering(), test.Recovering);
        EXPECT_NEAR(Body().Elapsed(), test.Elapsed, 1e-4);
        Frames(6);
        EXPECT_NEAR(RootPosition().x, test.SlidX, 1e-3);
        _replica->Stage("[]")->Commit();  // gone from the replica: stands up where it lies
        Frames(1);
        EXPECT_FALSE(Body().Active());
        EXPECT_NEAR(RootPosition().x, test.SlidX, 1e-3);
    }
}

TEST_F(CombatKnockdownPresenterTest, ANewHitRestartsTheKnockDownAndARepeatChangesNothing) {
    Commit(State("ped-1", 1, KnockdownPhase::Down, {0.0F, 0.0F, 0.0F}, 2000));
    Frames(5);
    Commit(State("ped-1", 1, KnockdownPhase::Down, {0.0F, 0.0F, 0.0F}, 2000));  // the same event again
    Frames(1);
    // Five frames and one more make 0.6 s. Had the repeated state restarted the knock-down, this
    // would be 0.1 s.
    EXPECT_NEAR(Body().Elapsed(), 0.6F, 1e-4);
    Commit(State("ped-1", 1, KnockdownPhase::Recovering, {0.0F, 0.0F, 0.0F}, 2000));
    Frames(2);
    Commit(State("ped-1", 2, KnockdownPhase::Down, {0.0F, 0.0F, 0.0F}, 2000));  // struck again while getting up
    Frames(1, 0.0F);
    EXPECT_FALSE(Body().Recovering());
    EXPECT_NEAR(Body().Elapsed(), 0.0F, 1e-4);
    // The second hit interrupts the recovery, so there is no up between the two downs.
    EXPECT_EQ(_changes, (std::vector<std::string>{"c:ped-1 down", "c:ped-1 down"}));
    EXPECT_EQ(_audio.Played.size(), 2u);  // one voice per hit number

    // Removing the actor ends its knock-down where it lies; unknown and removed targets show nothing.
    _presenter->RemoveActor("c:ped-1");
    EXPECT_FALSE(_presenter->HasActor("c:ped-1"));
    EXPECT_NEAR(HipsHeight(), 0.9F, 1e-4);
    Commit(State("ped-1", 3, KnockdownPhase::Down, {0.0F, 0.0F, 0.0F}, 2000));
    Frames(1);
    EXPECT_EQ(_audio.Played.size(), 2u);
}

TEST_F(CombatKnockdownPresenterTest, ACharacterDestroyedWhileDownIsDroppedAndAForeignAnimatorRefused) {
    auto other = Testing::KnockdownFigure::Build(_engine.Scenes().ActiveScene(), "Customer", {}, nullptr, nullptr);
    _presenter->AddActor("c:cust-1", &other.Root->GetTransform(), other.Animator, false);
    Commit(State("cust-1", 1, KnockdownPhase::Down, {1.0F, 0.0F, 1.0F}, 2000));
    Frames(2);
    // Makes sure that the figure is destroyed in the middle of a knock-down and not while it
    // stands.
    ASSERT_TRUE(_presenter->Knockdown("c:cust-1")->Active());
    other.Root->DestroyImmediate();
    // The presenter is not told of the destruction; Tick finds the root reference empty and drops
    // the actor.
    Frames(1);
    EXPECT_FALSE(_presenter->HasActor("c:cust-1"));

    auto& elsewhere = _engine.CreateObject("Elsewhere");
    // The animator belongs to the fixture's figure, so the walk up its parents never meets this
    // root.
    EXPECT_THROW(_presenter->AddActor("c:ped-2", &elsewhere.GetTransform(), _figure.Animator, false),
                 Foundation::ArgumentError);
    EXPECT_THROW(_presenter->AddActor("c:ped-2", nullptr, nullptr, false), Foundation::ArgumentNullError);
}

TEST_F(CombatKnockdownPresenterTest, ANewHitPlaysTheVoiceAndTheEffectFacingTheView) {
    std::vector<std::uint32_t> drained;
    _presenter->HitDrained = [&](const KnockdownState& hit) { drained.push_back(hit.Hit); };
    auto& view = _engine.CreateObject("View");
    view.GetTransform().SetPosition({3.0F, 1.7F, -4.0F});
    Commit(State("ped-1", 1, KnockdownPhase::Down, {0.0F, 0.0F, 0.0F}, 2000));
    // The zero-length frame is enough, since drained hits are played before time is added.
    _presenter->Tick(0.0F, true, &view.GetTransform());
    ASSERT_EQ(_audio.Played.size(), 1u);
    const auto& voice = _audio.Played[0];
    EXPECT_EQ(voice.Operation, Audio::AudioOperation::Sfx3D);
    // Only the start of the name is compared, so either of the fixture's two male voices passes;
    // the female one would not.
    EXPECT_EQ(voice.SoundId.rfind("combat.hit.male.", 0), 0u);
    // The fixture sets only the lists of sounds, so the height, volume and distances checked here
    // come from the catalog's request and must arrive unchanged in the playback request.
    EXPECT_FLOAT_EQ(voice.Y, 1.4F);
    EXPECT_FLOAT_EQ(voice.Volume, 0.8F);
    EXPECT_FLOAT_EQ(voice.MinDistance, 1.5F);
    EXPECT_FLOAT_EQ(voice.MaxDistance, 18.0F);
    EXPECT_EQ(_effects->ActiveCount(), 1);
    EXPECT_EQ(drained, std::vector<std::uint32_t>{1});

    // Not ready: no voice, the effect still plays; without an effect a warning says so.
    _settings->HitEffect = nullptr;
    Commit(State("ped-1", 2, KnockdownPhase::Down, {0.0F, 0.0F, 0.0F}, 2000));
    // One frame checks both rules: ready is false, so the voice count stays at 1, while the effect
    // is attempted anyway and finds no definition, which leads to the warning.
    _presenter->Tick(0.0F, false, nullptr);
    EXPECT_EQ(_audio.Played.size(), 1u);
    EXPECT_TRUE(_logSink->Contains("The combat hit effect is not configured"));
    EXPECT_EQ(drained, (std::vector<std::uint32_t>{1, 2}));

    // With the scene's settings gone a hit is still drained but shows nothing.
    _settings->Object().DestroyImmediate();
    Commit(State("ped-1", 3, KnockdownPhase::Down, {0.0F, 0.0F, 0.0F}, 2000));
    // HitDrained is called before the settings are looked up, so hit 3 is still reported although
    // the voice count stays at 1.
    _presenter->Tick(0.0F, true, nullptr);
    EXPECT_EQ(_audio.Played.size(), 1u);
    EXPECT_EQ(drained, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST_F(CombatKnockdownPresenterTest, TheHitEffectFacesTheLocalView) {
    auto& target = _engine.CreateObject("Target");
    // The quarter turn makes the root look along +X, so its back is -X. That differs from the
    // direction to the first view, so the fallback cannot be mistaken for the normal case.
    target.GetTransform().SetPositionAndRotation({1.0F, 0.0F, 2.0F}, Engine::AngleAxis(90.0F, Engine::UpAxis()));
    auto& view = _engine.CreateObject("View");
    struct Case {
        const char* Name;
        Vec3 View;
        bool HasView;
        Vec3 Facing;
    };
    // The first view is 4 m away on the level, and its height of 1.7 m must not tilt the result.
    // The second is 0 m away on the level, so it has to give the same pose as no view at all.
    for (const auto& test : std::vector<Case>{
             {"view ahead on the level", {1.0F, 1.7F, -2.0F}, true, {0.0F, 0.0F, -1.0F}},
             {"view straight above", {1.0F, 5.0F, 2.0F}, true, {-1.0F, 0.0F, 0.0F}},  // the root's back
             {"no view", {}, false, {-1.0F, 0.0F, 0.0F}},
         }) {
        SCOPED_TRACE(test.Name);
        view.GetTransform().SetPosition(test.View);
        const auto pose =
            CombatHitFeedback::EffectPose(target.GetTransform(), test.HasView ? &view.GetTransform() : nullptr);
        const Vec3 expected = Vec3(1.0F, 1.42F, 2.0F) + test.Facing * 0.22F;
        EXPECT_NEAR(glm::length(pose.Position - expected), 0.0F, 1e-4);
        // Compares where the rotation sends the forward axis rather than its components, since two
        // quaternions of opposite sign stand for the same rotation.
        EXPECT_NEAR(glm::length(pose.Rotation * Engine::ForwardAxis() - test.Facing), 0.0F, 1e-4);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Combat::Scene
