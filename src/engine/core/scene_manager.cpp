/*
 * Queues scene loads and unloads and carries them out when RunOperations is called. A request
 * checks its arguments and returns a task; LoadNow and UnloadNow later do the work, and the
 * operation's completion source then settles that task. The manager's shared pointers own the
 * scene states while Scene handles refer to them weakly, so handles turn invalid once the manager
 * and any running call let go. Events are raised through _engine.Guarded.
 */
#include "engine/core/scene_manager.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/detail/scene_state.hpp"
#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::Engine {

namespace {
constexpr const char* kArea = "Engine";
}

SceneManager::SceneManager(EngineInstance& engine)
    : _engine(engine) {
    // Made here, not in the initialiser list: the handle counter is declared after it and initialised later.
    _persistent = std::make_shared<detail::SceneState>(engine, _nextHandle++, "[Persistent]", true);
    // Set by hand because the persistent scene does not pass through LoadNow; it is also kept out
    // of _loaded.
    _persistent->Loaded = true;
}

SceneManager::~SceneManager() = default;

void SceneManager::Register(std::string name, SceneBuilder builder) {
    if (name.empty()) {
        throw Foundation::ArgumentError("A scene needs a name.", "name");
    }
    if (!builder) {
        throw Foundation::ArgumentNullError("builder");
    }
    if (Find(name) != nullptr) {
        throw Foundation::ArgumentError("The scene \"" + name + "\" is already registered.", "name");
    }
    // Each definition has its own allocation, so the pointer held by a queued load stays valid
    // when the vector grows.
    _definitions.push_back(std::make_unique<Definition>(Definition{std::move(name), std::move(builder)}));
}

bool SceneManager::IsRegistered(std::string_view name) const noexcept { return Find(name) != nullptr; }

std::vector<std::string> SceneManager::BuildList() const {
    std::vector<std::string> names;
    names.reserve(_definitions.size());
    for (const auto& definition : _definitions) {
        names.push_back(definition->Name);
    }
    return names;
}

const SceneManager::Definition* SceneManager::Find(std::string_view name) const noexcept {
    for (const auto& definition : _definitions) {
        if (definition->Name == name) {
            return definition.get();
        }
    }
    return nullptr;
}

std::optional<Foundation::Threading::Task<Scene>> SceneManager::LoadAdditiveAsync(
    std::string_view name, Foundation::Threading::CancellationToken token) {
    const Definition* definition = Find(name);
    if (definition == nullptr) {
        _engine.Log().Warning(kArea,
                              "Scene \"" + std::string(name) + "\" is not in the build list; nothing was loaded.");
        return std::nullopt;
    }
    if (_engine.IsStarted() && !_engine.App().IsPlaying()) {
        return Foundation::Threading::Task<Scene>::FromCanceled();  // quit: no frame will run it
    }
    auto operation = std::make_shared<Operation>();
    operation->IsLoad = true;
    operation->Load = definition;
    operation->Token = std::move(token);
    // Taken before the operation is moved into the queue, because the local pointer is null
    // afterwards.
    auto task = operation->Loaded.GetTask();
    _operations.push_back(std::move(operation));
    return task;
}

std::optional<Foundation::Threading::Task<void>> SceneManager::UnloadAsync(
    Scene scene, Foundation::Threading::CancellationToken token) {
    auto state = scene._state.lock();
    if (!state || !state->Loaded || state->Persistent || state->Unloading) {
        return std::nullopt;
    }
    // Scenes waiting to be unloaded do not count. With two scenes loaded, the first request counts
    // 2 and is accepted; a request for the other then counts 1 and is refused.
    const auto remaining =
        std::count_if(_loaded.begin(), _loaded.end(), [](const auto& loaded) { return !loaded->Unloading; });
    if (remaining <= 1) {
        _engine.Log().Warning(kArea, "The last loaded scene \"" + state->Name + "\" cannot be unloaded.");
        return std::nullopt;
    }
    // Marked when asked, not when run, so that a repeated request, SetActiveScene and the count
    // above see it at once. A cancelled unload clears it again in RunOperations.
    state->Unloading = true;
    auto operation = std::make_shared<Operation>();
    operation->IsLoad = false;
    operation->Unload = state;
    operation->Token = std::move(token);
    auto task = operation->Unloaded.GetTask();
    _operations.push_back(std::move(operation));
    return task;
}

std::vector<Scene> SceneManager::LoadedScenes() const {
    std::vector<Scene> scenes;
    scenes.reserve(_loaded.size());
    for (const auto& state : _loaded) {
        scenes.push_back(Scene(state));
    }
    return scenes;
}

Scene SceneManager::LoadedAt(std::size_t index) const {
    return index < _loaded.size() ? Scene(_loaded[index]) : Scene();
}

Scene SceneManager::GetSceneByName(std::string_view name) const {
    for (const auto& state : _loaded) {
        if (state->Name == name) {
            return Scene(state);
        }
    }
    return {};
}

Scene SceneManager::ActiveScene() const { return _active ? Scene(_active) : Scene(); }

bool SceneManager::SetActiveScene(Scene scene) {
    auto state = scene._state.lock();
    if (!state || !state->Loaded || state->Persistent || state->Unloading) {
        return false;
    }
    SetActive(state);
    return true;
}

Scene SceneManager::PersistentScene() const { return Scene(_persistent); }

