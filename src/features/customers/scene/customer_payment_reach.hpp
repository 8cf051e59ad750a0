#pragma once

// A customer holding out its payment: while its animator's "PresentPayment"
// is set, the right arm reaches towards the counter, the wrist in front of the
// chest, the fingers pointing forward and the back of the hand up, so that
// the card, cash or phone the counter puts in that hand is held up above the
// counter's edge where the cashier sees it. The component sits on the
// animator's object and takes part in the IK pass of the controller's
// "Payment" layer; the arm rises and falls over ReachSeconds. Main thread
// only.

#include "engine/animation/animator.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class CustomerPaymentReach final : public Engine::Component, public Engine::Animation::IAnimatorIkListener {
public:
    static constexpr float ReachSeconds = 0.35f;
    // The arm these offsets are made for (upper arm and forearm, metres); a figure's own arm scales them.
    static constexpr float ArmLength = 0.54f;
    // Where the wrist and the elbow go, from the shoulder, in the figure's frame (x right, y up, z forward).
    static constexpr Engine::Vec3 WristFromShoulder{-0.09f, -0.34f, 0.32f};
    static constexpr Engine::Vec3 ElbowFromShoulder{0.1f, -0.3f, 0.05f};

    // The hand's rotation in the figure's frame while it holds out the payment: its bone's -y (towards the
    // fingers) forward, its +z up.
    static Engine::Quat HandRotation();

    // How far the arm is raised now, 0 (down) to 1 (held out).
    float Weight() const noexcept { return _weight; }

    void OnAnimatorIk(Engine::Animation::Animator& animator, int layerIndex) override;

private:
    float _weight = 0.0f;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
