/*
 * Shows the loan offers or the outstanding loan and carries one borrow or repay request from press
 * to confirmation. Submit stores a request id and then queues the command; Completed matches the
 * answer to that id. The wait ends in Completed on a rejection, in Refresh once the replica has
 * reached the accepted loan revision, or in Advance on a timeout. Replica events and row selection
 * lead to Refresh, which derives the labels, tints and button states anew from the page's fields
 * and the replica.
 */
#include "features/social/ui/loan_management_page.hpp"

#include <string>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/economy/shared/economy_json.hpp"
#include "features/economy/shared/economy_wire_contract.hpp"
#include "presentation/ui/widgets/ui_button_feedback.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI {
namespace {

using Economy::Shared::EconomyCurrencyId;
using Economy::Shared::EconomyWireContract;
using Networking::Protocol::CommandResultStatus;

// Accepts null because Unbind passes on whatever the references yield, which includes the time
// before SetParts.
void SetInteractable(Engine::Button* button, bool value) {
    if (button != nullptr) {
        button->SetInteractable(value);
    }
}

}  // namespace

void LoanManagementPage::SetParts(const LoanPageParts& parts) {
    _parts = parts;
    _list = parts.List;
    _details = parts.Details;
    _balance = parts.Balance;
    _status = parts.Status;
    _borrow = parts.Borrow;
    _repay = parts.Repay;
}

std::string LoanManagementPage::Money(std::int64_t cents) {
    const bool negative = cents < 0;
    // The lowest 64-bit value has no positive counterpart, so 1 is added before negating and again
    // afterwards in unsigned arithmetic: -250 gives 249, then 250.
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(cents + 1)) + 1u : static_cast<std::uint64_t>(cents);
    const auto fraction = magnitude % 100u;
    // The sign comes from the flag because the whole part may be 0: -5 has magnitude 5, whole part
    // 0 and fraction 5, which is padded to "05" and gives ¥-0.05.
    return std::string("¥") + (negative ? "-" : "") + std::to_string(magnitude / 100u) + (fraction < 10u ? ".0" : ".") +
           std::to_string(fraction);
}

void LoanManagementPage::Bind(Economy::Client::EconomyClientRuntime* client,
                              std::vector<Economy::Shared::EconomyLoanOfferDto> offers, ManagementCheck canBorrow) {
    // Runs before the checks, so a Bind that throws leaves the page unbound and not on its former
    // client.
    Unbind();
    if (client == nullptr) {
        throw Foundation::ArgumentNullError("client");
    }
    if (!_list || !_details || !_balance || !_status || !_borrow || !_repay) {
        throw Foundation::InvalidOperationError("Loan page controls are missing.");
    }
    _client = client;
    _offers = std::move(offers);
    _canBorrow = std::move(canBorrow);
    _selected = 0;
    for (std::size_t i = 0; i < _offers.size(); ++i) {
        const auto& offer = _offers[i];
        auto& row = Engine::UiBuild::Button(
            *_list.Get(), "Offer " + std::to_string(i),
            "借入 " + Money(offer.PrincipalCents) + "\n共还 " + Money(offer.TotalRepaymentCents), _parts.RowSize);
        if (auto* label = row.Object().GetComponentInChildren<Engine::TextLabel>()) {
            label->SetColor(Engine::Vec4(0.1f, 0.12f, 0.15f, 1.0f));  // on the row's light tint
        }
        Ui::UiButtonFeedback::Ensure(row).BindAudio(_audio);
        _rows.emplace_back(&row);
        // The index is captured by value; the handler runs long after the loop variable is gone.
        _bindings.push_back(Ui::UiButtonBinding::Bind(
            &row, [this, index = static_cast<std::int32_t>(i)] { Select(index); }, false));
    }
    for (auto* button : {_borrow.Get(), _repay.Get()}) {
        Ui::UiButtonFeedback::Ensure(*button).BindAudio(_audio);
    }
    _bindings.push_back(Ui::UiButtonBinding::Bind(
        _borrow.Get(), [this] { Submit(true); }, false));
    _bindings.push_back(Ui::UiButtonBinding::Bind(
        _repay.Get(), [this] { Submit(false); }, false));
    auto& replica = *_client->Replica();
    // All three replica events lead to the same full redraw, and each gives Refresh a chance to
    // notice that the accepted loan revision has arrived.
    _subscriptions.push_back(replica.SnapshotApplied().Subscribe([this] { Refresh(); }));
    _subscriptions.push_back(replica.LoanChanged().Subscribe([this] { Refresh(); }));
    _subscriptions.push_back(replica.CommitApplied().Subscribe([this](const auto&) { Refresh(); }));
    _subscriptions.push_back(_client->CommandCompleted().Subscribe(
        [this](const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
            Completed(notification);
        }));
    // Besides drawing, this records the readiness that Advance compares against.
    Refresh();
}

