/*
 * Creates tweens and advances them through shared state objects. A Tween is a handle to a state;
 * TweenSystem keeps the same state in its active list and, on each Update, seeks it to its old
 * position plus the frame's delta. States that belong to a sequence are skipped there and dropped
 * from the list. Order matters when building: a tween can join a sequence only while new, and a
 * sequence takes items only until it starts. Ended states stay listed until an Update removes
 * them, so other walks over the list filter them out.
 */
#include "engine/core/tween.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/detail/tween_state.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

namespace {

void CheckSeconds(double seconds, const char* name) {
    // Zero passes. The finite test is needed for NaN, which compares false with 0.0 and would slip
    // through the sign test.
    if (!std::isfinite(seconds) || seconds < 0.0) {
        throw Foundation::ArgumentOutOfRangeError(name, seconds, "The time must be finite and not negative.");
    }
}

}  // namespace

// Tween

bool Tween::IsActive() const noexcept { return _state && !_state->Ended(); }
bool Tween::IsComplete() const noexcept { return _state && _state->Completed; }
double Tween::Duration() const noexcept { return _state ? _state->LoopDuration() : 0.0; }
double Tween::Elapsed() const noexcept { return _state ? _state->Position : 0.0; }

Tween& Tween::SetEase(Ease ease) {
    if (_state) {
        _state->EaseKind = ease;
    }
    return *this;
}

Tween& Tween::SetUnscaled(bool unscaled) {
    if (_state) {
        _state->Unscaled = unscaled;
    }
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    // Checked before the handle, so a bad count raises even on an empty handle.
    if (loops == 0 || loops < -1) {
        throw Foundation::ArgumentOutOfRangeError("loops", loops, "Loops must be -1 (forever) or at least 1.");
    }
    if (_state) {
        // Loop count and delay are fixed once the tween is in a sequence; the ease and the
        // callbacks can still be set.
        if (_state->InSequence) {
            throw Foundation::InvalidOperationError("A tween inside a sequence cannot be changed.");
        }
        _state->Loops = loops;
        _state->Kind = type;
    }
    return *this;
}

Tween& Tween::SetDelay(double seconds) {
    CheckSeconds(seconds, "seconds");
    if (_state) {
        if (_state->InSequence) {
            throw Foundation::InvalidOperationError("A tween inside a sequence cannot be changed.");
        }
        _state->Delay = seconds;
    }
    return *this;
}

Tween& Tween::SetTimeScale(double timeScale) {
    // Zero is allowed and holds the tween in place, since Update then adds nothing to its
    // position.
    if (!std::isfinite(timeScale) || timeScale < 0.0) {
        throw Foundation::ArgumentOutOfRangeError("timeScale", timeScale,
                                                  "The time scale must be finite and not negative.");
    }
    if (_state) {
        _state->TimeScale = timeScale;
    }
    return *this;
}

Tween& Tween::SetLink(const SceneObject& target, LinkBehaviour behaviour) {
    if (_state) {
        _state->HasLink = true;
        _state->Link = behaviour;
        _state->LinkToken = target.LifeToken();
        _state->LinkObject = &target;
        // One of the two pointers is always cleared, so a new link replaces an earlier one of
        // either kind.
        _state->LinkComponent = nullptr;
    }
    return *this;
}

