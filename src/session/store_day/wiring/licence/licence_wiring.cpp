/*
 * Connects product licences and store progression to the services that the rest of the store day
 * calls. Construction builds the rules and publishes the replica as a read model, and
 * ConfigureAuthority then creates the authority and fills the service callbacks that plan progress
 * and answer level and ordering questions. A checkpoint is restored in two steps, first the
 * licence state and then the progress already credited. Dispose withdraws the authority's
 * callbacks, while the replica's views stay until destruction.
 */
#include "session/store_day/wiring/licence/licence_wiring.hpp"

#include <limits>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Licenses::Server::LicenseAuthorityRuntime;
using Features::Licenses::Shared::LicenseSnapshot;
using Features::Licenses::Shared::LicenseStoreSave;
using Features::Licenses::Shared::LicenseWire;
using Features::StoreDay::Shared::StoreDayPhase;

namespace {

// Returns null when the session has no licence rows, and the rest of the class treats null rules
// as having no levels. Rows without a progression table are a configuration error and throw, since
// the rules need both.
std::shared_ptr<const Features::Licenses::Shared::LicenseRules> BuildRules(const StoreDayContext& session) {
    const auto& rows = session.Rules().LicenceRules;
    if (!rows) {
        return nullptr;
    }
    if (!session.Rules().Progression) {
        throw Foundation::InvalidOperationError("Licences require the progression table.");
    }
    // The rules receive the ids of the whole session catalogue along with the rows, so the
    // licences are set against the products this store really has.
    std::vector<std::string> productIds;
    for (const auto& product : session.Products()->Products()) {
        productIds.push_back(product->ProductId());
    }
    return std::make_shared<const Features::Licenses::Shared::LicenseRules>(*rows, *session.Rules().Progression,
                                                                            productIds);
}

// Shared by the planned and the current report, so both take the day's three experience parts and
// the level from a snapshot in the same way.
StoreProgressReport ReportOf(const LicenseSnapshot& state) {
    return {state.DailyBaseExperience, state.DailyBonusExperience, state.DailyExtraExperience, state.Level};
}

// Validation and restoring both read the section through here, so an unreadable payload raises the
// same error in either.
LicenseStoreSave ReadSave(const Persistence::Documents::SaveSection& section) {
    LicenseStoreSave save;
    if (!LicenseAuthorityRuntime::TryReadSave(section.Payload, save)) {
        throw Foundation::ArgumentError("Invalid licence save.", "checkpoint");
    }
    return save;
}

}  // namespace

// The replica is created from _rules, so the rules member has to stay declared before it in the
// class.
LicenceWiring::LicenceWiring(StoreDayContext& session)
    : _session(session),
      _rules(BuildRules(session)),
      _replica(Features::Licenses::Client::LicenseReplica::Create(_rules)) {
    auto& services = session.Services();
    services.StoreProgressionView = _replica;
    services.ProductLicences = _replica;
    services.StoreAtTopLevel = [this] {
        // The null test has to come first, because the maximum level is read through the rules.
        // Without rules the store never counts as being at the top.
        return _rules != nullptr && _session.Services().Level() >= _rules->Progression().MaximumLevel();
    };
}

// The services outlive this object, so the views and the callback that captures it are taken back
// here.
LicenceWiring::~LicenceWiring() {
    auto& services = _session.Services();
    services.StoreProgressionView = nullptr;
    services.ProductLicences = nullptr;
    services.StoreAtTopLevel = {};
}

void LicenceWiring::ConfigureAuthority() {
    auto& session = _session;
    // Economy and management rights are passed as callbacks and looked up when the authority asks,
    // so it does not hold on to an economy pointer taken at this moment.
    _authority = std::make_unique<LicenseAuthorityRuntime>(
        _rules, [&session] { return session.EconomyAuthority(); },
        [&session](std::string_view playerId) { return session.CanManageStoreAuthority(playerId); });
    // Lets the services add their management notice to a licence operation's plan, so that the
    // notice travels in the same plan as the change it reports.
    _authority->SetOperationNotice([&services = session.Services()](const Plan& plan, std::string_view actor,
                                                                     std::string_view operation) {
        return std::optional(services.WithManagementNotice(plan, actor, operation));
    });
    _authority->Register(*session.AuthorityServer());

    auto& services = session.Services();
    services.StoreProgression = [this](std::int32_t day, std::int32_t paid, bool completed, std::int32_t score) {
        return PlanStoreProgression(day, paid, completed, score);
    };
    // Given an accepted plan, this reports the figures the plan will bring about, before it is
    // committed, by reading the licence snapshot from its first readable licence event. With no
    // plan, a refused one or one without such an event, it falls back to the authority's present
    // state.
    services.ProgressReport = [this](const Plan* progress) -> std::optional<StoreProgressReport> {
        if (progress != nullptr && progress->Accepted()) {
            for (const auto& event : progress->Events()) {
                LicenseSnapshot planned;
                if (event.TypeId == LicenseWire::Event &&
                    Networking::Protocol::Mapping::RecordJson::TryReadObject(event.Payload.value_or(""), planned)) {
                    return ReportOf(planned);
                }
            }
        }
        return _authority ? std::optional(ReportOf(_authority->Capture())) : std::nullopt;
    };
    // The fallbacks describe a store without licensing: every product can be ordered, the level is
    // 1 and no licences are owned.
    services.CanOrder = [this](std::string_view productId) { return !_authority || _authority->CanOrder(productId); };
    services.StoreLevel = [this] { return _authority ? _authority->Level() : 1; };
    services.OwnedLicences = [this] { return _authority ? _authority->Owned() : std::vector<std::string>{}; };
}

