/*
 * Finds a scene's UI root and starts it with audio and catalogs, and creates and removes the
 * object that carries UI input. Both classes hold scene objects through ObjectRef and check for
 * null before using them.
 */
#include "presentation/ui/in_game_ui_scene_binding.hpp"

#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Ui {

void InGameUiSceneBinding::Bind(Audio::IAudioPlayback* audio) {
    if (!_root) {
        _root = Object().GetComponent<InGameUiRoot>();
    }
    InGameUiRoot* root = _root.Get();
    if (root == nullptr) {
        throw Foundation::InvalidOperationError("UI scene binding requires an InGameUiRoot.");
    }
    root->BindAudio(audio);
    root->Initialize(_catalogs);
}

UiInputService::UiInputService(Engine::SceneObject* owner) {
    if (owner == nullptr) {
        throw Foundation::ArgumentNullError("owner");
    }
    Engine::SceneObject& object = owner->CreateChild("[UiInput]");
    object.SetActive(false);
    _object = object;
    _eventSystem = object.AddComponent<Engine::EventSystem>();
    object.AddComponent<Engine::UiInputModule>();
    object.SetActive(true);
}

void UiInputService::Dispose() noexcept {
    Engine::SceneObject* object = _object.Get();
    // Both references are cleared first, so the destructor's call after an explicit Dispose finds
    // null and leaves the scene alone.
    _object.Reset();
    _eventSystem.Reset();
    if (object != nullptr) {
        object->SetActive(false);
        object->Destroy();
    }
}

}  // namespace Quorvane::Pellowick::Ui
