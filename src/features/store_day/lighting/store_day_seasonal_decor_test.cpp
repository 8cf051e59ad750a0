/*
 * Drives the decor through SetEvent and Render in a small scene and checks what it shows, how it
 * grows and what it puts back. The fixture builds three garlands with a gap in their list, two
 * ordinary visuals and a street mist. ExpectReset compares the scene with that starting state, so
 * tests call it after the different ways an event can end. Growth advances through StepFrames, ten
 * frames to the second.
 */
#include "features/store_day/lighting/store_day_seasonal_decor.hpp"

#include <gtest/gtest.h>

#include "features/store_day/lighting/day_lighting_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {
namespace {

using Engine::Vec3;
using Testing::ExpectNear;

class StoreDaySeasonalDecorTest : public Testing::DayLightingTest {
protected:
    Engine::SceneObject* _garlands[3] = {};
    Engine::MeshRenderer* _benches[2] = {};
    Engine::ParticleSystem* _mist = nullptr;
    std::shared_ptr<SeasonalAtmosphereProfile> _profile = std::make_shared<SeasonalAtmosphereProfile>();

    void SetUp() override {
        DayLightingTest::SetUp();
        _engine.Time().SetTimeScale(0.0);  // the growth runs on unscaled time
        std::vector<Engine::ObjectRef<Engine::SceneObject>> decorations;
        for (int i = 0; i < 3; ++i) {
            _garlands[i] = &_engine.CreateObject("Garland " + std::to_string(i));
            // The scales 1, 2 and 3 differ, so a value put back at the wrong index is noticed.
            _garlands[i]->GetTransform().SetLocalScale(Vec3(static_cast<float>(i + 1)));
            _garlands[i]->SetActive(false);
            decorations.emplace_back(_garlands[i]);
        }
        // The gap moves garlands 1 and 2 to list indices 2 and 3, so array index and list index no
        // longer agree.
        decorations.insert(decorations.begin() + 1, Engine::ObjectRef<Engine::SceneObject>());  // a missing entry
        _decor->SetDecorations(decorations);
        for (auto*& bench : _benches) {
            bench = &_engine.CreateObject("Bench").AddComponent<Engine::MeshRenderer>();
        }
        // One visual starts disabled, so a reset that simply enabled everything would fail.
        _benches[1]->SetEnabled(false);
        _decor->SetOrdinaryVisuals({_benches[0], _benches[1]});
        Engine::SceneObject& mist = _engine.CreateObject("Mist");
        _mist = &mist.AddComponent<Engine::ParticleSystem>();
        _mist->SetPlayOnAwake(false);
        mist.SetActive(false);
        _decor->SetStreetMist(_mist);
        _profile->StreetGrowSeconds = 1.0f;
        // With these times the list indices 0, 2 and 3 start at 0, 1.0 and 1.5 seconds, and the
        // last finishes at 2.5.
        _profile->StreetGrowStaggerSeconds = 0.5f;
        _decor->SetProfile(_profile);
    }

    // Reads the mist and both benches, so it suits tests that have destroyed none of them.
    void ExpectReset() {
        EXPECT_FALSE(_decor->IsPresented());
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(_garlands[i]->ActiveSelf()) << i;
            ExpectNear(_garlands[i]->GetTransform().LocalScale(), Vec3(static_cast<float>(i + 1)), "saved scale");
        }
        EXPECT_TRUE(_benches[0]->Enabled());
        EXPECT_FALSE(_benches[1]->Enabled());
        EXPECT_FALSE(_mist->Object().ActiveSelf());
        EXPECT_FALSE(_mist->IsPlaying());
    }
};

TEST_F(StoreDaySeasonalDecorTest, AnActiveEventShowsAndGrowsTheDecorationsOneAfterAnother) {
    _decor->SetEvent("winter-1/aurora", 18.0f);
    ASSERT_TRUE(_decor->EventActive());
    _decor->Render(8.0f);

    EXPECT_TRUE(_decor->IsPresented());
    EXPECT_FALSE(_benches[0]->Enabled());
    EXPECT_FALSE(_benches[1]->Enabled());
    EXPECT_TRUE(_mist->Object().ActiveSelf());
    EXPECT_TRUE(_mist->IsPlaying());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(_garlands[i]->ActiveSelf());
        // No frame has run yet: Render itself must have set the small scale, 0.003 for the garland
        // of scale 3.
        ExpectNear(_garlands[i]->GetTransform().LocalScale(), Vec3(0.001f * static_cast<float>(i + 1)), "seed");
    }

    StepFrames(10);  // 1 s: the first has grown; the third (list index 3) starts at 1.5 s
    ExpectNear(_garlands[0]->GetTransform().LocalScale(), Vec3(1.0f), "first grown");
    ExpectNear(_garlands[2]->GetTransform().LocalScale(), Vec3(0.003f), "third waits");
    // Now 26 frames, or 2.6 seconds, have passed, just beyond the end of the last growth at 2.5.
    StepFrames(16);
    ExpectNear(_garlands[1]->GetTransform().LocalScale(), Vec3(2.0f), "second grown");
    ExpectNear(_garlands[2]->GetTransform().LocalScale(), Vec3(3.0f), "third grown");
    EXPECT_FALSE(_decor->Growth().IsValid());  // forgotten once complete
}

