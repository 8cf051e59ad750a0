// The milestone prize card on a started engine: colours by quality, the glow loop while ready, the sweep of rare
// cards, the celebration only when a card turns claimed while animating, and everything stopped on disable.

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/rewarded_ads/ui/coupon_reward_visual.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {
namespace {

using Engine::Vec2;
using Engine::Vec4;

// Builds one prize card from plain images, drives it through Present and reads back colours,
// active flags and transforms. The last three arguments of Present are claimed, ready and animate,
// in that order. The tests go from settled colours with animation off, to the change from
// unclaimed to claimed that starts the celebration, to a card disabled in the middle of one.
// Stepping frames moves the running motion on between checks, so checks made before a step see the
// starting state.
const Vec4 Epic(126 / 255.0f, 77 / 255.0f, 162 / 255.0f, 1.0f);

class CouponRewardVisualTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto& canvas = _engine.CreateObject("UI");
        Engine::UiBuild::Canvas(canvas);
        auto& frame = Engine::UiBuild::Image(canvas, "Card", Vec2(180.0f, 90.0f));
        CouponRewardVisualParts parts;
        parts.Frame = frame.Object().GetComponent<Engine::RectTransform>();
        // The card's root image serves as both Frame and Face, so the scale read by Scale() is
        // that of the whole card.
        parts.Face = &frame;
        parts.Art = Engine::UiBuild::Image(frame.Object(), "Art", Vec2(40.0f)).Object().GetComponent<Engine::RectTransform>();
        parts.Sweep = Engine::UiBuild::Image(frame.Object(), "Sweep", Vec2(10.0f, 90.0f)).Object().GetComponent<Engine::RectTransform>();
        parts.Border = &Engine::UiBuild::Image(frame.Object(), "Border", Vec2(180.0f, 4.0f));
        parts.Glow = &Engine::UiBuild::Image(frame.Object(), "Glow", Vec2(180.0f, 90.0f));
        parts.Dot = &Engine::UiBuild::Image(frame.Object(), "Dot", Vec2(10.0f));
        parts.Badge = &Engine::UiBuild::Image(frame.Object(), "Badge", Vec2(20.0f));
        parts.Stars = {&Engine::UiBuild::Image(frame.Object(), "Star", Vec2(8.0f))};
        for (int i = 0; i < 4; ++i) {
            parts.Particles.push_back(&Engine::UiBuild::Image(frame.Object(), "Particle", Vec2(8.0f)));
            // Particles start hidden, so ParticlesShown() can turn true only once the visual has
            // switched one on.
            parts.Particles.back()->Object().SetActive(false);
        }
        // The component sits on the card's own object, so deactivating that object also disables
        // the visual.
        _visual = &frame.Object().AddComponent<CouponRewardVisual>();
        _visual->SetParts(parts);
    }

    bool ParticlesShown() const {
        for (auto* particle : _visual->Parts().Particles) {
            if (particle->Object().ActiveSelf()) return true;
        }
        return false;
    }
    float Scale() const { return _visual->Parts().Frame->GetTransform().LocalScale().x; }

    CouponRewardVisual* _visual = nullptr;
};

TEST_F(CouponRewardVisualTest, ColoursByQualityReadinessAndClaim) {
    const Vec4 legendary(193 / 255.0f, 49 / 255.0f, 62 / 255.0f, 1.0f);
    const auto& parts = _visual->Parts();
    _visual->Present(4, "传说", legendary, false, false, false);
    EXPECT_EQ(parts.Border->Color(), legendary);
    EXPECT_FALSE(parts.Badge->Object().ActiveSelf());
    EXPECT_TRUE(parts.Glow->Object().ActiveSelf());
    // The face is the rarity colour moved 88% of the way to white: red 193 becomes about 247.6 of
    // 255.
    EXPECT_NEAR(parts.Face->Color().r, (193 + (255 - 193) * 0.88f) / 255.0f, 1e-5);
    EXPECT_NEAR(parts.Glow->Color().a, 14 / 255.0f, 1e-5);

    _visual->Present(0, "普通", Epic, false, true, false);
    // Epic's red is 126, so 165 shows that readiness overrides the colour passed in.
    EXPECT_NEAR(parts.Border->Color().r, 165 / 255.0f, 1e-5);  // ready
    EXPECT_NEAR(parts.Glow->Color().a, 70 / 255.0f, 1e-5);
    EXPECT_TRUE(parts.Badge->Object().ActiveSelf());
    EXPECT_NEAR(parts.Badge->Color().r, 147 / 255.0f, 1e-5);
    EXPECT_FALSE(parts.Stars[0]->Object().ActiveSelf());

    _visual->Present(0, "普通", Epic, true, false, false);
    EXPECT_NEAR(parts.Badge->Color().g, 94 / 255.0f, 1e-5);  // claimed
    EXPECT_NEAR(parts.Dot->Color().r, 105 / 255.0f, 1e-5);
    EXPECT_FALSE(parts.Glow->Object().ActiveSelf());
    EXPECT_FALSE(_visual->HasActiveMotion());  // never animated
}

TEST_F(CouponRewardVisualTest, ACardThatTurnsClaimedWhileAnimatingCelebratesOnce) {
    // A first presentation has no earlier state to compare with, so a card that is already claimed
    // must not celebrate.
    _visual->Present(0, "普通", Epic, true, false, true);  // first presentation: already claimed
    EXPECT_FALSE(_visual->Celebrating());

    // Going back to unclaimed gives the next call a real change to detect.
    _visual->Present(0, "普通", Epic, false, true, true);
    EXPECT_TRUE(_visual->HasActiveMotion());  // the ready glow breathes
    _visual->Present(0, "普通", Epic, true, false, true);
    EXPECT_TRUE(_visual->Celebrating());
    EXPECT_TRUE(ParticlesShown());
    StepFrames(2);
    // Two frames in, the pop still holds the frame above its resting scale; twelve frames later it
    // must be back at exactly 1.
    EXPECT_GT(Scale(), 1.0f);
    StepFrames(12);
    EXPECT_FALSE(_visual->Celebrating());
    EXPECT_FALSE(ParticlesShown());
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
    EXPECT_FALSE(_visual->HasActiveMotion());
}

TEST_F(CouponRewardVisualTest, RareCardsSweepAndDisablingStopsEverything) {
    _visual->Present(2, "史诗", Epic, false, true, true);
    const auto start = _visual->Parts().Sweep->AnchoredPosition().x;
    EXPECT_FLOAT_EQ(start, -70.0f);
    StepFrames(25);  // past the 1.4 s wait
    EXPECT_GT(_visual->Parts().Sweep->AnchoredPosition().x, start);

    // Turning claimed starts the celebration, and a single frame leaves it unfinished, so
    // disabling has particles and a scale to reset.
    _visual->Present(2, "史诗", Epic, true, false, true);
    StepFrames(1);
    EXPECT_TRUE(_visual->Celebrating());
    _visual->Object().SetActive(false);
    EXPECT_FALSE(_visual->HasActiveMotion());
    EXPECT_FALSE(ParticlesShown());
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
