// The draw list: repeated geometry batched, off-screen renderers culled, nearest first; the geometry registry.

#include "engine/render/draw_list.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/geometry_registry.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/texture.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

// The fixture puts one camera and one root in the engine and keeps a single DrawList across calls,
// so a reference taken from Build shows the new contents after each later Build.
class DrawListTest : public Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        _camera = &_engine.CreateObject("Camera").AddComponent<Camera>();
        // A box at z = 0 is thus 10 units away, and one at z = -20 lies behind the camera.
        _camera->GetTransform().SetPosition({0, 1, -10});  // looking along +z
        _root = &_engine.CreateObject("Root");
    }

    // A box part the way fixtures are built: its own unit box mesh and material.
    MeshRenderer& Box(Vec3 at, Vec4 color = Vec4(1.0f)) {
        auto material = FlatMaterial(_lit, "Flat", color);
        return *AddBoxPart(*_root, "Part", at, Vec3(1.0f), material, false).GetComponent<MeshRenderer>();
    }

    const DrawList& Build() {
        _renderers = _engine.FindComponents<MeshRenderer>();
        _list.Build(*_camera, 16.0f / 9.0f, _renderers, _registry, {"Test/Lit", "Test/Unlit"}, _fallback);
        return _list;
    }

    std::shared_ptr<Shader> _lit = std::make_shared<Shader>("Test/Lit");
    std::shared_ptr<Shader> _unlit = std::make_shared<Shader>("Test/Unlit");
    std::shared_ptr<Shader> _highlight = std::make_shared<Shader>("Test/Highlight");
    // Stands after _lit because members are initialised in declaration order and this one is built
    // from that shader.
    Material _fallback{_lit, "Default"};
    Camera* _camera = nullptr;
    SceneObject* _root = nullptr;
    std::vector<MeshRenderer*> _renderers;
    GeometryRegistry _registry;
    DrawList _list;
};

TEST_F(DrawListTest, RepeatedPartsOfOneShapeDrawAsOneBatchWithTheirOwnColours) {
    for (int i = 0; i < 40; ++i) {
        // x runs from -4 to 3 and z from 0 to 4, in five rows of eight; the red part cycles
        // through 0, 0.1, 0.2, 0.3 and 0.4.
        Box({static_cast<float>(i % 8) - 4.0f, 0.0f, static_cast<float>(i / 8)},
            {0.1f * static_cast<float>(i % 5), 0, 0, 1});
    }
    const auto& list = Build();
    ASSERT_EQ(list.Batches().size(), 1u) << "forty unit boxes, each with its own mesh and material";
    EXPECT_EQ(list.Batches()[0].InstanceCount, 40u);
    ASSERT_EQ(list.Instances().size(), 40u);
    int red = 0;
    for (const DrawInstance& instance : list.Instances()) {
        // Only 0.4 passes, a cutoff between two shades needing no exact float match; it occurs for
        // i % 5 == 4, so 40 / 5 = 8 times.
        red += instance.Color.r > 0.35f ? 1 : 0;
    }
    EXPECT_EQ(red, 8) << "each instance keeps its material's colour";

    // What tells batches apart: the shape, the shader, the main texture, a material that asks not to batch.
    auto dented = Mesh::Box(Vec3(1.0f));
    auto vertices = dented->Vertices();
    // A hundredth of a unit in one vertex changes its bytes, which is enough for the registry to
    // give the mesh another id.
    vertices[0].x += 0.01f;
    dented->SetVertices(vertices, dented->Normals(), dented->Uvs());
    Box({0, 0, 2}).SetSharedMesh(dented);
    Box({0, 0, 3}).SetSharedMaterial(FlatMaterial(_unlit, "Unlit", Vec4(1.0f)));
    auto textured = FlatMaterial(_lit, "Textured", Vec4(1.0f));
    textured->SetTexture(Material::MainTextureProperty,
                         std::make_shared<Texture2D>(2, 2, std::vector<std::uint8_t>(16, 255)));
    Box({1, 0, 3}).SetSharedMaterial(textured);
    Box({2, 0, 3}).SetSharedMaterial(textured);
    auto alone = FlatMaterial(_lit, "Alone", Vec4(1.0f));
    alone->SetOverrideTag("DisableBatching", "True");
    Box({3, 0, 3}).SetSharedMaterial(alone);
    Build();
    // The forty plain boxes, the dented one, the unlit one, the textured pair and the lone one
    // make 5 batches, holding 40 + 1 + 1 + 2 + 1 = 45 instances.
    EXPECT_EQ(list.Batches().size(), 5u);
    std::uint32_t drawn = 0;
    for (const DrawBatch& batch : list.Batches()) {
        drawn += batch.InstanceCount;
    }
    EXPECT_EQ(drawn, 45u);
}