TEST_F(StoreDaySeasonalDecorTest, TheSameRunIdEveryTickKeepsTheEventAndANewOneRegrowsIt) {
    _decor->SetEvent("winter-1/aurora", 18.0f);
    _decor->Render(8.0f);
    // Three seconds let the whole growth finish, so a restart in the loop below would show as a
    // scale near 0.001.
    StepFrames(30);
    for (int tick = 0; tick < 3; ++tick) {
        _decor->SetEvent("winter-1/aurora", 18.0f);
        _decor->Render(8.0f);
    }
    ExpectNear(_garlands[0]->GetTransform().LocalScale(), Vec3(1.0f), "not regrown");
    EXPECT_FALSE(_decor->Growth().IsValid());

    _decor->SetEvent("winter-2/aurora", 18.0f);
    // The reset happens inside SetEvent and does not wait for the next render.
    EXPECT_FALSE(_decor->IsPresented());
    _decor->Render(8.0f);
    ExpectNear(_garlands[0]->GetTransform().LocalScale(), Vec3(0.001f), "regrows");
    EXPECT_FALSE(_benches[0]->Enabled());
    // After half a second the first garland is partly grown and the other two still wait at their
    // small scale, so all three need restoring.
    StepFrames(5);
    _decor->SetEvent("", 18.0f);  // mid-growth: the saved scales come back
    ExpectReset();
}

TEST_F(StoreDaySeasonalDecorTest, TheEventIsInactiveWithoutARunIdProfileOrEnabledComponent) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing and get the decor
        // as their argument.
        void (*arrange)(StoreDaySeasonalDecor&);
    };
    const Case cases[] = {
        {"no run id", [](StoreDaySeasonalDecor& d) { d.SetEvent("", 18.0f); }},
        {"no profile", [](StoreDaySeasonalDecor& d) { d.SetProfile(nullptr); }},
        {"event disabled",
         [](StoreDaySeasonalDecor& d) {
             d.SetProfile(std::make_shared<SeasonalAtmosphereProfile>(SeasonalAtmosphereProfile{false, 1, 4, 0.75f}));
         }},
        {"component disabled", [](StoreDaySeasonalDecor& d) { d.SetEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round sets up the component, profile and id again, because the case before it has
        // taken one of them away.
        _decor->SetEnabled(true);
        _decor->SetProfile(_profile);
        _decor->SetEvent("winter-1/aurora", 18.0f);
        _decor->Render(8.0f);
        ASSERT_TRUE(_decor->IsPresented());
        c.arrange(*_decor);
        // An empty id has already reset the decor in SetEvent, but SetProfile merely stores the
        // pointer, so the two profile cases need this render to notice the change.
        _decor->Render(8.0f);
        EXPECT_FALSE(_decor->EventActive());
        ExpectReset();
    }
    // The last case disabled the component but left the fixture's profile set. The strength is
    // read straight from the profile, whether or not the event is active.
    EXPECT_EQ(_decor->AuroraStrength(), 1.0f);
    _decor->SetProfile(nullptr);
    EXPECT_EQ(_decor->AuroraStrength(), 0.0f);
}

TEST_F(StoreDaySeasonalDecorTest, DestroyedEntriesAreSkippedAndDestroyingTheDecorResetsIt) {
    _mist->Object().DestroyImmediate();
    _benches[0]->Object().DestroyImmediate();
    _decor->SetEvent("winter-1/aurora", 18.0f);
    _decor->Render(8.0f);
    EXPECT_TRUE(_garlands[2]->ActiveSelf());
    // The saved list counts the missing entry too, four against four, so this second render
    // returns early.
    _decor->Render(8.0f);
    EXPECT_TRUE(_decor->Growth().IsValid());  // presented once, not restarted

    _decor->Object().Destroy();
    StepFrames(1);
    EXPECT_FALSE(_garlands[0]->ActiveSelf());
    ExpectNear(_garlands[2]->GetTransform().LocalScale(), Vec3(3.0f), "restored");
    // This bench was disabled before the event, so being put back means staying disabled.
    EXPECT_FALSE(_benches[1]->Enabled());
    StepFrames(30);  // the killed growth stays dead
    ExpectNear(_garlands[2]->GetTransform().LocalScale(), Vec3(3.0f), "restored");
}

// Goes through the lighting instead of calling the decor, to check that both the run id and the
// render reach it, at the start of an event and at its end.
TEST_F(StoreDaySeasonalDecorTest, TheLightingRendersTheDecorOnEveryRender) {
    _lighting->Bind();
    _lighting->SetSeasonalEvent("winter-1/aurora", 18.0f);
    _lighting->Render(0.5f);
    EXPECT_TRUE(_decor->IsPresented());
    _lighting->SetSeasonalEvent("", 18.0f);
    _lighting->Render(0.5f);
    ExpectReset();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
