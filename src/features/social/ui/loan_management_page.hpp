#pragma once

// The tablet page on which a player takes one of the store's loan offers or repays the outstanding loan. It
// shows the offers as rows, the selected offer's or the current loan's details and the store's cash, and sends
// borrow and repay intents through the economy client runtime (commands 221 and 222).
//
// One request at a time, keyed by its own request id: a Rejected answer to it releases it at once with the
// host's reason as an error tip; an Accepted or Duplicate answer releases it once the mirrored loan revision
// reaches the answer's resulting revision; with no answer after ConfirmationTimeoutSeconds it is released with
// a warning tip. Another player's loan change redraws the page and never releases it.
//
// An unbound page keeps its texts and its buttons do nothing. Nothing raises after a successful Bind. Main
// thread only; the host calls Advance on every presentation step.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/economy/client/economy_client_runtime.hpp"
#include "features/economy/shared/economy_records.hpp"
#include "presentation/audio/audio_services.hpp"
#include "presentation/tablet/management_page_view.hpp"
#include "presentation/ui/widgets/ui_button_binding.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI {

struct LoanPageParts {
    Engine::SceneObject* List = nullptr;  // the offer rows are made under it
    Engine::Vec2 RowSize{360.0f, 96.0f};
    Engine::TextLabel* Details = nullptr;
    Engine::TextLabel* Balance = nullptr;
    Engine::TextLabel* Status = nullptr;
    Engine::Button* Borrow = nullptr;
    Engine::Button* Repay = nullptr;
};

class LoanManagementPage final : public Tablet::ManagementPageView, public Audio::IAudioPlaybackReceiver {
public:
    using ManagementCheck = std::function<bool()>;

    static constexpr double ConfirmationTimeoutSeconds = 15.0;
    static constexpr std::string_view PendingText = "确认中…";
    static constexpr std::string_view ConnectingText = "连接中，请稍后重试";
    static constexpr std::string_view NoRightText = "需要房主开启管理权限";
    static constexpr std::string_view RepayFirstText = "请先还清当前贷款";
    static constexpr std::string_view NothingToRepayText = "当前没有需要偿还的贷款";
    static constexpr std::string_view NoMoneyText = "金币不足";
    static constexpr std::string_view NotDoneText = "操作未完成，请重试";
    static constexpr std::string_view TimedOutText = "暂未收到确认，请稍后查看贷款状态";
    static constexpr std::string_view NoOffersText = "当前没有可借贷款。";
    // The tint of the selected row (normal and selected colours); other rows are white.
    static constexpr Engine::Vec4 SelectedRowColor{0.85f, 0.91f, 0.77f, 1.0f};

    LoanManagementPage() = default;

    // Template
    void SetParts(const LoanPageParts& parts);

    void BindAudio(Audio::IAudioPlayback* audio) override { _audio = audio; }

    // Unbinds first. ArgumentNullError "client"; InvalidOperationError "Loan page controls are missing." when a
    // part is missing. One row per offer, offer 0 selected; `canBorrow`, when set, tells whether the local
    // player may manage money.
    void Bind(Economy::Client::EconomyClientRuntime* client, std::vector<Economy::Shared::EconomyLoanOfferDto> offers,
              ManagementCheck canBorrow = {});
    // Drops the subscriptions, rows, callbacks and pending request; the buttons go not interactable.
    void Unbind();
    bool IsBound() const noexcept { return _client != nullptr; }

    // Redraws everything; also when the page is shown.
    void Refresh();
    // Counts the pending request's wait (unscaled seconds) and redraws when the client's readiness changed.
    void Advance(double unscaledSeconds);

    // The request id in flight, or none.
    const std::optional<std::string>& PendingRequestId() const noexcept { return _pending; }
    std::int32_t SelectedOffer() const noexcept { return _selected; }
    // The offer rows, in offer order.
    std::vector<Engine::Button*> Rows() const;

    // "¥" and the cents as a whole amount with exactly two decimals, worked in integers: 1500 → ¥15.00,
    // -250 → ¥-2.50, -5 → ¥-0.05.
    static std::string Money(std::int64_t cents);

protected:
    void OnEnable() override;
    void OnDestroy() override { Unbind(); }

private:
    void Select(std::int32_t index);
    void Submit(bool borrow);
    void Completed(const Pellowick::Client::Entry::ClientCommandResultNotification& notification);
    void ReleasePending();
    std::int64_t Cash() const;

    LoanPageParts _parts;
    Engine::ObjectRef<Engine::SceneObject> _list;
    Engine::ObjectRef<Engine::TextLabel> _details;
    Engine::ObjectRef<Engine::TextLabel> _balance;
    Engine::ObjectRef<Engine::TextLabel> _status;
    Engine::ObjectRef<Engine::Button> _borrow;
    Engine::ObjectRef<Engine::Button> _repay;

    Economy::Client::EconomyClientRuntime* _client = nullptr;
    std::vector<Economy::Shared::EconomyLoanOfferDto> _offers;
    ManagementCheck _canBorrow;
    std::vector<Engine::ObjectRef<Engine::Button>> _rows;
    std::vector<std::unique_ptr<Ui::UiButtonBinding>> _bindings;
    std::vector<Foundation::Subscription> _subscriptions;
    std::int32_t _selected = 0;
    std::optional<std::string> _pending;
    // The loan revision the host's acceptance of the pending request leaves; none until it answers.
    std::optional<std::int64_t> _acceptedRevision;
    double _pendingSeconds = 0.0;
    bool _lastReady = false;
    Audio::IAudioPlayback* _audio = nullptr;
};

}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI
