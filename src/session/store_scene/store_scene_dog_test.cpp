/*
 * Checks the dogs' part of a fully built store: first that the places a dog walks to lie on the
 * navigation mesh and are joined by paths, then that a dog made from the template carries its
 * trigger, target, view and name plate wired together.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/staff/scene/employee_actor_view.hpp"
#include "session/store_scene/store_scene_content_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;

// Builds a whole store for each test, since the mesh the dogs walk on depends on the furniture
// around them too.
class StoreSceneDogTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        // The base set-up comes first: the line below needs its engine and active scene.
        EngineTest::SetUp();
        store = StoreScene::Build(_engine.Scenes().ActiveScene(), packaged.Content());
    }

    // Declared before the store, so it is destroyed after it.
    Testing::PackagedStoreContent packaged;
    std::unique_ptr<StoreScene> store;
};

TEST_F(StoreSceneDogTest, TheDogsHomeAndRoamPointsAreOpenFloorReachableFromOneAnother) {
    auto* dogs = store->Dog.Scene;
    ASSERT_NE(dogs, nullptr);
    // FindLastComponent returns one match, so equality here also shows that no later StoreDogScene
    // hides this one.
    EXPECT_EQ(_engine.Scenes().ActiveScene().FindLastComponent<Features::StoreDog::View::StoreDogScene>(), dogs)
        << "the one StoreDogScene the dog wiring finds";
    EXPECT_NO_THROW(dogs->Validate());
    const auto roam = dogs->RoamPositions();
    ASSERT_EQ(roam.size(), store->Dog.RoamPoints.size());

    // The dogs sample their places onto the mesh and walk between them: none may lie in furniture or walls.
    const auto onMesh = [&](Vec3 point) {
        Vec3 sampled{};
        EXPECT_TRUE(store->ShoppingNavigation()->SamplePosition(point, 0.3F, sampled)) << point.x << ", " << point.z;
        // Only the distance along the floor counts; the mesh may lie a little above or below the
        // point.
        EXPECT_LT(glm::length(Vec3(sampled.x - point.x, 0.0F, sampled.z - point.z)), 0.3F);
        return sampled;
    };
    const Vec3 home = onMesh(dogs->Home->GetTransform().Position());
    for (const auto& point : roam) {
        std::vector<Vec3> corners;
        // A usable path has at least its start and its end as corners. Each roam point is tried
        // from home alone, so any two of them are joined by way of home.
        EXPECT_TRUE(store->ShoppingNavigation()->CalculatePath(home, onMesh(point), corners) && corners.size() >= 2)
            << "home to " << point.x << ", " << point.z;
    }
}

TEST_F(StoreSceneDogTest, EachDogIsMadeWithItsPetVolumeTargetAndNamePlate) {
    auto& dog = store->Dog.Scene->CreateDog("employee.1");
    EXPECT_EQ(dog.Object().Name(), "employee.1");
    EXPECT_LT(glm::length(dog.GetTransform().Position() - store->Dog.Home->GetTransform().Position()), 1.0e-4F);
    auto* target = dog.Object().GetComponent<Features::Interaction::InteractionTarget>();
    ASSERT_NE(target, nullptr);
    // The cast gives the address of the dog view's action base, which is what the target holds and
    // need not equal the view's own address.
    EXPECT_EQ(target->Action(), static_cast<Features::Interaction::IInteractionAction*>(&dog)) << "the target pets through the dog view";
    const auto* volume = dog.Object().FindChild("PetVolume");
    ASSERT_NE(volume, nullptr);
    const auto* collider = volume->GetComponent<Engine::Physics::BoxCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->IsTrigger());
    EXPECT_TRUE(dog.OwnsInteractionCollider(*collider));
    ASSERT_NE(dog.PetAnchor(), nullptr);
    auto* actor = dog.Object().GetComponentInChildren<Features::Employees::Client::Scene::EmployeeActorView>();
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->Nameplate(), nullptr);
    // The name is outside ASCII, so the round trip also shows that its UTF-8 bytes come back
    // unchanged.
    actor->SetDisplayName("保安小李");
    EXPECT_EQ(actor->DisplayName(), "保安小李");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreScene
