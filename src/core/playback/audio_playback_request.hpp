#pragma once

// What to play: one sound request, shared by host code that sends it, the
// session router that carries it and the audio manager that plays it.

#include <cstdint>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Audio {

enum class AudioOperation : std::int32_t {
    Sfx2D = 0,      // non-positional effect
    Sfx3D = 1,      // positional effect
    Music = 2,      // base music
    StopMusic = 3,  // no sound id needed
};

struct AudioPlaybackRequest {
    AudioOperation Operation = AudioOperation::Sfx2D;
    std::string SoundId;
    float Volume = 1.0f;
    bool Loop = false;
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    float MinDistance = 1.0f;
    float MaxDistance = 25.0f;

    static AudioPlaybackRequest Sfx2D(std::string id, float volume = 1.0f);
    static AudioPlaybackRequest Sfx3D(std::string id, float x, float y, float z, float volume = 1.0f,
                                      float minDistance = 1.0f, float maxDistance = 25.0f);
    static AudioPlaybackRequest Music(std::string id, bool loop = true, float volume = 1.0f);
    static AudioPlaybackRequest StopMusic();

    static bool ValidId(std::string_view id) noexcept;

    // Checks, in order: a defined operation; a valid sound id unless StopMusic; a
    // finite volume in [0, 1]; a finite position within 100,000 on each axis;
    // 0.01 <= MinDistance <= MaxDistance <= 10,000, both finite; Loop only with Music.
    bool IsValid() const noexcept;

    friend bool operator==(const AudioPlaybackRequest&, const AudioPlaybackRequest&) = default;
};

}  // namespace Quorvane::Pellowick::Audio
