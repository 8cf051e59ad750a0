/*
 * Builds the small store-day HUD and keeps it in step with the client. A click travels from the
 * button through the view's event to the controller, which sends the request and marks it pending.
 * Store-day events and rejected commands clear that mark, and each of these paths ends in a full
 * render from a fresh snapshot. The view holds no store state and only shows what it is given.
 */
#include "features/store_day/hud/door/store_day_scene_controller.hpp"

#include <algorithm>

#include "core/crypto/random.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/ui_build.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/command_messages.hpp"
#include "features/store_day/shared/store_day_wire_contract.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

using Shared::StoreDayPhase;
using Shared::StoreDayWireContract;

// ---- StoreDayHudView ----

void StoreDayHudView::SetParts(const StoreDayHudParts& parts) {
    _day = parts.Day;
    _state = parts.State;
    _traffic = parts.Traffic;
    _openButton = parts.OpenButton;
    _openButtonText = parts.OpenButtonText;
}

void StoreDayHudView::OnInitialized() {
    // The parts must be set before this runs. Without a button reference nothing is bound, and the
    // view never raises its open request.
    if (auto* button = _openButton.Get()) {
        BindButton(button, [this] { _openRequested.Raise(); });
    }
}

void StoreDayHudView::Render(std::string_view day, std::string_view state, std::string_view traffic,
                             bool showOpenButton, bool canSubmit, std::string_view openButtonLabel) {
    // A missing label is skipped, so a layout may leave out any of the three texts.
    for (auto [label, text] : {std::pair{_day.Get(), day}, {_state.Get(), state}, {_traffic.Get(), traffic}}) {
        if (label != nullptr) {
            label->SetText(text);
        }
    }
    if (auto* button = _openButton.Get()) {
        // The active flag is touched only when it changes, since renders are frequent and most
        // leave it as it was.
        if (button->Object().ActiveSelf() != showOpenButton) {
            button->Object().SetActive(showOpenButton);
        }
        button->SetInteractable(canSubmit);
    }
    if (auto* label = _openButtonText.Get()) {
        label->SetText(openButtonLabel);
    }
}

std::shared_ptr<const Ui::UiViewTemplate> StoreDayHudViewTemplate() {
    return Ui::UiViewTemplate::Create<StoreDayHudView>(
        "StoreDayHud", Ui::UiLayer::Hud, [](Engine::SceneObject& root, StoreDayHudView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            auto& panel = Engine::UiBuild::Rect(root, "Panel", Engine::Vec2(420.0f, 180.0f));
            panel.SetAnchors(Engine::Vec2(0.5f, 1.0f), Engine::Vec2(0.5f, 1.0f));
            panel.SetPivot(Engine::Vec2(0.5f, 1.0f));
            auto& object = panel.Object();
            const Engine::Vec2 line(400.0f, 32.0f);
            StoreDayHudParts parts;
            parts.Day = &Engine::UiBuild::Label(object, "Day", "", line, Engine::Vec2(0.0f, 70.0f));
            parts.State = &Engine::UiBuild::Label(object, "State", "", line, Engine::Vec2(0.0f, 36.0f));
            parts.Traffic = &Engine::UiBuild::Label(object, "Traffic", "", line, Engine::Vec2(0.0f, 2.0f));
            parts.OpenButton =
                &Engine::UiBuild::Button(object, "OpenButton", "", Engine::Vec2(200.0f, 56.0f), Engine::Vec2(0, -50));
            // Relies on the button builder creating a child named "Label" that carries the text;
            // the result is used without a check.
            parts.OpenButtonText = parts.OpenButton->Object().FindChild("Label")->GetComponent<Engine::TextLabel>();
            view.SetParts(parts);
        });
}

// ---- StoreDaySceneController ----

std::string_view StoreDayPhaseLabel(StoreDayPhase phase) {
    switch (phase) {
        case StoreDayPhase::Preparation:
            return "准备营业";
        case StoreDayPhase::Open:
            return "营业中";
        case StoreDayPhase::Closing:
            return "收尾中";
        case StoreDayPhase::Completed:
            return "今日营业结束";
    }
    return "状态未知";
}

