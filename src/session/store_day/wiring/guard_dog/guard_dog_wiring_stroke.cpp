// The stroking hand of a player petting a guard dog.

#include "engine/animation/animator.hpp"
#include "engine/core/engine_instance.hpp"
#include "features/player/client/remote_carry_ik.hpp"
#include "session/store_day/wiring/guard_dog/guard_dog_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Engine::Animation::HumanBone;

namespace {

// Compared with a dot product, so this is the square of 2 m: a petter 1.9 m away gives 3.61 and
// strokes, one 2.1 m away gives 4.41 and does not. Height counts too.
constexpr float StrokeSquaredMetres = 4.0f;
// A share of the summed upper and lower arm: bones of 0.3 m and 0.25 m put the target 0.44 m from
// the shoulder, short of a fully stretched arm.
constexpr float ArmReach = 0.8f;
constexpr float StrokeMetres = 0.06f;
constexpr double StrokeSeconds = 0.32;

}  // namespace

void GuardDogWiring::PresentDogPet(DogPresentation& dog, const DogState& state, bool ready) {
    auto* view = dog.View.Get();
    auto* root = _player.Get();
    Features::Player::Client::RemotePlayerPresenter* body = nullptr;
    if (!ready || state.Activity != Features::StoreDog::Shared::DogActivity::Pet || view == nullptr ||
        root == nullptr || !root->TryGetPlayerBody(state.Petter, body) || body == nullptr) {
        EndDogPet(dog);
        return;
    }
    const Engine::Vec3 apart = body->GetTransform().Position() - view->GetTransform().Position();
    if (glm::dot(apart, apart) > StrokeSquaredMetres) {
        EndDogPet(dog);
        return;
    }
    // Repeated calls for the same petter leave the running stroke alone; without this return each
    // one would build a new target and restart the tween. A new petter falls through and the old
    // stroke is ended first.
    if (dog.PetBody.Get() == body && dog.Hand.Get() != nullptr) {
        return;
    }
    EndDogPet(dog);
    auto* animator = body->BodyAnimator();
    auto* ik = body->CarryIk();
    auto* upper = animator != nullptr ? animator->GetBoneTransform(HumanBone::RightUpperArm) : nullptr;
    auto* lower = animator != nullptr ? animator->GetBoneTransform(HumanBone::RightLowerArm) : nullptr;
    auto* hand = animator != nullptr ? animator->GetBoneTransform(HumanBone::RightHand) : nullptr;
    // Nothing has been created yet, so leaving here needs no cleanup and a later call tries again.
    if (ik == nullptr || upper == nullptr || lower == nullptr || hand == nullptr || _engine == nullptr) {
        return;  // a body without a right arm shows no stroke
    }
    const float arm = ArmReach * (glm::length(lower->Position() - upper->Position()) +
                                  glm::length(hand->Position() - lower->Position()));
    const auto& frame = body->GetTransform();
    const Engine::Vec3 reach = frame.Forward() + 0.2f * frame.Right() - 0.6f * frame.Up();
    auto& target = body->Object().CreateChild("DogPetHandTarget");
    target.GetTransform().SetPosition(upper->Position() + glm::normalize(reach) * arm);
    ik->SetWorldTargets(&target, nullptr, &target, nullptr, nullptr, 0.0f, 0.0f, 0.0f);
    // Read after the world position is set, because the tween moves the target in the body's space
    // and so follows a petter who turns.
    const Engine::Vec3 at = target.GetTransform().LocalPosition();
    dog.Stroke = _engine->Tweens().LocalMove(target.GetTransform(), at + Engine::Vec3(0.0f, 0.0f, StrokeMetres),
                                             StrokeSeconds);
    // There and back takes 0.64 s and repeats without end, until EndDogPet kills it or the linked
    // target goes.
    dog.Stroke.SetEase(Engine::Ease::InOutSine).SetLoops(-1, Engine::LoopType::Yoyo).SetLink(target);
    dog.PetBody = body;
    dog.Hand = &target;
}

// Also called for a dog without a stroke, so each reference is tested first. The arm is released
// from the target before the target is destroyed.
void GuardDogWiring::EndDogPet(DogPresentation& dog) {
    dog.Stroke.Kill();
    dog.Stroke = {};
    auto* hand = dog.Hand.Get();
    if (auto* body = dog.PetBody.Get(); body != nullptr && hand != nullptr) {
        if (auto* ik = body->CarryIk()) {
            ik->ClearWorldTargets(hand);
        }
    }
    if (hand != nullptr && !hand->IsDestroyRequested()) {
        hand->Destroy();
    }
    dog.PetBody = {};
    dog.Hand = {};
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
