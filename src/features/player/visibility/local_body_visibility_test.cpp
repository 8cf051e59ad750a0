/*
 * Runs the split against a small humanoid body in a test engine and compares renderers, meshes and
 * the camera mask before, during and after. The fixture builds the bone chain, the head layer and
 * a camera; helpers add skins with hand-written weights and find the resulting parts by name. Some
 * tests construct and dispose more than once in one body, so each pass must leave the scene ready
 * for the next.
 */
#include "features/player/visibility/local_body_visibility.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "engine/render/material.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {
namespace {

using Engine::BoneWeight;
using Engine::Camera;
using Engine::Mesh;
using Engine::SceneObject;
using Engine::ShadowMode;
using Engine::SkinnedMeshRenderer;
using Engine::Animation::Animator;
using Engine::Animation::HumanBone;

constexpr int HeadLayer = 9;
// With layer 9 this is 0x200, the one mask bit the class may change.
constexpr std::uint32_t HeadBit = 1u << HeadLayer;

// Bone list of every test skin: 0 hips, 1 spine, 2 neck, 3 head, 4 a node below the head (not a human bone),
// 5 a missing bone.
enum Bone : std::int32_t { Hips, Spine, Neck, Head, HeadTop, Missing };

// Fills influences from the front and leaves the rest at their defaults. Pass at most four pairs,
// the number HeadVertices reads for a vertex.
BoneWeight Weights(std::vector<std::pair<std::int32_t, float>> influences) {
    BoneWeight weight;
    for (std::size_t i = 0; i < influences.size(); ++i) {
        weight.BoneIndex[i] = influences[i].first;
        weight.Weight[i] = influences[i].second;
    }
    return weight;
}

std::shared_ptr<Mesh> SkinMesh(std::string name, std::vector<BoneWeight> weights,
                               std::vector<std::vector<std::uint32_t>> subMeshes) {
    auto mesh = std::make_shared<Mesh>(std::move(name));
    // All vertices sit at the origin: the split looks at weights and indices, not at positions.
    // The weight list therefore sets the vertex count.
    mesh->SetVertices(std::vector<Engine::Vec3>(weights.size(), Engine::Vec3(0.0f)));
    mesh->SetBoneWeights(std::move(weights));
    mesh->SetSubMeshCount(static_cast<std::int32_t>(subMeshes.size()));
    for (std::size_t i = 0; i < subMeshes.size(); ++i) {
        mesh->SetTriangles(static_cast<std::int32_t>(i), subMeshes[i]);
    }
    return mesh;
}

// Shared scene for all tests here: a humanoid body with a hips, spine, neck, head and head-top
// chain, plus a separate camera object. Skins are added by each test.
class LocalBodyVisibilityTest : public Engine::Testing::EngineTest {
protected:
    SceneObject* _body = nullptr;
    Animator* _animator = nullptr;
    Camera* _camera = nullptr;
    std::vector<Engine::Transform*> _bones;

    void SetUp() override {
        EngineTest::SetUp();
        // The constructor looks the layer up by name, so it must be registered before anything is
        // split.
        _engine.Layers().SetLayerName(HeadLayer, std::string(LocalBodyVisibility::HeadLayerName));
        _body = &_engine.CreateObject("Body");
        _animator = &_body->AddComponent<Animator>();
        _animator->SetIsHuman(true);
        SceneObject& hips = _body->CreateChild("Hips");
        SceneObject& spine = hips.CreateChild("Spine");
        SceneObject& neck = spine.CreateChild("Neck");
        SceneObject& head = neck.CreateChild("Head");
        SceneObject& headTop = head.CreateChild("HeadTop");
        _animator->SetBoneTransform(HumanBone::Hips, &hips);
        _animator->SetBoneTransform(HumanBone::Spine, &spine);
        _animator->SetBoneTransform(HumanBone::Neck, &neck);
        _animator->SetBoneTransform(HumanBone::Head, &head);
        // The order must follow the Bone enum, because the weights refer to bones by position in
        // this list. The closing null is the Missing entry. HeadTop has no human bone mapping and
        // is recognised just by its place below the head.
        _bones = {&hips.GetTransform(), &spine.GetTransform(),   &neck.GetTransform(),
                  &head.GetTransform(), &headTop.GetTransform(), nullptr};
        _camera = &_engine.CreateObject("View").AddComponent<Camera>();
    }

