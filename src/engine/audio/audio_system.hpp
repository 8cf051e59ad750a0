#pragma once

// The audio state of one engine instance: the global pause and the listener.
// Sources play on the engine's real time (the unscaled frame time): each
// playing source advances at the start of every frame (the Input slot), so a
// sound started in one frame has played that frame's successors' time. While
// the global pause is on no source advances, and playing sources stay playing.

#include <cstddef>
#include <vector>

#include "engine/audio/audio_listener.hpp"
#include "engine/core/object_ref.hpp"

namespace Quorvane::Pellowick::Engine {

class Logger;

class AudioSystem {
public:
    explicit AudioSystem(const Logger& log) : _log(log) {}
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    bool GlobalPause() const noexcept { return _globalPause; }
    void SetGlobalPause(bool paused) noexcept { _globalPause = paused; }

    // The listener that hears the scene: the first enabled one, or null. Enabling
    // a second one logs a warning; it is heard only once the first goes.
    AudioListener* Listener() const noexcept;
    std::size_t EnabledListenerCount() const noexcept;

private:
    friend class AudioListener;
    void Register(AudioListener& listener);
    void Unregister(const AudioListener& listener) noexcept;

    const Logger& _log;
    std::vector<ObjectRef<AudioListener>> _listeners;
    bool _globalPause = false;
};

}  // namespace Quorvane::Pellowick::Engine
