/*
 * Builds sound requests and checks them, as two separate steps. Each factory starts from the
 * default request and sets only what its operation uses, leaving the rest at values that pass the
 * checks, but validates nothing itself. IsValid applies its volume, position and distance checks
 * to every operation, so even a field the operation does not use can make a request invalid.
 */
#include "core/playback/audio_playback_request.hpp"

#include <cmath>
#include <utility>

#include "core/playback/playback_ids.hpp"

namespace Quorvane::Pellowick::Audio {

namespace {

// Both limits are inclusive. As MinDistance may not exceed MaxDistance, together they bound both
// fields.
constexpr float MinimumDistance = 0.01f;
constexpr float MaximumDistance = 10'000.0f;

}  // namespace

AudioPlaybackRequest AudioPlaybackRequest::Sfx2D(std::string id, float volume) {
    AudioPlaybackRequest request;
    request.Operation = AudioOperation::Sfx2D;
    request.SoundId = std::move(id);
    request.Volume = volume;
    return request;
}

AudioPlaybackRequest AudioPlaybackRequest::Sfx3D(std::string id, float x, float y, float z, float volume,
                                                 float minDistance, float maxDistance) {
    AudioPlaybackRequest request;
    request.Operation = AudioOperation::Sfx3D;
    request.SoundId = std::move(id);
    request.X = x;
    request.Y = y;
    request.Z = z;
    request.Volume = volume;
    request.MinDistance = minDistance;
    request.MaxDistance = maxDistance;
    return request;
}

AudioPlaybackRequest AudioPlaybackRequest::Music(std::string id, bool loop, float volume) {
    AudioPlaybackRequest request;
    request.Operation = AudioOperation::Music;
    request.SoundId = std::move(id);
    request.Loop = loop;
    request.Volume = volume;
    return request;
}

AudioPlaybackRequest AudioPlaybackRequest::StopMusic() {
    AudioPlaybackRequest request;
    request.Operation = AudioOperation::StopMusic;
    return request;
}

bool AudioPlaybackRequest::ValidId(std::string_view id) noexcept { return Playback::IsValidPlaybackId(id); }

bool AudioPlaybackRequest::IsValid() const noexcept {
    // The enum can hold any 32-bit value, such as 4 from a cast. A new operation must be listed
    // here or its requests are refused.
    switch (Operation) {
        case AudioOperation::Sfx2D:
        case AudioOperation::Sfx3D:
        case AudioOperation::Music:
        case AudioOperation::StopMusic:
            break;
        default:
            return false;
    }
    if (Operation != AudioOperation::StopMusic && !ValidId(SoundId)) {
        return false;
    }
    // NaN compares false with both bounds, so without the finite check it would pass.
    if (!std::isfinite(Volume) || Volume < 0.0f || Volume > 1.0f) {
        return false;
    }
    if (!Playback::IsValidPlaybackPosition(X, Y, Z)) {
        return false;
    }
    if (!std::isfinite(MinDistance) || !std::isfinite(MaxDistance) || MinDistance < MinimumDistance ||
        MinDistance > MaxDistance || MaxDistance > MaximumDistance) {
        return false;
    }
    // Without Loop any operation passes; with it, only Music does.
    return !Loop || Operation == AudioOperation::Music;
}

}  // namespace Quorvane::Pellowick::Audio
