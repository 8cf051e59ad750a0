/*
 * Turns a position on a timeline into values written and callbacks run. Seek in the base class
 * settles the delay, the end and the loop, then hands the loop number and the time within it to
 * the virtual Render. ValueTweenState writes an interpolated value there, DelayedCallState does
 * nothing until completion, and SequenceState seeks its children, which may be sequences
 * themselves. Started and Completed live in the base and decide which hooks run, so a sequence
 * moving back has to clear Completed on a child before seeking it again.
 */
#pragma once

// Engine-internal: the states behind Tween and Sequence handles. Every state is
// evaluated by Seek at a position on its timeline (the delay included), so a
// state is a function of its position; sequences also remember where they were
// to run their callbacks once per loop.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/easing.hpp"
#include "engine/core/math.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/tween.hpp"

namespace Quorvane::Pellowick::Engine {

namespace detail {

namespace tween {
// Accumulated frame deltas reach an end within this much.
inline constexpr double kEndTolerance = 1e-9;

// The factor is not clamped, so Back curves carry the value past its endpoints: from 0 to 10 with
// eased 1.1 gives 11.
template <class T>
inline T Interpolate(const T& from, const T& to, double eased) {
    return from + (to - from) * static_cast<float>(eased);
}

template <>
inline Quat Interpolate<Quat>(const Quat& from, const Quat& to, double eased) {
    // A quaternion and its negative are the same rotation; a negative dot product means the other
    // sign is nearer, and blending towards that one takes the shorter arc.
    const Quat target = glm::dot(from, to) < 0.0f ? -to : to;
    return glm::normalize(glm::slerp(from, target, static_cast<float>(eased)));
}

// Compares control blocks, not pointers, so two tokens still match after their object has died.
inline bool SameOwner(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}
}  // namespace tween

class TweenState {
public:
    TweenState() = default;
    TweenState(const TweenState&) = delete;
    TweenState& operator=(const TweenState&) = delete;
    virtual ~TweenState() = default;

    Ease EaseKind = Ease::OutQuad;
    bool Unscaled = false;
    int Loops = 1;
    LoopType Kind = LoopType::Restart;
    double Delay = 0.0;
    double TimeScale = 1.0;
    std::function<void()> UpdateCallback;
    std::function<void()> CompleteCallback;
    std::function<void()> KillCallback;

    bool HasLink = false;
    LinkBehaviour Link = LinkBehaviour::KillOnDestroy;
    std::weak_ptr<const void> LinkToken;
    // Raw pointers, read only after LinkToken is known to be unexpired. With KillOnDisable one of
    // the two must be set, because LinkComponent is used when LinkObject is null.
    const SceneObject* LinkObject = nullptr;
    const Component* LinkComponent = nullptr;

    bool Started = false;
    bool Completed = false;
    bool Killed = false;
    bool InSequence = false;
    double Position = 0.0;

    bool Ended() const noexcept { return Completed || Killed; }
    bool IsInfinite() const noexcept { return Loops < 0; }
    virtual double LoopDuration() const noexcept = 0;
    // The delay counts once, not per loop: delay 0.5, duration 2 and 3 loops give 6.5.
    double Total() const noexcept {
        return IsInfinite() ? std::numeric_limits<double>::infinity() : Delay + LoopDuration() * Loops;
    }

    bool LinkBroken() const noexcept {
        if (!HasLink) {
            return false;
        }
        if (LinkToken.expired()) {
            return true;
        }
        if (Link == LinkBehaviour::KillOnDisable) {
            return LinkObject != nullptr ? !LinkObject->ActiveInHierarchy() : !LinkComponent->IsActiveAndEnabled();
        }
        return false;
    }

    bool IsLinkedTo(const EngineObject& target) const noexcept {
        return HasLink && tween::SameOwner(LinkToken, target.LifeToken());
    }

    // Ends the tween and runs OnKill once.
    void Finish() {
        if (_finished) {
            return;
        }
        // Set before the callback runs, so a KillCallback that calls Finish again returns at once.
        _finished = true;
        Killed = true;
        if (KillCallback) {
            KillCallback();
        }
    }

