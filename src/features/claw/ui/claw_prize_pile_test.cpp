/*
 * Runs a ClawPrizePile in a test engine and checks what it spawns, when it gives up and which
 * requests it refuses; a last test checks a ScratchTicketArt. The fixture builds a pile with one
 * good variant and one without a body, and advances the fill frame by frame. Its loop runs no
 * physics step, so prizes stay where they spawned and positions can be compared for equality.
 */
#include "features/claw/ui/claw_prize_pile.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/object_template.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/text_label.hpp"
#include "features/claw/ui/scratch_ticket_art.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {
namespace {

namespace Physics = ::Quorvane::Pellowick::Engine::Physics;

class ClawPrizePileTest : public Engine::Testing::EngineTest {
protected:
    // Variant 0 can be spawned; variant 1 makes an empty object for the failure case. Warnings are
    // collected in _warnings.
    ClawPrizePile Pile() {
        ClawPrizePile pile;
        pile.View = &_engine.CreateObject("pile");
        pile.PrizeRoot = &_engine.CreateObject("prizes");
        pile.Variants.push_back(std::make_shared<Engine::ObjectTemplate>("plush", [](Engine::SceneObject& root) {
            root.AddComponent<Physics::RigidBody>();
            root.AddComponent<Physics::SphereCollider>(0.06f);
        }));
        pile.Variants.push_back(
            std::make_shared<Engine::ObjectTemplate>("hollow", [](Engine::SceneObject&) {}));
        pile.Warn = [this](std::string_view line) { _warnings.emplace_back(line); };
        return pile;
    }
    std::vector<Engine::Vec3> Positions(const ClawPrizePile& pile) {
        std::vector<Engine::Vec3> positions;
        for (std::size_t i = 0; i < pile.PrizeRoot->GetTransform().ChildCount(); ++i) {
            positions.push_back(pile.PrizeRoot->GetTransform().GetChild(i).Position());
        }
        return positions;
    }
    // Each tick lasts one Interval, so the first only starts the fill and each later one tries a
    // prize. `frames` is an upper limit in case the fill does not end.
    void Run(ClawPrizePile& pile, int frames) {
        for (int i = 0; i < frames && pile.IsFilling(); ++i) {
            pile.Tick(0.12);
            // Lets the next overlap test find the prize just placed.
            _engine.Physics().SyncTransforms();
        }
    }
    std::vector<std::string> _warnings;
};

TEST_F(ClawPrizePileTest, RefillsRepeatForASeedAndRefuseBadRequests) {
    auto pile = Pile();
    EXPECT_THROW(pile.Refill(std::vector<std::int32_t>(49, 0), 1), Foundation::ArgumentError);
    EXPECT_THROW(pile.Refill({0, 5}, 1), Foundation::ArgumentOutOfRangeError);
    // The two refused refills above failed before their reset, so there is still no random
    // generator.
    EXPECT_THROW(pile.TrySpawnVisual(0), Foundation::InvalidOperationError);  // never reset
    pile.Refill({0, 0, 0, 0}, 7);
    // Five ticks are enough if each try finds room: one to start and four to spawn.
    Run(pile, 20);
    EXPECT_EQ(pile.VisibleCount(), 4U);
    const auto* body = pile.PrizeRoot->GetTransform().GetChild(0).Object().GetComponent<Physics::RigidBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Material(), pile.ContactMaterial) << "the damping that lets a prize settle";
    EXPECT_EQ(body->Material().LinearDamping, 0.12f);
    EXPECT_EQ(body->Material().AngularDamping, 0.25f);
    const auto first = Positions(pile);
    for (const auto& p : first) {
        EXPECT_FALSE(p.x > -0.065f && p.z > -0.065f);  // never in the chute corner
        EXPECT_GE(p.y, 1.24f);
    }
    pile.Refill({0, 0, 0, 0}, 7);
    // The old prizes go at once, before the first tick.
    EXPECT_EQ(pile.VisibleCount(), 0U);
    Run(pile, 20);
    EXPECT_EQ(Positions(pile), first);
    // Index 1 is in range; it fails after the template is instantiated, when no body is found on
    // it.
    EXPECT_THROW(pile.TrySpawnVisual(1), Foundation::ArgumentOutOfRangeError);  // no body

