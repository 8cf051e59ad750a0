/*
 * Builds the knock-down motions from a formula instead of recorded animation, and lists the voice
 * names for hits. One clip class serves both directions: the fall runs it forwards and the
 * getting-up runs it backwards with a longer duration, so the two meet in the same lying pose.
 */
#include "features/events/scene/combat_knockdown_clips.hpp"

#include <algorithm>
#include <string>

#include "engine/animation/animator.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Features::Combat::Scene {

namespace {

// t = 0 upright, t = 1 lying on the back; the hips drop faster than they turn, so the figure sits down first.
class TipClip final : public UI::IKnockdownClip {
public:
    TipClip(float length, bool backwards) : _length(length), _backwards(backwards) {}
    float Length() const override { return _length; }
    void Sample(Engine::Animation::Animator& animator, float seconds) const override {
        auto* hips = animator.GetBoneTransform(Engine::Animation::HumanBone::Hips);
        if (hips == nullptr) {
            return;
        }
        // The length must be above zero because it divides here. Times outside the clip hold its
        // first or last pose.
        float t = std::clamp(seconds / _length, 0.0f, 1.0f);
        t = _backwards ? 1.0f - t : t;
        // Halfway through the fall t is 0.5 and drop is 0.75, so the hips are at 0.95 - 0.79 *
        // 0.75 = 0.3575 m, while the tilt is only 90 * 0.25 = 22.5 degrees.
        const float drop = 1.0f - (1.0f - t) * (1.0f - t);
        const float height = CombatKnockdownClips::StandingHipsMeters -
                             (CombatKnockdownClips::StandingHipsMeters - CombatKnockdownClips::LyingHipsMeters) * drop;
        hips->SetLocalPositionAndRotation({0.0f, height, -0.25f * t},
                                          Engine::AngleAxis(-90.0f * t * t, Engine::RightAxis()));
    }

private:
    float _length;
    bool _backwards;
};

}  // namespace

std::shared_ptr<const UI::IKnockdownClip> CombatKnockdownClips::Fall() {
    return std::make_shared<const TipClip>(FallSeconds, false);
}

std::shared_ptr<const UI::IKnockdownClip> CombatKnockdownClips::GetUp() {
    return std::make_shared<const TipClip>(GetUpSeconds, true);
}

std::shared_ptr<const Client::CombatHitAudioCatalog> CombatKnockdownClips::HitVoices() {
    auto catalog = std::make_shared<Client::CombatHitAudioCatalog>();
    for (int i = 1; i <= 3; ++i) {
        catalog->MaleSounds.push_back("combat.voice-male-" + std::to_string(i));
        catalog->FemaleSounds.push_back("combat.voice-female-" + std::to_string(i));
    }
    return catalog;
}

}  // namespace Quorvane::Pellowick::Features::Combat::Scene
