#pragma once

// Joins the room players panel's room buttons to the application's room functions (invite friends, copy the
// room code, leave the room) and closes the panel with Escape (the input action "CloseRoomPlayers": an open
// confirmation first, then the panel). It takes the panel when the UI root creates it (or at once when it exists).
// Leaving saves first, closes the panel and waits for the leave task; a failure is logged with the error's type
// name and shown as a tip, and the presenter is usable again. Main thread only; the leave task resumes there.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "core/foundation/threading/task.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/input/input_action.hpp"
#include "features/social/room_players/room_players_panel_view.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {

class RoomSessionPresenter {
public:
    using Leave = std::function<Foundation::Threading::Task<void>()>;

    static constexpr std::string_view CloseActionName = "CloseRoomPlayers";
    static constexpr std::string_view LeaveFailedTip = "返回大厅失败，请重试。";

    // Each function may be empty: no leave function means there is no room to leave (the room buttons are
    // unavailable). Without a root nothing is taken and Escape is not bound.
    RoomSessionPresenter(Ui::InGameUiRoot* root, Leave leave, std::function<void()> invite,
                         std::function<void()> copy, std::function<bool()> canInvite, std::function<void()> save,
                         bool localMultiplayer);
    RoomSessionPresenter(const RoomSessionPresenter&) = delete;
    RoomSessionPresenter& operator=(const RoomSessionPresenter&) = delete;
    ~RoomSessionPresenter();

    // Hands the panel the room buttons' state.
    void Refresh();
    void Invite();
    void Copy();
    // The Escape key.
    void Back();
    // Saves, closes the panel and leaves; nothing while busy, disposed, without a leave function or while the
    // panel is not open.
    Foundation::Threading::Task<void> LeaveRoom();
    // Once: lets go of the root, the input action and the panel (whose room buttons become unavailable).
    void Dispose();

    bool IsBusy() const noexcept { return _busy; }
    RoomPlayersPanelView* Panel() const noexcept { return _panel.Get(); }

private:
    void Take(Ui::UiView& view);

    Engine::ObjectRef<Ui::InGameUiRoot> _root;
    Leave _leave;
    std::function<void()> _invite;
    std::function<void()> _copy;
    std::function<bool()> _canInvite;
    std::function<void()> _save;
    bool _localMultiplayer;
    Foundation::Subscription _viewCreated;
    std::unique_ptr<Engine::InputAction> _closeAction;
    Foundation::Subscription _closeSubscription;
    Engine::ObjectRef<RoomPlayersPanelView> _panel;
    std::vector<Foundation::Subscription> _panelSubscriptions;
    bool _busy = false;
    bool _disposed = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
