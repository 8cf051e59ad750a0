/*
 * Checks the ghost look on a small character with a skinned body and a hat on an inactive child.
 * The fixture builds materials that take the different paths of the replacement: one with a base
 * map, one with only a main texture and a colour. The tests then cover replacing and restoring,
 * the blend values, the timed fade, repeated initialization and the destruction of renderers or of
 * the component. Exact blend values are read from the clones, which the component exposes for
 * inspection.
 */
#include "features/customers/motion/client/customer_ghost_appearance.hpp"

#include <gtest/gtest.h>

#include "engine/animation/animator.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using namespace Engine;

class CustomerGhostAppearanceTest : public Engine::Testing::EngineTest {
protected:
    std::shared_ptr<Shader> _shader = std::make_shared<Shader>("lit");
    std::shared_ptr<Texture> _skin = std::make_shared<Texture2D>(1, 1, std::vector<std::uint8_t>(4, 255));
    std::shared_ptr<Texture> _cloth = std::make_shared<Texture2D>(1, 1, std::vector<std::uint8_t>(4, 9));
    std::shared_ptr<Material> _bodyMaterial = std::make_shared<Material>(_shader, "body");
    std::shared_ptr<Material> _clothMaterial = std::make_shared<Material>(_shader, "cloth");
    std::shared_ptr<Material> _ghost = std::make_shared<Material>(_shader, "ghost");

    // Raw pointers to objects created through the engine; the fixture does not delete them.
    SceneObject* _root = nullptr;
    Animation::Animator* _animator = nullptr;
    SkinnedMeshRenderer* _body = nullptr;
    MeshRenderer* _hat = nullptr;  // on an inactive child

    void SetUp() override {
        // The base set-up runs first, before objects are created through _engine below.
        EngineTest::SetUp();
        // The body material has no colour and the cloth material has no "_BaseMap", so together
        // they exercise both texture sources and both outcomes of the colour lookup.
        _bodyMaterial->SetTexture("_BaseMap", _skin);
        _clothMaterial->SetTexture(Material::MainTextureProperty, _cloth);
        _clothMaterial->SetColor(Material::ColorProperty, Vec4(0.2f, 0.4f, 0.6f, 1.0f));
        _ghost->SetFloat("_Opacity", 0.4f);
        _ghost->SetColor("_Tint", Vec4(0.5f, 0.7f, 1.0f, 0.6f));
        _ghost->SetFloat("_ColorRetention", 0.2f);
        _ghost->SetFloat("_RimStrength", 3.0f);

        _root = &_engine.CreateObject("view");
        _animator = &_root->AddComponent<Animation::Animator>();
        SceneObject& body = _engine.CreateObject("body");
        body.GetTransform().SetParent(&_root->GetTransform());
        _body = &body.AddComponent<SkinnedMeshRenderer>();
        _body->SetSharedMaterials({_bodyMaterial, _clothMaterial});
        SceneObject& hat = _engine.CreateObject("hat");
        hat.GetTransform().SetParent(&_root->GetTransform());
        _hat = &hat.AddComponent<MeshRenderer>();
        // The same material as the body's second slot, which shows that a shared material still
        // gets one clone per slot.
        _hat->SetSharedMaterials({_clothMaterial});
        // Differs from the default mode, so a restore that merely switched shadows back on would
        // be caught.
        _hat->SetShadows(ShadowMode::ShadowsOnly);
        hat.SetActive(false);
    }

    // Adds another component on each call, so a test calls it once and keeps the reference.
    CustomerGhostAppearance& Ghost() { return _root->AddComponent<CustomerGhostAppearance>(); }
};

TEST_F(CustomerGhostAppearanceTest, ReplacesEveryRendererAndRestoresItOnDispose) {
    CustomerGhostAppearance& ghost = Ghost();
    ghost.Initialize(_ghost, _animator, false);
    EXPECT_EQ(ghost.Template(), _ghost);
    // Two slots on the body and one on the hat. The hat counts although its object is inactive.
    ASSERT_EQ(ghost.Materials().size(), 3U);
    ASSERT_EQ(_body->SharedMaterials().size(), 2U);
    EXPECT_NE(_body->SharedMaterials()[0], _ghost);
    EXPECT_EQ(_body->SharedMaterials()[0]->GetTexture("_BaseMap"), _skin);
    EXPECT_EQ(_body->SharedMaterials()[1]->GetTexture("_BaseMap"), _cloth);  // from the main texture
    EXPECT_EQ(_hat->SharedMaterials()[0]->GetTexture("_BaseMap"), _cloth);
    // A flat colour is kept as the base colour; none without one.
    EXPECT_EQ(_body->SharedMaterials()[1]->GetColor("_BaseColor"), Vec4(0.2f, 0.4f, 0.6f, 1.0f));
    EXPECT_FALSE(_body->SharedMaterials()[0]->GetColor("_BaseColor").has_value());
    EXPECT_EQ(_body->Shadows(), ShadowMode::Off);
    EXPECT_EQ(_hat->Shadows(), ShadowMode::Off);
    EXPECT_EQ(_body->SharedMaterials()[0]->GetFloat("_Opacity"), 0.4f);  // the full ghost look at once

    ghost.DisposeAppearance();
    EXPECT_EQ(_body->SharedMaterials(), (std::vector{_bodyMaterial, _clothMaterial}));
    EXPECT_EQ(_hat->SharedMaterials(), std::vector{_clothMaterial});
    EXPECT_EQ(_body->Shadows(), ShadowMode::On);
    EXPECT_EQ(_hat->Shadows(), ShadowMode::ShadowsOnly);
    EXPECT_EQ(ghost.Template(), nullptr);
    EXPECT_TRUE(ghost.Materials().empty());
}

