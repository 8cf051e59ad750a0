// The first-person view of a lying body: at the head's eye, pulled back out of anything but the body itself that
// stands between the head and the eye, back at the standing view as the body gets up and exactly as before once
// the knock-down ends.

#include "features/events/scene/knockdown_head_camera.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/physics/collider.hpp"
#include "features/events/scene/knockdown_figure_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Combat::Scene {
namespace {

using Engine::Vec3;

// Puts a figure, a view and a knock-down together so that each test can repeat the same fall. The
// body holds pointers into the figure, so the figure is built first.
class KnockdownHeadCameraTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        figure = Testing::KnockdownFigure::Build(_engine.Scenes().ActiveScene(), "Player", {1.0f, 0.0f, 2.0f},
                                                 nullptr, nullptr);
        view = &figure.Root->CreateChild("View").GetTransform();
        // The view hangs from the root, not the head: the falling hips don't carry it, and only
        // the camera moves it.
        view->SetLocalPosition({0.0f, 1.6f, 0.0f});
        // The first clip goes from lying to upright, the second from upright to lying.
        body = std::make_unique<UI::CharacterKnockdown>(&figure.Root->GetTransform(), figure.Animator,
                                                        std::make_shared<Testing::TippingClip>(0.8f, true),
                                                        std::make_shared<Testing::TippingClip>(0.8f), nullptr);
    }
    // Falls and lies for a second, the view following each frame.
    void Lie() {
        // Begin has to come while the view still stands: it stores that pose, and Tick does
        // nothing before it.
        camera.Begin(*view);
        body->Begin(Vec3(0.0f), 3.0f, 3.0f, false);
        // Ten frames of 0.1 s outlast the 0.8 s falling clip, so the body has come to rest.
        for (int frame = 0; frame < 10; ++frame) {
            body->Tick(0.1f);
            // The body moves first and the physics world takes over the new transforms next, so
            // the camera's ray meets colliders where they are in this frame.
            _engine.Physics().SyncTransforms();
            camera.Tick(*view, *body, figure.Root->GetTransform(), &_engine.Physics(), 0.1f);
        }
    }

    Testing::KnockdownFigure figure;
    Engine::Transform* view = nullptr;
    std::unique_ptr<UI::CharacterKnockdown> body;
    KnockdownHeadCamera camera;
};

TEST_F(KnockdownHeadCameraTest, TheViewLiesAtTheEyeAndIsPulledOutOfWhatBlocksItButTheBody) {
    struct Case {
        const char* name;
        bool blocker;
        bool ownBody;
        bool pulledBack;
    } cases[] = {
        {"nothing in the way", false, false, false},
        {"a box of the body's own around the eye", true, true, false},
        {"a box of the world around the eye", true, false, true},
    };
    // Where the eye lies: a first fall, then each case falls the same way again with its blocker there.
    Lie();
    // Measured before there is any box, as the reference for every case below.
    const Vec3 eye = body->EyePosition();
    const Vec3 head = body->Head()->Position();
    ASSERT_LT(eye.y, 0.6f) << "the body lies";
    // Both are ended so that the next Lie starts from the standing view; otherwise the camera
    // would store the lying pose as the one to return to.
    body->End();
    camera.End(*view);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Physics::BoxCollider* box = nullptr;
        if (c.blocker) {
            auto& object = _engine.CreateObject(c.name);
            object.GetTransform().SetPosition(eye);
            // Placed at the eye before it gets its parent. It hangs from the root, not the hips,
            // so the fall doesn't carry it off, and being under the root is what makes the camera
            // skip it.
            if (c.ownBody) {
                object.GetTransform().SetParent(&figure.Root->GetTransform(), true);
            }
            box = &object.AddComponent<Engine::Physics::BoxCollider>(Vec3(0.06f));
        }
        Lie();
        // If the fall differed, the box would no longer surround the eye and the checks below
        // would mean nothing.
        ASSERT_LT(glm::length(body->EyePosition() - eye), 1e-4f) << "the same fall";
        if (c.pulledBack) {
            EXPECT_LT(glm::length(view->Position() - head), glm::length(eye - head) - 0.01f)
                << "nearer the head than the eye";
            EXPECT_GT(glm::length(view->Position() - eye), 0.03f) << "outside the box";
        } else {
            EXPECT_LT(glm::length(view->Position() - eye), 1e-3f);
        }
        body->End();
        camera.End(*view);
        // The object stays in the scene, so its collider is switched off to keep it out of later
        // cases.
        if (box != nullptr) {
            box->SetEnabled(false);
        }
    }
}

TEST_F(KnockdownHeadCameraTest, GettingUpEasesBackToTheStandingViewAndTheEndRestoresItExactly) {
    const Vec3 standing = view->Position();
    const auto local = view->LocalRotation();
    Lie();
    // Shows that the view really left its standing place, so that the return below proves
    // something.
    ASSERT_GT(glm::length(view->Position() - standing), 0.8f);
    body->Recover(figure.Root->GetTransform().Position(), 1.0f, 1.0f);
    // Eleven frames make 1.1 s, just past the 1.0 given to Recover.
    for (int frame = 0; frame < 11; ++frame) {
        body->Tick(0.1f);
        camera.Tick(*view, *body, figure.Root->GetTransform(), &_engine.Physics(), 0.1f);
    }
    // Only the position is checked here: it follows the blend directly, while the rotation closes
    // about 70% of its gap a frame (1 - e^-1.2) and may still lag. End then writes the stored
    // pose, which is why the checks after it can be exact.
    EXPECT_LT(glm::length(view->Position() - standing), 1e-3f) << "fully blended back";
    body->End();
    camera.End(*view);
    EXPECT_EQ(view->LocalPosition(), Vec3(0.0f, 1.6f, 0.0f));
    EXPECT_EQ(view->LocalRotation(), local);
    EXPECT_FALSE(camera.Begun());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Combat::Scene
