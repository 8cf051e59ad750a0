/*
 * Validates the scene, binds its single panel and later unbinds it. The panel is held by a
 * reference that may turn null, so later calls check it first.
 */
#include "features/store_day/hud/door/store_day_scene_binding.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

StoreDaySceneBinding::StoreDaySceneBinding(const Engine::Scene& scene, std::shared_ptr<IStoreDayClientSurface> client,
                                           bool canControlStore) {
    if (!scene.IsValid() || !scene.IsLoaded()) {
        throw Foundation::ArgumentError(std::string(SceneRequiredMessage), "scene");
    }
    const auto panels = scene.FindComponents<StoreDayDoorControlPanel>();
    if (panels.size() > 1) {
        throw Foundation::InvalidOperationError(std::string(SecondPanelMessage));
    }
    if (panels.empty()) {
        throw Foundation::InvalidOperationError(std::string(MissingPanelMessage));
    }
    // Binding comes before the panel is stored. If it throws, construction fails and no binding
    // exists to dispose.
    panels.front()->Bind(std::move(client), canControlStore);
    _panel = panels.front();
}

void StoreDaySceneBinding::SetCanControlStore(bool value) {
    if (auto* panel = _panel.Get()) {
        panel->SetCanControlStore(value);
    }
}

void StoreDaySceneBinding::Dispose() {
    if (auto* panel = _panel.Get()) {
        panel->Unbind();
    }
    // Makes a repeated Dispose, such as the destructor's, do nothing.
    _panel = nullptr;
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
