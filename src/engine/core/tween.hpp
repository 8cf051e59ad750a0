#pragma once

// Tweens and delayed calls, advanced once per frame in the Tweens slot by the
// frame's scaled delta (or its unscaled delta for SetUnscaled tweens), times the
// tween's own time scale. Deterministic under a stepped clock.
//
// - A tween created before the slot runs advances in that frame; one created
//   while the slot runs starts with the next frame. Start values are read when
//   the tween starts (after its delay).
// - Loops: 1 by default; -1 repeats forever. Restart begins each loop from the
//   start value, Yoyo runs every second loop backwards.
// - A linked tween is killed, without completing, at its first update after its
//   link target is destroyed (or, with KillOnDisable, is inactive or disabled).
// - OnComplete runs when the last loop ends; OnKill runs once whenever the tween
//   ends: completed, killed or dropped for its link.
// - A tween added to a sequence is driven by the sequence only.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/easing.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"

namespace Quorvane::Pellowick::Engine {

class Component;
class SceneObject;
class Transform;
class TweenSystem;

enum class LoopType { Restart, Yoyo };
enum class LinkBehaviour { KillOnDestroy, KillOnDisable };

namespace detail {
class TweenState;
class SequenceState;
}  // namespace detail

// A handle to a tween; copies share it. An empty handle does nothing.
class Tween {
public:
    Tween() = default;

    bool IsValid() const noexcept { return _state != nullptr; }
    // Not yet ended (neither completed nor killed).
    bool IsActive() const noexcept;
    bool IsComplete() const noexcept;
    // One loop, without the delay.
    double Duration() const noexcept;
    // Time advanced so far, the delay included.
    double Elapsed() const noexcept;

    Tween& SetEase(Ease ease);
    Tween& SetUnscaled(bool unscaled = true);
    // `loops` is -1 (forever) or at least 1; raises ArgumentOutOfRangeError naming "loops".
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetDelay(double seconds);
    Tween& SetTimeScale(double timeScale);
    Tween& SetLink(const SceneObject& target, LinkBehaviour behaviour = LinkBehaviour::KillOnDestroy);
    Tween& SetLink(const Component& target, LinkBehaviour behaviour = LinkBehaviour::KillOnDestroy);
    Tween& OnUpdate(std::function<void()> callback);
    Tween& OnComplete(std::function<void()> callback);
    Tween& OnKill(std::function<void()> callback);

    // Ends the tween; with `complete` (finite tweens) it first jumps to its end,
    // running OnComplete. Nothing for an ended tween or one inside a sequence.
    void Kill(bool complete = false);

protected:
    friend class TweenSystem;
    friend class Sequence;
    explicit Tween(std::shared_ptr<detail::TweenState> state) : _state(std::move(state)) {}
    std::shared_ptr<detail::TweenState> _state;
};

// Tweens, intervals and callbacks placed on one timeline. Built before it first
// updates; a started sequence refuses changes (InvalidOperationError).
class Sequence final : public Tween {
public:
    Sequence() = default;

    // After everything placed so far.
    Sequence& Append(Tween tween);
    // At the start of the last appended or inserted item.
    Sequence& Join(Tween tween);
    Sequence& Insert(double atSeconds, Tween tween);
    Sequence& AppendInterval(double seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(double atSeconds, std::function<void()> callback);

private:
    friend class TweenSystem;
    explicit Sequence(std::shared_ptr<detail::SequenceState> state);
    detail::SequenceState& State() const;
};

class TweenSystem {
public:
    // Receives the errors of callbacks; the update goes on.
    using ErrorReporter = std::function<void(std::exception_ptr)>;

    explicit TweenSystem(ErrorReporter reporter);
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;
    ~TweenSystem();

    // Moves a value from its current reading to `end` over `duration` seconds.
    // Raises ArgumentNullError for a missing getter or setter and
    // ArgumentOutOfRangeError naming "duration" for a negative or non-finite one.
    Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, double duration);
    Tween To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 end, double duration);
    Tween To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end, double duration);
    Tween To(std::function<Vec4()> getter, std::function<void(Vec4)> setter, Vec4 end, double duration);
    // Rotations travel the shorter arc.
    Tween To(std::function<Quat()> getter, std::function<void(Quat)> setter, Quat end, double duration);
    Tween FromTo(float from, float to, double duration, std::function<void(float)> setter);
    Sequence CreateSequence();
    // Runs `callback` after `seconds` of scaled (or unscaled) time.
    Tween DelayedCall(double seconds, std::function<void()> callback, bool unscaled = false);

    // Transform tweens, linked to the transform's object.
    Tween LocalMove(Transform& transform, Vec3 end, double duration);
    Tween Move(Transform& transform, Vec3 end, double duration);
    Tween LocalRotate(Transform& transform, Quat end, double duration);
    Tween LocalScale(Transform& transform, Vec3 end, double duration);

    // Kills every running tween linked to `target`; returns how many.
    std::size_t KillLinked(const EngineObject& target, bool complete = false);
    std::size_t ActiveCount() const noexcept;

    // Driven by the engine once per frame.
    void Update(double scaledDelta, double unscaledDelta);

private:
    template <class T>
    Tween MakeValue(std::function<T()> getter, std::function<void(T)> setter, T end, double duration);
    void Track(const std::shared_ptr<detail::TweenState>& state);

    ErrorReporter _reporter;
    std::vector<std::shared_ptr<detail::TweenState>> _active;
};

}  // namespace Quorvane::Pellowick::Engine