    // Each skin gets its own child object, under the body unless another parent is given. As that
    // object starts without children, any child found later is a part.
    SkinnedMeshRenderer& AddSkin(std::string name, std::shared_ptr<Mesh> mesh, SceneObject* parent = nullptr) {
        SceneObject& object = (parent != nullptr ? *parent : *_body).CreateChild(std::move(name));
        auto& skin = object.AddComponent<SkinnedMeshRenderer>();
        skin.SetSharedMesh(std::move(mesh));
        skin.SetBones(_bones);
        return skin;
    }

    // A mesh with one body and one head triangle.
    static std::shared_ptr<Mesh> SimpleMesh(std::string name = "Outfit") {
        return SkinMesh(std::move(name), {Weights({{Hips, 1.0f}}), Weights({{Head, 1.0f}})}, {{0, 0, 0, 0, 1, 0}});
    }

    // Returns null when the part does not exist, so a test can assert on it before using it. Parts
    // are named after the mesh, not after the skin's object.
    static SkinnedMeshRenderer* Part(SkinnedMeshRenderer& source, const std::string& name) {
        SceneObject* part = source.Object().FindChild(name);
        return part != nullptr ? part->GetComponent<SkinnedMeshRenderer>() : nullptr;
    }
};

// Covers the weight threshold, summed influences and unusable bone indices, and shows that
// triangles keep their relative order within each part.
TEST_F(LocalBodyVisibilityTest, SplitsTrianglesByHeadWeightKeepingOrder) {
    const std::vector<BoneWeight> weights{
        Weights({{Hips, 1.0f}}),                                     // 0 body
        Weights({{Head, 0.25f}, {Hips, 0.75f}}),                     // 1 exactly 0.25: body
        Weights({{Head, 0.26f}, {Hips, 0.74f}}),                     // 2 head
        Weights({{Neck, 0.13f}, {HeadTop, 0.13f}, {Spine, 0.74f}}),  // 3 neck plus below the head: head
        Weights({{Missing, 1.0f}}),                                  // 4 missing bone: body
        Weights({{42, 1.0f}}),                                       // 5 outside the bone list: body
        Weights({{-1, 1.0f}}),                                       // 6 negative index: body
        Weights({{Spine, 1.0f}}),                                    // 7 body
    };
    // Sub-mesh 0 holds the triangles (0,1,7), (0,2,7), (7,0,1) and (3,7,0). Vertices 2 and 3 are
    // head vertices, so the second and fourth go to the head part and the others to the body. In
    // sub-mesh 1, (4,5,6) stays with the body, while (1,2,0) follows vertex 2.
    auto& source =
        AddSkin("Skin", SkinMesh("Outfit", weights, {{0, 1, 7, 0, 2, 7, 7, 0, 1, 3, 7, 0}, {4, 5, 6, 1, 2, 0}}));

    LocalBodyVisibility visibility(_animator, _camera);

    SkinnedMeshRenderer* body = Part(source, "Outfit_LocalBody");
    SkinnedMeshRenderer* head = Part(source, "Outfit_LocalHead");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(body->SharedMesh()->Name(), "Outfit_LocalBody");
    EXPECT_EQ(head->SharedMesh()->Name(), "Outfit_LocalHead");
    EXPECT_EQ(body->SharedMesh()->GetTriangles(0), (std::vector<std::uint32_t>{0, 1, 7, 7, 0, 1}));
    EXPECT_EQ(head->SharedMesh()->GetTriangles(0), (std::vector<std::uint32_t>{0, 2, 7, 3, 7, 0}));
    EXPECT_EQ(body->SharedMesh()->GetTriangles(1), (std::vector<std::uint32_t>{4, 5, 6}));
    EXPECT_EQ(head->SharedMesh()->GetTriangles(1), (std::vector<std::uint32_t>{1, 2, 0}));
    EXPECT_EQ(source.SharedMesh()->GetTriangles(0).size(), 12u) << "the source mesh is left whole";
    EXPECT_EQ(source.SharedMesh()->GetTriangles(1).size(), 6u);
}

TEST_F(LocalBodyVisibilityTest, PartsTakeOverTheSourceRenderer) {
    auto mesh = SimpleMesh();
    mesh->AddBlendShape("Smile");
    mesh->AddBlendShape("Blink");
    auto& source = AddSkin("Skin", mesh);
    // Object layer and renderer layer differ on purpose, to show that the body part takes each
    // from its own place.
    source.Object().SetLayer(3);
    source.SetLayer(4);
    auto material = std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>("Lit"), "Cloth");
    source.SetSharedMaterials({material, material});
    source.SetRootBone(_bones[Hips]);
    source.SetLocalBounds(Engine::Bounds{Engine::Vec3(0.0f, 1.0f, 0.0f), Engine::Vec3(0.5f, 1.0f, 0.5f)});
    // Every option set here goes through one comparison of the whole struct below.
    Engine::SkinnedRendererOptions options;
    options.Quality = Engine::SkinQuality::Bone2;
    options.ReceiveShadows = false;
    options.RenderingLayerMask = 6;
    options.SortingOrder = 7;
    options.ForceRenderingOff = true;
    options.ProbeAnchor = _body;
    source.SetOptions(options);
    // Only the second shape is weighted, so a copy that mixed up the indices would show as 40 on
    // the first.
    source.SetBlendShapeWeight(1, 40.0f);

