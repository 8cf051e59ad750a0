#pragma once

// A small store-day HUD (day, state, traffic and an open button) and the
// controller that feeds it from the store-day client for a scene that shows
// it directly. The controller sends one open request at a time and shows its
// outcome until the next store-day change.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/object_ref.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "core/foundation/event.hpp"
#include "features/store_day/hud/door/store_day_client_surface.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

struct StoreDayHudParts {
    Engine::TextLabel* Day = nullptr;
    Engine::TextLabel* State = nullptr;
    Engine::TextLabel* Traffic = nullptr;
    Engine::Button* OpenButton = nullptr;
    Engine::TextLabel* OpenButtonText = nullptr;
};

class StoreDayHudView final : public Ui::UiView {
public:
    StoreDayHudView() = default;

    // Template
    void SetParts(const StoreDayHudParts& parts);

    // The open button is active when `showOpenButton`, interactable when `canSubmit`.
    void Render(std::string_view day, std::string_view state, std::string_view traffic, bool showOpenButton,
                bool canSubmit, std::string_view openButtonLabel);
    Foundation::Event<>& OpenRequested() noexcept { return _openRequested; }

    Engine::TextLabel* DayText() const noexcept { return _day.Get(); }
    Engine::TextLabel* StateText() const noexcept { return _state.Get(); }
    Engine::TextLabel* TrafficText() const noexcept { return _traffic.Get(); }
    Engine::Button* OpenButton() const noexcept { return _openButton.Get(); }
    Engine::TextLabel* OpenButtonText() const noexcept { return _openButtonText.Get(); }

protected:
    void OnInitialized() override;

private:
    Engine::ObjectRef<Engine::TextLabel> _day;
    Engine::ObjectRef<Engine::TextLabel> _state;
    Engine::ObjectRef<Engine::TextLabel> _traffic;
    Engine::ObjectRef<Engine::Button> _openButton;
    Engine::ObjectRef<Engine::TextLabel> _openButtonText;
    Foundation::Event<> _openRequested;
};

// A standard layout of StoreDayHudView on the HUD layer: three texts at the top and the open button below them.
std::shared_ptr<const Ui::UiViewTemplate> StoreDayHudViewTemplate();

class StoreDaySceneController final {
public:
    static constexpr std::string_view OpenRequestSentText = "开店请求已发送…";
    static constexpr std::string_view OpenRequestFailedText = "当前无法提交开店请求，请稍后重试。";
    static constexpr std::string_view OpenRequestRejectedText = "开店请求被拒绝，请确认当前营业状态。";
    static constexpr std::string_view PausedStateText = "暂停营业（时间继续）";
    static constexpr std::string_view WaitingForHostText = "等待房主开店";

    // Raises ArgumentNullError naming "client" or "uiRoot". Shows the HUD view through the root.
    StoreDaySceneController(std::shared_ptr<IStoreDayClientSurface> client, Ui::InGameUiRoot* uiRoot,
                            bool canOpenStore);
    StoreDaySceneController(const StoreDaySceneController&) = delete;
    StoreDaySceneController& operator=(const StoreDaySceneController&) = delete;
    ~StoreDaySceneController() { Dispose(); }

    StoreDayHudView* View() const noexcept { return _view.Get(); }
    bool IsRequestPending() const noexcept { return _requestPending; }
    const std::string& LocalStatus() const noexcept { return _localStatus; }
    // Once.
    void Dispose();

private:
    void Render();
    void OnOpenRequested();
    void OnStoreDayChanged();
    void OnCommandCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& notification);

    std::shared_ptr<IStoreDayClientSurface> _client;
    bool _canOpenStore;
    Engine::ObjectRef<StoreDayHudView> _view;
    bool _requestPending = false;
    bool _disposed = false;
    std::string _localStatus;
    Foundation::Subscription _openRequested;
    Foundation::Subscription _opened;
    Foundation::Subscription _closed;
    Foundation::Subscription _snapshotApplied;
    Foundation::Subscription _commandCompleted;
};

// The phase label of the small HUD ("状态未知" for a value outside the four phases).
std::string_view StoreDayPhaseLabel(Shared::StoreDayPhase phase);

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
