#pragma once

// InGameUiSceneBinding connects a scene's UI root to the application's audio
// service and its view catalogs. UiInputService puts the UI event system into
// the scene: an object "[UiInput]" under its owner with the event system and
// the UI input module.

#include <memory>

#include "presentation/audio/audio_services.hpp"
#include "engine/core/component.hpp"
#include "engine/ui/event_system.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Ui {

class InGameUiSceneBinding : public Engine::Component {
public:
    InGameUiSceneBinding() = default;

    // Unset: the root on the same object.
    void SetRoot(InGameUiRoot* root) noexcept { _root = root; }
    void SetCatalogs(InGameUiRoot::CatalogList catalogs) { _catalogs = std::move(catalogs); }
    InGameUiRoot* Root() const noexcept { return _root.Get(); }
    const InGameUiRoot::CatalogList& Catalogs() const noexcept { return _catalogs; }

    // Binds the audio and initialises the root with the catalogs. Raises
    // InvalidOperationError when there is no root.
    void Bind(Audio::IAudioPlayback* audio);

private:
    Engine::ObjectRef<InGameUiRoot> _root;
    InGameUiRoot::CatalogList _catalogs;
};

class UiInputService {
public:
    // Raises ArgumentNullError naming "owner".
    explicit UiInputService(Engine::SceneObject* owner);
    UiInputService(const UiInputService&) = delete;
    UiInputService& operator=(const UiInputService&) = delete;
    ~UiInputService() { Dispose(); }

    Engine::EventSystem* EventSystem() const noexcept { return _eventSystem.Get(); }
    Engine::SceneObject* Object() const noexcept { return _object.Get(); }
    // Destroys the object; a second call does nothing.
    void Dispose() noexcept;

private:
    Engine::ObjectRef<Engine::SceneObject> _object;
    Engine::ObjectRef<Engine::EventSystem> _eventSystem;
};

}  // namespace Quorvane::Pellowick::Ui