LicenceWiring::Plan LicenceWiring::PlanStoreProgression(std::int32_t day, std::int32_t paidCustomers,
                                                        bool dayCompleted, std::int32_t serviceScorePercent) const {
    if (!_authority) {
        return Plan::AcceptNoChange();
    }
    // The experience percentage is asked for at planning time, so a bonus counts for the progress
    // planned while it is in force.
    return _authority->PlanObserveProgressPercent(day, paidCustomers, dayCompleted, serviceScorePercent,
                                                  _session.Services().ExperiencePercentNow());
}

void LicenceWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    // Uses the authority unchecked, so ConfigureAuthority has to run first.
    _authority->RegisterSave(registry);
}

std::vector<std::uint16_t> LicenceWiring::SaveSectionTypeIds() const { return {StoreCheckpointSections::Licenses}; }

// Changes nothing in the wiring. A missing section is accepted, because restoring has a migration
// for it. The baseline is computed and discarded so that a transaction count out of range is
// reported here and not halfway through a restore.
void LicenceWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) {
    if (const auto* section = checkpoint.FindOptional(StoreCheckpointSections::Licenses)) {
        (void)LicenseAuthorityRuntime::ValidateSavedState(ReadSave(*section));
    }
    (void)ProgressBaseline(checkpoint.Day, checkpoint.Customers.Sales.Transactions);
}

void LicenceWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    if (!_authority) {
        return;
    }
    // Computed before the authority is touched, so an overflow leaves its state as it was.
    const auto baseline = ProgressBaseline(checkpoint.Day, checkpoint.Customers.Sales.Transactions);
    if (const auto* section = checkpoint.FindOptional(StoreCheckpointSections::Licenses)) {
        _authority->RestoreBeforeActivation(ReadSave(*section));
    } else {
        _authority->MigratePreLicenseStore();
    }
    // Comes last on both paths, after the licence state is in place, and marks the saved day's
    // customers as already credited so they do not earn experience twice.
    _authority->RestoreProgressBaselineBeforeActivation(baseline.Day, baseline.PaidCustomers, baseline.Completed);
}

LicenceProgressBaseline LicenceWiring::ProgressBaseline(const Features::StoreDay::Server::StoreDaySaveDto& day,
                                                        std::int64_t transactions) {
    // The check guards the narrowing cast below: 2147483647 still fits, while 2147483648 or a
    // negative count throws.
    if (transactions < 0 || transactions > std::numeric_limits<std::int32_t>::max()) {
        throw Foundation::OverflowError();
    }
    LicenceProgressBaseline baseline{day.DayNumber, static_cast<std::int32_t>(transactions),
                                     day.PublishedPhase == StoreDayPhase::Completed};
    // A day in preparation has earned nothing yet, so the credit belongs to the day before: day 5
    // in Preparation gives day 4, completed. Day 0 is left out, as it would give day -1, and stays
    // at 0 and not completed.
    if (day.DayNumber >= 1 && day.PublishedPhase == StoreDayPhase::Preparation) {
        baseline.Day = day.DayNumber - 1;
        baseline.Completed = true;
    }
    return baseline;
}

std::int32_t LicenceWiring::ExpansionRequiredLevel(const LicenseRules* rules, std::int32_t expansion) {
    if (rules == nullptr) {
        return 0;
    }
    const auto& progression = rules->Progression();
    // Levels count from 1 and are tried upwards, so the first match is the lowest. With allowances
    // 0, 1, 1, 3, expansion 2 passes over levels 1 to 3 and returns 4, and expansion 4 runs off
    // the end and returns 0.
    for (std::int32_t level = 1; level <= progression.MaximumLevel(); ++level) {
        if (progression.MaximumExpansionSequence(level) >= expansion) {
            return level;
        }
    }
    return 0;
}

void LicenceWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(registry);
}

void LicenceWiring::Bind(const Runtime::RuntimeComposition& composition) {
    _client = std::make_unique<Features::Licenses::Client::LicenseClientRuntime>(composition.Client());
}

// Clears the callbacks set by ConfigureAuthority, which capture this object, and drops the client
// runtime. The authority is left alive for the server's handlers.
void LicenceWiring::Dispose() {
    auto& services = _session.Services();
    services.StoreProgression = {};
    services.ProgressReport = {};
    services.CanOrder = {};
    services.StoreLevel = {};
    services.OwnedLicences = {};
    _client.reset();
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