    // Evaluates the tween at `position` on its timeline (the delay included).
    void Seek(double position) {
        position = std::max(0.0, position);
        const double total = Total();
        // The tolerance matters for summed deltas: ten steps of 0.1 add up to slightly less than
        // 1.0 and must still end a tween of length 1.0.
        const bool atEnd = !IsInfinite() && position >= total - tween::kEndTolerance;
        if (atEnd) {
            position = total;
        }
        Position = position;
        // Inside the delay nothing is rendered and UpdateCallback stays silent; a tween that had
        // already started is put back to its start state.
        if (!atEnd && position < Delay) {
            if (Started) {
                BeforeStart();
            }
            return;
        }
        // Rewind leaves Started set, so OnStart runs once and replayed loops reuse the start value
        // captured the first time.
        if (!Started) {
            Started = true;
            OnStart();
        }
        const double duration = LoopDuration();
        std::int64_t loop = 0;
        // This default serves the end and a zero duration, where dividing by the duration is not
        // possible.
        double raw = duration;
        if (atEnd) {
            loop = Loops - 1;
        } else if (duration > 0.0) {
            // With delay 0.5, duration 2 and position 5, local is 4.5, loop is 2 and raw is 0.5.
            // The clamp absorbs rounding at the loop edges.
            const double local = position - Delay;
            const double whole = std::floor(local / duration);
            loop = static_cast<std::int64_t>(whole);
            raw = std::clamp(local - whole * duration, 0.0, duration);
        }
        Render(loop, raw);
        if (UpdateCallback) {
            UpdateCallback();
        }
        // Completed is set before the hooks, so completion is reported once until a rewind or a
        // backward seek clears it.
        if (atEnd && !Completed) {
            Completed = true;
            OnCompleted();
            if (CompleteCallback) {
                CompleteCallback();
            }
        }
    }

    // Back to the start of the timeline, for a sequence that restarts a loop.
    virtual void Rewind() {
        Completed = false;
        Position = 0.0;
        if (Started) {
            BeforeStart();
        }
    }

protected:
    // Loops count from 0, so a yoyo runs loop 0 forward and loop 1 backward.
    bool Backward(std::int64_t loop) const noexcept { return Kind == LoopType::Yoyo && loop % 2 != 0; }

    virtual void OnStart() {}
    // `raw` is the time into loop `loop`, counted forward.
    virtual void Render(std::int64_t loop, double raw) = 0;
    // Shows the state before the start (a parent sequence moved back).
    virtual void BeforeStart() {}
    virtual void OnCompleted() {}

private:
    bool _finished = false;
};

template <class T>
class ValueTweenState final : public TweenState {
public:
    ValueTweenState(std::function<T()> getter, std::function<void(T)> setter, T end, double duration)
        : _getter(std::move(getter)), _setter(std::move(setter)), _end(end), _duration(duration) {}

    double LoopDuration() const noexcept override { return _duration; }

protected:
    // Read when the delay has passed, not at creation, so changes made to the target in between
    // are respected.
    void OnStart() override { _start = _getter(); }
    void Render(std::int64_t loop, double raw) override {
        // A zero duration jumps straight to the end value. Backward loops flip t before easing, so
        // they retrace the same curve: InQuad a quarter into such a loop uses t 0.75 and yields
        // 0.5625.
        double t = _duration > 0.0 ? raw / _duration : 1.0;
        if (Backward(loop)) {
            t = 1.0 - t;
        }
        _setter(tween::Interpolate(_start, _end, Evaluate(EaseKind, t)));
    }
    void BeforeStart() override { _setter(_start); }

private:
    std::function<T()> _getter;
    std::function<void(T)> _setter;
    T _start{};
    T _end;
    double _duration;
};

class DelayedCallState final : public TweenState {
public:
    DelayedCallState(double seconds, std::function<void()> action) : _seconds(seconds), _action(std::move(action)) {}
    double LoopDuration() const noexcept override { return _seconds; }

protected:
    void Render(std::int64_t, double) override {}
    // Runs once after the last loop, before CompleteCallback, however many loops there are.
    void OnCompleted() override { _action(); }

private:
    double _seconds;
    std::function<void()> _action;
};

class SequenceState final : public TweenState {
public:
    // Holds either a child or a callback. At counts from the start of one loop, and Fired matters
    // for callbacks alone.
    struct Item {
        double At = 0.0;
        std::shared_ptr<TweenState> Child;
        std::function<void()> Callback;
        bool Fired = false;
    };

    double LoopDuration() const noexcept override { return _duration; }

