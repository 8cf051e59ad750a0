#pragma once

// The packaged list of sounds: sound ids mapped to clips, and the music each
// scene starts with. Built by code or project data and added to the asset
// database; the audio manager reads it once.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/assets.hpp"
#include "engine/audio/audio_clip.hpp"

namespace Quorvane::Pellowick::Audio {

class AudioCatalog final : public Engine::Asset {
public:
    struct Entry {
        std::string Id;
        std::shared_ptr<Engine::AudioClip> Clip;
    };
    struct SceneMusic {
        std::string SceneId;  // the scene's name
        std::string SoundId;
        float Volume = 0.6f;
        bool Loop = true;
    };
    using ClipLookup = std::map<std::string, std::shared_ptr<Engine::AudioClip>, std::less<>>;

    explicit AudioCatalog(std::vector<Entry> sounds, std::vector<SceneMusic> sceneMusic = {});

    const std::vector<Entry>& Sounds() const noexcept { return _sounds; }
    const std::vector<SceneMusic>& SceneMusicEntries() const noexcept { return _sceneMusic; }

    // The clips by sound id. Raises InvalidOperationError with "Audio catalog
    // contains missing or duplicate sound definitions." for an entry with an
    // invalid or repeated id or no clip, and "Audio catalog contains invalid scene
    // music." for a scene entry with a blank or repeated scene id, a sound id that
    // is not among the sounds or a volume outside [0, 1].
    ClipLookup BuildLookup() const;
    // The first entry for the scene, or null.
    const SceneMusic* FindSceneMusic(std::string_view sceneId) const noexcept;

private:
    std::vector<Entry> _sounds;
    std::vector<SceneMusic> _sceneMusic;
};

}  // namespace Quorvane::Pellowick::Audio
