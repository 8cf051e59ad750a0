/*
 * Checks the pumpkin head component against a small hand-built rig whose skin weights lie just at
 * and just above the hiding limit. SetUp builds the rig on the engine fixture, Pumpkin() adds and
 * initializes a new component, and Masked() tells by mesh identity whether the skin wears a cut
 * copy. The tests drive the component through showing, growth, hits, disabling and disposal,
 * stepping engine frames where a tween has to advance. A test that builds several components
 * disposes or destroys the earlier one first, because they all act on the same skin.
 */
#include "features/customers/motion/client/customer_pumpkin_head.hpp"

#include <gtest/gtest.h>

#include "engine/animation/animator.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using namespace Engine;

// A humanoid with bones hips > head > jaw and one skinned mesh of two sub-meshes:
//   sub-mesh 0: triangle 0-1-2 (body), triangle 3-4-5 (vertex 3 weighted exactly 0.25 to the head)
//   sub-mesh 1: triangle 0-6-7 (vertex 6 weighted 0.13 head + 0.13 jaw), triangle 1-2-8 (vertex 8 fully jaw)
class CustomerPumpkinHeadTest : public Engine::Testing::EngineTest {
protected:
    SceneObject* _root = nullptr;
    SceneObject* _head = nullptr;
    Animation::Animator* _animator = nullptr;
    SkinnedMeshRenderer* _skin = nullptr;
    std::shared_ptr<Mesh> _mesh = std::make_shared<Mesh>("body");
    // The scale of 2 makes the template's own scale differ from 1, so a growth that ignored it
    // would fail the scale checks.
    std::shared_ptr<const ObjectTemplate> _pumpkin = std::make_shared<ObjectTemplate>(
        "pumpkin", [](SceneObject& root) { root.GetTransform().SetLocalScale(Vec3(2.0f)); });

    // Fills up to two influences; the unused slots name bone 0 with weight 0 and so add nothing.
    static BoneWeight Weights(std::int32_t a, float wa, std::int32_t b = 0, float wb = 0.0f) {
        BoneWeight weight;
        weight.BoneIndex = {a, b, 0, 0};
        weight.Weight = {wa, wb, 0.0f, 0.0f};
        return weight;
    }

    void SetUp() override {
        EngineTest::SetUp();
        _root = &_engine.CreateObject("view");
        // Turned away from the default heading, so the forward check can tell a hat aligned with
        // the character from one left unrotated in the world.
        _root->GetTransform().SetRotation(AngleAxis(90.0f, UpAxis()));
        SceneObject& hips = _engine.CreateObject("hips");
        hips.GetTransform().SetParent(&_root->GetTransform());
        _head = &_engine.CreateObject("head");
        _head->GetTransform().SetParent(&hips.GetTransform());
        _head->GetTransform().SetPosition(Vec3(0.0f, 1.6f, 0.0f));
        SceneObject& jaw = _engine.CreateObject("jaw");
        jaw.GetTransform().SetParent(&_head->GetTransform());

        _animator = &_root->AddComponent<Animation::Animator>();
        _animator->SetIsHuman(true);
        _animator->SetBoneTransform(Animation::HumanBone::Head, _head);

        _mesh->SetVertices(std::vector<Vec3>(9, Vec3(0.0f)));
        // Bone indices follow the SetBones order below: 0 hips, 1 head, 2 jaw. Vertex 6 passes the
        // 0.25 limit only when head and jaw are summed (0.13 + 0.13 = 0.26); reading the head bone
        // alone would leave it visible.
        _mesh->SetBoneWeights({Weights(0, 1.0f), Weights(0, 1.0f), Weights(0, 1.0f), Weights(1, 0.25f, 0, 0.75f),
                               Weights(0, 1.0f), Weights(0, 1.0f), Weights(1, 0.13f, 2, 0.13f), Weights(0, 1.0f),
                               Weights(2, 1.0f)});
        _mesh->SetSubMeshCount(2);
        _mesh->SetTriangles(0, {0, 1, 2, 3, 4, 5});
        _mesh->SetTriangles(1, {0, 6, 7, 1, 2, 8});
        SceneObject& body = _engine.CreateObject("body");
        body.GetTransform().SetParent(&_root->GetTransform());
        _skin = &body.AddComponent<SkinnedMeshRenderer>();
        _skin->SetSharedMesh(_mesh);
        _skin->SetBones({&hips.GetTransform(), &_head->GetTransform(), &jaw.GetTransform()});
    }