    LocalBodyVisibility visibility(_animator, _camera);

    // What both parts share is checked in the loop; the layers, where they differ, come after it.
    for (const char* name : {"Outfit_LocalBody", "Outfit_LocalHead"}) {
        SCOPED_TRACE(name);
        SkinnedMeshRenderer* part = Part(source, name);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->SharedMaterials(), source.SharedMaterials());
        EXPECT_EQ(part->Bones(), _bones);
        EXPECT_EQ(part->RootBone(), _bones[Hips]);
        EXPECT_EQ(part->LocalBounds(), source.LocalBounds());
        EXPECT_EQ(part->Options(), options);
        EXPECT_EQ(part->GetBlendShapeWeight(0), 0.0f);
        EXPECT_EQ(part->GetBlendShapeWeight(1), 40.0f);
        EXPECT_EQ(part->Shadows(), ShadowMode::Off);
        EXPECT_TRUE(part->UpdateWhenOffscreen());
        EXPECT_TRUE(part->Enabled());
    }
    // The body part keeps the source's layers 3 and 4, while the head part has both replaced by
    // the head layer.
    EXPECT_EQ(Part(source, "Outfit_LocalBody")->Object().Layer(), 3);
    EXPECT_EQ(Part(source, "Outfit_LocalBody")->Layer(), 4);
    EXPECT_EQ(Part(source, "Outfit_LocalHead")->Object().Layer(), HeadLayer);
    EXPECT_EQ(Part(source, "Outfit_LocalHead")->Layer(), HeadLayer);
    EXPECT_EQ(source.Shadows(), ShadowMode::ShadowsOnly);
    EXPECT_TRUE(source.UpdateWhenOffscreen());
}

// One starting state of a source and what the split makes of it. The source stays enabled if it
// was enabled and its shadows were not Off; the parts are enabled if it was enabled and not
// ShadowsOnly.
struct SourceCase {
    bool Enabled;
    ShadowMode Shadows;
    bool SourceEnabledWhileSplit;
    bool PartsEnabled;
};

// GoogleTest finds this by its name and uses it to print the parameter in failure messages.
void PrintTo(const SourceCase& c, std::ostream* out) {
    *out << (c.Enabled ? "enabled" : "disabled") << ", shadows " << static_cast<int>(c.Shadows);
}

std::string SourceCaseName(const ::testing::TestParamInfo<SourceCase>& param) {
    // Indexed by the number of the shadow mode, so the names must stay in the order of the enum's
    // values. GoogleTest needs the resulting names to be unique and free of spaces.
    static constexpr const char* Shadows[] = {"ShadowsOn", "ShadowsOff", "ShadowsOnly"};
    return std::string(param.param.Enabled ? "Enabled" : "Disabled") + Shadows[static_cast<int>(param.param.Shadows)];
}

class LocalBodyVisibilitySourceTest : public LocalBodyVisibilityTest,
                                      public ::testing::WithParamInterface<SourceCase> {};

TEST_P(LocalBodyVisibilitySourceTest, SourceDrawsOnlyShadowsWhileSplitAndIsRestored) {
    const SourceCase& c = GetParam();
    auto& source = AddSkin("Skin", SimpleMesh());
    source.SetEnabled(c.Enabled);
    source.SetShadows(c.Shadows);

    // Held in an optional so that the test can end its life before the last checks.
    std::optional<LocalBodyVisibility> visibility(std::in_place, _animator, _camera);
    EXPECT_EQ(source.Enabled(), c.SourceEnabledWhileSplit);
    EXPECT_EQ(source.Shadows(), ShadowMode::ShadowsOnly);
    EXPECT_EQ(Part(source, "Outfit_LocalBody")->Enabled(), c.PartsEnabled);
    EXPECT_EQ(Part(source, "Outfit_LocalHead")->Enabled(), c.PartsEnabled);

    visibility.reset();  // destruction disposes
    EXPECT_EQ(source.Enabled(), c.Enabled);
    EXPECT_EQ(source.Shadows(), c.Shadows);
    // The split had turned this on; the skin started with it off.
    EXPECT_FALSE(source.UpdateWhenOffscreen());
}

