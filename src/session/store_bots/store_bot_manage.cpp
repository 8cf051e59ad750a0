// The driver's manager: a licence, the cashier and the restocker, automatic purchasing on; and the management
// fields of the state lines.

#include <algorithm>
#include <iterator>
#include <string>

#include "core/crypto/random.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/orders/shared/auto_purchase_records.hpp"
#include "features/staff/shared/employee_records.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_bots/store_bot_lines.hpp"
#include "session/store_day/wiring/auto_purchase/auto_purchase_wiring.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"
#include "session/store_day/wiring/licence/licence_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreBots {
namespace {

using Features::Employees::Shared::EmployeeRole;
using Features::StoreDay::Shared::StoreDayPhase;
using namespace DriverLines;

// Requests of one kind before the manager gives up on it.
constexpr int ManageTries = 3;
// The order matters: HiredCount cuts this array to a prefix, so the first BaseRoles entries must
// stay the roles hired without AllRoles.
constexpr EmployeeRole HiredRoles[] = {EmployeeRole::Cashier, EmployeeRole::Restocker, EmployeeRole::Cleaner};
// The roles every manager hires; the cleaner only with AllRoles (pickers come from coupon recruitment).
constexpr std::size_t BaseRoles = 2;

// The text is more than a label: Manage uses it as the key in _managed and _manageTries, so it
// must differ per role and from "licence" and "purchasing". A role added to HiredRoles without its
// own case would share the cleaner's key and be skipped once that is settled.
const char* RoleName(EmployeeRole role) {
    switch (role) {
        case EmployeeRole::Cashier: return "cashier";
        case EmployeeRole::Restocker: return "restocker";
        default: return "cleaner";
    }
}

}  // namespace

// Reads the replicas only and sends nothing. The leading space lets the result be appended to a
// line, as in " level=3 licences=a,b staff=2 autopurchase=off"; without licence wiring the level
// reads 0 and the licences "-".
std::string StoreBotDriver::ManagementFields() const {
    auto* store = _device.Store();
    std::string licences;
    std::int32_t level = 0;
    if (auto* wiring = store->Licences()) {
        const auto state = wiring->Replica()->Capture();
        level = state.Level;
        for (const auto& id : state.Owned) {
            licences += (licences.empty() ? "" : ",") + id;
        }
    }
    // A dash means the store has no automatic purchasing wiring, as distinct from "locked".
    std::string purchasing = "-";
    if (auto* wiring = store->AutoPurchase()) {
        const auto state = wiring->Replica()->Capture();
        purchasing = !state.Unlocked ? "locked" : state.Enabled ? "on" : "off";
    }
    return " level=" + std::to_string(level) + " licences=" + (licences.empty() ? "-" : licences) +
           " staff=" + std::to_string(store->Employees().Replica()->Capture().Employees.size()) +
           " autopurchase=" + purchasing;
}

std::size_t StoreBotDriver::HiredCount() const { return _options.AllRoles ? std::size(HiredRoles) : BaseRoles; }

// Four keys settle the manager, or five with AllRoles: "licence", "purchasing" and one per role. A
// store without licence wiring counts as done because Manage returns early there and would never
// add a key.
bool StoreBotDriver::ManagerDone() const {
    return _device.Store()->Licences() == nullptr || _managed.size() >= 2 + HiredCount();
}

