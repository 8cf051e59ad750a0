/*
 * Runs the staff page by redrawing it from the replica's current roster and sending the player's
 * choices as requests. Bind stores the inputs, wires the buttons and subscribes to roster changes,
 * each of which leads to Refresh. Send allows a single request at a time by holding its id in
 * _pending, and this locks the hire, row and rename controls until OnCommandCompleted or
 * OnPendingCommandsCleared releases it. SetParts has to come before Bind, which reads the buttons
 * from the parts.
 */
#include "features/staff/ui/employee_staff_page.hpp"

#include <algorithm>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "engine/ui/image.hpp"
#include "features/staff/shared/employee_hiring_rules.hpp"
#include "features/staff/shared/employee_wire.hpp"
#include "features/staff/ui/employee_page_support.hpp"
#include "features/staff/ui/employee_page_texts.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::UI {

using Shared::EmployeeAction;
using Shared::EmployeeRole;
using Shared::EmployeeState;
namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;

using namespace Detail;

void EmployeeStaffPage::SetParts(EmployeeStaffPageParts parts) { _parts = std::move(parts); }

// Parts are optional, so a null button is skipped. The binding lives in _buttons until Unbind
// clears it.
void EmployeeStaffPage::Listen(Engine::Button* button, std::function<void()> action, bool feedback) {
    if (button) {
        _buttons.push_back(Ui::UiButtonBinding::Bind(button, std::move(action), feedback));
    }
}

void EmployeeStaffPage::Bind(EmployeeStaffPageInputs inputs) {
    // Both checks come before Unbind, so a refused call leaves an earlier binding working.
    if (!inputs.Replica) {
        throw Foundation::ArgumentNullError("replica");
    }
    if (!inputs.Submit) {
        throw Foundation::ArgumentNullError("submit");
    }
    // Removes the old handlers so that binding twice does not make one click act twice. It also
    // clears _extra, so BindExtraTraining has to be called after Bind.
    Unbind();
    _in = std::move(inputs);
    Listen(
        _parts.HireTab, [this] { ShowRecruitment(true); }, true);
    Listen(
        _parts.StaffTab, [this] { ShowRecruitment(false); }, true);
    for (const auto& card : _parts.Cards) {
        const auto role = card.Role;
        Listen(card.Hire, [this, role] {
            // A picker is not hired by a request: the button opens the coupon page instead. Send
            // is bypassed, so the pending check is made here.
            if (role != EmployeeRole::Picker) {
                Send(EmployeeAction::Hire, role, "");
            } else if (!_pending && _in.OpenCouponRecruitment) {
                _in.OpenCouponRecruitment();
            }
        });
        Listen(card.Trial, [this, role] { RequestTrial(role); });
    }
    Listen(_parts.Training.Close, [this] { CloseTraining(); });
    Listen(_parts.Training.Train, [this] { SubmitTraining(); });
    // Goes straight to the bound callback for the employee in the open training panel, without
    // using Send or _pending.
    Listen(_parts.Training.ExtraTraining, [this] {
        if (_trainingId && _extra.Request) {
            _extra.Request(*_trainingId);
        }
    });
    Listen(
        _parts.Dismiss.Cancel, [this] { CloseDismiss(); }, true);
    Listen(
        _parts.Rename.Cancel, [this] { CloseRename(); }, true);
    Listen(
        _parts.Rename.Confirm, [this] { ConfirmRename(); }, true);
    Listen(
        _parts.Dismiss.Confirm,
        [this] {
            // The id is copied before the dialog closes, so the lookup does not depend on
            // _dismissId. The roster is read afresh because the employee may have left, or already
            // have a dismissal requested, since the question was opened.
            const auto id = _dismissId;
            CloseDismiss();
            if (id && _in.Replica) {
                const auto roster = _in.Replica->Capture();
                if (const auto* e = Find(roster, *id); e && !e->DismissRequested) {
                    Send(EmployeeAction::Dismiss, e->Role, e->Id);
                }
            }
        },
        true);
    _changed = _in.Replica->Changed().Subscribe([this] { Refresh(); });
    ShowRecruitment(true);
    SetText(_parts.Notice, "");
    Refresh();
}

