#include "app/controller/game_scene_scope.hpp"

#include <algorithm>
#include <utility>

#include "app/controller/development_console_bootstrap.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

// Holds the scene's effect player as long as the scene's objects stand: it goes with them (at the end of the frame
// its scene was unloaded in), after every one of them was disabled and destroyed.
class SceneEffectsKeeper final : public Engine::Component {
public:
    explicit SceneEffectsKeeper(std::shared_ptr<VisualEffects::VisualEffectPlayer> effects)
        : _effects(std::move(effects)) {}

private:
    std::shared_ptr<VisualEffects::VisualEffectPlayer> _effects;
};

}  // namespace

void GameSceneGroup::ReleaseState(State& state, std::vector<std::exception_ptr>& failures) {
    if (state.Released) return;
    state.Released = true;
    state.Ticks.clear();
    auto releases = std::exchange(state.Releases, {});
    for (auto action = releases.rbegin(); action != releases.rend(); ++action) {
        try {
            if (*action) (*action)();
        } catch (...) {
            failures.push_back(std::current_exception());
        }
    }
}

GameSceneGroup& GameSceneGroup::operator=(GameSceneGroup&& other) noexcept {
    if (this != &other) {
        try {
            Release();
        } catch (const std::exception&) {
            // Replacing a handle only cleans up what it held.
        }
        _state = std::move(other._state);
    }
    return *this;
}

GameSceneGroup::~GameSceneGroup() {
    try {
        Release();
    } catch (const std::exception&) {
        // A destructor only cleans up; the failures were Release's to raise.
    }
}

void GameSceneGroup::Release() {
    if (!_state) return;
    std::vector<std::exception_ptr> failures;
    ReleaseState(*_state, failures);
    if (!failures.empty()) {
        throw Foundation::AggregateError(GameSceneScope::CleanupFailedMessage, std::move(failures));
    }
}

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
        _effects = std::make_shared<VisualEffects::VisualEffectPlayer>(
            _engine, _scene, EffectSlots, settings.empty() ? nullptr : settings.front()->Effects());
        auto& keeper = _scene.CreateObject("[Scene Effects]");
        keeper.SetActive(false);
        keeper.AddComponent<SceneEffectsKeeper>(_effects);
        AddRelease([this] {
            if (_effects) _effects->Dispose();
        });
        (void)BindUiBindings();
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

GameSceneGroup GameSceneScope::BindLater(const std::vector<GameSceneBinder>& binders) {
    if (_disposed) throw Foundation::ObjectDisposedError("GameSceneScope");
    if (!_bound) throw Foundation::InvalidOperationError(NotBoundMessage);
    auto state = std::make_shared<GameSceneGroup::State>();
    std::erase_if(_groups, [](const auto& group) { return group->Released; });
    _groups.push_back(state);
    _releaseTo = &state->Releases;
    _tickTo = &state->Ticks;
    try {
        for (const GameSceneBinder& binder : binders) binder(*this);
    } catch (...) {
        const auto failure = std::current_exception();
        _releaseTo = &_release;
        _tickTo = &_ticks;
        std::vector<std::exception_ptr> dropped;  // the binder's failure is the one raised
        GameSceneGroup::ReleaseState(*state, dropped);
        std::erase(_groups, state);
        std::rethrow_exception(failure);
    }
    _releaseTo = &_release;
    _tickTo = &_ticks;
    return GameSceneGroup(std::move(state));
}

namespace {

bool SameLife(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

std::vector<Ui::InGameUiRoot*> GameSceneScope::BindUiBindings(const std::function<void(Ui::InGameUiRoot&)>& bound) {
    std::erase_if(_boundUi, [](const auto& life) { return life.expired(); });
    std::vector<Ui::InGameUiRoot*> roots;
    for (Ui::InGameUiSceneBinding* binding : _scene.FindComponents<Ui::InGameUiSceneBinding>()) {
        const auto life = binding->LifeToken();
        if (std::ranges::any_of(_boundUi, [&life](const auto& known) { return SameLife(known, life); })) continue;
        _boundUi.push_back(life);
        Engine::ObjectRef<Ui::InGameUiSceneBinding> kept(binding);
        AddRelease([this, kept, life] {
            std::erase_if(_boundUi, [&life](const auto& known) { return SameLife(known, life); });
            if (auto* alive = kept.Get(); alive != nullptr && alive->Root() != nullptr) alive->Root()->Release();
        });
        binding->Bind(_audio);
        if (auto* root = binding->Root()) {
            roots.push_back(root);
            if (bound) bound(*root);
        }
    }
    return roots;
}

Ui::InGameUiRoot* GameSceneScope::SingleUiRoot() const {
    const auto bindings = _scene.FindComponents<Ui::InGameUiSceneBinding>();
    return bindings.size() == 1 ? bindings.front()->Root() : nullptr;
}

void GameSceneScope::Tick(float scaledDeltaTime) {
    if (_disposed || !_bound) return;
    if (_effects) _effects->Tick(scaledDeltaTime);
    for (const auto& tick : _ticks) tick(scaledDeltaTime);
    // A tick may release its group (or another): each group's ticks are read as they stand.
    for (const auto& group : std::vector<std::shared_ptr<GameSceneGroup::State>>(_groups)) {
        for (std::size_t index = 0; !group->Released && index < group->Ticks.size(); ++index) {
            auto tick = group->Ticks[index];
            tick(scaledDeltaTime);
        }
    }
}

void GameSceneScope::Dispose() {
    if (_disposed) return;
    _disposed = true;
    std::vector<std::exception_ptr> failures;
    for (auto group = _groups.rbegin(); group != _groups.rend(); ++group) {
        GameSceneGroup::ReleaseState(**group, failures);
    }
    _groups.clear();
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