// Each call sends at most one request and then holds off for ManageSeconds; a later call reads the
// outcome from the replicas. A key in _managed marks a matter as settled, whether it succeeded or
// was given up.
void StoreBotDriver::Manage(double now) {
    auto* store = _device.Store();
    const auto day = store->Replica()->Capture();
    if (day.Phase != StoreDayPhase::Preparation || PastTheRun(day.DayNumber) || now < _nextManageAt) {
        return;
    }
    auto* licences = store->Licences();
    if (licences == nullptr || licences->Client() == nullptr || !licences->Replica()->IsReady()) {
        return;
    }
    const auto state = licences->Replica()->Capture();
    const auto money = _device.Economy()->Replica()->Capture();
    const std::int64_t cash = money.Balances.empty() ? 0 : money.Balances.front().Amount;

    // A licence: the first in table order the level allows, the store lacks and the cash covers; one try.
    const auto owns = [&](const std::string& id) {
        return std::find(state.Owned.begin(), state.Owned.end(), id) != state.Owned.end();
    };
    // A name in _sentLicence means an earlier call sent the purchase and the wait has passed, so
    // ownership now decides what is reported. Both outcomes settle the licence, and this call goes
    // on to the staff.
    if (!_managed.contains("licence") && !_sentLicence.empty()) {
        Say(_options.PlayerId + " manager: " + _sentLicence + (owns(_sentLicence) ? " owned" : " not bought"));
        _managed.insert("licence");
    }
    if (!_managed.contains("licence")) {
        for (const auto& row : licences->Rules()->Entries()) {
            // Exact matches pass: with 5000 cents in cash a licence at 5000 is bought and one at
            // 5001 is skipped.
            if (owns(row.LicenseId) || row.RequiredLevel > state.Level || row.PriceCents > cash) {
                continue;
            }
            _nextManageAt = now + ManageSeconds;
            _sentLicence = row.LicenseId;
            Say(_options.PlayerId + " manager: buying " + row.LicenseId + " for " + Money(row.PriceCents));
            licences->Client()->Buy(Crypto::NewRandomHexId128(), row.LicenseId);
            // Leaving here keeps the hires below from counting on the cash this purchase may
            // spend.
            return;
        }
        _managed.insert("licence");
    }

    // The cashier and the restocker, each while the roster has none of its role and the level allows it.
    auto& employees = store->Employees();
    const auto roster = employees.Replica()->Capture().Employees;
    const auto& rules = _device.Content().Rules.EmployeeRules;
    for (std::size_t i = 0; i < HiredCount(); ++i) {
        const EmployeeRole role = HiredRoles[i];
        const std::string name = RoleName(role);
        // A role passed over for want of a client or rules is not marked, so the next call looks
        // at it again.
        if (_managed.contains(name) || employees.Client() == nullptr || !rules) {
            continue;
        }
        if (std::any_of(roster.begin(), roster.end(), [&](const auto& e) { return e.Role == role; })) {
            Say(_options.PlayerId + " manager: hired a " + name);
            _managed.insert(name);
            continue;
        }
        const auto rule = std::find_if(rules->begin(), rules->end(),
                                       [&](const auto& row) { return row.Role == static_cast<std::int32_t>(role); });
        // The count comes last, so only an affordable, permitted hire uses up a try: requests go
        // out at counts 1, 2 and 3, and 4 gives up. A missing rule, too low a level or too little
        // cash settles the role at once.
        if (rule == rules->end() || rule->RequiredLevel > state.Level || rule->HirePriceCents > cash ||
            ++_manageTries[name] > ManageTries) {
            Say(_options.PlayerId + " manager: no " + name + " hired");
            _managed.insert(name);
            continue;
        }
        Features::Employees::Shared::EmployeeRequest request;
        request.RequestId = Crypto::NewRandomHexId128();
        request.Action = Features::Employees::Shared::EmployeeAction::Hire;
        request.Role = role;
        // Set before the submit, so a refused request also waits its turn and has already used a
        // try.
        _nextManageAt = now + ManageSeconds;
        if (employees.Client()->Submit(request)) {
            Say(_options.PlayerId + " manager: hiring a " + name);
        }
        return;
    }

    // Automatic purchasing, once unlocked: on, with the reserve it has.
    auto* purchases = store->AutoPurchase();
    if (_managed.contains("purchasing") || purchases == nullptr) {
        return;
    }
    const auto settings = purchases->Replica()->Capture();
    // Tries count only while the feature is unlocked and off. Being on or locked settles it
    // without a request.
    if (settings.Enabled || !settings.Unlocked || ++_manageTries["purchasing"] > ManageTries) {
        Say(_options.PlayerId + " manager: automatic purchasing " +
            (settings.Enabled    ? "on"
             : settings.Unlocked ? "left off"
                                 : "locked"));
        _managed.insert("purchasing");
        return;
    }
    Features::Orders::Shared::AutoPurchaseRequest request;
    request.Action = Features::Orders::Shared::AutoPurchaseAction::ConfigureStore;
    // The revision and the reserve come from this call's capture, so a retry carries what the
    // replica shows by then.
    request.SettingsRevision = settings.SettingsRevision;
    request.Enabled = true;
    request.ReserveCents = settings.ReserveCents;
    _nextManageAt = now + ManageSeconds;
    // The result is not looked at here; a later call learns of success from settings.Enabled.
    _composition->Client()->TrySubmitIntent(Client::Entry::ClientIntent{
        Features::Orders::Shared::AutoPurchaseWire::Command, Features::Orders::Shared::AutoPurchaseWire::Schema,
        Networking::Protocol::Mapping::RecordJson::Write(request)});
}

}  // namespace Quorvane::Pellowick::Session::StoreBots