// The built rows stay in _rows and are used again by the next Bind. With _pending cleared, a late
// result of an earlier request is ignored.
void EmployeeStaffPage::Unbind() {
    _buttons.clear();  // row buttons stay subscribed with their rows and do nothing while unbound
    _changed = {};
    _in = {};
    _pending.reset();
    _trainingRequest.reset();
    _trainingAccepted = false;
    _extra = {};
    CloseTraining();
    CloseDismiss();
    CloseRename();
}

void EmployeeStaffPage::BindExtraTraining(EmployeeExtraTraining extra) {
    _extra = std::move(extra);
    Refresh();
}

// An open panel or dialog belongs to the tab being left, so all three are closed on every switch,
// even to the same tab.
void EmployeeStaffPage::ShowRecruitment(bool recruitment) {
    CloseTraining();
    CloseDismiss();
    CloseRename();
    if (_parts.RecruitmentRoot) {
        _parts.RecruitmentRoot->SetActive(recruitment);
    }
    if (_parts.StaffRoot) {
        _parts.StaffRoot->SetActive(!recruitment);
    }
    const auto colour = [](Engine::Button* tab, bool selected) {
        if (auto* image = tab != nullptr ? tab->Object().GetComponent<Engine::Image>() : nullptr) {
            image->SetColor(selected ? SelectedTabColour : TabColour);
        }
    };
    colour(_parts.HireTab, recruitment);
    colour(_parts.StaffTab, !recruitment);
}

const Shared::EmployeeRuleData* EmployeeStaffPage::RuleOf(EmployeeRole role) const {
    for (const auto& rule : _in.Rules) {
        if (rule.Role == static_cast<std::int32_t>(role)) {
            return &rule;
        }
    }
    // Null hides the role's card in Refresh and makes Send drop a hire for that role.
    return nullptr;
}

std::int32_t EmployeeStaffPage::CountOf(const Shared::EmployeeSnapshot& roster, EmployeeRole role) const {
    return static_cast<std::int32_t>(std::count_if(roster.Employees.begin(), roster.Employees.end(),
                                                   [role](const EmployeeState& e) { return e.Role == role; }));
}

std::int32_t EmployeeStaffPage::Level() const {
    return _in.StoreLevel ? _in.StoreLevel() : EmployeePageTexts::UnlimitedLevel;
}

