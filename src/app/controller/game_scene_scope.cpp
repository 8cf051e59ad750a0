#include "app/controller/game_scene_scope.hpp"

#include "app/controller/development_console_bootstrap.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/object_ref.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"

namespace Quorvane::Pellowick::App::Controller {

GameSceneScope::GameSceneScope(Engine::EngineInstance& engine, Engine::Scene scene, Audio::IAudioPlayback* audio,
                               std::vector<GameSceneBinder> binders, Pellowick::Runtime::BuildModes::RecordingMode* recording)
    : _engine(engine), _scene(std::move(scene)), _audio(audio), _binders(std::move(binders)), _recording(recording) {}

GameSceneScope::~GameSceneScope() {
    try {
        Dispose();
    } catch (const std::exception&) {
        // Disposal failures were the disposer's to report; a destructor only cleans up.
    }
}

void GameSceneScope::Bind() {
    if (_disposed) throw Foundation::ObjectDisposedError("GameSceneScope");
    if (_bound) return;
    _bound = true;
    try {
        const auto settings = _scene.FindComponents<ScenePresentationSettings>();
        if (settings.size() > 1) throw Foundation::InvalidOperationError(MultipleSettingsMessage);
        _effects = std::make_unique<VisualEffects::VisualEffectPlayer>(
            _engine, _scene, EffectSlots, settings.empty() ? nullptr : settings.front()->Effects());
        AddRelease([this] {
            if (_effects) _effects->Dispose();
        });
        for (Ui::InGameUiSceneBinding* binding : _scene.FindComponents<Ui::InGameUiSceneBinding>()) {
            Engine::ObjectRef<Ui::InGameUiSceneBinding> kept(binding);
            AddRelease([kept] {
                if (auto* alive = kept.Get(); alive != nullptr && alive->Root() != nullptr) alive->Root()->Release();
            });
            binding->Bind(_audio);
        }
        if (_recording != nullptr) {
            for (DevelopmentConsoleBootstrap* console : _scene.FindComponents<DevelopmentConsoleBootstrap>()) {
                Engine::ObjectRef<DevelopmentConsoleBootstrap> kept(console);
                AddRelease([kept] {
                    if (auto* alive = kept.Get()) alive->Release();
                });
                console->Bind(*_recording);
            }
        }
        for (const GameSceneBinder& binder : _binders) binder(*this);
    } catch (...) {
        const auto failure = std::current_exception();
        try {
            Dispose();
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }
}

void GameSceneScope::Tick(float scaledDeltaTime) {
    if (_disposed || !_bound) return;
    if (_effects) _effects->Tick(scaledDeltaTime);
    for (const auto& tick : _ticks) tick(scaledDeltaTime);
}

void GameSceneScope::Dispose() {
    if (_disposed) return;
    _disposed = true;
    std::vector<std::exception_ptr> failures;
    for (auto action = _release.rbegin(); action != _release.rend(); ++action) {
        try {
            (*action)();
        } catch (...) {
            failures.push_back(std::current_exception());
        }
    }
    _release.clear();
    _ticks.clear();
    _effects.reset();
    if (!failures.empty()) throw Foundation::AggregateError(CleanupFailedMessage, std::move(failures));
}

}  // namespace Quorvane::Pellowick::App::Controller
