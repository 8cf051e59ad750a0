// Save section 120: capture with tasks reset, and the restore of versions 4 to 6 with its consistency checks.

#include <algorithm>
#include <set>

#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/staff/server/employee_authority.hpp"
#include "features/staff/server/employee_placement.hpp"
#include "features/staff/shared/employee_hiring_rules.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

namespace Json = Networking::Protocol::Mapping::RecordJson;
using Foundation::ArgumentError;
using Foundation::InvalidOperationError;
using Shared::EmployeeState;
using Shared::EmployeeStoreSave;
using Shared::EmployeeWire;

// Accepts exactly 64 hex digits in either case. The explicit ranges keep the result independent of
// the locale.
bool IsReceipt(const std::string& receipt) {
    return receipt.size() == 64 && std::all_of(receipt.begin(), receipt.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

}  // namespace

// Passes the registry's request on to the runtime at the moment of the call, so an exception from
// CaptureSave reaches the caller. It keeps only a reference: the runtime must outlive the
// registry's use of it.
class EmployeeAuthorityRuntime::SaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSource(EmployeeAuthorityRuntime& owner) : _owner(owner) {}
    std::uint16_t TypeId() const override { return EmployeeWire::SaveSection; }
    std::uint16_t SchemaVersion() const override { return EmployeeWire::SaveSchema; }
    std::string CapturePayload() override { return Json::Write(_owner.CaptureSave()); }

private:
    EmployeeAuthorityRuntime& _owner;
};

void EmployeeAuthorityRuntime::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSource>(*this));
}

EmployeeStoreSave EmployeeAuthorityRuntime::CaptureSave() const {
    // A queued roster change is not settled yet, so a save now could miss it; the caller has to
    // try again later.
    if (_pending) {
        throw InvalidOperationError("Wait for employee transaction before checkpoint.");
    }
    EmployeeStoreSave save;
    save.Version = EmployeeWire::SaveSchema;
    save.NextNumber = _state.NextNumber;
    for (const auto& employee : _state.Employees) {
        auto copy = employee.Copy();
        // The reset works on a copy, so saving does not interrupt the live task. Restore rejects
        // records that still carry a box or a route.
        EmployeePlacement::ResetTask(copy);
        save.Employees.push_back(std::move(copy));
    }
    save.TrialUsage = _state.TrialUsage;
    for (const auto& [id, ledger] : _workLedgers) {
        // Ledgers of employees who have left are dropped here, because restore refuses a ledger
        // without its employee.
        if (_state.Find(id) != nullptr) {
            save.WorkLedgers.push_back(ledger.Copy());
        }
    }
    return save;
}

// Without growth rules only a temporary level is refused. With them, the level must exist, the
// experience must lie within the caps and, except for a coupon trial, reach what the level
// requires.
void EmployeeAuthorityRuntime::ValidateGrowth(const EmployeeState& e) const {
    if (!_growth) {
        if (e.TrialOverrideLevel > 0) {
            throw ArgumentError("Temporary cashier requires growth rules.", "save");
        }
        return;
    }
    const auto level = _growth->Find(e.Role, e.Level);
    const auto data = _growth->Data();
    // The test for a found level comes first, so the last condition can read its required
    // experience.
    const bool ok = level && (e.TrialOverrideLevel == 0 || _growth->Find(e.Role, e.TrialOverrideLevel)) &&
                    e.Experience <= _growth->MaximumExperience(e.Role) &&
                    e.DailyExperience <= data.DailyExperienceCap &&
                    e.GuardDutyExperienceToday <= data.GuardDutyDailyExperienceCap &&
                    (e.CouponTrial || e.Experience >= level->RequiredExperience);
    if (!ok) {
        throw ArgumentError("Employee growth is outside the configured progression.", "save");
    }
}

