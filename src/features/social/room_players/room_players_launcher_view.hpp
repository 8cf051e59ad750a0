#pragma once

// The small view with one button that asks for the room players panel; the store-day session opens the panel.

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/selectable.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {

class RoomPlayersLauncherView final : public Ui::UiView {
public:
    RoomPlayersLauncherView() = default;

    // Template
    void SetOpenButton(Engine::Button* button) noexcept { _openButton = button; }

    bool AllowDuringFullScreen() const override { return true; }
    Foundation::Event<>& OpenRequested() noexcept { return _openRequested; }

protected:
    void OnInitialized() override;

private:
    Engine::ObjectRef<Engine::Button> _openButton;
    Foundation::Event<> _openRequested;
};

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
