// The staff page's training flow: the panel of one employee, the Train request and its landing.

#include "features/staff/ui/employee_page_support.hpp"
#include "features/staff/ui/employee_page_texts.hpp"
#include "features/staff/ui/employee_staff_page.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::UI {

using namespace Detail;
using Shared::EmployeeAction;
using Shared::EmployeeRole;
using Shared::EmployeeState;

// An empty result means training is allowed; any other text is shown to the player. A missing
// ProgressReady does not block, whereas a missing CanTrain counts as not allowed.
std::string EmployeeStaffPage::TrainingBlockReason(const EmployeeState& employee) const {
    if (_in.ProgressReady && !_in.ProgressReady()) {
        return "正在同步店铺等级";
    }
    if (_in.Growth && _in.StoreLevel && _in.Balance) {
        return _in.Growth->TrainingBlockReason(&employee, _in.StoreLevel(), _in.CanTrain && _in.CanTrain(),
                                               _in.Balance());
    }
    return "正在同步培训资料";
}

// Does nothing while a request is pending. The other dialogs are closed first so that one is open
// at a time, and the id is copied because the view may not outlive the call.
void EmployeeStaffPage::OpenTraining(std::string_view employeeId) {
    if (_pending || !_in.Growth || !_parts.Training.Root || !_in.Replica) {
        return;
    }
    const auto roster = _in.Replica->Capture();
    const auto* e = Find(roster, employeeId);
    if (!e || e->DismissRequested) {
        return;
    }
    CloseDismiss();
    CloseRename();
    _trainingId = std::string(employeeId);
    _parts.Training.Root->SetActive(true);
    RenderTraining(roster);
}

// Leaves _pending and _trainingRequest alone, so a training already sent can still land after the
// panel is closed.
void EmployeeStaffPage::CloseTraining() {
    _trainingId.reset();
    if (_parts.Training.Root) {
        _parts.Training.Root->SetActive(false);
    }
}

void EmployeeStaffPage::RenderTraining(const Shared::EmployeeSnapshot& roster) {
    // Runs before the panel checks, so landing works with the panel closed. An accepted request
    // for level 1 waits here until the roster shows level 2 or higher, or no longer has the
    // employee.
    if (_trainingAccepted && _trainingRequest) {
        const auto* e = Find(roster, _trainingRequest->EmployeeId);
        if (!e || e->Level > _trainingRequest->ExpectedLevel) {
            _pending.reset();
            _trainingAccepted = false;
            _trainingRequest.reset();
            SetText(_parts.Notice, "");
            Tip("培训完成", StaffTipKind::Success);
            // The request state is cleared before Refresh, so drawing again cannot enter this
            // branch a second time. Returning leaves the panel to that new pass.
            Refresh();
            return;
        }
    }
    if (!_trainingId || !_parts.Training.Root) {
        return;
    }
    const auto* e = Find(roster, *_trainingId);
    // Closes the panel if the employee has gone, is being dismissed or is a Security employee,
    // which has no training panel.
    if (!e || e->Role == EmployeeRole::Security || e->DismissRequested || !_in.Growth) {
        CloseTraining();
        return;
    }
    const auto t =
        EmployeePageTexts::Training(*e, *_in.Growth, _in.StoreLevel ? _in.StoreLevel() : 1, _pending.has_value(),
                                    TrainingBlockReason(*e), _in.ServerTime ? _in.ServerTime() : 0);
    auto& p = _parts.Training;
    SetText(p.Title, t.Title);
    SetText(p.CurrentHeading, t.CurrentHeading);
    SetText(p.Current, t.Current);
    SetText(p.NextHeading, t.NextHeading);
    SetText(p.Next, t.Next);
    SetText(p.Requirements, t.Requirements);
    SetText(p.Price, t.Price);
    SetText(p.Reason, t.Reason);
    SetInteractable(p.Train, t.TrainEnabled);
    if (p.ExtraTraining) {
        // Extra training waits for the page's own pending request as well as for its own busy
        // state.
        const bool busy = _pending.has_value() || (_extra.Busy && _extra.Busy());
        p.ExtraTraining->Object().SetActive(static_cast<bool>(_extra.Request));
        SetInteractable(p.ExtraTraining, !busy);
        SetText(p.ExtraTrainingCost, std::to_string(_extra.Cost));
        SetText(p.ExtraTrainingLabel, EmployeePageTexts::ExtraTrainingLabel(_extra.Reason ? _extra.Reason(e->Id) : ""));
    }
}

// Checks everything again on a fresh roster, since the employee may have changed after the panel
// was drawn.
void EmployeeStaffPage::SubmitTraining() {
    if (_pending || !_in.Submit || !_trainingId || !_in.Growth) {
        return;
    }
    const auto roster = _in.Replica->Capture();
    const auto* e = Find(roster, *_trainingId);
    if (!e || e->DismissRequested) {
        CloseTraining();
        return;
    }
    if (const auto reason = TrainingBlockReason(*e); !reason.empty()) {
        Tip(reason, StaffTipKind::Warning);
        return;
    }
    const auto next = _in.Growth->Next(*e);
    if (!next) {
        return;
    }
    Shared::EmployeeRequest request;
    request.RequestId = NewRequestId();
    request.Action = EmployeeAction::Train;
    request.EmployeeId = e->Id;
    request.Role = e->Role;
    // The level and price seen now travel with the request; the level also serves later as the
    // mark that RenderTraining compares against.
    request.ExpectedLevel = e->Level;
    request.ExpectedPriceCents = next->TrainingPriceCents;
    // Recorded before Submit is called, so the page is already pending while the call runs. A
    // false return undoes it below.
    _trainingRequest = request;
    _trainingAccepted = false;
    _pending = request.RequestId;
    SetText(_parts.Notice, Confirming);
    if (!_in.Submit(request)) {
        _trainingRequest.reset();
        _pending.reset();
        SetText(_parts.Notice, "");
        Tip("连接中，请稍后重试", StaffTipKind::Warning);
    }
    // Reached on success and failure alike, so the buttons match the new pending state either way.
    Refresh();
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client::UI
