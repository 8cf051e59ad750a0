/*
 * Checks the layer name table, then claims made on top of it, and last the box arithmetic of
 * Bounds. The claim test builds up state step by step, so its order matters: each expected number
 * depends on the layers named before it.
 */
#include "engine/core/layer_names.hpp"

#include <string>

#include <gtest/gtest.h>

#include "engine/core/bounds.hpp"
#include "engine/core/layer_claim.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

TEST(LayerNamesTest, GivesEachNameToOneLayerAndFindsItOrdinally) {
    LayerNames layers;
    EXPECT_EQ(layers.NameToLayer("Default"), 0);
    EXPECT_EQ(layers.NameToLayer("LocalPlayerHead"), -1);
    EXPECT_EQ(layers.NameToLayer(""), -1);
    layers.SetLayerName(9, "LocalPlayerHead");
    EXPECT_EQ(layers.NameToLayer("LocalPlayerHead"), 9);
    EXPECT_EQ(layers.NameToLayer("localplayerhead"), -1);
    EXPECT_EQ(layers.LayerToName(9), "LocalPlayerHead");
    // Reading outside the range gives an empty name, while setting outside it throws, as layer 32
    // shows below.
    EXPECT_EQ(layers.LayerToName(40), "");
    EXPECT_THROW(layers.SetLayerName(10, "LocalPlayerHead"), Foundation::ArgumentError);
    EXPECT_THROW(layers.SetLayerName(32, "x"), Foundation::ArgumentOutOfRangeError);
    layers.SetLayerName(9, "");
    EXPECT_EQ(layers.NameToLayer("LocalPlayerHead"), -1);
}

TEST(LayerNamesTest, AClaimKeepsANamedLayerTakesTheHighestFreeOneAndFailsWhenAllAreNamed) {
    LayerNames layers;
    layers.SetLayerName(9, "LocalPlayerHead");
    layers.SetLayerName(31, "Taken");
    EXPECT_EQ(ClaimLayer(layers, "LocalPlayerHead"), 9);
    // Layer 31 is taken, so the search downwards stops at 30. The second claim finds that name and
    // uses up no further layer.
    EXPECT_EQ(ClaimLayer(layers, "NpcInteraction"), 30);
    EXPECT_EQ(ClaimLayer(layers, "NpcInteraction"), 30);
    EXPECT_EQ(layers.LayerToName(30), "NpcInteraction");
    // Fills the gaps between 1 and 31, passing over 9, 30 and 31, which already have names.
    for (int layer = 1; layer < LayerNames::Count; ++layer) {
        if (layers.LayerToName(layer).empty()) {
            layers.SetLayerName(layer, "layer-" + std::to_string(layer));
        }
    }
    EXPECT_EQ(ClaimLayer(layers, "Another"), -1);
    EXPECT_EQ(layers.NameToLayer("Another"), -1);
}

TEST(BoundsTest, ClosestPointAndEncapsulate) {
    // Centre (1, 0, 0) with half sizes of 1 spans (0, -1, -1) to (2, 1, 1), so the point (5, 0.5,
    // -3) is clamped to (2, 0.5, -1).
    Bounds box{{1, 0, 0}, {1, 1, 1}};
    EXPECT_EQ(box.ClosestPoint({5, 0.5f, -3}), Vec3(2, 0.5f, -1));
    EXPECT_EQ(box.ClosestPoint({1, 0, 0}), Vec3(1, 0, 0));
    box.Encapsulate(Vec3(4, 0, 0));
    EXPECT_EQ(box.Min(), Vec3(0, -1, -1));
    EXPECT_EQ(box.Max(), Vec3(4, 1, 1));
    // This box reaches up to y = 3 + 0.5 = 3.5; the larger x and z limits of the first box stay.
    box.Encapsulate(Bounds{{0, 3, 0}, {0.5f, 0.5f, 0.5f}});
    EXPECT_EQ(box.Max(), Vec3(4, 3.5f, 1));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
