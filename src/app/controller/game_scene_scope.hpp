#pragma once

// One bound scene: the connections made to the scene's components, each with the action that undoes it, the
// scene's effect player, its UI bindings bound with the application audio (each UI root released again), the
// development consoles bound with the application's recording mode, and the application's own binders. A scene filled after it was bound (a store built into it) gets a later group of
// binders, bound into the same scope and released on its own (before what it bound goes) or with the scope.
// Disposing the scope undoes the connections in the reverse order: the later groups first, the newest leading.
// Components are found (inactive ones too), never registered. Main thread only.

#include <exception>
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

namespace Quorvane::Pellowick::Ui {
class InGameUiRoot;
}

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

// An application binding run on every bound scene, after the scope's own (or in a later group); it registers its
// undoing with `GameSceneScope::AddRelease` and its per-frame work with `AddTick`.
using GameSceneBinder = std::function<void(GameSceneScope&)>;

// A later group of a scope's bindings (GameSceneScope::BindLater): released once, by Release, by the handle going,
// or with its scope, whichever comes first. Move only; the handle may outlive its scope.
class GameSceneGroup final {
public:
    GameSceneGroup() = default;
    GameSceneGroup(GameSceneGroup&& other) noexcept = default;
    // Releases the group held before (its failures dropped).
    GameSceneGroup& operator=(GameSceneGroup&& other) noexcept;
    GameSceneGroup(const GameSceneGroup&) = delete;
    GameSceneGroup& operator=(const GameSceneGroup&) = delete;
    // Releases (failures dropped: they were Release's to raise).
    ~GameSceneGroup();

    // Runs the group's release actions from the last to the first, once; AggregateError
    // GameSceneScope::CleanupFailedMessage when any failed (the others still ran). Nothing for an empty handle.
    void Release();
    // Bound and not yet released (by itself or with its scope).
    bool IsBound() const noexcept { return _state != nullptr && !_state->Released; }

private:
    friend class GameSceneScope;
    struct State {
        std::vector<std::function<void()>> Releases;
        std::vector<std::function<void(float)>> Ticks;
        bool Released = false;
    };
    explicit GameSceneGroup(std::shared_ptr<State> state) : _state(std::move(state)) {}
    // Runs `state`'s releases in reverse once, adding each failure to `failures`.
    static void ReleaseState(State& state, std::vector<std::exception_ptr>& failures);

    std::shared_ptr<State> _state;
};

class GameSceneScope final {
public:
    static constexpr std::int32_t EffectSlots = 16;
    static constexpr const char* MultipleSettingsMessage = "Multiple scene presentation settings.";
    static constexpr const char* CleanupFailedMessage = "Scene bindings cleanup failed.";
    static constexpr const char* NotBoundMessage = "Bind the scene before its later bindings.";

    // `recording` (the application's, outliving the scope) binds the scene's development consoles; null: none
    // is bound.
    GameSceneScope(Engine::EngineInstance& engine, Engine::Scene scene, Audio::IAudioPlayback* audio,
                   std::vector<GameSceneBinder> binders, Pellowick::Runtime::BuildModes::RecordingMode* recording = nullptr);
    GameSceneScope(const GameSceneScope&) = delete;
    GameSceneScope& operator=(const GameSceneScope&) = delete;
    ~GameSceneScope();

    // Binds once: the effect player (an inactive "[Scene Effects]" object of the scene keeps it too), every UI
    // binding (BindUiBindings), every development console with the recording mode (each released when the scope
    // goes, if it still exists), then the binders. A failure disposes the scope (undoing what was connected) and
    // is raised again. ObjectDisposedError "GameSceneScope" after disposal.
    void Bind();
    // Binds `binders` in their order as a later group of this bound scope (what they register with AddRelease and
    // AddTick is the group's). A failing binder undoes what the group bound before it and is raised again; the
    // scope's own bindings stay. InvalidOperationError NotBoundMessage before Bind; ObjectDisposedError
    // "GameSceneScope" after disposal.
    [[nodiscard]] GameSceneGroup BindLater(const std::vector<GameSceneBinder>& binders);
    // Binds the scene's UI bindings this scope has not bound yet (at Bind all of them; in a later group those the
    // store built into the scene brought), each in turn: the release of its UI root is registered first (it runs
    // only while the binding and its root still exist, and the binding may then be bound again), then it is bound
    // with the application audio (its root initialised with the binding's catalogs), then `bound` is called with
    // its root (the management actions). Answers the roots bound now. A failing binding is raised (what was
    // registered before it stays registered).
    std::vector<Ui::InGameUiRoot*> BindUiBindings(const std::function<void(Ui::InGameUiRoot&)>& bound = {});
    // The root of the scene's one UI binding; null when the scene has none or several.
    Ui::InGameUiRoot* SingleUiRoot() const;

    // The effect player, then the binders' ticks, then the later groups' in their order.
    void Tick(float scaledDeltaTime);
    // Releases the later groups still bound (the newest first), then runs the scope's own release actions from
    // the last to the first, once; AggregateError CleanupFailedMessage when any failed (the others still ran).
    void Dispose();

    // Registers an undoing action, run at disposal (or at its group's release, while a later group binds).
    void AddRelease(std::function<void()> release) { _releaseTo->push_back(std::move(release)); }
    // Registers a per-frame step with the scaled frame time (its group's while a later group binds).
    void AddTick(std::function<void(float)> tick) { _tickTo->push_back(std::move(tick)); }

    Engine::Scene BoundScene() const noexcept { return _scene; }
    Engine::EngineInstance& GameEngine() const noexcept { return _engine; }
    Audio::IAudioPlayback* AudioPlayback() const noexcept { return _audio; }
    // After Bind; null before and after disposal. Disposed with the scope, it is freed once the scope and the
    // scene's objects are both gone (what the scene's components were bound with may be asked while they go).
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
    // Where AddRelease and AddTick register: the scope's own lists, or a later group's while it binds.
    std::vector<std::function<void()>>* _releaseTo = &_release;
    std::vector<std::function<void(float)>>* _tickTo = &_ticks;
    std::vector<std::shared_ptr<GameSceneGroup::State>> _groups;
    // The life tokens of the UI bindings bound and not released yet.
    std::vector<std::weak_ptr<const void>> _boundUi;
    // Shared with a keeper in the scene: the scene's components hold the player they were bound with (a bin's
    // disposal puff, the cleaning sparkles), so it stays allocated, disposed, until the scene's objects are gone.
    std::shared_ptr<VisualEffects::VisualEffectPlayer> _effects;
    bool _bound = false;
    bool _disposed = false;
};

}  // namespace Quorvane::Pellowick::App::Controller
