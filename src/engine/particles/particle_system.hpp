#pragma once

// A particle emitter. The headless system draws nothing; it keeps the playback
// state a renderer reads: emitting or not, live particles or not, and the time
// into its cycle. It advances in the Animation slot by the scaled frame time
// (the unscaled one with UseUnscaledTime) while its object is active. A system
// that does not loop stops emitting at the end of its duration, its particles
// end with it, and its stop action runs.

#include "engine/core/component.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Engine {

enum class ParticleStopAction {
    None,
    Disable,  // deactivates the system's object
    Destroy,  // destroys the system's object
};

class ParticleSystem final : public Component {
public:
    // Seconds of one cycle; finite and positive, otherwise ArgumentOutOfRangeError naming "seconds".
    double Duration() const noexcept { return _duration; }
    void SetDuration(double seconds);
    bool Loop() const noexcept { return _loop; }
    void SetLoop(bool loop) noexcept { _loop = loop; }
    ParticleStopAction StopAction() const noexcept { return _stopAction; }
    void SetStopAction(ParticleStopAction action) noexcept { _stopAction = action; }
    bool UseUnscaledTime() const noexcept { return _useUnscaledTime; }
    void SetUseUnscaledTime(bool unscaled) noexcept { _useUnscaledTime = unscaled; }
    // Starts playing whenever the system becomes enabled (default true).
    bool PlayOnAwake() const noexcept { return _playOnAwake; }
    void SetPlayOnAwake(bool play) noexcept { _playOnAwake = play; }

    // From the start of its cycle; nothing for a system that is not active and
    // enabled. With `withChildren`, also every system below its object.
    void Play(bool withChildren = true);
    // Stops emitting; `clear` also removes the live particles.
    void Stop(bool withChildren = true, bool clear = false);
    // Removes the live particles and goes on emitting.
    void Clear(bool withChildren = true);

    bool IsPlaying() const noexcept { return _playing; }
    bool HasParticles() const noexcept { return _hasParticles; }
    double Time() const noexcept { return _time; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    template <class Action>
    void ForEach(bool withChildren, Action action);
    void Advance(double seconds);
    void Finish();

    Foundation::Subscription _frame;
    double _duration = 1.0;
    double _time = 0.0;
    ParticleStopAction _stopAction = ParticleStopAction::None;
    bool _loop = true;
    bool _useUnscaledTime = false;
    bool _playOnAwake = true;
    bool _playing = false;
    bool _hasParticles = false;
};

}  // namespace Quorvane::Pellowick::Engine