TEST_F(CustomerGhostAppearanceTest, TransitionBlendsFromThePlainToTheGhostLook) {
    CustomerGhostAppearance& ghost = Ghost();
    ghost.Initialize(_ghost, _animator, false);
    struct Case {
        float Progress;
        float Opacity;
        Vec4 Tint;
        float Retention;
        float Rim;
    };
    // The row for 0.5 follows from the template: opacity 1 + 0.5 * (0.4 - 1) = 0.7, red tint 1 +
    // 0.5 * (0.5 - 1) = 0.75 and rim 3 * 0.5 = 1.5. At -1 the clamped values stay plain, while the
    // rim becomes 3 * -1 = -3.
    const Case cases[] = {
        {0.0f, 1.0f, Vec4(1.0f), 1.0f, 0.0f},
        {0.5f, 0.7f, Vec4(0.75f, 0.85f, 1.0f, 0.8f), 0.6f, 1.5f},
        {1.0f, 0.4f, Vec4(0.5f, 0.7f, 1.0f, 0.6f), 0.2f, 3.0f},
        {2.0f, 0.4f, Vec4(0.5f, 0.7f, 1.0f, 0.6f), 0.2f, 6.0f},  // the rim follows the unclamped progress
        {-1.0f, 1.0f, Vec4(1.0f), 1.0f, -3.0f},
    };
    // All rows run on the same clones. This works because each blend starts from the template and
    // not from the values the previous row left behind.
    for (const Case& c : cases) {
        ghost.ApplyTransition(c.Progress);
        for (const auto& material : ghost.Materials()) {
            EXPECT_FLOAT_EQ(*material->GetFloat("_Opacity"), c.Opacity) << c.Progress;
            const Vec4 tint = *material->GetColor("_Tint");
            for (int channel = 0; channel < 4; ++channel) {
                EXPECT_FLOAT_EQ(tint[channel], c.Tint[channel]) << c.Progress;
            }
            EXPECT_FLOAT_EQ(*material->GetFloat("_ColorRetention"), c.Retention) << c.Progress;
            EXPECT_FLOAT_EQ(*material->GetFloat("_RimStrength"), c.Rim) << c.Progress;
        }
    }
}

TEST_F(CustomerGhostAppearanceTest, FadesInOverTheTransitionAndDisablingJumpsToTheEnd) {
    CustomerGhostAppearance& ghost = Ghost();
    ghost.Initialize(_ghost, _animator, true);
    const auto opacity = [&] { return *ghost.Materials().at(0)->GetFloat("_Opacity"); };
    // No frame has run yet, so this is the plain look set by Initialize itself.
    EXPECT_FLOAT_EQ(opacity(), 1.0f);
    StepFrames(6);  // 0.6 s of 1.2: half way on the sine curve
    EXPECT_NEAR(opacity(), 0.7f, 0.01f);
    // Disabling in the middle of the fade goes straight to the template's 0.4 instead of stopping
    // at about 0.7.
    ghost.SetEnabled(false);
    EXPECT_FLOAT_EQ(opacity(), 0.4f);
    // Shows that the tween is really gone: one still running would be at 0.9 s of 1.2 and would
    // have written an opacity of about 0.49.
    StepFrames(3);
    EXPECT_FLOAT_EQ(opacity(), 0.4f);
}

TEST_F(CustomerGhostAppearanceTest, InitializeReplacesAnEarlierLookAndNeedsMaterialAndAnimator) {
    CustomerGhostAppearance& ghost = Ghost();
    ghost.Initialize(_ghost, _animator, false);
    auto other = std::make_shared<Material>(_shader, "other ghost");
    ghost.Initialize(other, _animator, false);
    EXPECT_EQ(ghost.Template(), other);
    // Still three and not six, since the clones of the first look were dropped before the new ones
    // were made.
    EXPECT_EQ(ghost.Materials().size(), 3U);
    ghost.Initialize(nullptr, _animator, false);  // disposes, applies nothing
    EXPECT_EQ(ghost.Template(), nullptr);
    // The originals come back after two looks in a row, so the second one did not record the first
    // one's clones as the materials to restore.
    EXPECT_EQ(_body->SharedMaterials(), (std::vector{_bodyMaterial, _clothMaterial}));
    ghost.Initialize(_ghost, nullptr, false);
    EXPECT_EQ(ghost.Template(), nullptr);
}

TEST_F(CustomerGhostAppearanceTest, DestroyedRenderersAreSkippedAndDestroyingTheViewDisposes) {
    CustomerGhostAppearance& ghost = Ghost();
    ghost.Initialize(_ghost, _animator, false);
    // A weak pointer does not keep the clone alive, so it can show whether the component and the
    // renderers have released it.
    std::weak_ptr<Material> made = ghost.Materials().at(0);
    // From here on _body dangles and must not be used; the component has to notice the loss
    // through its own reference.
    _body->Object().DestroyImmediate();
    ghost.DisposeAppearance();
    StepFrames(1);  // the engine lets go of the destroyed renderer
    EXPECT_TRUE(made.expired());
    EXPECT_TRUE(ghost.Materials().empty());
    EXPECT_EQ(_hat->SharedMaterials(), std::vector{_clothMaterial});

    // Applied again to what is left of the character, so that the destruction below has a look to
    // undo.
    ghost.Initialize(_ghost, _animator, false);
    MeshRenderer* hat = _hat;
    // Destroys only the component, after which the ghost reference is invalid. The hat lives on
    // and shows that the destroy handler restored its material and shadow mode.
    ghost.DestroyImmediate();
    EXPECT_EQ(hat->SharedMaterials(), std::vector{_clothMaterial});
    EXPECT_EQ(hat->Shadows(), ShadowMode::ShadowsOnly);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
