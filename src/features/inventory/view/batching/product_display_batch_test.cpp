/*
 * Checks the display batch on a real engine scene, and then the mesh combining beneath it. The
 * fixture builds units under one root, each with its renderer on a child object, and finds merged
 * objects by their name. Most batch tests compare two things after Build: which merged objects
 * exist and which source renderers are still enabled. The last test calls CombineMeshes directly,
 * with numbers that can be worked out by hand.
 */
#include "features/inventory/view/batching/product_display_batch.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/view/inventory_view_fixture_for_tests.hpp"
#include "engine/render/mesh_combine.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

using Engine::MeshRenderer;
using Engine::ObjectRef;
using Engine::SceneObject;
using Engine::Vec3;

class ProductDisplayBatchTest : public Testing::StartedEngineTest {
protected:
    SceneObject& _root = _engine.CreateObject("Display");
    std::vector<ObjectRef<SceneObject>> _units;
    // Declared last, so it is destroyed first and its Restore runs before the other members and
    // the engine fixture go away.
    ProductDisplayBatch _batch;

    // Without a material the unit uses the fixture's shared one, so units added by default fall
    // into the same group. The renderer sits on the "Body" child, which makes the unit its parent.
    MeshRenderer& AddUnit(Vec3 position, std::shared_ptr<Engine::Material> material = nullptr) {
        auto& unit = _root.CreateChild("Unit" + std::to_string(_units.size()));
        unit.GetTransform().SetLocalPosition(position);
        auto& renderer = unit.CreateChild("Body").AddComponent<MeshRenderer>();
        renderer.SetSharedMesh(Engine::Mesh::Box(Vec3(0.1f)));
        renderer.SetSharedMaterial(material != nullptr ? material : _material);
        _units.emplace_back(unit);
        return renderer;
    }

    std::vector<SceneObject*> MergedObjects() const {
        std::vector<SceneObject*> merged;
        for (std::size_t i = 0; i < _root.ChildCount(); ++i) {
            SceneObject& child = _root.Child(i);
            // Restore only requests destruction, so objects waiting for it are still children of
            // the root and must be left out.
            if (child.Name() == "ProductDisplayBatch" && !child.IsDestroyRequested()) {
                merged.push_back(&child);
            }
        }
        return merged;
    }
};

TEST_F(ProductDisplayBatchTest, TwelveUnitsOfOneMaterialBecomeOneMergedMesh) {
    std::vector<MeshRenderer*> sources;
    for (int i = 0; i < 12; ++i) {
        sources.push_back(&AddUnit(Vec3(0.2f * static_cast<float>(i), 0.0f, 0.0f)));
    }
    // Set after the units were made, so the expected layer 5 has to come from the root at Build
    // time.
    _root.SetLayer(5);
    _batch.Build(&_root, _units);
    EXPECT_TRUE(_batch.IsPrepared());
    const auto merged = MergedObjects();
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0]->Layer(), 5);
    // The merged object stays at the root's origin because the unit positions are already baked
    // into the vertices.
    EXPECT_EQ(merged[0]->GetTransform().LocalPosition(), Vec3(0.0f));
    const auto* renderer = merged[0]->GetComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->SharedMaterials().front(), _material);
    EXPECT_EQ(renderer->Shadows(), Engine::ShadowMode::Off);
    const Engine::Mesh& mesh = *renderer->SharedMesh();
    EXPECT_EQ(mesh.Name(), "ProductDisplayBatch");
    // A box has 24 vertices, four for each of its six faces, so twelve boxes give 288.
    EXPECT_EQ(mesh.Vertices().size(), 12u * 24u);
    EXPECT_EQ(mesh.SubMeshCount(), 1);
    // The last unit's vertices are moved into the root's space.
    EXPECT_NEAR(mesh.Bounds().Max().x, 0.2f * 11 + 0.05f, 1e-4f);
    for (auto* source : sources) {
        EXPECT_FALSE(source->Enabled());
    }

    _batch.Restore();
    EXPECT_FALSE(_batch.IsPrepared());
    EXPECT_TRUE(MergedObjects().empty());
    for (auto* source : sources) {
        EXPECT_TRUE(source->Enabled());
    }
}

