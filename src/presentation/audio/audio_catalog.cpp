/*
 * Holds the sound and scene music lists as given and checks them only when BuildLookup runs.
 * FindSceneMusic searches the raw list and does not depend on that check.
 */
#include "presentation/audio/audio_catalog.hpp"

#include <cmath>
#include <set>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/playback/audio_playback_request.hpp"

namespace Quorvane::Pellowick::Audio {

AudioCatalog::AudioCatalog(std::vector<Entry> sounds, std::vector<SceneMusic> sceneMusic)
    : _sounds(std::move(sounds)), _sceneMusic(std::move(sceneMusic)) {}

AudioCatalog::ClipLookup AudioCatalog::BuildLookup() const {
    ClipLookup clips;
    for (const auto& entry : _sounds) {
        // The emplace runs last, so only a valid id with a clip is inserted; a false result means
        // the id was already there.
        if (!AudioPlaybackRequest::ValidId(entry.Id) || !entry.Clip || !clips.emplace(entry.Id, entry.Clip).second) {
            throw Foundation::InvalidOperationError("Audio catalog contains missing or duplicate sound definitions.");
        }
    }
    std::set<std::string, std::less<>> scenes;
    for (const auto& music : _sceneMusic) {
        // Scene music is checked after all sounds are in the map, so the order of the two lists
        // does not matter.
        const bool valid = !Foundation::Text::IsNullOrWhiteSpace(music.SceneId) &&
                           scenes.insert(music.SceneId).second && clips.contains(music.SoundId) &&
                           std::isfinite(music.Volume) && music.Volume >= 0.0f && music.Volume <= 1.0f;
        if (!valid) {
            throw Foundation::InvalidOperationError("Audio catalog contains invalid scene music.");
        }
    }
    return clips;
}

// Compares names exactly, including case.
const AudioCatalog::SceneMusic* AudioCatalog::FindSceneMusic(std::string_view sceneId) const noexcept {
    for (const auto& music : _sceneMusic) {
        if (music.SceneId == sceneId) {
            return &music;
        }
    }
    return nullptr;
}

}  // namespace Quorvane::Pellowick::Audio
