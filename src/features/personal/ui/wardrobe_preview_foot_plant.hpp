#pragma once

// Keeps a previewed model's feet where the idle pose first put them, with the soles on the model's ground
// plane: Initialize records each foot's place relative to the model and the lowest skin point near each foot
// (from the skin posed on the CPU); each IK pass then pins both foot goals there, converted through the
// model's current transform, so a turning model neither slides nor floats. Placed on the animator's object.

#include <array>

#include "engine/animation/animator.hpp"
#include "engine/core/component.hpp"

namespace Quorvane::Pellowick::Features::Personal::Client {

class WardrobePreviewFootPlant final : public Engine::Component, public Engine::Animation::IAnimatorIkListener {
public:
    static constexpr float SoleSearchHeight = 0.3f;

    void Initialize(Engine::Animation::Animator& animator);
    void OnAnimatorIk(Engine::Animation::Animator& animator, int layerIndex) override;

    bool Planted() const noexcept { return _planted; }
    float SoleHeight(int foot) const noexcept { return _sole[static_cast<std::size_t>(foot)]; }

private:
    std::array<float, 2> _sole{0.0f, 0.0f};
    std::array<Engine::Vec3, 2> _footPosition{};  // model space, at Initialize
    std::array<Engine::Vec3, 2> _pinnedPosition{};
    std::array<Engine::Quat, 2> _pinnedRotation{};
    bool _planted = false;
};

}  // namespace Quorvane::Pellowick::Features::Personal::Client