TEST_F(ProductDisplayBatchTest, NothingMergesWithoutTwoEligibleRenderersOrFewerGroupsThanRenderers) {
    MeshRenderer& only = AddUnit(Vec3(0.0f));
    // A single unit ends Build right after the prepared flag is set.
    _batch.Build(&_root, _units);
    EXPECT_TRUE(_batch.IsPrepared()) << "prepared, whatever the build achieved";
    EXPECT_TRUE(MergedObjects().empty());
    EXPECT_TRUE(only.Enabled());
    _batch.Restore();

    // Two units, each with its own material: two groups for two renderers.
    auto other = _material->Clone("Other");
    MeshRenderer& second = AddUnit(Vec3(1.0f), other);
    _batch.Build(&_root, _units);
    EXPECT_TRUE(MergedObjects().empty());
    EXPECT_TRUE(only.Enabled());
    EXPECT_TRUE(second.Enabled());
    // A null root must be tolerated. The batch is also still prepared here, so the call has two
    // reasons to return early.
    _batch.Build(nullptr, _units);
}

TEST_F(ProductDisplayBatchTest, IneligibleRenderersAreLeftAloneWhileTheOthersMerge) {
    std::vector<MeshRenderer*> merged;
    for (int i = 0; i < 3; ++i) {
        merged.push_back(&AddUnit(Vec3(static_cast<float>(i), 0.0f, 0.0f)));
    }
    MeshRenderer& underInactive = AddUnit(Vec3(4.0f));
    // The renderer itself stays enabled and only its object is inactive, so the activity check
    // alone must reject it.
    underInactive.Object().SetActive(false);
    MeshRenderer& mirrored = AddUnit(Vec3(5.0f));
    // One negative axis makes the determinant negative.
    mirrored.GetTransform().SetLocalScale(Vec3(-1.0f, 1.0f, 1.0f));
    MeshRenderer& disabled = AddUnit(Vec3(6.0f));
    disabled.SetEnabled(false);
    auto transparent = _material->Clone("Glass");
    // 3000 lies above the TransparentQueue limit of 2500.
    transparent->SetRenderQueue(3000);
    MeshRenderer& glass = AddUnit(Vec3(7.0f), transparent);
    auto tagged = _material->Clone("Tagged");
    // Written in lower case on purpose: the tag must match "True" whatever its case.
    tagged->SetOverrideTag("DisableBatching", "true");
    MeshRenderer& noBatching = AddUnit(Vec3(8.0f), tagged);
    MeshRenderer& unreadable = AddUnit(Vec3(9.0f));
    auto locked = Engine::Mesh::Box(Vec3(0.1f));
    locked->SetReadable(false);
    unreadable.SetSharedMesh(locked);
    MeshRenderer& extraMaterial = AddUnit(Vec3(10.0f));
    // Two materials for the box's single submesh, so the counts differ.
    extraMaterial.SetSharedMaterials({_material, _material});

    _batch.Build(&_root, _units);
    ASSERT_EQ(MergedObjects().size(), 1u);
    // Only the three plain units are in the mesh: 3 * 24 = 72 vertices.
    EXPECT_EQ(MergedObjects()[0]->GetComponent<MeshRenderer>()->SharedMesh()->Vertices().size(), 3u * 24u);
    for (auto* renderer : merged) {
        EXPECT_FALSE(renderer->Enabled());
    }
    for (auto* left : {&underInactive, &mirrored, &glass, &noBatching, &unreadable, &extraMaterial}) {
        // On failure the message names the unit, which is the parent of the renderer's object.
        EXPECT_TRUE(left->Enabled()) << left->Object().Parent()->Name();
    }
    EXPECT_FALSE(disabled.Enabled()) << "a disabled renderer stays as it was";
}

