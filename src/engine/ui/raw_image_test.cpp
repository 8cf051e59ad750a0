/*
 * Checks the mesh a raw image builds: corner positions, texture coordinates for the default and a
 * partial UV rectangle, and how often the mesh is rebuilt.
 */
#include "engine/ui/raw_image.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "engine/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

using RawImageTest = Testing::UiTest;

TEST_F(RawImageTest, TheUvRectangleSpreadsTheTextureCoordinatesOverTheQuad) {
    auto& rect = UiBuild::Rect(CanvasObject(), "portrait", Vec2(80.0f, 40.0f));
    auto& image = rect.Object().AddComponent<RawImage>();
    // Fetches the mesh anew on each call, so a change made in between is picked up.
    auto corners = [&image] {
        const UiMesh& mesh = image.Mesh();
        std::vector<std::pair<Vec3, Vec2>> out;
        for (const UiVertex& vertex : mesh.Vertices) out.emplace_back(vertex.Position, vertex.Uv);
        return out;
    };
    using Corners = std::vector<std::pair<Vec3, Vec2>>;
    // The centred pivot puts the 80 x 40 quad at ±40 and ±20; corners run bottom-left, top-left,
    // top-right, bottom-right.
    EXPECT_EQ(corners(), (Corners{{Vec3(-40.0f, -20.0f, 0.0f), Vec2(0.0f, 0.0f)},
                                  {Vec3(-40.0f, 20.0f, 0.0f), Vec2(0.0f, 1.0f)},
                                  {Vec3(40.0f, 20.0f, 0.0f), Vec2(1.0f, 1.0f)},
                                  {Vec3(40.0f, -20.0f, 0.0f), Vec2(1.0f, 0.0f)}}));

    // The centred square of a 400 x 200 picture: a quarter in from each side, the whole height.
    const int builds = image.MeshBuildCount();
    // Of 400 pixels this shows 100 to 300, as wide as the 200 pixel height.
    image.SetUvRect({0.25f, 0.0f, 0.5f, 1.0f});
    EXPECT_EQ(corners(), (Corners{{Vec3(-40.0f, -20.0f, 0.0f), Vec2(0.25f, 0.0f)},
                                  {Vec3(-40.0f, 20.0f, 0.0f), Vec2(0.25f, 1.0f)},
                                  {Vec3(40.0f, 20.0f, 0.0f), Vec2(0.75f, 1.0f)},
                                  {Vec3(40.0f, -20.0f, 0.0f), Vec2(0.75f, 0.0f)}}));
    EXPECT_EQ(image.MeshBuildCount(), builds + 1);
    // The mesh is requested again before counting, so that a pending rebuild would show up.
    image.SetUvRect({0.25f, 0.0f, 0.5f, 1.0f});
    (void)image.Mesh();
    EXPECT_EQ(image.MeshBuildCount(), builds + 1) << "the same rectangle again rebuilds nothing";

    // One NaN member replaces the whole rectangle, not just that member.
    image.SetUvRect({std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, 1.0f});
    EXPECT_EQ(image.UvRect(), RawImage::WholeTexture);
    EXPECT_EQ(image.Mesh().Vertices[2].Uv, Vec2(1.0f, 1.0f));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
