#pragma once

// The staff page of the management tablet: a recruitment tab with one card per role (wage, store level, head
// count and limit, the hire button with its caption) and a staff tab with one row per employee (name, role and
// wage, status, level and experience, pause or resume, dismiss, training), and the training panel of one
// employee. Hire, pause, resume, dismiss and train go to the host as EmployeeRequests through the bound submit;
// one request is pending at a time ("正在确认…") and its result, matched by request id, settles it. Texts come
// from EmployeePageTexts. Runtime thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/entry/client_entry_records.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/component.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/staff/client/employee_replica.hpp"
#include "features/staff/shared/employee_growth_rules.hpp"
#include "features/staff/shared/employee_hiring_rules.hpp"
#include "presentation/tablet/management_page_view.hpp"
#include "presentation/ui/widgets/ui_button_binding.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::UI {

enum class StaffTipKind { Normal, Success, Warning, Error };

struct EmployeeStaffPageInputs {
    std::shared_ptr<EmployeeReplica> Replica;                    // required
    std::function<bool(const Shared::EmployeeRequest&)> Submit;  // required; false: not queued
    std::vector<Shared::EmployeeRuleData> Rules;                 // the "employees" rows
    std::shared_ptr<const Shared::EmployeeGrowthRules> Growth;   // none: no training
    std::function<std::int32_t()> AvailableSlots;                // none: 8
    std::function<bool()> ProgressReady;                         // none: ready
    std::function<std::int64_t()> Balance;                       // none: no money check
    std::function<std::int32_t()> StoreLevel;                    // none: unlimited
    std::function<bool()> CanDismiss;                            // none: allowed
    std::function<bool()> CanTrain;                              // none: not allowed
    std::function<std::int64_t()> ServerTime;                    // none: 0
    std::function<void(std::string_view, StaffTipKind)> Tip;
    // Coupon trials of roles still locked by the store level; without them the trial buttons stay disabled.
    std::function<std::optional<Shared::EmployeeCouponTrialQuote>(Shared::EmployeeRole)> QuoteTrial;
    std::function<void(Shared::EmployeeRole)> RequestTrial;
    std::function<bool()> TrialBusy;
    std::function<void()> OpenCouponRecruitment;  // the picker's hire: the coupon welfare page
};

// Extra training bought with advert coupons (bound only with the business tree).
struct EmployeeExtraTraining {
    std::function<void(std::string_view employeeId)> Request;
    std::function<std::string(std::string_view employeeId)> Reason;  // empty: possible
    std::function<bool()> Busy;
    std::int32_t Cost = 0;
};

struct EmployeeCardParts {
    Shared::EmployeeRole Role{};
    Engine::TextLabel* Title = nullptr;
    Engine::TextLabel* Price = nullptr;
    Engine::TextLabel* Wage = nullptr;
    Engine::TextLabel* Level = nullptr;
    Engine::TextLabel* Count = nullptr;
    Engine::Button* Hire = nullptr;
    Engine::TextLabel* HireLabel = nullptr;
    Engine::Button* Trial = nullptr;  // roles 1 to 4
    Engine::TextLabel* TrialLabel = nullptr;
};

struct EmployeeRowParts {
    Engine::SceneObject* Root = nullptr;
    Engine::TextLabel* Name = nullptr;
    Engine::TextLabel* Details = nullptr;
    Engine::TextLabel* Status = nullptr;
    Engine::TextLabel* Growth = nullptr;
    Engine::Button* Pause = nullptr;
    Engine::TextLabel* PauseLabel = nullptr;
    Engine::Button* Dismiss = nullptr;
    Engine::Button* Training = nullptr;
    Engine::TextLabel* TrainingLabel = nullptr;
    Engine::Button* Rename = nullptr;
    std::string EmployeeId;
};

struct EmployeeTrainingParts {
    Engine::SceneObject* Root = nullptr;
    Engine::TextLabel* Title = nullptr;
    Engine::TextLabel* CurrentHeading = nullptr;
    Engine::TextLabel* Current = nullptr;
    Engine::TextLabel* NextHeading = nullptr;
    Engine::TextLabel* Next = nullptr;
    Engine::TextLabel* Requirements = nullptr;
    Engine::TextLabel* Price = nullptr;
    Engine::TextLabel* Reason = nullptr;
    Engine::Button* Train = nullptr;
    Engine::Button* Close = nullptr;
    Engine::Button* ExtraTraining = nullptr;
    Engine::TextLabel* ExtraTrainingLabel = nullptr;
    Engine::TextLabel* ExtraTrainingCost = nullptr;
};

