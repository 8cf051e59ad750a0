#pragma once

// Finds the one door control panel of the gameplay scene and binds it to the
// store-day client; disposing it unbinds the panel.

#include <memory>
#include <string_view>

#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "features/store_day/hud/door/store_day_door_control_panel.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

class StoreDaySceneBinding final {
public:
    static constexpr std::string_view SceneRequiredMessage = "A loaded gameplay scene is required.";
    static constexpr std::string_view SecondPanelMessage =
        "Gameplay scene contains more than one store door control panel.";
    static constexpr std::string_view MissingPanelMessage = "Gameplay scene is missing StoreDayDoorControlPanel.";

    // Raises ArgumentError for a scene that is not valid and loaded ("scene"), InvalidOperationError
    // unless the scene holds exactly one panel (inactive objects included), and the panel's Bind failures.
    StoreDaySceneBinding(const Engine::Scene& scene, std::shared_ptr<IStoreDayClientSurface> client,
                         bool canControlStore);
    StoreDaySceneBinding(const StoreDaySceneBinding&) = delete;
    StoreDaySceneBinding& operator=(const StoreDaySceneBinding&) = delete;
    ~StoreDaySceneBinding() { Dispose(); }

    StoreDayDoorControlPanel* Panel() const noexcept { return _panel.Get(); }
    void SetCanControlStore(bool value);
    void Dispose();

private:
    Engine::ObjectRef<StoreDayDoorControlPanel> _panel;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