void EmployeeStaffPage::Refresh() {
    // BindExtraTraining can call this while the page is unbound; there is no roster to draw then.
    if (!_in.Replica) {
        return;
    }
    const auto roster = _in.Replica->Capture();
    const auto slots = _in.AvailableSlots ? _in.AvailableSlots() : 8;
    const bool ready = !_in.ProgressReady || _in.ProgressReady();
    const bool idle = !_pending;
    SetText(_parts.Counts, EmployeePageTexts::DailyWages(roster.Employees));
    SetText(_parts.StaffTabLabel, EmployeePageTexts::StaffTab(roster.Employees.size()));
    if (_parts.Empty) {
        _parts.Empty->SetActive(roster.Employees.empty());
    }
    for (auto& card : _parts.Cards) {
        const auto* rule = RuleOf(card.Role);
        if (card.Title) {
            // The whole card is toggled through the title's parent, so the title has to sit
            // directly under the card's root.
            card.Title->Object().Parent()->SetActive(rule != nullptr);
        }
        if (!rule) {
            continue;
        }
        const auto count = CountOf(roster, card.Role);
        const auto limit = Shared::EmployeeHiringRules::RoleLimit(*rule, Level(), slots);
        const auto texts = EmployeePageTexts::Card(*rule, count, limit, Level(), ready);
        SetText(card.Title, Shared::EmployeeIdentityRules::RoleName(card.Role));
        SetText(card.Price, card.Role == EmployeeRole::Picker
                                ? "广告券招聘"
                                : "招聘费  ¥" + EmployeePageTexts::Yuan(rule->HirePriceCents));
        SetText(card.Wage, texts.Wage);
        SetText(card.Level, texts.Level);
        SetText(card.Count, texts.Count);
        const auto caption = EmployeePageTexts::HireCaption(
            *rule, ready, _in.StoreLevel ? std::optional(_in.StoreLevel()) : std::nullopt);
        SetText(card.HireLabel, card.Role == EmployeeRole::Picker ? "前往福利" : caption.Caption);
        // A picker's button depends on the coupon callback being bound, not on the unlock state
        // that governs the other roles.
        SetInteractable(card.Hire,
                        idle && (card.Role == EmployeeRole::Picker ? static_cast<bool>(_in.OpenCouponRecruitment)
                                                                   : caption.Unlocked));
        RenderTrial(card, *rule, roster, ready);
    }
    // Rows are only ever added. With 3 rows and 5 employees, rows 3 and 4 are built; if the roster
    // later shrinks to 2, rows 2 to 4 are hidden below and kept for reuse.
    for (std::size_t i = _rows.size(); i < roster.Employees.size() && _parts.AddRow; ++i) {
        auto row = _parts.AddRow(i);
        if (row.Pause) {
            // The handler captures the index because a row shows whoever stands at that place in
            // the roster. Pause or resume is chosen from the record at the time of the click.
            _rowButtons.push_back(row.Pause->OnClick().Subscribe([this, i] {
                const auto now = _in.Replica ? _in.Replica->Capture() : Shared::EmployeeSnapshot{};
                if (i < now.Employees.size()) {
                    const auto& e = now.Employees[i];
                    Send(e.Paused ? EmployeeAction::Resume : EmployeeAction::Pause, e.Role, e.Id);
                }
            }));
        }
        if (row.Dismiss) {
            _rowButtons.push_back(row.Dismiss->OnClick().Subscribe([this, i] {
                // The row is looked up by index on each click, since a reference into _rows would
                // dangle once the vector grows.
                if (i < _rows.size()) {
                    OpenDismiss(_rows[i].EmployeeId);
                }
            }));
        }
        if (row.Rename) {
            _rowButtons.push_back(row.Rename->OnClick().Subscribe([this, i] {
                if (i < _rows.size()) {
                    OpenRename(_rows[i].EmployeeId);
                }
            }));
        }
        if (row.Training) {
            _rowButtons.push_back(row.Training->OnClick().Subscribe([this, i] {
                if (i < _rows.size()) {
                    OpenTraining(_rows[i].EmployeeId);
                }
            }));
        }
        _rows.push_back(std::move(row));
    }
    const auto serverTime = _in.ServerTime ? _in.ServerTime() : 0;
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        auto& row = _rows[i];
        const bool shown = i < roster.Employees.size();
        row.Root->SetActive(shown);
        if (!shown) {
            continue;
        }
        const auto& e = roster.Employees[i];
        const auto texts = EmployeePageTexts::Row(e, idle, _in.Growth.get(), serverTime);
        // Written on every refresh, as the dismiss, rename and training handlers read the id from
        // here.
        row.EmployeeId = e.Id;
        SetText(row.Name, texts.Name);
        SetText(row.Details, texts.Details);
        SetText(row.Status, texts.Status);
        SetText(row.Growth, texts.Growth);
        if (row.Growth) {
            row.Growth->Object().SetActive(texts.GrowthShown);
        }
        SetText(row.PauseLabel, texts.PauseText);
        SetInteractable(row.Pause, texts.ButtonsEnabled);
        SetInteractable(row.Dismiss, texts.ButtonsEnabled);
        SetInteractable(row.Rename, texts.ButtonsEnabled);
        if (row.Training) {
            row.Training->Object().SetActive(texts.TrainingShown);
            SetInteractable(row.Training, texts.TrainingEnabled);
        }
        SetText(row.TrainingLabel, texts.TrainingCaption);
    }
    // A question about an employee who has left or is already being dismissed has lost its
    // subject, so the dialog closes. The rename dialog follows the same rule.
    if (_dismissId) {
        const auto* e = Find(roster, *_dismissId);
        if (!e || e->DismissRequested) {
            CloseDismiss();
        }
    }
    if (_renameId) {
        const auto* e = Find(roster, *_renameId);
        if (!e || e->DismissRequested) {
            CloseRename();
        }
    }
    // The rename dialog stays open while its request is pending, but name and button are locked.
    // After a rejection they unlock with the typed name still there to correct.
    SetInteractable(_parts.Rename.Confirm, idle);
    if (_parts.Rename.Input) {
        _parts.Rename.Input->SetInteractable(idle);
    }
    RenderTraining(roster);
}

