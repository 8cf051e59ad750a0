// The staff page's dialogs and offers: the dismiss question, the rename dialog and the coupon trials of locked roles.

#include <utility>

#include "features/staff/shared/employee_hiring_rules.hpp"
#include "features/staff/ui/employee_page_support.hpp"
#include "features/staff/ui/employee_page_texts.hpp"
#include "features/staff/ui/employee_staff_page.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::UI {

using namespace Detail;
using Shared::EmployeeAction;
using Shared::EmployeeRole;

// Offers a coupon trial only while the role is out of reach: the store level is below the rule's
// and nobody of that role is on the roster. With a required level of 5, level 4 and an empty role
// show the button, while level 5 or one such employee hides it. The quote is fetched only for an
// offered role.
void EmployeeStaffPage::RenderTrial(const EmployeeCardParts& card, const Shared::EmployeeRuleData& rule,
                                    const Shared::EmployeeSnapshot& roster, bool ready) {
    if (!card.Trial) {
        return;
    }
    const bool offered = ready && Shared::EmployeeCouponTrialRules::Supports(card.Role) &&
                         Level() < rule.RequiredLevel && CountOf(roster, card.Role) == 0;
    const auto quote = offered && _in.QuoteTrial ? _in.QuoteTrial(card.Role) : std::nullopt;
    // Matched word for word against the quote's reason, so a changed wording there would leave the
    // coupon cost on the label.
    const bool used = quote && quote->BlockReason == "今日已试用";
    const bool enabled =
        !_pending && quote && !(_in.TrialBusy && _in.TrialBusy()) && quote->Available() && _in.RequestTrial;
    card.Trial->Object().SetActive(offered);
    SetInteractable(card.Trial, enabled);
    SetText(card.TrialLabel, EmployeePageTexts::TrialLabel(rule.TrialCouponCost, used));
}

// Repeats the checks of RenderTrial with a fresh quote, because the state may have changed since
// the button was last drawn. A missing quote and a blocked one each give a tip, while a pending or
// busy request is dropped silently.
void EmployeeStaffPage::RequestTrial(EmployeeRole role) {
    if (_pending || (_in.TrialBusy && _in.TrialBusy())) {
        return;
    }
    const auto quote = _in.QuoteTrial ? _in.QuoteTrial(role) : std::nullopt;
    if (!quote) {
        Tip("正在同步试用信息", StaffTipKind::Warning);
        return;
    }
    if (!quote->Available()) {
        Tip(quote->BlockReason, StaffTipKind::Warning);
        return;
    }
    if (_in.RequestTrial) {
        _in.RequestTrial(role);
    }
}

void EmployeeStaffPage::OpenRename(std::string_view employeeId) {
    if (_pending || !_in.Replica || !_parts.Rename.Root) {
        return;
    }
    const auto roster = _in.Replica->Capture();
    const auto* e = Find(roster, employeeId);
    if (!e || e->DismissRequested) {
        return;
    }
    // Runs after the checks above, so a refused open leaves the other dialogs as they were.
    CloseDismiss();
    CloseTraining();
    // Keeps an owned copy of the id. The pointer e leads into the local snapshot and is gone when
    // this method returns.
    _renameId = std::string(employeeId);
    if (_parts.Rename.Input) {
        _parts.Rename.Input->SetText(Shared::EmployeeIdentityRules::Name(*e));
    }
    _parts.Rename.Root->SetActive(true);
    if (_parts.Rename.Input) {
        _parts.Rename.Input->ActivateInputField();
    }
}

void EmployeeStaffPage::CloseRename() {
    _renameId.reset();
    if (_parts.Rename.Root) {
        _parts.Rename.Root->SetActive(false);
    }
}

// Looks the employee up again, since they may have left or been dismissed while the dialog was
// open; then it just closes. A rejected name keeps the dialog open so the player can correct it.
void EmployeeStaffPage::ConfirmRename() {
    if (_pending || !_renameId || !_in.Replica) {
        return;
    }
    const auto roster = _in.Replica->Capture();
    const auto* e = Find(roster, *_renameId);
    if (!e || e->DismissRequested) {
        CloseRename();
        return;
    }
    std::string name;
    if (!_parts.Rename.Input || !Shared::EmployeeIdentityRules::TryName(_parts.Rename.Input->Text(), name)) {
        Tip(Shared::EmployeeIdentityRules::InvalidNameMessage, StaffTipKind::Warning);
        return;
    }
    Send(EmployeeAction::Rename, e->Role, e->Id, std::move(name));
}

void EmployeeStaffPage::OpenDismiss(std::string_view employeeId) {
    // Comes before the pending check, so a player without the right gets the tip even while a
    // request is running.
    if (_in.CanDismiss && !_in.CanDismiss()) {
        Tip("需要房主开启管理权限", StaffTipKind::Warning);
        return;
    }
    if (_pending || !_in.Replica || !_parts.Dismiss.Root) {
        return;
    }
    const auto roster = _in.Replica->Capture();
    const auto* e = Find(roster, employeeId);
    if (!e || e->DismissRequested) {
        return;
    }
    CloseTraining();
    _dismissId = std::string(employeeId);
    SetText(_parts.Dismiss.Question, EmployeePageTexts::DismissQuestion(*e));
    _parts.Dismiss.Root->SetActive(true);
}

void EmployeeStaffPage::CloseDismiss() {
    _dismissId.reset();
    if (_parts.Dismiss.Root) {
        _parts.Dismiss.Root->SetActive(false);
    }
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client::UI