// Must work on a page that was never bound, since Bind and OnDestroy call it unconditionally. The
// callbacks that capture this page go first, before the state they use is cleared.
void LoanManagementPage::Unbind() {
    _subscriptions.clear();
    _bindings.clear();
    for (auto& row : _rows) {
        if (auto* button = row.Get()) {
            // Hidden first, so the row's disappearance does not depend on when Destroy takes
            // effect.
            button->Object().SetActive(false);
            button->Object().Destroy();
        }
    }
    _rows.clear();
    _canBorrow = nullptr;
    _client = nullptr;
    _offers.clear();
    _pending.reset();
    _acceptedRevision.reset();
    SetInteractable(_borrow.Get(), false);
    SetInteractable(_repay.Get(), false);
}

// Entries keep their offer's position; one is null when its reference no longer yields a button.
std::vector<Engine::Button*> LoanManagementPage::Rows() const {
    std::vector<Engine::Button*> rows;
    for (const auto& row : _rows) {
        rows.push_back(row.Get());
    }
    return rows;
}

void LoanManagementPage::OnEnable() {
    if (IsBound()) {
        Refresh();
    }
}

// Uses the client without a null check, so callers must have made sure that the page is bound, as
// Refresh and Submit do.
std::int64_t LoanManagementPage::Cash() const {
    try {
        return _client->Replica()->GetBalance(EconomyCurrencyId::Primary);
    } catch (const Foundation::Error&) {
        return 0;  // a replica without its currencies shows no cash
    }
}

void LoanManagementPage::Refresh() {
    if (_client == nullptr) {
        return;
    }
    const auto& replica = *_client->Replica();
    _lastReady = _client->IsReady();
    // Done before anything is drawn, so the buttons and status below already show the released
    // state. With an accepted revision of 6, a replica at 5 keeps waiting; 6 or higher releases,
    // because later commits may have been applied too.
    if (_pending && _acceptedRevision && static_cast<std::int64_t>(replica.LoanRevision()) >= *_acceptedRevision) {
        ReleasePending();
    }
    const auto loan = replica.CaptureLoan();
    _balance->SetText("店铺余额  " + Money(Cash()));
    // Borrow stays usable while a loan is outstanding, so that a press reaches Submit and is
    // answered with the repay-first tip. Repay goes off without a loan.
    SetInteractable(_borrow.Get(), !_pending && !_offers.empty());
    SetInteractable(_repay.Get(), !_pending && loan.has_value());
    if (loan) {
        _details->SetText("当前贷款\n\n剩余应还  " + Money(loan->RemainingRepaymentCents) + "\n每日最多还  " +
                          Money(loan->DailyRepaymentCents) + "\n\n日终自动还款");
    } else if (!_offers.empty()) {
        // In range because Bind resets the selection to 0 and Select only receives indices of rows
        // built from these same offers.
        const auto& offer = _offers[static_cast<std::size_t>(_selected)];
        _details->SetText("借入资金  " + Money(offer.PrincipalCents) + "\n\n固定总还款  " +
                          Money(offer.TotalRepaymentCents) + "\n每日最多还  " + Money(offer.DailyRepaymentCents) +
                          "\n\n日终自动还款，可扣至负余额");
    } else {
        _details->SetText(NoOffersText);
    }
    _status->SetText(_pending ? PendingText : "");
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        if (auto* row = _rows[i].Get()) {
            // Starts from the row's own colour block so that the other states, such as pressed,
            // keep their colours.
            auto colors = row->Colors();
            const auto tint = static_cast<std::int32_t>(i) == _selected ? SelectedRowColor : Engine::Vec4(1.0f);
            colors.NormalColor = tint;
            colors.SelectedColor = tint;
            row->SetColors(colors);
        }
    }
}

