/*
 * Tests a highlight by the materials it leaves on renderers and the properties it writes into its
 * own materials. The main fixture binds a library with all three shaders to the first world,
 * builds shelves with their own materials, adds the component, then compares the renderer lists
 * with an expected order. Mesh preparation is observed through part counts and triangle lists. The
 * last cases cover a world with missing shaders, which must log an error, and a process without a
 * library, which must stay quiet.
 */
#include "features/interaction/highlight/highlight.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/highlight/highlight_world.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Interaction {
namespace {

using Engine::Material;
using Engine::Vec4;
using MaterialList = std::vector<std::shared_ptr<Material>>;

// The first 18 indices, six triangles, become part 0 and the remainder part 1, so the two parts
// together still cover the whole box.
std::shared_ptr<Engine::Mesh> TwoPartMesh() {
    auto mesh = Engine::Mesh::Box();
    // The full list is taken before the mesh is divided, because part 0 is then overwritten with
    // just the first half of it.
    const auto all = mesh->GetTriangles(0);
    mesh->SetSubMeshCount(2);
    mesh->SetTriangles(0, {all.begin(), all.begin() + 18});
    mesh->SetTriangles(1, {all.begin() + 18, all.end()});
    return mesh;
}

// Member order matters here: the library has to exist before the Lit shader is registered in it,
// and that shader before the two materials made from it.
class HighlightTest : public Engine::Testing::EngineTest {
protected:
    Engine::ShaderLibrary _shaders;
    std::shared_ptr<Engine::Shader> _lit = _shaders.Register("Lit");
    MaterialList _own{std::make_shared<Material>(_lit, "Paint"), std::make_shared<Material>(_lit, "Label")};

    void SetUp() override {
        EngineTest::SetUp();
        for (auto name : {Highlight::MaskShaderName, Highlight::FillShaderName, Highlight::InteriorShaderName}) {
            _shaders.Register(name);
        }
        // This world is created before any test body runs, so it is the engine's first one and
        // serves every highlight that is not given another.
        _engine.CreateObject("World").AddComponent<HighlightWorld>().BindShaders(&_shaders);
    }

    // A shelf with a two-material renderer and an inactive child renderer.
    Engine::SceneObject& MakeShelf(std::shared_ptr<Engine::Mesh> mesh = TwoPartMesh()) {
        auto& shelf = _engine.CreateObject("Shelf");
        auto& renderer = shelf.AddComponent<Engine::MeshRenderer>();
        renderer.SetSharedMesh(std::move(mesh));
        renderer.SetSharedMaterials(_own);
        auto& child = shelf.CreateChild("Hidden");
        // The child is switched off so that the tests can show that renderers on inactive objects
        // receive the materials as well.
        child.SetActive(false);
        child.AddComponent<Engine::MeshRenderer>().SetSharedMaterials({_own[1]});
        return shelf;
    }

    // Builds the full list a renderer should carry. Two own materials give 2 + 1 mask + 1 interior
    // + 4 fills = 8 entries, or 7 when the interior is off.
    static MaterialList Expected(const MaterialList& own, const Highlight& highlight, bool interior = true) {
        MaterialList list = own;
        list.push_back(highlight.MaskMaterial());
        if (interior) {
            list.push_back(highlight.InteriorMaterial());
        }
        list.insert(list.end(), highlight.FillMaterials().begin(), highlight.FillMaterials().end());
        return list;
    }
};

TEST_F(HighlightTest, EnablingAndDisablingAppendsAndRemovesTheMaterialsInDrawOrder) {
    auto& shelf = MakeShelf();
    auto& highlight = shelf.AddComponent<Highlight>();
    auto& renderer = *shelf.GetComponent<Engine::MeshRenderer>();
    auto& hidden = *shelf.FindChild("Hidden")->GetComponent<Engine::MeshRenderer>();
    ASSERT_TRUE(highlight.IsInitialized());
    EXPECT_EQ(highlight.MaskMaterial()->Name(), "Highlight Mask (Instance)");
    EXPECT_EQ(highlight.FillMaterials()[2]->Name(), "Highlight Fill 2 (Instance)");
    EXPECT_EQ(highlight.InteriorMaterial()->Name(), "Highlight Interior (Instance)");
    for (std::size_t i = 0; i < 4; ++i) {
        const auto direction = Highlight::ScreenDirections[i];
        EXPECT_EQ(highlight.FillMaterials()[i]->GetVector("_HighlightDirection"),
                  Vec4(direction.x, direction.y, 0.0f, 0.0f));
    }

    // Repeating the cycle catches materials that pile up or go missing: a mask left behind in the
    // first round would make the comparison fail there or in the next.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(renderer.SharedMaterials(), Expected(_own, highlight));
        EXPECT_EQ(hidden.SharedMaterials(), Expected({_own[1]}, highlight)) << "inactive renderers too";
        highlight.SetEnabled(false);
        EXPECT_EQ(renderer.SharedMaterials(), _own);
        EXPECT_EQ(hidden.SharedMaterials(), MaterialList{_own[1]});
        highlight.SetEnabled(true);
    }

