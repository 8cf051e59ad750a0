/*
 * Checks the box helpers on objects made in the fixture's engine: what an assembled part carries,
 * and that box meshes are shared by size. Sharing is tested by pointer, so a second mesh with
 * equal geometry would fail.
 */
#include "engine/render/box_parts.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

using BoxPartsTest = Testing::EngineTest;

TEST_F(BoxPartsTest, ABoxPartIsAPlacedUnitBoxInItsMaterialWithAColliderOnlyWhenAsked) {
    const auto material = FlatMaterial(std::make_shared<Shader>("Lit"), "Crate", {0.5F, 0.25F, 0.0F, 1.0F});
    EXPECT_EQ(material->Name(), "Crate");
    EXPECT_EQ(material->GetColor(Material::ColorProperty), Vec4(0.5F, 0.25F, 0.0F, 1.0F));

    SceneObject& root = _engine.CreateObject("Root");
    std::vector<const Mesh*> meshes;
    for (const bool collider : {true, false}) {
        SceneObject& part = AddBoxPart(root, "Part", {1.0F, 2.0F, 3.0F}, {4.0F, 5.0F, 6.0F}, material, collider);
        EXPECT_EQ(part.Parent(), &root);
        EXPECT_EQ(part.GetTransform().LocalPosition(), Vec3(1.0F, 2.0F, 3.0F));
        EXPECT_EQ(part.GetTransform().LocalScale(), Vec3(4.0F, 5.0F, 6.0F));
        const auto* renderer = part.GetComponent<MeshRenderer>();
        // ASSERT stops the test here, since the following lines dereference the pointer.
        ASSERT_NE(renderer, nullptr);
        ASSERT_NE(renderer->SharedMesh(), nullptr);
        EXPECT_EQ(renderer->SharedMaterials().front(), material);
        EXPECT_EQ(part.GetComponent<Physics::BoxCollider>() != nullptr, collider) << collider;
        // The raw pointer stays valid after the loop because the cache keeps the mesh alive.
        meshes.push_back(renderer->SharedMesh().get());
    }
    // However many parts a scene builds, they draw one unit box between them.
    EXPECT_EQ(meshes.front(), meshes.back());
    EXPECT_EQ(meshes.front(), SharedBoxMesh().get());
    // Still 1 on each axis although the parts measure 4 x 5 x 6: their size never reached the
    // mesh.
    EXPECT_EQ(meshes.front()->Bounds().Size(), Vec3(1.0F));
}

TEST_F(BoxPartsTest, ASharedBoxMeshIsOneMeshPerSizeAndAnotherSizeGetsItsOwn) {
    const Vec3 bag{0.3F, 0.38F, 0.16F};
    const auto first = SharedBoxMesh(bag);
    EXPECT_EQ(SharedBoxMesh(bag), first);
    EXPECT_EQ(first->Bounds().Size(), bag);
    // Only y differs, 0.38 against 0.5; one changed component is enough for a separate mesh.
    const Vec3 grown{0.3F, 0.5F, 0.16F};
    const auto other = SharedBoxMesh(grown);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->Bounds().Size(), grown);
    // Checked again after the second mesh exists: asking for a new size must not alter one already
    // handed out.
    EXPECT_EQ(first->Bounds().Size(), bag);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