    pile.View->SetActive(false);
    EXPECT_THROW(pile.Refill({0}, 1), Foundation::InvalidOperationError);
}

TEST_F(ClawPrizePileTest, AFullSpawnVolumeStopsTheFillAfterEightyOneTries) {
    auto pile = Pile();
    // The spawn volume shrinks to one point outside the chute corner: the first prize takes it,
    // and each later sample hits that prize whatever its turn.
    pile.SpawnMinimum = pile.SpawnMaximum = Engine::Vec3(-0.2f, 1.25f, -0.2f);
    pile.Refill({0, 0}, 3);
    // One starting tick, one spawn and 81 failures make 83 ticks, well within 200.
    Run(pile, 200);
    EXPECT_FALSE(pile.IsFilling());
    EXPECT_EQ(pile.VisibleCount(), 1U);  // the one spawned before the volume filled
    ASSERT_EQ(_warnings.size(), 1U);
    EXPECT_EQ(_warnings[0], "Claw prize refill stopped: spawn volume remained occupied.");
}

TEST_F(ClawPrizePileTest, TheScratchTicketShowsItsSymbolsRowsAndFoil) {
    ScratchTicketArt art;
    const auto picture = std::make_shared<Engine::Texture2D>(1, 1, std::vector<std::uint8_t>{9, 9, 9, 255});
    const std::vector<std::shared_ptr<Engine::Texture>> nine(9, picture);
    // The first three calls each break one count: 8 symbols, 1 label, 1 win flag. The fourth has
    // the right counts but no parts to show them on.
    EXPECT_THROW(art.Present(std::vector<std::shared_ptr<Engine::Texture>>(8, picture), {"", "", ""},
                             {false, false, false}, nullptr),
                 Foundation::ArgumentError);
    EXPECT_THROW(art.Present(nine, {"一等奖"}, {false, false, false}, nullptr), Foundation::ArgumentError);
    EXPECT_THROW(art.Present(nine, {"", "", ""}, {true}, nullptr), Foundation::ArgumentError);
    EXPECT_THROW(art.Present(nine, {"", "", ""}, {false, false, false}, nullptr), Foundation::InvalidOperationError);
    const auto shader = std::make_shared<Engine::Shader>("Pellowick/Lit");
    const auto renderer = [&] {
        auto& r = _engine.CreateObject("art").AddComponent<Engine::MeshRenderer>();
        r.SetSharedMaterial(std::make_shared<Engine::Material>(shader));
        return &r;
    };
    art.Foil = renderer();
    for (int i = 0; i < 9; ++i) {
        art.Symbols.push_back(renderer());
    }
    for (int i = 0; i < 3; ++i) {
        art.Labels.push_back(&_engine.CreateObject("label").AddComponent<Engine::TextLabel>());
        art.Rows.push_back(&_engine.CreateObject("row"));
    }
    // A row without text gives an empty label, and each row object follows its win flag. The null
    // coverage puts a 1x1 white mask on the foil until SetCoverage replaces it.
    art.Present(nine, {"一等奖 100元", std::nullopt, "三等奖 5元"}, {true, false, false}, nullptr);
    EXPECT_EQ(art.Symbols[4]->SharedMaterials()[0]->GetTexture("_BaseMap"), picture);
    EXPECT_EQ(art.Symbols[4]->SharedMaterials()[0]->GetTexture(Engine::Material::MainTextureProperty), picture)
        << "the texture the lit shader draws";
    EXPECT_EQ(art.Labels[0]->Text(), "一等奖 100元");
    EXPECT_EQ(art.Labels[1]->Text(), "");
    EXPECT_TRUE(art.Rows[0]->ActiveSelf());
    EXPECT_FALSE(art.Rows[1]->ActiveSelf());
    const auto white = std::dynamic_pointer_cast<Engine::Texture2D>(art.Foil->SharedMaterials()[0]->GetTexture("_MaskTex"));
    ASSERT_TRUE(white);
    EXPECT_EQ(white->Pixels(), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    art.SetCoverage(picture);
    EXPECT_EQ(art.Foil->SharedMaterials()[0]->GetTexture("_MaskTex"), picture);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::Client