    CustomerPumpkinHead& Pumpkin() {
        auto& pumpkin = _root->AddComponent<CustomerPumpkinHead>();
        pumpkin.Initialize(_pumpkin, _animator);
        return pumpkin;
    }

    // Compares pointers, not contents, so the answer means something only while _mesh is the
    // skin's full mesh.
    bool Masked() const { return _skin->SharedMesh() != _mesh; }
};

TEST_F(CustomerPumpkinHeadTest, InitializePlacesAHiddenPumpkinUnderTheHead) {
    CustomerPumpkinHead& pumpkin = Pumpkin();
    ASSERT_NE(pumpkin.Pumpkin(), nullptr);
    EXPECT_FALSE(pumpkin.IsVisible());
    EXPECT_FALSE(Masked());
    Transform& hat = pumpkin.Pumpkin()->GetTransform();
    EXPECT_EQ(hat.Parent(), &_head->GetTransform());
    const Vec3 position = hat.Position();
    // World height: the head bone at 1.6 less the drop of 0.17 gives 1.43.
    EXPECT_NEAR(position.y, 1.6f - 0.17f, 1e-5f);
    EXPECT_NEAR(glm::dot(hat.Forward(), _root->GetTransform().Forward()), 1.0f, 1e-5f);
    EXPECT_EQ(hat.LocalScale(), Vec3(2.0f));
}

TEST_F(CustomerPumpkinHeadTest, ShowingSwapsInTheMeshWithoutHeadTriangles) {
    CustomerPumpkinHead& pumpkin = Pumpkin();
    pumpkin.SetVisible(true, false);
    EXPECT_TRUE(pumpkin.IsVisible());
    const std::shared_ptr<Mesh>& masked = _skin->SharedMesh();
    ASSERT_NE(masked, _mesh);
    EXPECT_EQ(masked->Name(), "body (Pumpkin head hidden)");
    EXPECT_EQ(masked->GetTriangles(0), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));  // 0.25 stays visible
    EXPECT_TRUE(masked->GetTriangles(1).empty());  // 0.26 over head and jaw, and a jaw vertex
    EXPECT_EQ(_mesh->GetTriangles(1).size(), 6U);  // the source is untouched
    pumpkin.SetVisible(false, false);
    EXPECT_FALSE(pumpkin.IsVisible());
    EXPECT_EQ(_skin->SharedMesh(), _mesh);
}