Tween& Tween::SetLink(const Component& target, LinkBehaviour behaviour) {
    if (_state) {
        _state->HasLink = true;
        _state->Link = behaviour;
        _state->LinkToken = target.LifeToken();
        _state->LinkObject = nullptr;
        _state->LinkComponent = &target;
    }
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
    if (_state) {
        _state->UpdateCallback = std::move(callback);
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (_state) {
        _state->CompleteCallback = std::move(callback);
    }
    return *this;
}

Tween& Tween::OnKill(std::function<void()> callback) {
    if (_state) {
        _state->KillCallback = std::move(callback);
    }
    return *this;
}

void Tween::Kill(bool complete) {
    if (!_state || _state->Ended() || _state->InSequence) {
        return;
    }
    auto state = _state;  // callbacks may drop the caller's handle
    // An endless tween has no end to jump to, and with a broken link the setter could write to a
    // destroyed target. In both cases the tween just ends without completing.
    if (complete && !state->IsInfinite() && !state->LinkBroken()) {
        try {
            state->Seek(state->Total());
        } catch (...) {
            // An error from the jump must not leave the tween active, or the next Update would
            // advance it again. The caller still receives the error.
            state->Finish();
            throw;
        }
    }
    state->Finish();
}

// Sequence

Sequence::Sequence(std::shared_ptr<detail::SequenceState> state) : Tween(std::move(state)) {}

// The gate for adding items: it refuses an empty handle and a sequence that has started or ended.
// The cast relies on the constructor, which takes a SequenceState.
detail::SequenceState& Sequence::State() const {
    if (!_state) {
        throw Foundation::InvalidOperationError("The sequence handle is empty.");
    }
    auto& state = static_cast<detail::SequenceState&>(*_state);
    if (state.Started || state.Ended()) {
        throw Foundation::InvalidOperationError("A sequence cannot be changed once it has started.");
    }
    return state;
}

namespace {
// Checks that a tween may enter a sequence and returns its shared state, so the caller's handle
// keeps referring to the same tween. An endless tween is refused because nothing could be placed
// after its end.
std::shared_ptr<detail::TweenState> Adoptable(const std::shared_ptr<detail::TweenState>& state) {
    if (!state) {
        throw Foundation::ArgumentNullError("tween");
    }
    if (state->InSequence || state->Started || state->Ended()) {
        throw Foundation::InvalidOperationError("Only a new tween that is in no sequence can be added to a sequence.");
    }
    if (state->IsInfinite()) {
        throw Foundation::ArgumentError("A tween that loops forever cannot be part of a sequence.", "tween");
    }
    return state;
}
}  // namespace

Sequence& Sequence::Append(Tween tween) {
    // The sequence is checked before the tween, and both before Place runs, so a refused call
    // leaves the timeline as it was.
    auto& state = State();
    state.Place(state.AppendAt(), Adoptable(tween._state));
    return *this;
}

Sequence& Sequence::Join(Tween tween) {
    auto& state = State();
    // Uses the start of the last item, not its end: after a 1 s tween appended at 0, a joined 0.5
    // s tween also begins at 0.
    state.Place(state.LastStart(), Adoptable(tween._state));
    return *this;
}

Sequence& Sequence::Insert(double atSeconds, Tween tween) {
    CheckSeconds(atSeconds, "atSeconds");
    auto& state = State();
    state.Place(atSeconds, Adoptable(tween._state));
    return *this;
}

Sequence& Sequence::AppendInterval(double seconds) {
    CheckSeconds(seconds, "seconds");
    State().AddInterval(seconds);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    // An empty function is refused here, at the call that passed it, instead of failing later when
    // the timeline reaches it.
    if (!callback) {
        throw Foundation::ArgumentNullError("callback");
    }
    auto& state = State();
    state.PlaceCallback(state.AppendAt(), std::move(callback));
    return *this;
}

Sequence& Sequence::InsertCallback(double atSeconds, std::function<void()> callback) {
    CheckSeconds(atSeconds, "atSeconds");
    if (!callback) {
        throw Foundation::ArgumentNullError("callback");
    }
    State().PlaceCallback(atSeconds, std::move(callback));
    return *this;
}

// TweenSystem

TweenSystem::TweenSystem(ErrorReporter reporter) : _reporter(std::move(reporter)) {
    // Update calls the reporter from its catch blocks; an empty one would throw there and stop the
    // remaining tweens.
    if (!_reporter) {
        throw Foundation::ArgumentNullError("reporter");
    }
}

TweenSystem::~TweenSystem() = default;

// Shared by the To overloads and FromTo. All arguments are checked before the state exists, so a
// refused call adds nothing to the active list. The getter is not called here.
template <class T>
Tween TweenSystem::MakeValue(std::function<T()> getter, std::function<void(T)> setter, T end, double duration) {
    if (!getter) {
        throw Foundation::ArgumentNullError("getter");
    }
    if (!setter) {
        throw Foundation::ArgumentNullError("setter");
    }
    CheckSeconds(duration, "duration");
    auto state = std::make_shared<detail::ValueTweenState<T>>(std::move(getter), std::move(setter), end, duration);
    // The list shares ownership with the handle, so a tween runs on even if the caller drops the
    // handle at once.
    Track(state);
    return Tween(state);
}

Tween TweenSystem::To(std::function<float()> getter, std::function<void(float)> setter, float end, double duration) {
    return MakeValue<float>(std::move(getter), std::move(setter), end, duration);
}

Tween TweenSystem::To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 end, double duration) {
    return MakeValue<Vec2>(std::move(getter), std::move(setter), end, duration);
}

Tween TweenSystem::To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end, double duration) {
    return MakeValue<Vec3>(std::move(getter), std::move(setter), end, duration);
}

Tween TweenSystem::To(std::function<Vec4()> getter, std::function<void(Vec4)> setter, Vec4 end, double duration) {
    return MakeValue<Vec4>(std::move(getter), std::move(setter), end, duration);
}

Tween TweenSystem::To(std::function<Quat()> getter, std::function<void(Quat)> setter, Quat end, double duration) {
    return MakeValue<Quat>(std::move(getter), std::move(setter), end, duration);
}

Tween TweenSystem::FromTo(float from, float to, double duration, std::function<void(float)> setter) {
    // A constant getter stands in for the current reading, so the tween starts from `from`
    // whatever the target holds.
    return MakeValue<float>([from] { return from; }, std::move(setter), to, duration);
}

