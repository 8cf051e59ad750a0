#pragma once

// The window's sounds: the game's packaged audio catalog installed in the engine bridge, every clip's samples
// handed to the desktop backend's mixer (the WAV files the build rendered, or the clip's recipe rendered here
// when its file is missing), and a line for each scene music the player starts to hear, measured from the
// mixer's own output over the second after it started.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/desktop/desktop_backend.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {
class DesktopAudio;
}

namespace Quorvane::Pellowick::Apps::Game {

class GameAudio {
public:
    // Where the build rendered the sounds.
    static std::filesystem::path SoundsDirectory();

    // Loads the samples into the backend's audio (when it has one) and initialises the bridge's audio service
    // with the catalog; then reports the music heard from the frames on.
    GameAudio(Engine::EngineInstance& engine, Runtime::GameRuntimeBehaviour& bridge,
              Engine::Desktop::DesktopBackend& backend, std::filesystem::path sounds = SoundsDirectory());
    GameAudio(const GameAudio&) = delete;
    GameAudio& operator=(const GameAudio&) = delete;

    // Clips whose samples came from their files, and those rendered from their recipes instead.
    int LoadedFromFiles() const noexcept { return _fromFiles; }
    int RenderedHere() const noexcept { return _rendered; }

private:
    void OnFrame();
    // Prints the music's level over the output mixed since it started, once at least `atLeastSeconds` were.
    void Report(Engine::Desktop::DesktopAudio& audio, double atLeastSeconds);

    Runtime::GameRuntimeBehaviour& _bridge;
    Engine::Desktop::DesktopBackend& _backend;
    Foundation::Subscription _frame;
    std::string _heard;      // the music last reported or being measured
    bool _measuring = false;
    std::uint64_t _startFrames = 0;
    double _startSquares = 0.0;
    int _fromFiles = 0;
    int _rendered = 0;
};

}  // namespace Quorvane::Pellowick::Apps::Game