void LoanManagementPage::Advance(double unscaledSeconds) {
    if (_client == nullptr) {
        return;
    }
    if (_pending && unscaledSeconds > 0.0) {
        _pendingSeconds += unscaledSeconds;
        // An answer that comes after this release is ignored by Completed, as its id no longer
        // matches a pending request.
        if (_pendingSeconds >= ConfirmationTimeoutSeconds) {
            ReleasePending();
            ShowTip(TimedOutText, Ui::UiTipKind::Warning);
            Refresh();
            return;
        }
    }
    // Readiness is polled; Refresh stores the new value, so one change causes one redraw.
    if (_client->IsReady() != _lastReady) {
        Refresh();
    }
}

void LoanManagementPage::Select(std::int32_t index) {
    _selected = index;
    Refresh();
}

void LoanManagementPage::Submit(bool borrow) {
    if (_client == nullptr) {
        return;
    }
    if (!_client->IsReady()) {
        ShowTip(ConnectingText, Ui::UiTipKind::Warning);
        Refresh();
        return;
    }
    auto* pressed = borrow ? _borrow.Get() : _repay.Get();
    // A press during a wait ends here silently. For a borrow, the usable button also guarantees
    // that there is at least one offer, which the indexing further down relies on.
    if (_pending || pressed == nullptr || !pressed->Interactable()) {
        return;
    }
    // Without a check callback the player counts as allowed.
    if (_canBorrow && !_canBorrow()) {
        ShowTip(NoRightText, Ui::UiTipKind::Warning);
        return;
    }
    const auto loan = _client->Replica()->CaptureLoan();
    if (borrow && loan) {
        ShowTip(RepayFirstText, Ui::UiTipKind::Warning);
        return;
    }
    if (!borrow && !loan) {
        ShowTip(NothingToRepayText, Ui::UiTipKind::Warning);
        return;
    }
    // The loan is present here because the branch above returned for a repayment without one. Cash
    // equal to the remainder passes: 80,000 against 80,000 is sent, 79,999 is not.
    if (!borrow && Cash() < loan->RemainingRepaymentCents) {
        ShowTip(NoMoneyText, Ui::UiTipKind::Warning);
        return;
    }
    const std::string requestId = Crypto::NewGuidHex();
    // Set and drawn before the command is queued, so the id is already known whenever an answer
    // comes; a failed queueing takes it back below.
    _pending = requestId;
    _acceptedRevision.reset();
    _pendingSeconds = 0.0;
    Refresh();
    const bool queued = borrow ? _client->TryBorrowLoan(requestId, _offers[static_cast<std::size_t>(_selected)].OfferId)
                               : _client->TryRepayLoan(requestId);
    if (!queued) {
        ReleasePending();
        ShowTip(ConnectingText, Ui::UiTipKind::Warning);
        Refresh();
    }
}

void LoanManagementPage::Completed(const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
    const auto type = notification.Command.CommandTypeId;
    // The type is checked before the payload is read as a loan request, so results of other
    // commands are never parsed here.
    if (!_pending ||
        (type != EconomyWireContract::BorrowLoanCommandTypeId && type != EconomyWireContract::RepayLoanCommandTypeId)) {
        return;
    }
    std::optional<Economy::Shared::EconomyLoanRequestDto> request;
    if (!Economy::Shared::EconomyJson::TryRead(notification.Command.Payload, request) || !request ||
        request->RequestId != *_pending) {
        return;
    }
    if (notification.Result.Status == CommandResultStatus::Rejected) {
        ReleasePending();
        ShowTip(notification.Result.Reason.empty() ? NotDoneText : std::string_view(notification.Result.Reason),
                Ui::UiTipKind::Error);
    } else {
        // Accepted or Duplicate: released once the loan the host committed has been applied here.
        _acceptedRevision = notification.Result.ResultingRevision;
    }
    // Releases at once if the replica had already applied the accepted revision before the answer
    // came.
    Refresh();
}

// Clears the three fields of a wait together. It draws nothing, so callers other than Refresh
// itself must redraw afterwards.
void LoanManagementPage::ReleasePending() {
    _pending.reset();
    _acceptedRevision.reset();
    _pendingSeconds = 0.0;
}

}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client::UI