struct EmployeeDismissParts {
    Engine::SceneObject* Root = nullptr;
    Engine::TextLabel* Question = nullptr;
    Engine::Button* Confirm = nullptr;
    Engine::Button* Cancel = nullptr;
};

struct EmployeeRenameParts {
    Engine::SceneObject* Root = nullptr;
    Engine::InputField* Input = nullptr;
    Engine::Button* Confirm = nullptr;
    Engine::Button* Cancel = nullptr;
};

struct EmployeeStaffPageParts {
    Engine::Button* HireTab = nullptr;
    Engine::Button* StaffTab = nullptr;
    Engine::TextLabel* StaffTabLabel = nullptr;
    Engine::SceneObject* RecruitmentRoot = nullptr;
    Engine::SceneObject* StaffRoot = nullptr;
    Engine::TextLabel* Counts = nullptr;
    Engine::TextLabel* Notice = nullptr;
    Engine::SceneObject* Empty = nullptr;
    std::vector<EmployeeCardParts> Cards;
    std::function<EmployeeRowParts(std::size_t index)> AddRow;  // builds row `index` under the staff root
    EmployeeTrainingParts Training;
    EmployeeDismissParts Dismiss;
    EmployeeRenameParts Rename;
};

// A page of the store management tablet (the tablet shows and hides it).
class EmployeeStaffPage final : public Tablet::ManagementPageView {
public:
    // The selected tab's image colour and the other tab's.
    static constexpr Engine::Vec4 SelectedTabColour{217.0f / 255.0f, 231.0f / 255.0f, 197.0f / 255.0f, 1.0f};
    static constexpr Engine::Vec4 TabColour{1.0f, 254.0f / 255.0f, 250.0f / 255.0f, 1.0f};

    void SetParts(EmployeeStaffPageParts parts);
    const EmployeeStaffPageParts& Parts() const noexcept { return _parts; }
    const std::vector<EmployeeRowParts>& Rows() const noexcept { return _rows; }

    // Raises ArgumentNullError "replica" or "submit".
    void Bind(EmployeeStaffPageInputs inputs);
    void Unbind();
    void BindExtraTraining(EmployeeExtraTraining extra);
    void Refresh();
    void ShowRecruitment(bool recruitment);
    void OpenTraining(std::string_view employeeId);
    void CloseTraining();
    // The dismiss question of one employee; confirming sends the dismissal.
    void OpenDismiss(std::string_view employeeId);
    void CloseDismiss();
    // The rename dialog of one employee, filled with the current name; confirming sends the cleaned name.
    void OpenRename(std::string_view employeeId);
    void CloseRename();
    // The client's command results; only the pending request of command 260 counts.
    void OnCommandCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& notification);
    // Pending commands were dropped (session boundary, resynchronisation).
    void OnPendingCommandsCleared();

    const std::optional<std::string>& PendingRequestId() const noexcept { return _pending; }

protected:
    void OnDestroy() override {
        Unbind();
        _rowButtons.clear();
    }

private:
    const Shared::EmployeeRuleData* RuleOf(Shared::EmployeeRole role) const;
    std::int32_t CountOf(const Shared::EmployeeSnapshot& roster, Shared::EmployeeRole role) const;
    std::int32_t Level() const;
    std::string TrainingBlockReason(const Shared::EmployeeState& employee) const;
    void Send(Shared::EmployeeAction action, Shared::EmployeeRole role, std::string employeeId, std::string name = {});
    void ConfirmRename();
    void RenderTrial(const EmployeeCardParts& card, const Shared::EmployeeRuleData& rule,
                     const Shared::EmployeeSnapshot& roster, bool ready);
    void RequestTrial(Shared::EmployeeRole role);
    void SubmitTraining();
    void RenderTraining(const Shared::EmployeeSnapshot& roster);
    void Tip(std::string_view text, StaffTipKind kind) const;
    // With `feedback` the button gets press feedback (the tabs and the dialogs' buttons).
    void Listen(Engine::Button* button, std::function<void()> action, bool feedback = false);

    EmployeeStaffPageParts _parts;
    std::vector<EmployeeRowParts> _rows;
    EmployeeStaffPageInputs _in;
    std::vector<std::unique_ptr<Ui::UiButtonBinding>> _buttons;
    std::vector<Foundation::Subscription> _rowButtons;
    Foundation::Subscription _changed;
    std::optional<std::string> _pending;
    std::optional<std::string> _trainingId;
    std::optional<std::string> _dismissId;
    std::optional<std::string> _renameId;
    std::optional<Shared::EmployeeRequest> _trainingRequest;
    bool _trainingAccepted = false;
    EmployeeExtraTraining _extra;
};

}  // namespace Quorvane::Pellowick::Features::Employees::Client::UI
