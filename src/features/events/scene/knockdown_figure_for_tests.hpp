/*
 * Builds a body of boxes with its Hips and Head bones mapped on an animator, and poses it with a
 * clip that writes the hips' local pose. The clip reaches the hips through the bone mapping, so it
 * needs an animator whose Hips bone is set, as Build does. The head is a child of the hips, so
 * that one write carries the whole body. Clip and figure agree on upright hips at 0.9 m.
 */
#pragma once

// Test fixture: a blockout character with a humanoid animator (hips and head boxes) and a clip that tips the
// hips from upright onto the back, for knock-downs in headless and screenshot tests.

#include <algorithm>
#include <memory>
#include <string>

#include "engine/animation/animator.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/box_parts.hpp"
#include "features/events/ui/character_knockdown.hpp"

namespace Quorvane::Pellowick::Features::Combat::Scene::Testing {

// Hips from upright (0.9 m) to lying on the back (0.2 m) over its length.
class TippingClip final : public UI::IKnockdownClip {
public:
    // `reverse` plays the same motion from lying to upright. The length must be above zero, since
    // Sample divides by it.
    explicit TippingClip(float length = 0.8F, bool reverse = false) : _length(length), _reverse(reverse) {}
    float Length() const override { return _length; }
    void Sample(Engine::Animation::Animator& animator, float seconds) const override {
        auto* hips = animator.GetBoneTransform(Engine::Animation::HumanBone::Hips);
        // Past the end the last pose holds.
        float t = std::min(seconds / _length, 1.0F);
        t = _reverse ? 1.0F - t : t;
        // Halfway, at 0.4 s of 0.8 s, t is 0.5: the hips are 0.55 m up and turned -45 degrees.
        hips->SetLocalPositionAndRotation({0.0F, 0.9F - 0.7F * t, 0.0F},
                                          Engine::AngleAxis(-90.0F * t, Engine::RightAxis()));
    }

private:
    float _length;
    bool _reverse;
};

// The pointers own nothing: dropping or copying a figure leaves the scene's objects as they are.
struct KnockdownFigure {
    Engine::SceneObject* Root = nullptr;
    Engine::Animation::Animator* Animator = nullptr;
    Engine::SceneObject* Hips = nullptr;
    Engine::SceneObject* Head = nullptr;

    static KnockdownFigure Build(Engine::Scene scene, const std::string& name, Engine::Vec3 position,
                                 const std::shared_ptr<Engine::Material>& clothes,
                                 const std::shared_ptr<Engine::Material>& skin) {
        KnockdownFigure figure;
        figure.Root = &scene.CreateObject(name);
        figure.Root->GetTransform().SetPosition(position);
        figure.Animator = &figure.Root->AddComponent<Engine::Animation::Animator>();
        figure.Animator->SetIsHuman(true);
        figure.Hips = &figure.Root->CreateChild("Hips");
        figure.Hips->GetTransform().SetLocalPosition({0.0F, 0.9F, 0.0F});
        Engine::AddBoxPart(*figure.Hips, "Torso", {0.0F, 0.0F, 0.0F}, {0.45F, 0.8F, 0.3F}, clothes, false);
        figure.Head = &figure.Hips->CreateChild("Head");
        // Relative to the hips: 0.9 + 0.65 puts the upright head 1.55 m above the root.
        figure.Head->GetTransform().SetLocalPosition({0.0F, 0.65F, 0.0F});
        Engine::AddBoxPart(*figure.Head, "Face", {0.0F, 0.0F, 0.0F}, {0.35F, 0.35F, 0.35F}, skin, false);
        figure.Animator->SetBoneTransform(Engine::Animation::HumanBone::Hips, figure.Hips);
        figure.Animator->SetBoneTransform(Engine::Animation::HumanBone::Head, figure.Head);
        return figure;
    }
};

}  // namespace Quorvane::Pellowick::Features::Combat::Scene::Testing
