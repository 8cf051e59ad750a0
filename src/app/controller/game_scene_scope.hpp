#pragma once

// One bound scene: the connections made to the scene's components, each with the action that undoes it, the
// scene's effect player, the development consoles bound with the application's recording mode, and the
// application's own binders. Disposing the scope undoes the connections in the reverse order. Components are
// found (inactive ones too), never registered. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "core/runtime/build_modes/recording_mode.hpp"
#include "engine/core/component.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene.hpp"
#include "presentation/audio/audio_manager.hpp"
#include "presentation/visual_effects/visual_effect_definition.hpp"
#include "presentation/visual_effects/visual_effect_player.hpp"

namespace Quorvane::Pellowick::App::Controller {

class GameSceneScope;

// Names the scene's visual-effect catalog; a scene holds at most one.
class ScenePresentationSettings final : public Engine::Component {
public:
    void SetEffects(std::shared_ptr<const VisualEffects::VisualEffectCatalog> effects) { _effects = std::move(effects); }
    const std::shared_ptr<const VisualEffects::VisualEffectCatalog>& Effects() const noexcept { return _effects; }

private:
    std::shared_ptr<const VisualEffects::VisualEffectCatalog> _effects;
};

// An application binding run on every bound scene, after the scope's own; it registers its undoing with
// `GameSceneScope::AddRelease`.
using GameSceneBinder = std::function<void(GameSceneScope&)>;

class GameSceneScope final {
public:
    static constexpr std::int32_t EffectSlots = 16;
    static constexpr const char* MultipleSettingsMessage = "Multiple scene presentation settings.";
    static constexpr const char* CleanupFailedMessage = "Scene bindings cleanup failed.";

    // `recording` (the application's, outliving the scope) binds the scene's development consoles; null: none
    // is bound.
    GameSceneScope(Engine::EngineInstance& engine, Engine::Scene scene, Audio::IAudioPlayback* audio,
                   std::vector<GameSceneBinder> binders, Pellowick::Runtime::BuildModes::RecordingMode* recording = nullptr);
    GameSceneScope(const GameSceneScope&) = delete;
    GameSceneScope& operator=(const GameSceneScope&) = delete;
    ~GameSceneScope();

    // Binds once: the effect player, every UI binding with the application audio, every development console with
    // the recording mode (each released when the scope goes, if it still exists), then the binders. A failure
    // disposes the scope (undoing what was connected) and is raised again. ObjectDisposedError "GameSceneScope"
    // after disposal.
    void Bind();
    // The effect player, then the binders' ticks.
    void Tick(float scaledDeltaTime);
    // Runs the release actions from the last to the first, once; AggregateError CleanupFailedMessage when any
    // failed (the others still ran).
    void Dispose();

    // Registers an undoing action, run at disposal.
    void AddRelease(std::function<void()> release) { _release.push_back(std::move(release)); }
    // Registers a per-frame step with the scaled frame time.
    void AddTick(std::function<void(float)> tick) { _ticks.push_back(std::move(tick)); }

    Engine::Scene BoundScene() const noexcept { return _scene; }
    Engine::EngineInstance& GameEngine() const noexcept { return _engine; }
    Audio::IAudioPlayback* AudioPlayback() const noexcept { return _audio; }
    // After Bind; null before and after disposal.
    VisualEffects::VisualEffectPlayer* Effects() const noexcept { return _effects.get(); }
    bool IsBound() const noexcept { return _bound; }
    bool IsDisposed() const noexcept { return _disposed; }

private:
    Engine::EngineInstance& _engine;
    Engine::Scene _scene;
    Audio::IAudioPlayback* _audio;
    std::vector<GameSceneBinder> _binders;
    Pellowick::Runtime::BuildModes::RecordingMode* _recording;
    std::vector<std::function<void()>> _release;
    std::vector<std::function<void(float)>> _ticks;
    std::unique_ptr<VisualEffects::VisualEffectPlayer> _effects;
    bool _bound = false;
    bool _disposed = false;
};

}  // namespace Quorvane::Pellowick::App::Controller