    highlight.SetInteriorEnabled(false);
    EXPECT_EQ(renderer.SharedMaterials(), Expected(_own, highlight, false));
    highlight.SetEnabled(false);
    // The interior is switched back on while the component is disabled, so the change has to be
    // remembered and show up only at the next enable.
    highlight.SetInteriorEnabled(true);
    EXPECT_EQ(renderer.SharedMaterials(), _own) << "a change while disabled appends nothing";
    highlight.SetEnabled(true);
    EXPECT_EQ(renderer.SharedMaterials(), Expected(_own, highlight));

    // The child goes away while the highlight is still enabled, so the following disable has to
    // cope with a renderer that no longer exists.
    shelf.FindChild("Hidden")->DestroyImmediate();
    highlight.SetEnabled(false);
    EXPECT_EQ(renderer.SharedMaterials(), _own) << "destroyed renderers are skipped";
}

TEST_F(HighlightTest, TheModeSelectsDepthTestsAndWidth) {
    auto& highlight = MakeShelf().AddComponent<Highlight>();
    const auto& fill = *highlight.FillMaterials()[0];
    const auto& mask = *highlight.MaskMaterial();
    EXPECT_EQ(fill.GetColor("_HighlightColor"), Vec4(1.0f, 0.78f, 0.18f, 1.0f));
    // The alpha comes from the opacity, 0.12, and not from the interior colour's own alpha of 1.
    EXPECT_EQ(highlight.InteriorMaterial()->GetColor("_InteriorColor"), Vec4(1.0f, 0.78f, 0.18f, 0.12f));

    // One row holds a mode with the depth tests expected on the mask and on all fills, and the
    // width the fills should receive.
    struct Case {
        Highlight::Mode Mode;
        int Mask;
        int Fill;
        float Width;
    };
    // A width other than the default shows that the modes pass on the configured value.
    // SilhouetteOnly expects 0 instead, and the closing HighlightVisible row proves that 4.5 was
    // kept and comes back.
    highlight.SetHighlightWidth(4.5f);
    for (const Case& expected :
         {Case{Highlight::Mode::HighlightAll, 8, 8, 4.5f}, Case{Highlight::Mode::HighlightVisible, 8, 4, 4.5f},
          Case{Highlight::Mode::HighlightHidden, 8, 5, 4.5f}, Case{Highlight::Mode::HighlightAndSilhouette, 4, 8, 4.5f},
          Case{Highlight::Mode::SilhouetteOnly, 4, 5, 0.0f}, Case{Highlight::Mode::HighlightVisible, 8, 4, 4.5f}}) {
        highlight.SetHighlightMode(expected.Mode);
        EXPECT_EQ(mask.GetInt("_ZTest"), expected.Mask);
        for (const auto& each : highlight.FillMaterials()) {
            EXPECT_EQ(each->GetInt("_ZTest"), expected.Fill);
            EXPECT_EQ(each->GetFloat("_HighlightWidth"), expected.Width);
        }
    }

    // Out-of-range values are clamped, not rejected: 12 becomes 10, and below an opacity of -1
    // becomes 0.
    highlight.SetHighlightWidth(12.0f);
    EXPECT_EQ(highlight.HighlightWidth(), 10.0f);
    highlight.SetInteriorOpacity(-1.0f);
    EXPECT_EQ(highlight.InteriorOpacity(), 0.0f);
    // With the opacity now at 0, the colour's alpha of 0.9 must be replaced by 0 in the material.
    highlight.SetInteriorColor(Vec4(0.1f, 0.2f, 0.3f, 0.9f));
    EXPECT_EQ(highlight.InteriorMaterial()->GetColor("_InteriorColor"), Vec4(0.1f, 0.2f, 0.3f, 0.0f));
    highlight.SetHighlightColor(Vec4(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(fill.GetColor("_HighlightColor"), Vec4(0.0f, 1.0f, 0.0f, 1.0f));

    // The enumeration ends at 4, so 7 has no depth tests to select and must raise an error.
    EXPECT_THROW(highlight.SetHighlightMode(static_cast<Highlight::Mode>(7)), Foundation::ArgumentOutOfRangeError);
}

// Both shelves share one mesh. The first highlight adds a third part to it and the second must
// find it already prepared, so the count is 3 and not 4.
TEST_F(HighlightTest, AMultiPartMeshGetsOneWholeMeshPartOncePerWorld) {
    auto mesh = TwoPartMesh();
    const std::size_t total = mesh->GetTriangles(0).size() + mesh->GetTriangles(1).size();
    MakeShelf(mesh).AddComponent<Highlight>();
    MakeShelf(mesh).AddComponent<Highlight>();
    ASSERT_EQ(mesh->SubMeshCount(), 3);
    // The added part has to hold the triangles of both original parts.
    EXPECT_EQ(mesh->GetTriangles(2).size(), total);

    // A mesh whose data cannot be read is left with its two parts.
    auto unreadable = TwoPartMesh();
    unreadable->SetReadable(false);
    MakeShelf(unreadable).AddComponent<Highlight>();
    EXPECT_EQ(unreadable->SubMeshCount(), 2);

    auto fewMaterials = TwoPartMesh();
    auto& sparse = _engine.CreateObject("Sparse");
    auto& renderer = sparse.AddComponent<Engine::SkinnedMeshRenderer>();
    renderer.SetSharedMesh(fewMaterials);
    renderer.SetSharedMaterials({_own[0]});
    sparse.AddComponent<Highlight>();
    EXPECT_EQ(fewMaterials->SubMeshCount(), 2) << "fewer materials than parts";
    // One own material plus the mask, the interior and four fills makes 7.
    EXPECT_EQ(renderer.SharedMaterials().size(), 7u) << "skinned renderers are highlighted too";
}

TEST_F(HighlightTest, MissingShadersLogAnErrorAndDisableTheComponentForGood) {
    Engine::ShaderLibrary partial;
    // Registering one of the three shaders is enough to tell an incomplete library from an absent
    // one.
    partial.Register(Highlight::MaskShaderName);
    // This is the engine's second world, so a highlight reaches it only through SetWorld. The
    // ordinary shelf below must still work with the first.
    auto& world = _engine.CreateObject("Other world").AddComponent<HighlightWorld>();
    world.BindShaders(&partial);
    auto& shelf = MakeShelf();
    auto& highlight = shelf.AddComponent<Highlight>();
    // The world is chosen before the object becomes active.
    auto& late = _engine.CreateObject("Late");
    late.SetActive(false);
    late.AddComponent<Engine::MeshRenderer>().SetSharedMaterials(_own);
    auto& lateHighlight = late.AddComponent<Highlight>();
    lateHighlight.SetWorld(&world);
    late.SetActive(true);

    EXPECT_TRUE(highlight.IsInitialized()) << "the engine's first world has every shader";
    EXPECT_FALSE(lateHighlight.IsInitialized());
    EXPECT_FALSE(lateHighlight.Enabled());
    EXPECT_EQ(late.GetComponent<Engine::MeshRenderer>()->SharedMaterials(), _own);
    const auto entries = _logSink->Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().Level, Engine::LogLevel::Error);
    EXPECT_EQ(entries.back().Message, std::string("[Highlight] ") + std::string(Highlight::MissingShadersMessage));
    // The entry carries the name of the object, which lets a reader of the log find the failing
    // highlight.
    EXPECT_EQ(entries.back().Context, "Late");

    // Neither enabling again nor changing a property may bring the materials back after the failed
    // start.
    lateHighlight.SetEnabled(true);
    lateHighlight.SetHighlightWidth(5.0f);
    EXPECT_EQ(late.GetComponent<Engine::MeshRenderer>()->SharedMaterials(), _own) << "never touches the renderers";
}

// A headless process: no backend binds a shader library, so nothing could draw an outline.
class HeadlessHighlightTest : public Engine::Testing::EngineTest {};

TEST_F(HeadlessHighlightTest, WithoutAShaderLibraryTheHighlightIsSkippedQuietly) {
    auto lit = std::make_shared<Engine::Shader>("Lit");
    const MaterialList own{std::make_shared<Material>(lit, "Paint")};
    const auto highlightOn = [&](const char* name) -> Highlight& {
        auto& object = _engine.CreateObject(name);
        object.AddComponent<Engine::MeshRenderer>().SetSharedMaterials(own);
        return object.AddComponent<Highlight>();
    };
    // The order of these three statements sets up both cases: the first highlight starts while no
    // world exists, the second finds a world whose library is still null.
    auto& noWorld = highlightOn("No world");
    _engine.CreateObject("Unbound world").AddComponent<HighlightWorld>();
    auto& unbound = highlightOn("Unbound");

    for (auto* highlight : {&noWorld, &unbound}) {
        EXPECT_FALSE(highlight->IsInitialized());
        EXPECT_FALSE(highlight->Enabled());
        highlight->SetEnabled(true);
        EXPECT_EQ(highlight->Object().GetComponent<Engine::MeshRenderer>()->SharedMaterials(), own);
    }
    // Other log levels are tolerated, since only an error would break the promise of staying
    // quiet.
    for (const auto& entry : _logSink->Entries()) {
        EXPECT_NE(entry.Level, Engine::LogLevel::Error) << entry.Message;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Interaction