// Works on local copies and assigns the members at the very end, so a throw leaves the runtime as
// it was. It may run only on an untouched runtime whose server has neither an active session nor
// any command revision.
void EmployeeAuthorityRuntime::RestoreBeforeActivation(const std::optional<EmployeeStoreSave>& save,
                                                       std::int64_t legacyTrialEndUtc,
                                                       std::int32_t legacyBusinessDay) {
    if (_pending || !_state.Employees.empty() || _state.Revision != 0 ||
        (_server != nullptr && (_server->SessionActive() || _server->Commands().Revision() != 0))) {
        throw InvalidOperationError("Restore employees before activation.");
    }
    if (!save) {
        return;
    }
    if (save->Version < 4 || save->Version > 6) {
        throw ArgumentError("Unsupported employee save version.", "save");
    }
    EmployeeSnapshot snapshot;
    snapshot.NextNumber = save->NextNumber;
    snapshot.Employees = save->Employees;
    snapshot.TrialUsage = save->TrialUsage;
    // Version 4 gets its trial usage rebuilt, one entry for each employee on trial, and its coupon
    // trials take the legacy end time. Both values are raised to at least 1, so a legacy day of 0
    // becomes day 1. Later versions ignore the legacy arguments.
    if (save->Version == 4) {
        snapshot.TrialUsage.clear();
        for (auto& employee : snapshot.Employees) {
            if (employee.OnTrial()) {
                snapshot.TrialUsage.push_back({employee.Role, std::max(legacyBusinessDay, 1)});
            }
            if (employee.CouponTrial) {
                employee.TrialUntilUtc = std::max<std::int64_t>(legacyTrialEndUtc, 1);
            }
        }
    }
    Shared::EmployeeValidation::Validate(snapshot);
    for (const auto& e : snapshot.Employees) {
        const auto rule = _rules.find(e.Role);
        bool employed = rule != _rules.end() && rule->second.DefinitionId == e.DefinitionId && e.BoxId.empty() &&
                        e.SecondBoxId.empty() && e.Route.empty();
        if (employed) {
            try {
                const auto number = Shared::EmployeeIdentityRules::Number(e.Id);
                // Saved numbers must lie below the next one to be given out, or a later hire could
                // repeat an id: with NextNumber 5, number 4 passes and 5 fails.
                employed = number < snapshot.NextNumber;
            } catch (const ArgumentError&) {
                // A malformed id throws while it is parsed and ends in the same error as other
                // invalid employment.
                employed = false;
            }
        }
        if (!employed) {
            throw ArgumentError("Invalid saved employment.", "save");
        }
        if (e.DailyWageCents < 1 && !e.CouponTrial) {
            throw ArgumentError("Missing saved employee wage.", "save");
        }
        ValidateGrowth(e);
    }
    if (save->WorkLedgers.size() > EmployeeWire::MaximumRosterRecords) {
        throw ArgumentError("Invalid employee work ledgers.", "save");
    }
    Ledgers ledgers;
    for (const auto& ledger : save->WorkLedgers) {
        // A new set for each ledger, so a receipt may not repeat within one ledger, while two
        // ledgers are not compared.
        std::set<std::string, std::less<>> receipts;
        // One ledger per known employee, with guard time between zero and 24 hours in
        // milliseconds.
        bool ok = snapshot.Find(ledger.EmployeeId) != nullptr && !ledgers.contains(ledger.EmployeeId) &&
                  ledger.BusinessDay >= 1 && ledger.GuardDutyMilliseconds >= 0 &&
                  ledger.GuardDutyMilliseconds <= 86400000 &&
                  ledger.Receipts.size() <= Shared::EmployeeGrowthWire::MaximumDailyReceipts;
        for (const auto& receipt : ledger.Receipts) {
            ok = ok && IsReceipt(receipt) && receipts.insert(receipt).second;
        }
        if (!ok) {
            throw ArgumentError("Invalid employee work ledger.", "save");
        }
        ledgers.emplace(ledger.EmployeeId, ledger.Copy());
    }
    // Must come after the checks above: resetting earlier would erase the boxes and routes that
    // make a record invalid.
    for (auto& employee : snapshot.Employees) {
        EmployeePlacement::ResetTask(employee);
    }
    _workLedgers = std::move(ledgers);
    _state = std::move(snapshot);
}

}  // namespace Quorvane::Pellowick::Features::Employees::Server
