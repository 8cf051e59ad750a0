/*
 * Drives one view with hand-made samples and a stepped engine clock, and checks what a player
 * would see and what the bound callbacks receive. The fixture's callbacks record into its own
 * fields, so a test reads the played states, the pet count and the availability answer there.
 * Raising a sample's clock is what makes the view treat it as new.
 */
#include "features/staff/guard_dog/view/store_dog_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::View {
namespace {

using Shared::DogActivity;

// Builds the dog by hand with plain objects for its parts and no animator, so state changes are
// observed through the animate callback alone. The collider is null, which the view accepts.
class StoreDogViewTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto& root = _engine.CreateObject("Dog");
        model = &root.CreateChild("Model");
        head = &model->CreateChild("Head");
        head->GetTransform().SetLocalPosition(Engine::Vec3(0.0f, 0.5f, 0.3f));
        anchor = &root.CreateChild("PetAnchor");
        hearts = &root.CreateChild("Hearts");
        view = &root.AddComponent<StoreDogView>();
        view->SetParts(model, head, anchor, hearts, nullptr);
        // The pet callback counts its calls and returns true each time, so a false from
        // TryInteract can only mean that it was not reached.
        view->Bind([this](Interaction::PlayerCarrySlot*) { return available; }, [this] { return ++pets > 0; },
                   [this](std::string_view state, double fade) {
                       // The name is copied into a string because the view passes a string_view of
                       // its own member, which the next state overwrites.
                       played.emplace_back(state);
                       EXPECT_DOUBLE_EQ(fade, 0.15);
                   });
    }

    Shared::DogState Dog(DogActivity activity, std::int64_t clock, float x = 1.0f) {
        Shared::DogState dog;
        dog.EmployeeId = "employee.4";
        dog.Spawned = true;
        dog.Activity = activity;
        dog.Clock = clock;
        dog.Position = {x, 0.0f, 2.0f};
        dog.Yaw = 90.0f;
        if (activity == DogActivity::Pet) {
            dog.Petter = "p1";
        }
        return dog;
    }

    Engine::SceneObject* model = nullptr;
    Engine::SceneObject* head = nullptr;
    Engine::SceneObject* anchor = nullptr;
    Engine::SceneObject* hearts = nullptr;
    StoreDogView* view = nullptr;
    bool available = true;
    int pets = 0;
    std::vector<std::string> played;
};

TEST_F(StoreDogViewTest, TheDogIsPlacedAnimatedAndShowsHeartsWhilePetted) {
    view->Present(Dog(DogActivity::Rest, 100), true);
    EXPECT_TRUE(model->ActiveSelf());
    EXPECT_FLOAT_EQ(view->GetTransform().Position().x, 1.0f);
    // The anchor is set from the head's world position before the dog itself is moved, and the dog
    // moves here only in the ground plane, so the height still matches.
    EXPECT_NEAR(anchor->GetTransform().Position().y, head->GetTransform().Position().y + 0.08f, 1e-5);
    EXPECT_EQ(view->AnimationState(), "Idle");
    auto running = Dog(DogActivity::Chase, 200, 2.0f);
    running.Speed = 4.0f;
    view->Present(running, true);
    _engine.Step(0.1);
    EXPECT_NEAR(view->GetTransform().Position().x, 1.5f, 0.02f);  // halfway through the 0.2 s move
    // 0.1 s and 0.15 s add up to 0.25 s, past the end of the 0.2 s move, so the dog must rest on
    // its target.
    _engine.Step(0.15);
    EXPECT_NEAR(view->GetTransform().Position().x, 2.0f, 1e-4);
    running.Clock = 250;
    running.Position = {9.0f, 0.0f, 2.0f};  // beyond 3 m: a jump
    view->Present(running, true);
    // The gap is 7 m and no step has run, so the position can be right only if it was set
    // directly.
    EXPECT_FLOAT_EQ(view->GetTransform().Position().x, 9.0f);
    view->Present(Dog(DogActivity::Pet, 300, 9.0f), true);
    EXPECT_TRUE(hearts->ActiveSelf());
    view->Present(Dog(DogActivity::Pet, 350, 9.0f), true);
    // Five samples were presented but three names recorded: the jump stayed in "Run" and the
    // second petting sample stayed in "Pet".
    EXPECT_EQ(played, (std::vector<std::string>{"Idle", "Run", "Pet"}));  // a cross-fade only on a change
    // Not being ready is enough to hide the model, even though the dog is still marked as spawned.
    view->Present(Dog(DogActivity::Rest, 400, 9.0f), false);
    EXPECT_FALSE(model->ActiveSelf());
    EXPECT_FALSE(hearts->ActiveSelf());
}

TEST_F(StoreDogViewTest, PettingGoesThroughTheBoundCallbacks) {
    EXPECT_EQ(view->ActionText(), "撸狗");
    EXPECT_EQ(view->ActionIconKey(), "interact");
    EXPECT_EQ(view->DisplayName(), "保安");
    EXPECT_TRUE(view->TryInteract(nullptr));
    available = false;
    EXPECT_FALSE(view->TryInteract(nullptr));
    // The refused attempt did not raise the count, so availability is asked before the pet
    // callback runs.
    EXPECT_EQ(pets, 1);
    view->Unbind();
    // Making the flag true again shows that the refusal below comes from the dropped callback and
    // not from its answer.
    available = true;
    EXPECT_FALSE(view->CanInteract(nullptr));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDog::View