void EmployeeStaffPage::Send(EmployeeAction action, EmployeeRole role, std::string employeeId, std::string name) {
    // Covers calls from row buttons, which stay subscribed after Unbind, and a second click while
    // a request is pending.
    if (!_in.Submit || _pending) {
        return;
    }
    const auto roster = _in.Replica->Capture();
    if (action == EmployeeAction::Hire) {
        const auto* rule = RuleOf(role);
        if (!rule) {
            return;
        }
        // Checked again at the click, because balance, slots or level may have changed without a
        // roster change to redraw the button. The fallback of 8 slots has to match the one in
        // Refresh, or card and check would disagree.
        const auto reason = EmployeePageTexts::HireBlockReason(
            *rule, CountOf(roster, role), _in.AvailableSlots ? _in.AvailableSlots() : 8,
            !_in.ProgressReady || _in.ProgressReady(), Level(),
            _in.Balance ? std::optional(_in.Balance()) : std::nullopt);
        if (!reason.empty()) {
            Tip(reason, StaffTipKind::Warning);
            return;
        }
    }
    if (action == EmployeeAction::Dismiss && _in.CanDismiss && !_in.CanDismiss()) {
        Tip("需要房主开启管理权限", StaffTipKind::Warning);
        return;
    }
    Shared::EmployeeRequest request;
    request.RequestId = NewRequestId();
    request.Action = action;
    request.Role = role;
    request.EmployeeId = std::move(employeeId);
    request.Name = std::move(name);
    // Set before Submit runs, so that a result delivered during the call already matches. If it
    // were set afterwards, that result would be ignored and the page would stay locked.
    _pending = request.RequestId;
    SetText(_parts.Notice, Confirming);
    // False means the request was not queued and no result will come, so the lock is released at
    // once.
    if (!_in.Submit(request)) {
        _pending.reset();
        SetText(_parts.Notice, "");
        Tip("连接中，请稍后重试", StaffTipKind::Warning);
    }
    Refresh();
}

void EmployeeStaffPage::OnCommandCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& n) {
    if (n.Command.CommandTypeId != EmployeeCommand || !_pending) {
        return;
    }
    Shared::EmployeeRequest request;
    // The id is read back from the command's own payload. An unreadable payload or another
    // request's id leaves the pending state untouched.
    if (!RecordJson::TryReadObject(n.Command.Payload, request) || request.RequestId != *_pending) {
        return;
    }
    const bool rejected = n.Result.Status == Networking::Protocol::CommandResultStatus::Rejected;
    if (request.Action == EmployeeAction::Train) {
        if (rejected) {
            _trainingRequest.reset();
            _pending.reset();
            _trainingAccepted = false;
            SetText(_parts.Notice, "");
            Tip(n.Result.Reason, StaffTipKind::Error);
        } else {
            // Acceptance does not release _pending here, unlike the other actions: Refresh, and
            // RenderTraining through it, runs next with the request still pending.
            _trainingAccepted = true;
        }
        Refresh();
        return;
    }
    // Released before Refresh, which would otherwise draw the controls as locked. Successful
    // pause, resume and dismiss requests end without a tip.
    _pending.reset();
    SetText(_parts.Notice, "");
    if (rejected) {
        Tip(n.Result.Reason, StaffTipKind::Error);
    } else if (request.Action == EmployeeAction::Hire) {
        Tip("已完成", StaffTipKind::Success);
    } else if (request.Action == EmployeeAction::Rename && _renameId == request.EmployeeId) {
        CloseRename();
    }
    Refresh();
}

void EmployeeStaffPage::OnPendingCommandsCleared() {
    // Remembered before the reset, so the player is told to retry only if a request was really
    // dropped.
    const bool had = _pending.has_value();
    _pending.reset();
    _trainingRequest.reset();
    _trainingAccepted = false;
    SetText(_parts.Notice, "");
    if (had) {
        Tip("连接恢复后请重试", StaffTipKind::Normal);
    }
    Refresh();
}

void EmployeeStaffPage::Tip(std::string_view text, StaffTipKind kind) const {
    // An empty text shows nothing, so a rejection without a reason unlocks the page silently.
    if (_in.Tip && !text.empty()) {
        _in.Tip(text, kind);
    }
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client::UI
