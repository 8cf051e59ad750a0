/*
 * Plays the built effects through a VisualEffectPlayer and looks at the boxes they show, then
 * checks the burst formulas without an engine. The engine's frames and the player's clock are
 * advanced separately, by StepFrames and Tick, so a test that follows an effect to its end has to
 * move both by the same time. Limits on distance are loose because the tests care about the
 * burst's extent, not exact paths.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "presentation/visual_effects/game_effects.hpp"
#include "presentation/visual_effects/particle_burst_view.hpp"
#include "presentation/visual_effects/visual_effect_player.hpp"

namespace Quorvane::Pellowick::VisualEffects {
namespace {

using Engine::SceneObject;
using Engine::Vec3;

class GameEffectsTest : public Engine::Testing::EngineTest {
protected:
    // GoogleTest creates a new fixture object for each test, so every test works on its own set of
    // definitions.
    GameEffects _effects = GameEffects::Create();

    // The particle boxes of a playing instance that would be drawn: active, with a renderer and a size.
    static int DrawnParticles(SceneObject& instance) {
        int drawn = 0;
        for (auto* renderer : instance.GetComponentsInChildren<Engine::MeshRenderer>(true)) {
            // A box counts only if it is active and has not shrunk to zero, so either way of
            // hiding it lowers the count.
            drawn += renderer->Object().ActiveInHierarchy() && renderer->GetTransform().LocalScale().x > 0.0F ? 1 : 0;
        }
        return drawn;
    }
};

TEST_F(GameEffectsTest, EveryEffectIsAValidDefinitionAndTheSceneCatalogBuilds) {
    for (const auto* definition : {&_effects.TrashDisposal, &_effects.LitterCleaned, &_effects.CombatHit}) {
        ASSERT_NE(*definition, nullptr);
        EXPECT_TRUE((*definition)->IsValid(_engine)) << (*definition)->Template()->Name();
    }
    const auto lookup = _effects.SceneCatalog()->BuildLookup(_engine);
    EXPECT_TRUE(lookup.contains(std::string(GameEffects::LitterCleanedId)));
    EXPECT_TRUE(lookup.contains(std::string(GameEffects::CombatHitId)));
    // The bin registers its own; the catalog holding another definition under its id would make that fail.
    EXPECT_FALSE(lookup.contains(std::string(GameEffects::TrashDisposalId)));
}

TEST_F(GameEffectsTest, APlayedEffectShowsItsParticlesAroundThePointThenHidesThemAndFreesItsSlot) {
    for (const auto* definition : {&_effects.TrashDisposal, &_effects.LitterCleaned, &_effects.CombatHit}) {
        // A new player for each effect keeps the active count free of copies left from the
        // previous round.
        VisualEffectPlayer player(_engine, _engine.Scenes().ActiveScene(), 16, nullptr);
        const Vec3 at(2.0F, 1.0F, -3.0F);
        SceneObject* instance = player.Play(*definition, at, Engine::IdentityRotation());
        ASSERT_NE(instance, nullptr);
        const std::string name = instance->Name();
        // 0.1 s lies well inside even the shortest burst, 0.5 s, so all the boxes should be
        // visible.
        StepFrames(1, 0.1);
        player.Tick(0.1F);
        EXPECT_EQ(DrawnParticles(*instance), GameEffects::ParticlesPerBurst) << name;
        // Flung out from the point, none further than a couple of metres.
        float farthest = 0.0F;
        for (auto* renderer : instance->GetComponentsInChildren<Engine::MeshRenderer>(true)) {
            // Measured from the play position, not the world origin, so an effect played in the
            // wrong place fails the upper limit.
            farthest = std::max(farthest, glm::length(renderer->GetTransform().Position() - at));
        }
        EXPECT_GT(farthest, 0.02F) << name;
        EXPECT_LT(farthest, 2.5F) << name;
        // Past the burst the particles are hidden; past the lifetime the slot is free again.
        for (int i = 0; i < 12; ++i) {
            StepFrames(1, 0.1);
            player.Tick(0.1F);
        }
        EXPECT_EQ(player.ActiveCount(), 0) << name;
        EXPECT_EQ(DrawnParticles(*instance), 0) << name;
        player.Dispose();
    }
}

TEST_F(GameEffectsTest, ARestartedBurstStartsAgainFromItsOrigin) {
    // Room for a single copy, so the second Play has to reuse the first one.
    VisualEffectPlayer player(_engine, _engine.Scenes().ActiveScene(), 1, nullptr);
    SceneObject* first = player.Play(_effects.TrashDisposal, Vec3(0.0F), Engine::IdentityRotation());
    ASSERT_NE(first, nullptr);
    // 0.5 s into a 0.9 s burst the boxes are well away from the origin, which would expose a copy
    // that is reused without being reset.
    StepFrames(5, 0.1);
    player.Tick(0.5F);
    player.StopAll();
    SceneObject* again = player.Play(_effects.TrashDisposal, Vec3(0.0F), Engine::IdentityRotation());
    ASSERT_EQ(again, first);  // the same pooled copy
    // One short frame lets the new burst place its boxes; all within 0.2 of the origin means that
    // it began again from zero.
    StepFrames(1, 0.02);
    for (auto* renderer : again->GetComponentsInChildren<Engine::MeshRenderer>(true)) {
        EXPECT_LT(glm::length(renderer->GetTransform().Position()), 0.2F) << renderer->Object().Name();
    }
}

TEST(ParticleBurstShapeTest, OffsetsStartAtTheOriginAndEdgesShrinkToNothing) {
    const ParticleBurstShape shape{2.0F, 1.0F, 3.0F, 1.5F, 0.1F, 0.0F};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(glm::length(ParticleBurstView::Offset(shape, i, 8, 0.0F)), 0.0F, 1e-6F);
        EXPECT_GT(glm::length(ParticleBurstView::Offset(shape, i, 8, 0.2F)), 0.1F);
        // The same index and time must give the same offset, so the scatter cannot depend on fresh
        // random numbers.
        EXPECT_EQ(ParticleBurstView::Offset(shape, i, 8, 0.3F), ParticleBurstView::Offset(shape, i, 8, 0.3F));
    }
    // At age 0 the edge has its full starting size, the fifth number of the shape.
    EXPECT_FLOAT_EQ(ParticleBurstView::Edge(shape, 0.0F, 1.0F), 0.1F);
    EXPECT_GT(ParticleBurstView::Edge(shape, 0.5F, 1.0F), 0.0F);
    EXPECT_EQ(ParticleBurstView::Edge(shape, 1.0F, 1.0F), 0.0F);
    // A lifetime of zero gives an edge of zero, not the result of a division by zero.
    EXPECT_EQ(ParticleBurstView::Edge(shape, 0.5F, 0.0F), 0.0F);
    // Spread 0 flies straight up; 2 sends some particles downwards.
    EXPECT_GT(ParticleBurstView::Offset({2.0F, 0.0F, 0.0F, 1.0F, 0.1F, 0.0F}, 3, 8, 0.2F).y, 0.1F);
    // Index 7 is the last of the 8 particles, one of those that a spread of 2 sends down.
    EXPECT_LT(ParticleBurstView::Offset({2.0F, 2.0F, 0.0F, 1.0F, 0.1F, 0.0F}, 7, 8, 0.2F).y, 0.0F);
}

}  // namespace
}  // namespace Quorvane::Pellowick::VisualEffects
