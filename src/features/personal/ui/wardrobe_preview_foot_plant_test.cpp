// The preview's foot plant: soles found on the posed skin near each foot, both feet pinned where the first IK
// pass found them, following the model as it turns.

#include "features/personal/ui/wardrobe_preview_foot_plant.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Personal::Client {
namespace {

using Engine::Vec3;
using Engine::Animation::AvatarIkGoal;
using Engine::Animation::HumanBone;

// The tolerance of 1e-4 absorbs the rounding left by the half turn and by the -30 offset, which an
// exact comparison would trip over.
void ExpectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class WardrobePreviewFootPlantTest : public ::testing::Test {
protected:
    void SetUp() override {
        _engine.Scenes().Register("Main", [](Engine::Scene) {});
        _engine.Start("Main");
        _model = &_engine.CreateObject("Model");
        // The model stands 30 below the world origin, so a goal left in model space, or a sole
        // measured in world space, would miss its expected value by 30.
        _model->GetTransform().SetPosition({0.0f, -30.0f, 0.0f});
        _animator = &_model->AddComponent<Engine::Animation::Animator>();
        auto controller = std::make_shared<Engine::Animation::AnimatorController>("Idle");
        controller->SetIkPass(0, true);
        _animator->SetController(controller);
        _animator->SetIsHuman(true);
        auto& left = _model->CreateChild("LeftFoot");
        // The two feet differ in height (0.1 and 0.12) and the right one also in depth, so values
        // swapped between the feet make the test fail.
        left.GetTransform().SetLocalPosition({-0.15f, 0.1f, 0.0f});
        auto& right = _model->CreateChild("RightFoot");
        right.GetTransform().SetLocalPosition({0.15f, 0.12f, 0.05f});
        _animator->SetBoneTransform(HumanBone::LeftFoot, &left);
        _animator->SetBoneTransform(HumanBone::RightFoot, &right);

        // Shoe points near each foot, one higher up that is not a sole, bound to the foot bones.
        auto mesh = std::make_shared<Engine::Mesh>("Shoes");
        // The lowest point near the left foot is 0.04 and near the right 0.07. The point at 1.0 is
        // 0.88 above the right bone, well beyond SoleSearchHeight (0.3).
        mesh->SetVertices({{-0.15f, 0.04f, 0.02f}, {-0.14f, 0.2f, 0.0f}, {0.16f, 0.07f, 0.05f}, {0.15f, 1.0f, 0.0f}});
        std::vector<Engine::BoneWeight> weights(4);
        // Vertices 0 and 1 follow bone 0, vertices 2 and 3 bone 1, each with its whole weight on
        // one bone.
        for (std::size_t i = 0; i < 4; ++i) weights[i] = {{i < 2 ? 0 : 1, 0, 0, 0}, {1.0f, 0.0f, 0.0f, 0.0f}};
        mesh->SetBoneWeights(weights);
        auto& skin = _model->CreateChild("Skin").AddComponent<Engine::SkinnedMeshRenderer>();
        const auto meshToWorld = skin.GetTransform().LocalToWorldMatrix();
        // Each bind pose is bone world-to-local times mesh-to-world, so in this pose the skinning
        // cancels out and the vertices lie where they were written. The feet must therefore be
        // placed before this.
        mesh->SetBindPoses({left.GetTransform().WorldToLocalMatrix() * meshToWorld,
                            right.GetTransform().WorldToLocalMatrix() * meshToWorld});
        skin.SetSharedMesh(mesh);
        // The order must match the bone indices in the weights: left is 0, right is 1.
        skin.SetBones({&left.GetTransform(), &right.GetTransform()});
    }

    // Reads the goal position recorded for layer 0, the layer whose IK pass SetUp turns on. The
    // expected values are in world space.
    Vec3 Goal(AvatarIkGoal goal) const {
        return _animator->RecordedIk(0).Goals[static_cast<std::size_t>(goal)].Position;
    }

    Engine::EngineInstance _engine{Engine::Testing::TestOptions()};
    Engine::SceneObject* _model = nullptr;
    Engine::Animation::Animator* _animator = nullptr;
};

TEST_F(WardrobePreviewFootPlantTest, SolesRestOnTheGroundAndTheFeetStayPinnedAsTheModelTurns) {
    auto& plant = _model->AddComponent<WardrobePreviewFootPlant>();
    plant.Initialize(*_animator);
    // Heights count from the model's own ground plane: 0.04, not the world height -29.96.
    EXPECT_NEAR(plant.SoleHeight(0), 0.04f, 1e-5f);
    EXPECT_NEAR(plant.SoleHeight(1), 0.07f, 1e-5f);

    // An update of zero length is enough to run the IK pass, with no animation time going by.
    _animator->Update(0.0f);
    ASSERT_TRUE(plant.Planted());
    // Each goal is the bone's place lowered by its sole height: 0.1 - 0.04 puts the left bone 0.06
    // above the ground, so its lowest skin point touches it.
    ExpectNear(Goal(AvatarIkGoal::LeftFoot), {-0.15f, -30.0f + 0.1f - 0.04f, 0.0f});
    ExpectNear(Goal(AvatarIkGoal::RightFoot), {0.15f, -30.0f + 0.12f - 0.07f, 0.05f});
    EXPECT_EQ(_animator->RecordedIk(0).Goals[0].PositionWeight, 1.0f);
    EXPECT_EQ(_animator->RecordedIk(0).Goals[0].RotationWeight, 1.0f);

    // The idle pose moves the foot bone, the model turns half round: the goal stays with the model.
    _animator->GetBoneTransform(HumanBone::LeftFoot)->SetLocalPosition({-0.3f, 0.5f, 0.2f});
    _model->GetTransform().SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
    _animator->Update(0.0f);
    // Half a turn about the vertical axis negates x and z: the right foot's (0.15, 0.05) becomes
    // (-0.15, -0.05). The heights 0.06 and 0.05 stay, and the bone's new position has no effect.
    ExpectNear(Goal(AvatarIkGoal::LeftFoot), {0.15f, -30.0f + 0.06f, 0.0f});
    ExpectNear(Goal(AvatarIkGoal::RightFoot), {-0.15f, -30.0f + 0.05f, -0.05f});
}

TEST_F(WardrobePreviewFootPlantTest, AFootWithoutSkinNearItHasItsSoleAtTheGround) {
    _model->FindChild("Skin")->Destroy();
    // The step lets the destruction take effect before Initialize looks for skin.
    _engine.Step(0.01);
    auto& plant = _model->AddComponent<WardrobePreviewFootPlant>();
    plant.Initialize(*_animator);
    EXPECT_EQ(plant.SoleHeight(0), 0.0f);
    EXPECT_EQ(plant.SoleHeight(1), 0.0f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Client
