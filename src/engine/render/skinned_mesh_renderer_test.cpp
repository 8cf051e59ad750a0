// Skinned renderers and the mesh data they read: bone weights, blend shapes, copies.

#include "engine/render/skinned_mesh_renderer.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

using SkinnedMeshRendererTest = Testing::EngineTest;

std::shared_ptr<Mesh> Quad() {
    auto mesh = std::make_shared<Mesh>("Quad");
    // Four corners over a 1 by 2 area, the last one pulled to z = -1 so that the bounds have
    // depth; the two triangles share the edge from vertex 0 to vertex 2.
    mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, -1}});
    mesh->SetTriangles(0, {0, 1, 2, 0, 2, 3});
    return mesh;
}

TEST(MeshSkinTest, BoneWeightsAreOnePerVertexAndTravelWithCopies) {
    auto mesh = Quad();
    EXPECT_TRUE(mesh->BoneWeights().empty());
    // Three weights do not fit four vertices, so the call must throw.
    EXPECT_THROW(mesh->SetBoneWeights(std::vector<BoneWeight>(3)), Foundation::ArgumentError);
    std::vector<BoneWeight> weights(4);
    weights[2] = BoneWeight{{1, 2, 0, 0}, {0.75f, 0.25f, 0, 0}};
    const auto version = mesh->Version();
    mesh->SetBoneWeights(weights);
    EXPECT_GT(mesh->Version(), version);
    mesh->AddBlendShape("Smile");
    // x spans 0 to 1, y 0 to 2 and z -1 to 0; adding weights and a blend shape leaves these bounds
    // as the vertices give them.
    EXPECT_EQ(mesh->Bounds(), Bounds::FromMinMax({0, 0, -1}, {1, 2, 0}));

    auto copy = mesh->Clone("Quad_LocalHead");
    // Cutting the copy down to one triangle must leave the source's six indices alone; a shared
    // index list would show up here.
    copy->SetTriangles(0, {0, 1, 2});
    EXPECT_EQ(copy->BoneWeights(), weights);
    EXPECT_EQ(copy->BlendShapeNames(), std::vector<std::string>{"Smile"});
    EXPECT_EQ(mesh->GetTriangles(0).size(), 6u);  // the source keeps its triangles

    mesh->SetVertices({{0, 0, 0}});  // another vertex count drops the weights
    EXPECT_TRUE(mesh->BoneWeights().empty());
    EXPECT_EQ(Mesh("empty").Bounds(), Bounds{});
}

TEST_F(SkinnedMeshRendererTest, BonesAreWeakNodesAndBlendWeightsFollowTheMesh) {
    SceneObject& body = _engine.CreateObject("Body");
    SceneObject& hips = body.CreateChild("Hips");
    SceneObject& head = hips.CreateChild("Head");
    auto& skin = body.AddComponent<SkinnedMeshRenderer>();
    skin.SetBones({&hips.GetTransform(), nullptr, &head.GetTransform()});
    skin.SetRootBone(&hips.GetTransform());
    EXPECT_EQ(skin.BoneCount(), 3u);
    EXPECT_EQ(skin.Bones(), (std::vector<Transform*>{&hips.GetTransform(), nullptr, &head.GetTransform()}));
    head.DestroyImmediate();
    // The destroyed head reads null at its old index 2, while the hips are still found as the root
    // bone.
    EXPECT_EQ(skin.Bones()[2], nullptr);
    EXPECT_EQ(skin.RootBone(), &hips.GetTransform());

    auto mesh = Quad();
    mesh->AddBlendShape("Blink");
    mesh->AddBlendShape("Smile");
    skin.SetSharedMesh(mesh);
    ASSERT_EQ(skin.BlendShapeCount(), 2);
    skin.SetBlendShapeWeight(1, 40.0f);
    EXPECT_EQ(skin.GetBlendShapeWeight(1), 40.0f);
    // Two shapes give the indices 0 and 1, so 2 is the first one refused.
    EXPECT_THROW(skin.SetBlendShapeWeight(2, 1.0f), Foundation::ArgumentOutOfRangeError);
    // A fresh quad has no blend shapes, so both weights go away with the old mesh.
    skin.SetSharedMesh(Quad());
    EXPECT_EQ(skin.BlendShapeCount(), 0);

    // Renderer state shared with mesh renderers, and the options copied as a whole.
    skin.SetLayer(9);
    skin.SetShadows(ShadowMode::ShadowsOnly);
    EXPECT_THROW(skin.SetLayer(32), Foundation::ArgumentOutOfRangeError);
    SkinnedRendererOptions options;
    options.SortingOrder = 3;
    options.ProbeAnchor = &hips;
    skin.SetOptions(options);
    auto& part = body.CreateChild("Part").AddComponent<SkinnedMeshRenderer>();
    part.SetOptions(skin.Options());
    EXPECT_EQ(part.Options(), options);
    Renderer& asRenderer = part;
    // The options do not carry the layer: skin was given 9, but part still has the default 0.
    EXPECT_EQ(asRenderer.Layer(), 0);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