TEST_F(CustomerPumpkinHeadTest, CharactersWearingOneBodyShareOneMaskedCopyAndAChangedBodyGetsItsOwn) {
    CustomerPumpkinHead& first = Pumpkin();
    first.SetVisible(true, false);
    // Holding a shared_ptr keeps this copy alive, so the later pointer comparisons cannot match a
    // new mesh placed at a reused address.
    const std::shared_ptr<Mesh> masked = _skin->SharedMesh();
    first.DisposeAppearance();
    // The next customer of the same palette wears the same body: it is masked with the copy already made.
    CustomerPumpkinHead& second = Pumpkin();
    second.SetVisible(true, false);
    EXPECT_EQ(_skin->SharedMesh(), masked);
    second.DisposeAppearance();

    // A body changed since is masked anew, from what it holds now.
    _mesh->SetTriangles(1, {0, 1, 2});
    CustomerPumpkinHead& third = Pumpkin();
    third.SetVisible(true, false);
    ASSERT_NE(_skin->SharedMesh(), masked);
    // Vertices 0, 1 and 2 hang on the hips alone, so the new triangle survives. The earlier copy
    // must stay empty, which shows that a separate mesh was made instead of the old one being
    // rewritten in place.
    EXPECT_EQ(_skin->SharedMesh()->GetTriangles(1), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_TRUE(masked->GetTriangles(1).empty());
}

TEST_F(CustomerPumpkinHeadTest, NoPumpkinWithoutAUsableRig) {
    struct Case {
        const char* Name;
        bool Human;
        bool HeadBone;
        bool Template;
        bool Animator;
    };
    // Each row breaks one precondition and keeps the other three, so a failure points at a single
    // check.
    const Case cases[] = {
        {"not humanoid", false, true, true, true},
        {"no head bone", true, false, true, true},
        {"no template", true, true, false, true},
        {"no animator", true, true, true, false},
    };
    for (const Case& c : cases) {
        // Both settings are written again for each row, since the animator is shared and the row
        // before may have cleared one.
        _animator->SetIsHuman(c.Human);
        _animator->SetBoneTransform(Animation::HumanBone::Head, c.HeadBone ? _head : nullptr);
        auto& pumpkin = _root->AddComponent<CustomerPumpkinHead>();
        pumpkin.Initialize(c.Template ? _pumpkin : nullptr, c.Animator ? _animator : nullptr);
        pumpkin.SetVisible(true, false);
        EXPECT_EQ(pumpkin.Pumpkin(), nullptr) << c.Name;
        EXPECT_FALSE(pumpkin.IsVisible()) << c.Name;
        EXPECT_FALSE(Masked()) << c.Name;
        pumpkin.DestroyImmediate();
    }
}

TEST_F(CustomerPumpkinHeadTest, UnreadableMeshesKeepTheirHead) {
    _mesh->SetReadable(false);
    CustomerPumpkinHead& pumpkin = Pumpkin();
    pumpkin.SetVisible(true, false);
    EXPECT_TRUE(pumpkin.IsVisible());
    // A mesh that cannot be read is left whole, and the pumpkin still shows over it.
    EXPECT_FALSE(Masked());
    // A second Initialize does nothing while the pumpkin exists.
    SceneObject* first = pumpkin.Pumpkin();
    pumpkin.Initialize(_pumpkin, _animator);
    EXPECT_EQ(pumpkin.Pumpkin(), first);
}

TEST_F(CustomerPumpkinHeadTest, GrowthOvershootsAndHidesTheHeadFromThreeQuarters) {
    CustomerPumpkinHead& pumpkin = Pumpkin();
    pumpkin.SetVisible(true, true);
    Transform& hat = pumpkin.Pumpkin()->GetTransform();
    // Growth starts at a factor of 0.001 instead of zero: 2.0 * 0.001 = 0.002.
    EXPECT_FLOAT_EQ(hat.LocalScale().x, 2.0f * 0.001f);
    EXPECT_FALSE(Masked());
    float largest = 0.0f;
    bool sawUnmaskedGrowth = false;
    // Fifteen frames of 0.1 s cover 1.5 s, past the 1.2 s of growth, so the checks after the loop
    // see the settled scale.
    for (int frame = 0; frame < 15; ++frame) {
        StepFrames(1, 0.1);
        const float growth = hat.LocalScale().x / 2.0f;
        largest = std::max(largest, growth);
        sawUnmaskedGrowth = sawUnmaskedGrowth || (growth > 0.001f && growth < 0.75f);
        // The mask must agree with the growth of the same frame: at 0.74 the head still shows, at
        // 0.75 it is gone.
        EXPECT_EQ(Masked(), growth >= 0.75f) << frame;
    }
    EXPECT_GT(largest, 1.0f);
    EXPECT_TRUE(sawUnmaskedGrowth);
    EXPECT_FLOAT_EQ(hat.LocalScale().x, 2.0f);
    EXPECT_TRUE(Masked());
}

TEST_F(CustomerPumpkinHeadTest, DisablingMidGrowthGivesTheFullLook) {
    CustomerPumpkinHead& pumpkin = Pumpkin();
    pumpkin.SetVisible(true, true);
    StepFrames(1, 0.05);
    pumpkin.SetEnabled(false);
    EXPECT_EQ(pumpkin.Pumpkin()->GetTransform().LocalScale(), Vec3(2.0f));
    EXPECT_TRUE(Masked());
    // A growth tween still running would change the scale during these frames.
    StepFrames(5);
    EXPECT_EQ(pumpkin.Pumpkin()->GetTransform().LocalScale(), Vec3(2.0f));
}

TEST_F(CustomerPumpkinHeadTest, HitWobblesOnlyAVisiblePumpkinAndSettlesAtRest) {
    CustomerPumpkinHead& pumpkin = Pumpkin();
    Transform& hat = pumpkin.Pumpkin()->GetTransform();
    const Quat rest = hat.LocalRotation();
    pumpkin.ReactToHit();
    StepFrames(2, 0.05);
    // A hit on a hidden pumpkin is dropped, not saved for when it shows.
    EXPECT_EQ(hat.LocalRotation(), rest);

    pumpkin.SetVisible(true, false);
    pumpkin.ReactToHit();
    StepFrames(1, 0.03);
    EXPECT_GT(std::abs(glm::dot(hat.LocalRotation(), rest)), 0.0f);
    // A quaternion and its negative are the same rotation, hence the absolute value. For unit
    // quaternions the dot is the cosine of half the angle, so a value below 0.99999 means a turn
    // of more than about half a degree.
    EXPECT_LT(std::abs(glm::dot(hat.LocalRotation(), rest)), 0.99999f);  // turned away from rest
    // Brings the time since the hit to 0.03 + 10 * 0.05 = 0.53 s, past the 0.45 s reaction.
    StepFrames(10, 0.05);
    EXPECT_NEAR(std::abs(glm::dot(hat.LocalRotation(), rest)), 1.0f, 1e-5f);
}

TEST_F(CustomerPumpkinHeadTest, DisposeRestoresTheMeshesAndDestroysThePumpkin) {
    CustomerPumpkinHead& pumpkin = Pumpkin();
    pumpkin.SetVisible(true, false);
    // A weak handle, so that the test itself does not keep the copy alive and the expiry checks
    // below count.
    std::weak_ptr<Mesh> masked = _skin->SharedMesh();
    ObjectRef<SceneObject> hat = pumpkin.Pumpkin();
    pumpkin.DisposeAppearance();
    EXPECT_EQ(_skin->SharedMesh(), _mesh);
    EXPECT_EQ(pumpkin.Pumpkin(), nullptr);
    // Destruction may be queued instead of immediate, so a dead reference and a pending request
    // both pass.
    EXPECT_TRUE(!hat || hat->IsDestroyRequested());

    CustomerPumpkinHead& again = Pumpkin();
    again.SetVisible(true, false);
    ASSERT_TRUE(Masked());
    // Destroyed while still masked and without a DisposeAppearance call, so the restore has to
    // come from the destruction itself.
    again.DestroyImmediate();
    EXPECT_EQ(_skin->SharedMesh(), _mesh);

    // The masked copy is kept for its body mesh only: once that body is gone, the next masking lets it go.
    _skin->SetSharedMesh(std::make_shared<Mesh>(*_mesh));
    // The skin wears a duplicate by now, so this drops the old body. Its copy must still exist
    // right after, because the release happens during the next masking and not when the body dies.
    _mesh.reset();
    EXPECT_FALSE(masked.expired());
    Pumpkin().SetVisible(true, false);
    EXPECT_TRUE(masked.expired());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