    void Place(double at, std::shared_ptr<TweenState> child) {
        // Read before the move below empties the pointer.
        const double end = at + child->Total();
        child->InSequence = true;
        _items.push_back({at, std::move(child), {}, false});
        _lastStart = at;
        _appendAt = std::max(_appendAt, end);
        _duration = std::max(_duration, end);
    }
    // Lengthens the sequence if needed but leaves the append position and the last start alone.
    void PlaceCallback(double at, std::function<void()> callback) {
        _items.push_back({at, nullptr, std::move(callback), false});
        _duration = std::max(_duration, at);
    }
    void AddInterval(double seconds) {
        _appendAt += seconds;
        _duration = std::max(_duration, _appendAt);
    }
    double AppendAt() const noexcept { return _appendAt; }
    double LastStart() const noexcept { return _lastStart; }

    void Rewind() override {
        // Must come first: the base calls BeforeStart, which renders back from the current _loop
        // and _time.
        TweenState::Rewind();
        RestartItems();
        _loop = 0;
        _time = 0.0;
    }

protected:
    void Render(std::int64_t loop, double raw) override {
        if (loop < _loop) {
            _loop = loop;  // moved back across loops under a parent sequence
        }
        while (_loop < loop) {
            // Plays the passed loop to its end, so its children finish and its pending callbacks
            // run before the next loop opens.
            RenderLoopSpan(_loop, _time, _duration);
            ++_loop;
            _time = 0.0;
            if (Kind == LoopType::Restart) {
                // Restart puts the children back to their beginning. Otherwise they stay where
                // they are, since a backward loop continues from there, and the callbacks are
                // merely armed again.
                RestartItems();
            } else {
                for (auto& item : _items) {
                    item.Fired = false;
                }
            }
            // Going from loop 0 to loop 5 finishes loop 0, jumps to loop 4, plays it whole and
            // then enters loop 5; callbacks of loops 1 to 3 do not run.
            if (loop - _loop > 1) {
                _loop = loop - 1;  // whole loops skipped in one step leave nothing new to show
            }
        }
        RenderLoopSpan(_loop, _time, raw);
        _time = raw;
    }
    void BeforeStart() override {
        RenderSpan(Backward(_loop) ? _duration - _time : _time, 0.0);
        _loop = 0;
        _time = 0.0;
    }

private:
    void RenderLoopSpan(std::int64_t loop, double fromRaw, double toRaw) {
        if (Backward(loop)) {
            // With duration 3, raw time 0 to 1 of a backward loop becomes the span 3 to 2.
            RenderSpan(_duration - fromRaw, _duration - toRaw);
        } else {
            RenderSpan(fromRaw, toRaw);
        }
    }

    void RenderSpan(double from, double to) {
        const bool forward = to >= from;
        for (auto& item : _items) {
            if (!item.Child) {
                // Callbacks run only while time moves forward. An empty span counts as forward, so
                // a callback at 0 fires on the first render.
                if (forward && !item.Fired && item.At <= to + tween::kEndTolerance) {
                    item.Fired = true;
                    item.Callback();
                }
                continue;
            }
            auto& child = *item.Child;
            const double childTotal = child.Total();
            if (forward) {
                if (to + tween::kEndTolerance < item.At) {
                    continue;
                }
                // Capping at the child's total lands it exactly on its end: a child at 1 with
                // total 2 gets local 2 when the step reaches 5. A child that already completed
                // there is not sought again, so its UpdateCallback does not keep running.
                const double local = std::min(to - item.At, childTotal);
                if (!(child.Completed && local >= childTotal)) {
                    child.Seek(local);
                }
            } else if (child.Started) {
                child.Completed = false;
                child.Seek(std::max(0.0, to - item.At));
            }
        }
    }

    void RestartItems() {
        // Goes from last to first, so when several children write the same target the start value
        // of the first one placed is written last and stands.
        for (auto it = _items.rbegin(); it != _items.rend(); ++it) {
            it->Fired = false;
            if (it->Child && it->Child->Started) {
                it->Child->Rewind();
            }
        }
    }

    std::vector<Item> _items;
    double _duration = 0.0;
    double _appendAt = 0.0;
    double _lastStart = 0.0;
    // The loop and the raw time last rendered; raw time counts forward even in a backward loop.
    std::int64_t _loop = 0;
    double _time = 0.0;
};

}  // namespace detail

}  // namespace Quorvane::Pellowick::Engine