Sequence TweenSystem::CreateSequence() {
    auto state = std::make_shared<detail::SequenceState>();
    Track(state);
    return Sequence(state);
}

Tween TweenSystem::DelayedCall(double seconds, std::function<void()> callback, bool unscaled) {
    CheckSeconds(seconds, "seconds");
    if (!callback) {
        throw Foundation::ArgumentNullError("callback");
    }
    auto state = std::make_shared<detail::DelayedCallState>(seconds, std::move(callback));
    state->Unscaled = unscaled;
    state->EaseKind = Ease::Linear;
    Track(state);
    return Tween(state);
}

Tween TweenSystem::LocalMove(Transform& transform, Vec3 end, double duration) {
    // The callbacks hold a plain pointer that does not keep the transform alive. The link set
    // below lets Update notice a destroyed object before it calls them; the other transform tweens
    // rely on the same.
    auto* target = &transform;
    return To(std::function<Vec3()>([target] { return target->LocalPosition(); }),
              std::function<void(Vec3)>([target](Vec3 value) { target->SetLocalPosition(value); }), end, duration)
        .SetLink(transform.Object());
}

Tween TweenSystem::Move(Transform& transform, Vec3 end, double duration) {
    auto* target = &transform;
    // SetPosition converts through the parent's pose of the moment at each step, so the path stays
    // in world space even while the parent moves.
    return To(std::function<Vec3()>([target] { return target->Position(); }),
              std::function<void(Vec3)>([target](Vec3 value) { target->SetPosition(value); }), end, duration)
        .SetLink(transform.Object());
}

Tween TweenSystem::LocalRotate(Transform& transform, Quat end, double duration) {
    auto* target = &transform;
    return To(std::function<Quat()>([target] { return target->LocalRotation(); }),
              std::function<void(Quat)>([target](Quat value) { target->SetLocalRotation(value); }), end, duration)
        .SetLink(transform.Object());
}

Tween TweenSystem::LocalScale(Transform& transform, Vec3 end, double duration) {
    auto* target = &transform;
    return To(std::function<Vec3()>([target] { return target->LocalScale(); }),
              std::function<void(Vec3)>([target](Vec3 value) { target->SetLocalScale(value); }), end, duration)
        .SetLink(transform.Object());
}

std::size_t TweenSystem::KillLinked(const EngineObject& target, bool complete) {
    std::size_t killed = 0;
    // Kill runs callbacks, and these may create tweens and grow the list. The copy keeps the
    // iteration valid and the states alive.
    const auto snapshot = _active;
    for (const auto& state : snapshot) {
        // Tested as each state is reached, because the callbacks of an earlier kill may have ended
        // a later one; that one is not counted.
        if (!state->Ended() && !state->InSequence && state->IsLinkedTo(target)) {
            Tween(state).Kill(complete);
            ++killed;
        }
    }
    return killed;
}

std::size_t TweenSystem::ActiveCount() const noexcept {
    // Ended and adopted states remain in the list until the next Update, so the list's size would
    // count too many.
    return static_cast<std::size_t>(std::count_if(
        _active.begin(), _active.end(), [](const auto& state) { return !state->Ended() && !state->InSequence; }));
}

void TweenSystem::Track(const std::shared_ptr<detail::TweenState>& state) { _active.push_back(state); }

void TweenSystem::Update(double scaledDelta, double unscaledDelta) {
    // Callbacks may create tweens during the loop. Those are not in the copy, which is why they
    // first advance in the next frame.
    const auto snapshot = _active;
    for (const auto& state : snapshot) {
        if (state->Ended() || state->InSequence) {
            continue;
        }
        // Each tween has its own try, so one failing callback is reported and the others still
        // advance.
        try {
            // Must come before Seek, which may call getters and setters on the link target.
            if (state->LinkBroken()) {
                state->Finish();
                continue;
            }
            // With a scaled delta of 0.5 s and a time scale of 0.5, the tween moves on by 0.25 s.
            const double delta = (state->Unscaled ? unscaledDelta : scaledDelta) * state->TimeScale;
            state->Seek(state->Position + delta);
        } catch (...) {
            _reporter(std::current_exception());
        }
        // Outside the first try, so a tween that completed is finished even if a callback then
        // threw. The second test leaves out a tween that a callback has already killed.
        if (state->Completed && !state->Killed) {
            try {
                state->Finish();
            } catch (...) {
                _reporter(std::current_exception());
            }
        }
    }
    // Removal waits until the loop is over. Adopted states go as well, since their sequence now
    // drives them.
    std::erase_if(_active, [](const auto& state) { return state->Ended() || state->InSequence; });
}

}  // namespace Quorvane::Pellowick::Engine
