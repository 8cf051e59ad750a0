/*
 * Runs the playback clock and flags of a particle system. The frame subscription made at creation
 * feeds Advance, which moves the time only while the system plays, then wraps it for a loop or
 * ends the run through Finish. Play, Stop and Clear share ForEach, which applies one action to
 * this system or to those the child search returns.
 */
#include "engine/particles/particle_system.hpp"

#include <cmath>

#include "engine/core/engine_instance.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

void ParticleSystem::SetDuration(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0) {
        throw Foundation::ArgumentOutOfRangeError("seconds", seconds,
                                                  "A particle system's duration must be finite and positive.");
    }
    _duration = seconds;
}

template <class Action>
void ParticleSystem::ForEach(bool withChildren, Action action) {
    if (!withChildren) {
        action(*this);
        return;
    }
    for (ParticleSystem* system : Object().GetComponentsInChildren<ParticleSystem>(true)) {
        action(*system);
    }
}

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& system) {
        // Checked per system, so an inactive child is skipped while its active siblings still
        // start.
        if (!system.IsActiveAndEnabled()) {
            return;
        }
        system._playing = true;
        system._hasParticles = true;
        system._time = 0.0;
    });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    ForEach(withChildren, [clear](ParticleSystem& system) {
        system._playing = false;
        system._time = 0.0;
        if (clear) {
            system._hasParticles = false;
        }
    });
}

void ParticleSystem::Clear(bool withChildren) {
    // A playing system keeps its flag because it goes on emitting; a stopped one loses it.
    ForEach(withChildren, [](ParticleSystem& system) { system._hasParticles = system._playing; });
}

void ParticleSystem::OnCreate() {
    _frame = SubscribeFrame(FrameSlot::Animation, [this] {
        const EngineTime& time = GetEngine().Time();
        Advance(_useUnscaledTime ? time.UnscaledDeltaTime() : time.DeltaTime());
    });
}

void ParticleSystem::OnEnable() {
    if (_playOnAwake) {
        Play(false);
    }
}

void ParticleSystem::OnDisable() {
    _playing = false;
    _hasParticles = false;
    _time = 0.0;
}

void ParticleSystem::Advance(double seconds) {
    if (!_playing) {
        return;
    }
    _time += seconds;
    if (_time < _duration) {
        return;
    }
    if (_loop) {
        // Keeps the overshoot, even across several cycles: with a duration of 0.5, a time of 1.1
        // becomes 0.1. SetDuration admits no zero, which would make this NaN.
        _time = std::fmod(_time, _duration);
        return;
    }
    Finish();
}

void ParticleSystem::Finish() {
    _playing = false;
    _hasParticles = false;
    _time = 0.0;
    // The stop action comes last, so the playback state is already reset when the object is
    // deactivated or destroyed.
    switch (_stopAction) {
        case ParticleStopAction::None:
            break;
        case ParticleStopAction::Disable:
            Object().SetActive(false);
            break;
        case ParticleStopAction::Destroy:
            Object().Destroy();
            break;
    }
}

}  // namespace Quorvane::Pellowick::Engine
