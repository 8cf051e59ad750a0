#pragma once

// The scenes of one engine instance: a build list of named scenes made by C++
// scene builders, additive loads and unloads, the active scene and the scene of
// persistent objects.
//
// Loads and unloads run in the SceneOperations slot of the next frame, in the
// order asked. A load builds the scene, then creates and enables its components,
// raises Loaded and only then completes its task; an unload destroys the scene's
// objects, raises Unloaded and then completes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/scene.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::Engine {

class EngineInstance;

// Creates the scene's objects, for example with scene.CreateObject(...).
using SceneBuilder = std::function<void(Scene scene)>;

class SceneManager {
public:
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;
    ~SceneManager();

    // Raises ArgumentError for an empty or already registered name and
    // ArgumentNullError for a missing builder.
    void Register(std::string name, SceneBuilder builder);
    bool IsRegistered(std::string_view name) const noexcept;
    // Registered names in registration order.
    std::vector<std::string> BuildList() const;

    // Starts an additive load; nothing (and no load) for a name that is not in
    // the build list. The task gives the loaded scene; it is Canceled when
    // `token` is cancelled before the load runs and Faulted when the builder fails
    // (the partly built scene is removed). After quitting it is Canceled at once.
    std::optional<Foundation::Threading::Task<Scene>> LoadAdditiveAsync(
        std::string_view name, Foundation::Threading::CancellationToken token = {});
    // Starts an unload; nothing for a scene that is not loaded, already unloading,
    // the persistent scene or the last loaded scene. Canceled (the scene stays)
    // when `token` is cancelled before the unload runs.
    std::optional<Foundation::Threading::Task<void>> UnloadAsync(Scene scene,
                                                                 Foundation::Threading::CancellationToken token = {});

    // Loaded scenes in the engine's order (load order), the persistent scene excluded.
    std::vector<Scene> LoadedScenes() const;
    std::size_t LoadedCount() const noexcept { return _loaded.size(); }
    // The loaded scene at `index` in that order, without a list; an invalid handle past the end.
    Scene LoadedAt(std::size_t index) const;
    // The first loaded scene of that name; an invalid handle when there is none.
    Scene GetSceneByName(std::string_view name) const;
    // New objects go here. Invalid only before the first scene has loaded.
    Scene ActiveScene() const;
    // Refused (false) for a scene that is not loaded, is unloading or is the persistent scene.
    bool SetActiveScene(Scene scene);
    Scene PersistentScene() const;

    Foundation::Event<Scene>& Loaded() noexcept { return _loadedEvent; }
    Foundation::Event<Scene>& Unloaded() noexcept { return _unloadedEvent; }
    // (previous, next)
    Foundation::Event<Scene, Scene>& ActiveSceneChanged() noexcept { return _activeChangedEvent; }

private:
    friend class EngineInstance;

    struct Definition {
        std::string Name;
        SceneBuilder Build;
    };
    struct Operation {
        bool IsLoad = true;
        const Definition* Load = nullptr;
        std::weak_ptr<detail::SceneState> Unload;
        Foundation::Threading::CancellationToken Token;
        Foundation::Threading::TaskCompletionSource<Scene> Loaded;
        Foundation::Threading::TaskCompletionSource<void> Unloaded;
    };

    explicit SceneManager(EngineInstance& engine);

    const Definition* Find(std::string_view name) const noexcept;
    void RunOperations();
    // Builds, awakens and announces a scene; raises the builder's error.
    Scene LoadNow(const Definition& definition);
    void UnloadNow(const std::shared_ptr<detail::SceneState>& state);
    void SetActive(const std::shared_ptr<detail::SceneState>& state);
    void DestroyRoots(detail::SceneState& state);
    // Destroys every object of every scene (quit and teardown); no events.
    void DestroyEverything();
    void CancelOperations();

    EngineInstance& _engine;
    std::vector<std::unique_ptr<Definition>> _definitions;
    std::vector<std::shared_ptr<detail::SceneState>> _loaded;
    std::shared_ptr<detail::SceneState> _active;
    std::shared_ptr<detail::SceneState> _persistent;
    std::vector<std::shared_ptr<Operation>> _operations;
    std::int32_t _nextHandle = 1;
    Foundation::Event<Scene> _loadedEvent;
    Foundation::Event<Scene> _unloadedEvent;
    Foundation::Event<Scene, Scene> _activeChangedEvent;
};

}  // namespace Quorvane::Pellowick::Engine