void SceneManager::SetActive(const std::shared_ptr<detail::SceneState>& state) {
    if (state == _active) {
        return;
    }
    // Taken before _active changes, since handlers receive both the old and the new scene.
    const Scene previous = ActiveScene();
    _active = state;
    _engine.Guarded(nullptr, [&] { _activeChangedEvent.Raise(previous, ActiveScene()); });
}

void SceneManager::RunOperations() {
    // The queue is emptied first, so a request made by a builder, callback or handler waits for
    // the next run and cannot disturb this loop.
    auto operations = std::exchange(_operations, {});
    for (auto& operation : operations) {
        if (operation->IsLoad) {
            // The token is read when the operation's turn comes, so an earlier operation in the
            // same run can still cancel this one.
            if (operation->Token.IsCancellationRequested()) {
                operation->Loaded.TrySetCanceled();
                continue;
            }
            try {
                const Scene scene = LoadNow(*operation->Load);
                operation->Loaded.TrySetResult(scene);
            } catch (...) {
                // A failure goes both to the engine and to the task, and the loop carries on with
                // the next operation.
                const auto error = std::current_exception();
                _engine.Report(error);
                operation->Loaded.TrySetException(error);
            }
        } else {
            auto state = operation->Unload.lock();
            if (operation->Token.IsCancellationRequested()) {
                if (state) {
                    state->Unloading = false;
                }
                operation->Unloaded.TrySetCanceled();
                continue;
            }
            // A scene that is already gone needs no work, and its task still completes
            // successfully.
            if (state && state->Loaded) {
                UnloadNow(state);
            }
            operation->Unloaded.TrySetResult();
        }
    }
}

Scene SceneManager::LoadNow(const Definition& definition) {
    // The number is used up even when the build fails.
    auto state = std::make_shared<detail::SceneState>(_engine, _nextHandle++, definition.Name, false);
    state->Building = true;
    try {
        definition.Build(Scene(state));
    } catch (...) {
        state->Building = false;
        // The state is not yet in _loaded, so removing its roots is all the clean-up needed before
        // the error travels on.
        DestroyRoots(*state);
        throw;
    }
    state->Building = false;
    // Listed before activation, so component callbacks already find the scene in LoadedScenes,
    // although IsLoaded stays false until they have run.
    _loaded.push_back(state);
    // Walks weak handles rather than state->Roots, which callbacks may change by creating, moving
    // or destroying roots.
    std::vector<ObjectRef<SceneObject>> roots;
    for (const auto& root : state->Roots) {
        roots.emplace_back(root.get());
    }
    for (const auto& root : roots) {
        // Skips a root that an earlier root's callbacks destroyed or moved to another scene.
        if (SceneObject* object = root.Get(); object != nullptr && object->_scene == state.get()) {
            object->SyncActivation();
        }
    }
    state->Loaded = true;
    // The first scene to load becomes active before Loaded is raised; later loads leave the active
    // scene alone.
    if (!_active) {
        SetActive(state);
    }
    const Scene scene(state);
    _engine.Guarded(nullptr, [&] { _loadedEvent.Raise(scene); });
    return scene;
}

void SceneManager::UnloadNow(const std::shared_ptr<detail::SceneState>& state) {
    // The active role moves on before any object is destroyed. With A, B and C loaded, A active
    // and both A and B unloading, it goes to C.
    if (_active == state) {
        const auto next = std::find_if(_loaded.begin(), _loaded.end(),
                                       [&](const auto& loaded) { return loaded != state && !loaded->Unloading; });
        SetActive(next != _loaded.end() ? *next : nullptr);
    }
    DestroyRoots(*state);
    // The caller's own shared pointer keeps the state alive here, so Unloaded handlers can still
    // read the scene's name. For the same reason `state` must not refer to an element of _loaded.
    std::erase(_loaded, state);
    state->Loaded = false;
    const Scene scene(state);
    _engine.Guarded(nullptr, [&] { _unloadedEvent.Raise(scene); });
}

void SceneManager::DestroyRoots(detail::SceneState& state) {
    // Callbacks may create objects in the scene while it empties: repeat until it stays empty.
    for (int round = 0; round < 16 && !state.Roots.empty(); ++round) {
        std::vector<ObjectRef<SceneObject>> roots;
        for (const auto& root : state.Roots) {
            roots.emplace_back(root.get());
        }
        // Destroying one root may destroy a later one through its callbacks; the weak handle then
        // reads null and is skipped.
        for (const auto& root : roots) {
            if (SceneObject* object = root.Get()) {
                object->DestroyImmediate();
            }
        }
    }
    // Reached after at most 16 rounds. Roots that callbacks kept creating until then are handed
    // over without another DestroyImmediate, which bounds the loop.
    for (auto& root : state.Roots) {
        _engine.Bury(std::move(root));
    }
    state.Roots.clear();
}

void SceneManager::DestroyEverything() {
    // Walks a copy because callbacks may change _loaded; persistent objects go last.
    for (const auto& state : std::vector<std::shared_ptr<detail::SceneState>>(_loaded)) {
        DestroyRoots(*state);
    }
    DestroyRoots(*_persistent);
}

void SceneManager::CancelOperations() {
    // Detached first, so that a continuation asking for another load does not change the list
    // being walked.
    auto operations = std::exchange(_operations, {});
    for (auto& operation : operations) {
        if (operation->IsLoad) {
            operation->Loaded.TrySetCanceled();
        } else {
            operation->Unloaded.TrySetCanceled();
        }
    }
}

}  // namespace Quorvane::Pellowick::Engine
