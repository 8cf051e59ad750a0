// The dogs' scene part: the template checked at bind, views made at the home point, and our dog's animator
// cross-fading to the view's states.

#include "features/staff/guard_dog/view/store_dog_scene.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "features/staff/guard_dog/view/store_dog_art.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::View {
namespace {

using Shared::DogActivity;

// Each test gets a "Dogs" object that carries the scene component, a home at z = -6 and two roam
// points at x = -4 and x = 4. The template and Home stay unset here, so every test must assign
// them before it can make a dog.
class StoreDogSceneTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto& object = _engine.CreateObject("Dogs");
        scene = &object.AddComponent<StoreDogScene>();
        home = &object.CreateChild("Home");
        home->GetTransform().SetPosition(Engine::Vec3(2.0f, 0.0f, -6.0f));
        for (float x : {-4.0f, 4.0f}) {
            auto& point = object.CreateChild("Roam");
            point.GetTransform().SetPosition(Engine::Vec3(x, 0.0f, 3.0f));
            scene->RoamPoints.emplace_back(&point);
        }
    }

    StoreDogScene* scene = nullptr;
    Engine::SceneObject* home = nullptr;
};

TEST_F(StoreDogSceneTest, ABrokenSceneFailsAtBindAndDogsStartAtHome) {
    EXPECT_THROW(scene->Validate(), Foundation::InvalidOperationError);  // no template
    // The builder adds nothing, so the probe has no StoreDogView; with Home set as well, this is
    // the one check left that can throw.
    scene->DogTemplate = std::make_shared<Engine::ObjectTemplate>("Bare", [](Engine::SceneObject&) {});
    scene->Home = home;
    EXPECT_THROW(scene->Validate(), Foundation::InvalidOperationError);  // no view on it
    scene->DogTemplate = StoreDogArt::CreateTemplate(std::make_shared<Engine::Shader>("Pellowick/Lit"));
    scene->Validate();
    // Home and the two roam points make three children; a leftover probe would be the fourth,
    // because Validate builds it under this object.
    EXPECT_EQ(scene->Object().ChildCount(), 3u) << "the probe is gone";

    // The last point is the one at x = 4, so the position left over must be x = -4.
    scene->RoamPoints.back()->DestroyImmediate();
    ASSERT_EQ(scene->RoamPositions().size(), 1u);
    EXPECT_FLOAT_EQ(scene->RoamPositions()[0].x, -4.0f);

    auto& view = scene->CreateDog("employee.4");
    EXPECT_EQ(view.Object().Name(), "employee.4");
    // The template knows nothing of the home point, so z = -6 shows that CreateDog moved the new
    // dog there.
    EXPECT_FLOAT_EQ(view.GetTransform().Position().z, -6.0f);
}

TEST_F(StoreDogSceneTest, OurDogCrossFadesToTheStateOfItsActivity) {
    scene->DogTemplate = StoreDogArt::CreateTemplate(std::make_shared<Engine::Shader>("Pellowick/Lit"));
    scene->Home = home;
    auto& view = scene->CreateDog("employee.4");
    auto* animator = view.Object().GetComponent<Engine::Animation::Animator>();
    ASSERT_NE(animator, nullptr);
    Shared::DogState dog;
    dog.EmployeeId = "employee.4";
    dog.Spawned = true;
    dog.Activity = DogActivity::Rest;
    dog.Clock = 100;
    // No state has been played yet, so this first Present differs from the empty stored name and
    // starts "Idle".
    view.Present(dog, true);
    _engine.Step(0.05);
    EXPECT_EQ(animator->CurrentState(), "Idle");
    dog.Activity = DogActivity::Pet;
    dog.Petter = "p1";
    dog.Clock = 200;
    // No step runs between this call and the checks, so the state name, the running fade and the
    // hearts must all change inside Present itself.
    view.Present(dog, true);
    EXPECT_EQ(animator->CurrentState(), "Pet");
    EXPECT_TRUE(animator->IsInTransition());
    EXPECT_TRUE(view.Object().FindChild("Hearts")->ActiveSelf());
    // 0.2 s is longer than the fade, so the transition has to be over by now.
    _engine.Step(0.2);
    EXPECT_FALSE(animator->IsInTransition()) << "0.15 s fade";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDog::View
