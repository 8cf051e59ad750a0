#pragma once

// The game's packaged sounds: one recipe per sound id the game's callers play (the interface cues, the checkout,
// construction, orders, traffic, inventory, cleaning and combat sounds, the boss phone, speech pops, the dog's
// bark, the drones, the radio's tracks and the scenes' music), and the catalog built from them with the scene
// music of the lobby and the store. Clips are named by their sound id; a backend finds their samples under that
// name.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "presentation/audio/audio_catalog.hpp"
#include "presentation/audio/sound_synthesis.hpp"

namespace Quorvane::Pellowick::Audio {

struct GameSounds {
    static constexpr std::int32_t SampleRate = 22050;
    static constexpr std::string_view LobbyScene = "Lobby";
    static constexpr std::string_view StoreScene = "StorePrototype";
    static constexpr std::string_view LobbyMusic = "music.lobby";
    static constexpr std::string_view StoreMusic = "music.store";

    // Every recipe, in a fixed order; ids are unique and valid sound ids.
    static const std::vector<SoundRecipe>& Recipes();
    // The recipe of `id`, or null.
    static const SoundRecipe* Find(std::string_view id) noexcept;
    // The ids the game's code and content play by id; the catalog holds each of them.
    static std::span<const std::string_view> PlayedIds() noexcept;
    // A catalog with one clip per recipe (named by its id, as long as the rendered sound) and the scene music:
    // the lobby's and the store's own loops.
    static std::shared_ptr<const AudioCatalog> CreateCatalog();
    // The clip of `id` in `catalog`, or null (callers that hold a clip themselves, as the phone and the radio do).
    static std::shared_ptr<Engine::AudioClip> FindClip(const AudioCatalog& catalog, std::string_view id);
};

}  // namespace Quorvane::Pellowick::Audio