// Enabled with shadows Off is the row where the two results part one way, as the source is
// disabled and the parts draw. ShadowsOnly is the opposite: the source stays on and the parts are
// off.
INSTANTIATE_TEST_SUITE_P(Sources, LocalBodyVisibilitySourceTest,
                         ::testing::Values(SourceCase{true, ShadowMode::On, true, true},
                                           SourceCase{false, ShadowMode::On, false, false},
                                           SourceCase{true, ShadowMode::Off, false, true},
                                           SourceCase{false, ShadowMode::Off, false, false},
                                           SourceCase{true, ShadowMode::ShadowsOnly, true, false}),
                         SourceCaseName);

TEST_F(LocalBodyVisibilityTest, FirstPersonTogglesOnlyTheHeadBitAndDisposeRestoresIt) {
    // Both starting values are needed: a Dispose that simply set or cleared the bit would pass one
    // of them.
    for (const bool hadHeadBit : {true, false}) {
        SCOPED_TRACE(hadHeadBit);
        // The pattern 0x0F0F0F0F already contains bit 9; clearing it gives 0x0F0F0D0F.
        const std::uint32_t before = hadHeadBit ? 0x0F0F0F0Fu | HeadBit : 0x0F0F0F0Fu & ~HeadBit;
        _camera->SetCullingMask(before);

        LocalBodyVisibility visibility(_animator, _camera);
        EXPECT_EQ(_camera->CullingMask(), before & ~HeadBit) << "built in first person";
        visibility.SetFirstPerson(false);
        EXPECT_EQ(_camera->CullingMask(), before | HeadBit);
        // Adds bits 28 and 29, which the starting mask lacks, as another user of the camera might.
        // A Dispose that wrote back the whole old mask would lose them.
        _camera->SetCullingMask(_camera->CullingMask() | 0x30000000u);  // other bits changed meanwhile stay
        visibility.SetFirstPerson(true);
        EXPECT_EQ(_camera->CullingMask(), (before | 0x30000000u) & ~HeadBit);

        // The bit is set just before disposal, so in the pass that started without it, Dispose has
        // to clear it.
        visibility.SetFirstPerson(false);
        visibility.Dispose();
        EXPECT_EQ(_camera->CullingMask(), (before | 0x30000000u)) << "the bit as it was before the split";
        EXPECT_TRUE(visibility.IsDisposed());

        // Both calls must do nothing now, and so must the destructor at the end of the loop body.
        visibility.SetFirstPerson(true);
        visibility.Dispose();
        EXPECT_EQ(_camera->CullingMask(), (before | 0x30000000u)) << "nothing changes after disposal";
    }
}

// Follows the parts from creation through disposal to their real end a frame later, with a second
// split in between.
TEST_F(LocalBodyVisibilityTest, DisposeRemovesThePartsAndARebuildSplitsOnlyTheSources) {
    auto& active = AddSkin("Skin", SimpleMesh("Shirt"));
    SceneObject& hidden = _body->CreateChild("Hidden");
    // Only the parent object is inactive, which is enough to hide the skin from a search limited
    // to active objects.
    hidden.SetActive(false);
    auto& inactive = AddSkin("Hat", SimpleMesh("Hat"), &hidden);

    // Declared outside the block, so the references can still be asked after both visibility
    // objects are gone.
    std::vector<Engine::ObjectRef<SceneObject>> parts;
    {
        LocalBodyVisibility visibility(_animator, _camera);
        ASSERT_NE(Part(inactive, "Hat_LocalHead"), nullptr) << "inactive renderers are split too";
        for (auto* source : {&active, &inactive}) {
            ASSERT_EQ(source->Object().ChildCount(), 2u);
            parts.emplace_back(source->Object().Child(0));
            parts.emplace_back(source->Object().Child(1));
        }
        visibility.Dispose();
        // Zero children right after Dispose shows that the parts were detached at once and not
        // just marked for destruction.
        EXPECT_EQ(active.Object().ChildCount(), 0u);
        EXPECT_EQ(inactive.Object().ChildCount(), 0u);
        for (const auto& part : parts) {
            ASSERT_TRUE(part.IsAlive()) << "destroyed at the end of the frame while the game runs";
            EXPECT_FALSE(part->ActiveSelf());
            EXPECT_EQ(part->Parent(), nullptr);
        }

        // Rebuilt at once, before the old parts are gone: only the two sources are split again.
        LocalBodyVisibility rebuilt(_animator, _camera);
        // Two again and not more: had the old parts still been below the body, they would have
        // been split as sources of their own.
        EXPECT_EQ(active.Object().ChildCount(), 2u);
        EXPECT_EQ(inactive.Object().ChildCount(), 2u);
        EXPECT_EQ(active.SharedMesh()->Name(), "Shirt");
    }
    // The deferred destruction runs in this step, after the block has disposed the rebuilt split
    // as well.
    StepFrames(1);
    for (const auto& part : parts) {
        EXPECT_FALSE(part.IsAlive());
    }
    EXPECT_EQ(active.Object().ChildCount(), 0u);
    EXPECT_TRUE(active.Enabled());
    EXPECT_EQ(active.Shadows(), ShadowMode::On);
}

