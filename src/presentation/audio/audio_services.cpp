/*
 * Plays a sound by id without a position; the null test comes first, so callers without a service
 * get false.
 */
#include "presentation/audio/audio_services.hpp"

#include <utility>

namespace Quorvane::Pellowick::Audio {

bool AudioPlaybackExtensions::PlaySound(IAudioPlayback* audio, std::string soundId, float volume) {
    return audio != nullptr && audio->PlayLocal(AudioPlaybackRequest::Sfx2D(std::move(soundId), volume));
}

}  // namespace Quorvane::Pellowick::Audio
