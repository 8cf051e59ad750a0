/*
 * Connects the panel's button events to the functions given at construction, and keeps the
 * buttons' state in step with them. Requests are checked again when they arrive, since the state
 * last shown may be out of date. Leaving is a coroutine that can outlive the presenter, so it
 * checks a shared life mark before touching any member after its wait.
 */
#include "features/social/room_players/room_session_presenter.hpp"

#include <exception>
#include <string>

#include "engine/core/engine_instance.hpp"
#include "engine/core/log.hpp"
#include "presentation/ui/type_names.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {

RoomSessionPresenter::RoomSessionPresenter(Ui::InGameUiRoot* root, Leave leave, std::function<void()> invite,
                                           std::function<void()> copy, std::function<bool()> canInvite,
                                           std::function<void()> save, bool localMultiplayer)
    : _root(root),
      _leave(std::move(leave)),
      _invite(std::move(invite)),
      _copy(std::move(copy)),
      _canInvite(std::move(canInvite)),
      _save(std::move(save)),
      _localMultiplayer(localMultiplayer) {
    if (root == nullptr) return;
    // Subscribing covers a panel created later, the lookup below one that exists already.
    _viewCreated = root->ViewCreated().Subscribe([this](Ui::UiView& view) { Take(view); });
    if (RoomPlayersPanelView* panel = nullptr; root->TryGet(panel)) {
        Take(*panel);
    }
    _closeAction = std::make_unique<Engine::InputAction>(root->GetEngine().Input(), std::string(CloseActionName));
    _closeAction->AddBinding(Engine::Key::Escape);
    _closeSubscription = _closeAction->Performed().Subscribe([this](Engine::InputAction&) { Back(); });
    _closeAction->Enable();
}

RoomSessionPresenter::~RoomSessionPresenter() { Dispose(); }

void RoomSessionPresenter::Take(Ui::UiView& view) {
    auto* panel = dynamic_cast<RoomPlayersPanelView*>(&view);
    // Called for every view the root creates. Other views are passed over, and the same panel is
    // not subscribed twice, which would run each request twice.
    if (panel == nullptr || panel == _panel.Get()) return;
    _panelSubscriptions.clear();
    _panel = panel;
    // Whether inviting is possible can change while the panel is closed, so it is asked again at
    // each opening.
    _panelSubscriptions.push_back(panel->Opened().Subscribe([this] { Refresh(); }));
    _panelSubscriptions.push_back(panel->InviteFriendsRequested().Subscribe([this] { Invite(); }));
    _panelSubscriptions.push_back(panel->CopyRoomCodeRequested().Subscribe([this] { Copy(); }));
    _panelSubscriptions.push_back(panel->ReturnHomeRequested().Subscribe([this] { (void)LeaveRoom(); }));
    Refresh();
}

void RoomSessionPresenter::Refresh() {
    if (RoomPlayersPanelView* panel = _panel.Get(); panel != nullptr && !_disposed) {
        panel->SetRoomActions(static_cast<bool>(_leave), _canInvite && _canInvite(), _busy, _localMultiplayer);
    }
}

void RoomSessionPresenter::Invite() {
    if (!_disposed && !_busy && _canInvite && _canInvite() && _invite) _invite();
}

void RoomSessionPresenter::Copy() {
    if (!_disposed && !_busy && _copy) _copy();
}

void RoomSessionPresenter::Back() {
    RoomPlayersPanelView* panel = _panel.Get();
    if (panel == nullptr || !panel->IsOpen()) return;
    // An open confirmation uses up the key press; the next one closes the panel.
    if (!panel->CancelConfirmation()) {
        if (Ui::InGameUiRoot* root = _root.Get()) root->Close<RoomPlayersPanelView>();
    }
}

Foundation::Threading::Task<void> RoomSessionPresenter::LeaveRoom() {
    RoomPlayersPanelView* panel = _panel.Get();
    if (_disposed || _busy || !_leave || panel == nullptr || !panel->IsOpen()) {
        co_return;
    }
    // Copied into the coroutine's frame, because `this` may be gone once the wait below ends.
    const std::weak_ptr<int> alive = _alive;
    const Engine::ObjectRef<Ui::InGameUiRoot> root = _root;
    // Set before the refresh, which then disables the buttons, and before the wait, so a second
    // request returns at once.
    _busy = true;
    Refresh();
    std::exception_ptr failure;
    try {
        // If saving throws, the panel stays open and the leave function is not called.
        if (_save) _save();
        if (root) root->Close<RoomPlayersPanelView>();
        co_await _leave();
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired()) {
        co_return;  // the presenter went away while leaving
    }
    // After Dispose the failure is still logged, but no tip appears.
    if (failure != nullptr && root) {
        root->GetEngine().Log().Error("RoomPlayers", "Leave failed: " + Ui::ErrorTypeName(failure));
        if (!_disposed && root->IsInitialized()) root->Notify(LeaveFailedTip, Ui::UiTipKind::Error);
    }
    _busy = false;
    if (!_disposed) Refresh();
}

void RoomSessionPresenter::Dispose() {
    if (_disposed) return;
    _viewCreated.Reset();
    _closeSubscription.Reset();
    if (_closeAction) {
        _closeAction->Dispose();
        _closeAction.reset();
    }
    _panelSubscriptions.clear();
    // Called directly with everything off, as Refresh would pass on the current state. The
    // subscriptions are already gone, so the panel can no longer call back.
    if (RoomPlayersPanelView* panel = _panel.Get()) panel->SetRoomActions(false, false, false, false);
    _panel.Reset();
    _disposed = true;
}

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
