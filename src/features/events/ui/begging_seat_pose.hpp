#pragma once

// The body of a player seated at a begging stall, on every device: it takes over the humanoid animator, plays one
// looping clip advanced by hand, and corrects the pose. At an ordinary stall the hands are pressed together as in
// prayer; in performance mode the feet stay on the ground and the hands meet where the clap curve says.
//
// The engine's bodies carry the main humanoid bones only and their meshes are not readable, so the pose works
// from bone positions: hands are brought to 0.04 × the body's scale apart (palms are not turned without finger
// bones), and the feet's lowest point is the foot bones'.

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "engine/animation/animator.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Features::Begging::Client {

// A clip the pose samples: it puts the animator's bones where the clip has them at a time.
class IBeggingPoseClip {
public:
    virtual ~IBeggingPoseClip() = default;
    virtual float Length() const = 0;
    virtual void Sample(Engine::Animation::Animator& animator, float seconds) const = 0;
};

class BeggingSeatPose {
public:
    using ClapCurve = std::function<float(float normalizedTime)>;

    // ArgumentError "Performance needs a humanoid and animation." for a missing or non-humanoid animator, or a
    // missing clip or one of length 0 or less. `ground` is the stall's performance ground (none: the body's own
    // height); a clap curve only in performance mode.
    BeggingSeatPose(Engine::Animation::Animator* animator, std::shared_ptr<const IBeggingPoseClip> clip,
                    bool prayerHands, Engine::Transform* ground, ClapCurve clap);
    BeggingSeatPose(const BeggingSeatPose&) = delete;
    BeggingSeatPose& operator=(const BeggingSeatPose&) = delete;
    ~BeggingSeatPose() { Dispose(); }

    void Tick(float deltaSeconds);
    bool IsPraying() const noexcept { return _active; }
    // Ends the pose and gives the animator back its controller, root motion, culling and enabled flag.
    void Dispose();

    static constexpr float BoneGap = 0.04f;

private:
    using Bone = Engine::Animation::HumanBone;

    Engine::Transform* BoneOf(Bone bone) const;
    void JoinHands();
    void GroundFeet();
    void MatchClap();
    void MoveArm(Bone upper, Bone lower, Bone hand, Engine::Vec3 offset);

    Engine::ObjectRef<Engine::Animation::Animator> _animator;
    std::shared_ptr<const IBeggingPoseClip> _clip;
    bool _prayerHands;
    Engine::Transform* _ground;
    ClapCurve _clap;
    bool _active = true;
    float _time = 0.0f;
    Engine::Vec3 _groundOffset{0.0f};
    std::shared_ptr<const Engine::Animation::AnimatorController> _savedController;
    bool _savedRootMotion = false;
    bool _savedEnabled = true;
    Engine::Animation::AnimatorCullingMode _savedCulling{};
};

}  // namespace Quorvane::Pellowick::Features::Begging::Client