// Removes one requirement at a time and puts it back before the next, since the checks run in a
// fixed order and an earlier one would hide a later one.
TEST_F(LocalBodyVisibilityTest, ConstructionFailuresNameTheMissingPiece) {
    AddSkin("Skin", SimpleMesh());
    auto expectArgument = [](auto build, const std::string& message, const std::string& param) {
        try {
            build();
            ADD_FAILURE() << "no error";
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(error.Message(), message);
            EXPECT_EQ(error.ParamName(), param);
        }
    };
    expectArgument([&] { LocalBodyVisibility(nullptr, _camera); }, "Player body must be humanoid.", "animator");
    _animator->SetIsHuman(false);
    expectArgument([&] { LocalBodyVisibility(_animator, _camera); }, "Player body must be humanoid.", "animator");
    _animator->SetIsHuman(true);
    // Pins the exact error type; the next check goes through the helper, which catches the base
    // type, for the message and parameter name.
    EXPECT_THROW(LocalBodyVisibility(_animator, nullptr), Foundation::ArgumentNullError);
    expectArgument([&] { LocalBodyVisibility(_animator, nullptr); }, "Value cannot be null.", "firstPersonCamera");

    auto expectInvalid = [&](const std::string& message) {
        try {
            LocalBodyVisibility visibility(_animator, _camera);
            ADD_FAILURE() << "no error";
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_EQ(error.Message(), message);
        }
    };
    _engine.Layers().SetLayerName(HeadLayer, "");
    expectInvalid("Missing project layer: LocalPlayerHead");
    // Must be restored first, because the layer is looked up before the head bone.
    _engine.Layers().SetLayerName(HeadLayer, "LocalPlayerHead");
    _animator->SetBoneTransform(HumanBone::Head, nullptr);
    expectInvalid("Player avatar requires a head bone.");
}

// Checks that a failure during the split undoes the work already done on other skins.
TEST_F(LocalBodyVisibilityTest, AnUnsplittableMeshLeavesEverythingAsItWas) {
    auto& first = AddSkin("Skin", SimpleMesh());
    // With shadows Off, a split disables this source and changes its mode, so both values reveal
    // an incomplete undo.
    first.SetShadows(ShadowMode::Off);
    auto unreadable = SimpleMesh("Locked");
    unreadable->SetReadable(false);
    auto& second = AddSkin("Locked", unreadable);
    auto& third = AddSkin("NoMesh", nullptr);
    // All bits are set, so a head bit lost on the way out would be noticed.
    _camera->SetCullingMask(0xFFFFFFFFu);

    // The first pass fails on the unreadable mesh. The second gives that skin a readable one, so
    // that the skin without any mesh is what stops the constructor.
    for (auto* failing : {&second, &third}) {
        SCOPED_TRACE(failing->Object().Name());
        second.SetEnabled(failing == &second);
        third.SetEnabled(failing == &third);
        if (failing == &third) {
            second.SetSharedMesh(SimpleMesh("Unlocked"));
        }
        try {
            LocalBodyVisibility visibility(_animator, _camera);
            ADD_FAILURE() << "no error";
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_EQ(error.Message(), "Player mesh requires Read/Write for head layer splitting.");
        }
        for (auto* skin : {&first, &second}) {
            EXPECT_EQ(skin->Object().ChildCount(), 0u);
        }
        EXPECT_TRUE(first.Enabled());
        EXPECT_EQ(first.Shadows(), ShadowMode::Off);
        EXPECT_FALSE(first.UpdateWhenOffscreen());
        EXPECT_EQ(second.Shadows(), ShadowMode::On);
        EXPECT_EQ(_camera->CullingMask(), 0xFFFFFFFFu);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Client