TEST_F(ProductDisplayBatchTest, AnOverBudgetDisplayIsNotMergedAndStaysPrepared) {
    // 24 vertices x 1 submesh per box: 8334 boxes count 200,016 vertices.
    auto big = std::make_shared<Engine::Mesh>("Big");
    // One such mesh stays within the budget of 200,000 and the second exceeds it, so Build gives
    // up after it has already collected a renderer. Both must still be enabled.
    std::vector<Vec3> vertices(100'001, Vec3(0.0f));
    big->SetVertices(vertices);
    MeshRenderer& first = AddUnit(Vec3(0.0f));
    MeshRenderer& second = AddUnit(Vec3(1.0f));
    first.SetSharedMesh(big);
    second.SetSharedMesh(big);
    // 200,002 counted vertices.
    _batch.Build(&_root, _units);
    EXPECT_TRUE(_batch.IsPrepared());
    EXPECT_TRUE(MergedObjects().empty());
    EXPECT_TRUE(first.Enabled());
    EXPECT_TRUE(second.Enabled());

    // Still prepared: a second build without Restore does nothing, even under budget.
    second.SetSharedMesh(Engine::Mesh::Box(Vec3(0.1f)));
    first.SetSharedMesh(Engine::Mesh::Box(Vec3(0.1f)));
    _batch.Build(&_root, _units);
    EXPECT_TRUE(MergedObjects().empty());
    _batch.Restore();
    // Restore cleared the prepared flag, so the same display, now with small meshes, is merged.
    _batch.Build(&_root, _units);
    EXPECT_EQ(MergedObjects().size(), 1u);
}

TEST_F(ProductDisplayBatchTest, RestoreAfterTheUnitsWereDestroyedRemovesOnlyTheMergedObjects) {
    AddUnit(Vec3(0.0f));
    AddUnit(Vec3(1.0f));
    _batch.Build(&_root, _units);
    ASSERT_EQ(MergedObjects().size(), 1u);
    for (auto& unit : _units) {
        // This also destroys the source renderers, so Restore meets only empty references among
        // its sources.
        unit->DestroyImmediate();
    }
    _batch.Restore();
    // One engine step carries out the requested destruction; only then does the child count drop
    // to zero.
    _engine.Step(0.0);
    EXPECT_EQ(_root.ChildCount(), 0u);
}

TEST(MeshCombineTest, CombinesSubmeshesWithTheirMatricesIntoOneSubmesh) {
    auto box = Engine::Mesh::Box(Vec3(1.0f));
    // The unit box spans -0.5 to 0.5. Moved by 10 it reaches x = 10.5, and scaled by 2 it reaches
    // down to x = -1, which gives the bounds expected below.
    const std::vector<Engine::MeshCombineInstance> instances = {
        {box, 0, glm::translate(Engine::Mat4(1.0f), Vec3(10.0f, 0.0f, 0.0f))},
        {box, 0, glm::scale(Engine::Mat4(1.0f), Vec3(2.0f))}};
    Engine::Mesh target("Merged");
    Engine::CombineMeshes(target, instances);
    EXPECT_EQ(target.SubMeshCount(), 1);
    EXPECT_EQ(target.Vertices().size(), 48u);
    EXPECT_EQ(target.GetTriangles(0).size(), 2 * box->GetTriangles(0).size());
    // The second instance's indices are shifted by the 24 vertices of the first.
    EXPECT_EQ(target.GetTriangles(0)[box->GetTriangles(0).size()], 24 + box->GetTriangles(0)[0]);
    EXPECT_FLOAT_EQ(target.Bounds().Max().x, 10.5f);
    EXPECT_FLOAT_EQ(target.Bounds().Min().x, -1.0f);
    // Vertex 30 belongs to the second, scaled box, so its normal must have been brought back to
    // unit length.
    EXPECT_NEAR(glm::length(target.Normals()[30]), 1.0f, 1e-5f);
    // The box has only submesh 0, so index 1 is out of range.
    const std::vector<Engine::MeshCombineInstance> bad = {{box, 1, Engine::Mat4(1.0f)}};
    EXPECT_THROW(Engine::CombineMeshes(target, bad), Foundation::ArgumentOutOfRangeError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client