TEST_F(DrawListTest, RenderersOutsideTheViewAreCulledAndTheNearestDrawFirst) {
    // These three are added out of order, with centres 40, 10 and 25 units from the camera, so the
    // expected order can't come from renderer order.
    Box({0, 1, 30}, {0.3f, 0, 0, 1});
    Box({0, 1, 0}, {0.1f, 0, 0, 1});
    Box({0, 1, 15}, {0.2f, 0, 0, 1});
    Box({0, 1, -20});   // behind the camera
    Box({60, 1, 0});    // far to the right
    Box({0, 1, 2000});  // beyond the far plane
    // It spans x from 12 to 32 at z = 5; culling by the centre at 22 instead of the bounds would
    // raise the count below to 4.
    auto& wide = Box({22, 1, 5});
    wide.GetTransform().SetLocalScale({20, 1, 1});  // its centre is outside, its left end inside
    const auto& list = Build();
    EXPECT_EQ(list.Culled(), 3);
    ASSERT_EQ(list.Instances().size(), 4u);
    std::vector<float> order;
    for (const DrawInstance& instance : list.Instances()) {
        // Leaves out the wide box, whose default colour has a red of 1, so the check holds
        // wherever that box falls in the order.
        if (instance.Color.r > 0.05f && instance.Color.r < 0.5f) {
            order.push_back(instance.Color.r);
        }
    }
    EXPECT_EQ(order, (std::vector<float>{0.1f, 0.2f, 0.3f}));

    // A second shape, nearer than all: its batch comes first.
    auto& near = Box({0, 1, -8});
    near.SetSharedMesh(Mesh::Sphere(0.5f, 8));
    Build();
    ASSERT_EQ(list.Batches().size(), 2u);
    EXPECT_EQ(list.Batches()[0].InstanceCount, 1u);
    // Instances lie in batch order without gaps: the sphere takes slot 0, so the boxes start at 1.
    EXPECT_EQ(list.Batches()[1].FirstInstance, 1u);

    // The culling mask and a disabled renderer leave them out without counting them culled.
    near.SetLayer(5);
    _camera->SetCullingMask(~(1u << 5));
    wide.SetEnabled(false);
    Build();
    EXPECT_EQ(list.Instances().size(), 3u);
    EXPECT_EQ(list.Culled(), 3);
}

TEST_F(DrawListTest, OtherShadersDrawAloneAfterTheBatchesInRendererOrder) {
    // first is 15 units away and second 11, so singles sorted by distance would come out the other
    // way round.
    auto& first = Box({0, 1, 5});
    auto& second = Box({0, 1, 1});
    auto mask = std::make_shared<Material>(_highlight, "Mask");
    auto fill = std::make_shared<Material>(_highlight, "Fill");
    first.SetSharedMaterials({first.SharedMaterials()[0], mask, fill});
    second.SetSharedMaterials({nullptr, mask});  // an empty slot draws with the fallback
    const auto& list = Build();
    ASSERT_EQ(list.Batches().size(), 1u);
    // The fallback has the same lit shader, so the second box's empty slot joins the first box's
    // batch.
    EXPECT_EQ(list.Batches()[0].InstanceCount, 2u);
    ASSERT_EQ(list.Singles().size(), 3u);
    EXPECT_EQ(list.Singles()[0].Material, mask.get());
    EXPECT_EQ(list.Singles()[1].Material, fill.get());
    EXPECT_EQ(list.Singles()[2].Material, mask.get());
    EXPECT_EQ(list.Singles()[0].Model, first.GetTransform().LocalToWorldMatrix());
    EXPECT_EQ(list.Singles()[2].Model, second.GetTransform().LocalToWorldMatrix());
}

TEST(GeometryRegistry, EqualMeshesShareAnIdUntilTheyChangeOrAreGone) {
    GeometryRegistry registry;
    std::vector<std::uint32_t> released;
    auto a = Mesh::Box(Vec3(1.0f));
    auto b = Mesh::Box(Vec3(1.0f));
    auto c = Mesh::Box(Vec3(2.0f));
    const std::uint32_t shared = registry.Resolve(a);
    EXPECT_NE(shared, GeometryRegistry::NoGeometry);
    EXPECT_EQ(registry.Resolve(b), shared);
    EXPECT_NE(registry.Resolve(c), shared);
    EXPECT_EQ(registry.Users(shared), 2u);
    EXPECT_EQ(registry.Resolve(std::make_shared<Mesh>()), GeometryRegistry::NoGeometry) << "nothing to draw";
    EXPECT_EQ(registry.Resolve(nullptr), GeometryRegistry::NoGeometry);

    // Changed in place: resolved to its new content, the old id kept for the other mesh.
    b->SetVertices(c->Vertices(), c->Normals(), c->Uvs());
    // b already has a box's triangles, so taking over c's vertices, normals and uvs makes the two
    // equal byte for byte.
    EXPECT_EQ(registry.Resolve(b), registry.Resolve(c));
    EXPECT_EQ(registry.Users(shared), 1u);
    ASSERT_NE(registry.Content(shared), nullptr);
    EXPECT_EQ(registry.Content(shared)->Vertices(), a->Vertices());

    // The registry holds a copy of a's content and only a weak reference to a, so this destroys
    // the mesh and the next Collect can release its id.
    a.reset();
    registry.Collect(released);
    EXPECT_EQ(released, std::vector<std::uint32_t>{shared});
    EXPECT_EQ(registry.Content(shared), nullptr);

    // A large mesh keeps its own id, its revision following its changes.
    auto large = Mesh::Sphere(0.5f, 96);
    // 96 segments give 49 rows of 97 vertices, 4753 in all, above the limit of 4096.
    ASSERT_GT(large->Vertices().size(), GeometryRegistry::DedupeVertexLimit);
    const std::uint32_t own = registry.Resolve(large);
    EXPECT_NE(registry.Resolve(large->Clone("copy")), own);
    const std::uint64_t revision = registry.Revision(own);
    auto moved = large->Vertices();
    moved[0].y += 1.0f;
    large->SetVertices(moved, large->Normals(), large->Uvs());
    EXPECT_EQ(registry.Resolve(large), own);
    EXPECT_GT(registry.Revision(own), revision);
    EXPECT_EQ(registry.LocalBounds(own), large->Bounds());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