// Both arguments are checked before the view is shown, so a failed construction leaves no HUD
// behind.
StoreDaySceneController::StoreDaySceneController(std::shared_ptr<IStoreDayClientSurface> client,
                                                 Ui::InGameUiRoot* uiRoot, bool canOpenStore)
    : _client(std::move(client)), _canOpenStore(canOpenStore) {
    if (_client == nullptr) {
        throw Foundation::ArgumentNullError("client");
    }
    if (uiRoot == nullptr) {
        throw Foundation::ArgumentNullError("uiRoot");
    }
    auto& view = uiRoot->Show<StoreDayHudView>();
    _view = &view;
    _openRequested = view.OpenRequested().Subscribe([this] { OnOpenRequested(); });
    _opened = _client->StoreDayOpened().Subscribe([this] { OnStoreDayChanged(); });
    _closed = _client->StoreDayClosed().Subscribe([this] { OnStoreDayChanged(); });
    _snapshotApplied = _client->SnapshotApplied().Subscribe([this] { OnStoreDayChanged(); });
    _commandCompleted = _client->CommandCompleted().Subscribe(
        [this](const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
            OnCommandCompleted(notification);
        });
    // The events report only later changes, so the present state has to be drawn once here.
    Render();
}

void StoreDaySceneController::Dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    // The handlers capture this, so they must be released before the controller goes away. The
    // view is not hidden and keeps its last texts.
    _openRequested.Reset();
    _opened.Reset();
    _closed.Reset();
    _snapshotApplied.Reset();
    _commandCompleted.Reset();
}

void StoreDaySceneController::Render() {
    auto* view = _view.Get();
    if (_disposed || view == nullptr) {
        return;
    }
    const auto snapshot = _client->CaptureSnapshot();
    const bool paused = snapshot.AdmissionsPaused;
    const bool showOpenButton = snapshot.Phase == StoreDayPhase::Preparation || paused;
    std::string state;
    // A local status such as a sent or rejected request hides the pause text and the phase until
    // it is cleared.
    if (!Foundation::Text::IsNullOrWhiteSpace(_localStatus)) {
        state = _localStatus;
    } else if (paused) {
        state = PausedStateText;
    } else {
        state = StoreDayPhaseLabel(snapshot.Phase);
    }
    // A day number below 1 means no day is known yet. With 0 the HUD shows day 1 and the waiting
    // text; with day 3, 20 planned and 5 entered it shows "计划 20 人 · 已进店 5 人".
    const std::string traffic = snapshot.DayNumber < 1
                                    ? std::string(WaitingForHostText)
                                    : "计划 " + std::to_string(snapshot.PlannedArrivals) + " 人 · 已进店 " +
                                          std::to_string(snapshot.EnteredCustomers) + " 人";
    const std::string_view label = !_canOpenStore ? WaitingForHostText : paused ? "恢复营业" : "开店营业";
    const std::string day = "第 " + std::to_string(std::max(snapshot.DayNumber, 1)) + " 天";
    // Showing and enabling are separate: during a pending request the button stays visible but
    // cannot be pressed.
    view->Render(day, state, traffic, showOpenButton, _canOpenStore && !_requestPending, label);
}

void StoreDaySceneController::OnOpenRequested() {
    if (_disposed || !_canOpenStore || _requestPending) {
        return;
    }
    const auto snapshot = _client->CaptureSnapshot();
    // The same condition that shows the button, tested on a new snapshot because the store may
    // have changed since the last render.
    if (snapshot.Phase != StoreDayPhase::Preparation && !snapshot.AdmissionsPaused) {
        return;
    }
    // Pending follows the client's answer. If it could not submit, the button stays usable and the
    // player can try again with a new id.
    _requestPending = _client->TryOpenStoreDay(Crypto::NewRandomHexId128());
    _localStatus = _requestPending ? OpenRequestSentText : OpenRequestFailedText;
    Render();
}

void StoreDaySceneController::OnStoreDayChanged() {
    // Any store-day change ends the wait, including a snapshot or a close that the request did not
    // cause.
    _requestPending = false;
    _localStatus.clear();
    Render();
}

void StoreDaySceneController::OnCommandCompleted(
    const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
    // Only a rejected open command is handled here. Other results leave the request pending until
    // a store-day event or snapshot arrives.
    if (notification.Command.CommandTypeId != StoreDayWireContract::OpenStoreDayCommandTypeId ||
        notification.Command.CommandSchemaVersion != StoreDayWireContract::SchemaVersion ||
        notification.Result.Status != Networking::Protocol::CommandResultStatus::Rejected) {
        return;
    }
    _requestPending = false;
    // The reason given with the result is shown as it is, and the general text stands in when that
    // reason is blank.
    _localStatus = Foundation::Text::IsNullOrWhiteSpace(notification.Result.Reason)
                       ? std::string(OpenRequestRejectedText)
                       : notification.Result.Reason;
    Render();
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
