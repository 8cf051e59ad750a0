/*
 * Checks the skin through the bytes of the finished texture. Each test builds a small closed
 * visual from coloured materials, runs Build and reads single pixels back with a helper that
 * counts rows from the bottom, as the painting code does. The expected bytes are the colour
 * channels times 255, rounded.
 */
#include "features/inventory/ui/delivery/delivery_carton_skin.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/ui/delivery/delivery_test_scene_for_tests.hpp"

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

using Testing::ColouredMaterial;

// Four bytes a pixel with the top row stored first, hence the mirrored row.
std::array<std::uint8_t, 4> Pixel(const Engine::Texture2D& texture, int x, int yFromBottom) {
    const auto at = static_cast<std::size_t>(((texture.Height() - 1 - yFromBottom) * texture.Width() + x) * 4);
    const auto& p = texture.Pixels();
    return {p[at], p[at + 1], p[at + 2], p[at + 3]};
}

class DeliveryCartonSkinTest : public Engine::Testing::EngineTest {};

// The counts come out as tape 1, body 2 and print 1. Tape is found first and print last, so the
// test tells the last other material from the first one.
TEST_F(DeliveryCartonSkinTest, TheMostUsedMaterialIsTheBodyAndTheLastOtherOneTheTrim) {
    auto tape = ColouredMaterial("tape", Engine::Vec4(0.2f, 0.2f, 0.8f, 1.0f));
    auto body = ColouredMaterial("body", Engine::Vec4(0.6f, 0.4f, 0.2f, 0.5f));
    auto print = ColouredMaterial("print", Engine::Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    auto& closed = _engine.CreateObject("Closed");
    auto renderer = [&](const char* name, std::vector<std::shared_ptr<Engine::Material>> materials, bool active) {
        auto& child = closed.CreateChild(name);
        child.AddComponent<Engine::MeshRenderer>().SetSharedMaterials(std::move(materials));
        child.SetActive(active);
    };
    renderer("Flap", {tape}, true);
    renderer("Side", {body, body}, false);  // one renderer counts once; inactive ones count
    renderer("Front", {body, print}, true);

    const auto skin = DeliveryCartonSkin::Build(closed);
    EXPECT_EQ(skin.Cardboard->Name(), "Batched closed cartons");
    EXPECT_EQ(skin.Cardboard->GetColor(Engine::Material::ColorProperty), Engine::Vec4(1.0f));
    EXPECT_EQ(skin.Cardboard->GetTexture(Engine::Material::MainTextureProperty), skin.Skin);
    EXPECT_EQ(body->GetColor(Engine::Material::ColorProperty), Engine::Vec4(0.6f, 0.4f, 0.2f, 0.5f));  // a copy
    ASSERT_EQ(skin.Skin->Width(), 32);
    ASSERT_EQ(skin.Skin->Height(), 32);
    using Rgba = std::array<std::uint8_t, 4>;
    // The alpha of 0.5 gives 127.5, which rounds up to 128.
    EXPECT_EQ(Pixel(*skin.Skin, 0, 0), (Rgba{153, 102, 51, 128}));  // body
    EXPECT_EQ(Pixel(*skin.Skin, 14, 0), (Rgba{255, 0, 0, 255}));    // trim: "print", the last other one
    EXPECT_EQ(Pixel(*skin.Skin, 17, 2), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(*skin.Skin, 18, 2), (Rgba{153, 102, 51, 128}));
    EXPECT_EQ(Pixel(*skin.Skin, 14, 1), (Rgba{153, 102, 51, 128}));  // odd rows have no trim
    // Column 15 lies in the trim columns and row 30 is even, so this also shows that the dark line
    // wins over the trim. Red is 0.6 * 0.7 * 255, about 107.
    EXPECT_EQ(Pixel(*skin.Skin, 15, 30), (Rgba{107, 71, 36, 166}));  // darkened 30%, alpha 30% towards 1
}

TEST_F(DeliveryCartonSkinTest, WithOneMaterialTheTrimIsTheBodyLightened) {
    auto& closed = _engine.CreateObject("Closed");
    closed.AddComponent<Engine::MeshRenderer>().SetSharedMaterial(
        ColouredMaterial("body", Engine::Vec4(0.6f, 0.4f, 0.2f, 0.6f)));
    const auto skin = DeliveryCartonSkin::Build(closed);
    using Rgba = std::array<std::uint8_t, 4>;
    // Column 16 of an even row is a trim pixel. Green goes from 0.4 to 0.55, which is 140 as a
    // byte.
    EXPECT_EQ(Pixel(*skin.Skin, 16, 4), (Rgba{179, 140, 102, 179}));

    auto& bare = _engine.CreateObject("Bare");
    bare.AddComponent<Engine::MeshRenderer>();
    // A renderer without materials adds nothing to the tally, so Build has no body to choose and
    // raises.
    EXPECT_THROW(DeliveryCartonSkin::Build(bare), Foundation::InvalidOperationError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory
