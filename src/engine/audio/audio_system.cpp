/*
 * Tracks the enabled listeners of one engine in the order they were enabled. Listeners add and
 * remove themselves from OnEnable and OnDisable, and the oldest live entry is the one heard.
 * Entries are weak, so lookups skip dead ones and the list is swept whenever it changes.
 */
#include "engine/audio/audio_system.hpp"

#include <algorithm>
#include <string>

#include "engine/audio/audio_listener.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/log.hpp"

namespace Quorvane::Pellowick::Engine {

AudioListener* AudioSystem::Listener() const noexcept {
    for (const auto& listener : _listeners) {
        if (AudioListener* alive = listener.Get()) {
            return alive;
        }
    }
    return nullptr;
}

std::size_t AudioSystem::EnabledListenerCount() const noexcept {
    return static_cast<std::size_t>(
        std::count_if(_listeners.begin(), _listeners.end(), [](const auto& listener) { return listener.IsAlive(); }));
}

void AudioSystem::Register(AudioListener& listener) {
    // Dead entries go first, because the size below decides on the warning and is the number it
    // prints.
    std::erase_if(_listeners, [](const auto& entry) { return !entry.IsAlive(); });
    // Added at the back: a listener that is disabled and enabled again loses its turn to those
    // enabled meanwhile.
    _listeners.emplace_back(&listener);
    if (_listeners.size() > 1) {
        _log.Warning("Audio",
                     "There are " + std::to_string(_listeners.size()) +
                         " audio listeners enabled; only the first one is heard.",
                     &listener);
    }
}

void AudioSystem::Unregister(const AudioListener& listener) noexcept {
    std::erase_if(_listeners, [&listener](const auto& entry) { return !entry.IsAlive() || entry.Get() == &listener; });
}

void AudioListener::OnEnable() { GetEngine().Audio().Register(*this); }

void AudioListener::OnDisable() { GetEngine().Audio().Unregister(*this); }

}  // namespace Quorvane::Pellowick::Engine
