/*
 * Decides who may operate a checkout station by planning first and applying later. Client
 * requests, counter facilities and the sweep in Tick all go through Change, which checks nothing
 * about players and returns a plan holding an event and a commit action. The station map, the
 * revision and the clock move on separately: the clock grows with simulation steps, the revision
 * with commits. A plan is tied to the revision it was made at, so of several plans made at one
 * revision only the first can commit. Restoring a save is the one path that replaces the map
 * directly, and it must come before the clock or the revision has moved.
 */
#include "features/checkout/server/checkout_station_authority_runtime.hpp"

#include <limits>
#include <set>
#include <utility>

#include "features/checkout/shared/checkout_json.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandPlan;
using Commands::AuthorityCommandRejection;
using Multiplayer::Core::NetworkIdentityRules;
using Shared::CheckoutLeaseAction;
using Shared::CheckoutLeaseRequestDto;
using Shared::CheckoutStationStateDto;
using Shared::CheckoutStationWireContract;

namespace {

constexpr std::string_view InvalidRequest = "收银请求无效。";
constexpr std::string_view InvalidRequestOrStation = "收银请求或台位无效。";
constexpr std::string_view RevisionExhausted = "收银状态版本已耗尽。";
constexpr std::string_view CounterBlocked = "收银台通路受阻，暂不可使用。";
constexpr std::string_view ReleasePending = "收银台正在释放，请稍后重试。";
constexpr std::string_view NotNear = "请靠近收银台后操作。";
constexpr std::string_view LeaseLapsed = "收银占用已失效，请重新进入。";
constexpr std::string_view StationTaken = "已有玩家正在收银。";
constexpr std::string_view LeaveCurrentStation = "请先离开当前收银台。";
constexpr std::string_view InvalidOrFull = "收银台标识无效或数量已达上限。";
constexpr std::string_view NoSuchStation = "收银台不存在。";
constexpr std::string_view LeaveBeforeSelling = "请先离开收银台再出售。";

// These two go into thrown ArgumentErrors from ValidateSave, not into rejections for players.
constexpr std::string_view InvalidSaveCollection = "Saved checkout station collection is invalid.";
constexpr std::string_view InvalidSaveEntry = "Saved stations must have unique identities and no session lease.";

AuthorityCommandPlan Conflict(std::string_view text) {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, std::string(text));
}

// The action comes from a client payload, so it can hold a value outside the three. Plan treats
// whatever is neither Release nor Renew as Acquire, so this test is what stops an unknown value
// from taking a station.
bool IsKnownAction(CheckoutLeaseAction action) noexcept {
    return action == CheckoutLeaseAction::Acquire || action == CheckoutLeaseAction::Renew ||
           action == CheckoutLeaseAction::Release;
}

}  // namespace

// Passes commands on to the authority's Plan. It holds a plain reference, so sharing ownership of
// the handler does not keep the authority alive.
class CheckoutStationAuthorityRuntime::CommandHandler final : public Commands::IAuthorityCommandHandler {
public:
    explicit CommandHandler(CheckoutStationAuthorityRuntime& authority) : _authority(authority) {}

    std::uint16_t CommandTypeId() const override { return CheckoutStationWireContract::CommandTypeId; }
    std::uint16_t SchemaVersion() const override { return CheckoutStationWireContract::SchemaVersion; }
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return _authority.Plan(context, payload);
    }

private:
    CheckoutStationAuthorityRuntime& _authority;
};

class CheckoutStationAuthorityRuntime::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const CheckoutStationAuthorityRuntime& authority) : _authority(authority) {}

    std::uint16_t SectionTypeId() const override { return CheckoutStationWireContract::SectionTypeId; }
    std::uint16_t SchemaVersion() const override { return CheckoutStationWireContract::SchemaVersion; }
    std::string CapturePayload() override { return _authority.CapturePayload(); }

private:
    const CheckoutStationAuthorityRuntime& _authority;
};

CheckoutStationAuthorityRuntime::CheckoutStationAuthorityRuntime(
    std::shared_ptr<StoreDay::Server::ICustomerDayRuntimeModule> module, NearTest isNear)
    : _module(std::move(module)), _isNear(std::move(isNear)) {
    // Both arguments are checked before the subscription is made, so a failed construction leaves
    // no callback behind.
    if (!_module) {
        throw Foundation::ArgumentNullError("module");
    }
    if (!_isNear) {
        throw Foundation::ArgumentNullError("isNear");
    }
    // The default station starts free: no owner, no lease id and an expiry of 0, which the clock
    // has already reached.
    const std::string id(CheckoutStationWireContract::DefaultStationId);
    _stations.emplace(id, Lease{CheckoutStationStateDto{id, false, 0, {}, {}}, {}, 0, false});
    // The callback captures this, which is one reason the class must stay at one address; copying
    // is deleted for it in the header.
    _ticked = _module->SimulationTicked().Subscribe([this](std::int32_t milliseconds) { Tick(milliseconds); });
}

// Wraps the one-argument test so that other stations are never near. An empty test is passed on as
// an empty NearTest, because a lambda around it would count as set and get past the null check of
// the other constructor.
CheckoutStationAuthorityRuntime::CheckoutStationAuthorityRuntime(
    std::shared_ptr<StoreDay::Server::ICustomerDayRuntimeModule> module, PlayerNearTest isNear)
    : CheckoutStationAuthorityRuntime(
          std::move(module),
          isNear ? NearTest([near = std::move(isNear)](std::string_view player, std::string_view station) {
              return station == CheckoutStationWireContract::DefaultStationId && near(player);
          })
                 : NearTest{}) {}

CheckoutStationAuthorityRuntime::~CheckoutStationAuthorityRuntime() = default;

void CheckoutStationAuthorityRuntime::BindAvailability(AvailabilityQuery query) {
    if (!query) {
        throw Foundation::ArgumentNullError("query");
    }
    _isOperational = std::move(query);
}

void CheckoutStationAuthorityRuntime::Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server) {
    if (!server) {
        throw Foundation::ArgumentNullError("server");
    }
    server->Commands().RegisterHandler(std::make_shared<CommandHandler>(*this));
    server->Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
    // Set last, so if a registration throws the authority still counts as unregistered. The
    // pointer is not owned. While it is null, Tick queues no releases and HasActiveOperator
    // reports nobody.
    _server = server;
}

// The handler and the provider are not withdrawn here. Without a server, HasActiveOperator and
// IsOwned answer false from now on, and the clock stops with the subscription.
void CheckoutStationAuthorityRuntime::Dispose() noexcept {
    _ticked.Reset();
    _server = nullptr;
}

// The query is asked afresh on each call and its answer is not stored, so a counter that becomes
// blocked affects the next request or tick at once.
bool CheckoutStationAuthorityRuntime::IsOperational(std::string_view stationId) const {
    return !_isOperational || _isOperational(stationId);
}

bool CheckoutStationAuthorityRuntime::IsNear(std::string_view playerId, std::string_view stationId) const {
    return _isNear(playerId, stationId);
}

// Player, lease id and client instance must all match. The same player coming back with another
// client instance therefore does not hold the old lease.
bool CheckoutStationAuthorityRuntime::IsHeldBy(const Lease& lease, const AuthorityCommandContext& context,
                                               std::string_view leaseId) const {
    return lease.State.OwnerPlayerId == context.TrustedSenderPlayerId() && lease.State.LeaseId == leaseId &&
           lease.ClientInstance == context.Key.ClientInstanceId;
}

bool CheckoutStationAuthorityRuntime::IsOwnerReady(const Lease& lease) const {
    return _server != nullptr && _server->Peers().IsReady(lease.State.OwnerPlayerId, lease.ClientInstance);
}

// Builds the plan for one new station state. An empty owner means a free station, and removed
// means the entry is erased on commit. Nothing in the authority changes until the commit action
// runs.
AuthorityCommandPlan CheckoutStationAuthorityRuntime::Change(std::string_view stationId, std::string owner,
                                                             std::string leaseId, std::string clientInstance,
                                                             bool removed) {
    // The next revision would wrap to 0 and break the growing order. From 4294967294 one last
    // change is still possible; at 4294967295 each further one is refused.
    if (_revision == std::numeric_limits<std::uint32_t>::max()) {
        return Conflict(RevisionExhausted);
    }
    CheckoutStationStateDto next{std::string(stationId), removed, _revision + 1, std::move(owner), std::move(leaseId)};
    Commands::Protocol::DomainEventRecord event;
    event.TypeId = CheckoutStationWireContract::EventTypeId;
    event.SchemaVersion = CheckoutStationWireContract::SchemaVersion;
    // The event is written before next is moved into the commit action below, so both carry the
    // same state and revision.
    event.Payload = Shared::CheckoutJson::Write(next);
    const std::uint32_t baseRevision = _revision;
    return AuthorityCommandPlan::Accept(
        [this, baseRevision, next = std::move(next), client = std::move(clientInstance)] {
            // Guards against another change having been committed since planning. Two plans made
            // at revision 7 both aim for 8: the first commits, and the second finds 8 instead of 7
            // and throws before touching anything.
            if (_revision != baseRevision) {
                throw Foundation::InvalidOperationError("Checkout station plan is stale.");
            }
            _expiryPending = false;
            _revision = next.Revision;
            if (next.Removed) {
                _stations.erase(next.StationId);
                return;
            }
            const bool held = !next.OwnerPlayerId.empty();
            // Replacing the whole Lease also clears ReleaseQueued. The lease time runs from the
            // clock at commit, not at planning, so waiting in the queue does not shorten it. A
            // free station gets no client instance and an expiry of 0.
            _stations.insert_or_assign(
                next.StationId, Lease{next, held ? client : std::string(),
                                      held ? _clock + CheckoutStationWireContract::LeaseMilliseconds : 0, false});
        },
        {event});
}

AuthorityCommandPlan CheckoutStationAuthorityRuntime::Plan(const AuthorityCommandContext& context,
                                                           std::string_view payload) {
    std::optional<CheckoutLeaseRequestDto> request;
    if (!Shared::CheckoutJson::TryRead(payload, request)) {
        // Every refusal of this authority is a Conflict, an unreadable request included.
        return Conflict(InvalidRequest);
    }
    // A payload can be read successfully and still yield no request, so this must be tested before
    // the fields are used.
    if (!request) {
        return Conflict(InvalidRequestOrStation);
    }
    const auto found = _stations.find(request->StationId);
    // The result of find is only dereferenced after this test has shown that the station exists.
    if (!CheckoutStationWireContract::IsValidLeaseId(request->RequestId) ||
        !CheckoutStationWireContract::IsValidLeaseId(request->LeaseId) || !IsKnownAction(request->Action) ||
        !NetworkIdentityRules::IsValidStableId(request->StationId) || found == _stations.end()) {
        return Conflict(InvalidRequestOrStation);
    }
    const auto& [stationId, lease] = *found;
    const bool holds = IsHeldBy(lease, context, request->LeaseId);

    // Release is handled before the counter and distance tests, so a holder can leave a blocked
    // counter or let go from afar. A release from someone who does not hold the lease is accepted
    // without effect, so repeating one raises no revision and sends no event.
    if (request->Action == CheckoutLeaseAction::Release) {
        if (!holds) {
            return AuthorityCommandPlan::AcceptNoChange();
        }
        return Change(stationId, {}, {}, {}, false);
    }

    if (!IsOperational(stationId)) {
        return Conflict(CounterBlocked);
    }
    // The sweep has already planned to free this station at the current revision. A new lease
    // planned now would compete with that release.
    if (lease.ReleaseQueued) {
        return Conflict(ReleasePending);
    }
    if (!IsNear(context.TrustedSenderPlayerId(), stationId)) {
        return Conflict(NotNear);
    }
    if (request->Action == CheckoutLeaseAction::Renew) {
        // Expiry is exclusive: with ExpiresAt at 5000, a renewal at clock 4999 passes and one at
        // 5000 is refused, even if the sweep has not freed the station yet.
        if (!holds || _clock >= lease.ExpiresAt) {
            return Conflict(LeaseLapsed);
        }
    } else {
        // The holder may acquire again, which extends the lease like a renewal. Anyone else,
        // including the same player with a different lease id, must wait until it runs out. From
        // then on the station can be taken over without a release in between.
        if (!lease.State.OwnerPlayerId.empty() && !holds && _clock < lease.ExpiresAt) {
            return Conflict(StationTaken);
        }
        // Keeps a player to one station. Expiry is not looked at, so a lapsed lease elsewhere
        // still blocks until it has been released.
        for (const auto& [otherId, other] : _stations) {
            if (otherId != stationId && other.State.OwnerPlayerId == context.TrustedSenderPlayerId()) {
                return Conflict(LeaveCurrentStation);
            }
        }
    }
    // Acquire and Renew end alike: a full new lease time, a higher revision and an event.
    return Change(stationId, context.TrustedSenderPlayerId(), request->LeaseId, context.Key.ClientInstanceId, false);
}

// Only State is copied out; the client instance and the expiry stay on the host. Stations come in
// the map's ordinal order of ids.
Shared::CheckoutStationsSnapshotDto CheckoutStationAuthorityRuntime::CaptureSnapshot() const {
    Shared::CheckoutStationsSnapshotDto snapshot;
    snapshot.Revision = _revision;
    snapshot.Stations.reserve(_stations.size());
    for (const auto& [id, lease] : _stations) {
        snapshot.Stations.push_back(lease.State);
    }
    return snapshot;
}

std::string CheckoutStationAuthorityRuntime::CapturePayload() const {
    return Shared::CheckoutJson::Write(CaptureSnapshot());
}

std::optional<CheckoutStationStateDto> CheckoutStationAuthorityRuntime::Capture(std::string_view stationId) const {
    const auto found = _stations.find(stationId);
    if (found == _stations.end()) {
        return std::nullopt;
    }
    return found->second.State;
}

bool CheckoutStationAuthorityRuntime::HasStation(std::string_view stationId) const {
    return _stations.find(stationId) != _stations.end();
}

bool CheckoutStationAuthorityRuntime::HasActiveOperator(std::string_view stationId) const {
    if (_server == nullptr || !IsOperational(stationId)) {
        return false;
    }
    const auto found = _stations.find(stationId);
    if (found == _stations.end()) {
        return false;
    }
    const auto& lease = found->second;
    // Nearness is asked live, so a player who steps away stops counting as operator at once though
    // the lease goes on, and counts again on returning in time.
    return !lease.ReleaseQueued && _clock < lease.ExpiresAt && !lease.State.OwnerPlayerId.empty() &&
           IsOwnerReady(lease) && IsNear(lease.State.OwnerPlayerId, stationId);
}

bool CheckoutStationAuthorityRuntime::IsOwned(const AuthorityCommandContext& context, std::string_view leaseId,
                                              std::string_view stationId) const {
    if (!IsOperational(stationId)) {
        return false;
    }
    const auto found = _stations.find(stationId);
    if (found == _stations.end()) {
        return false;
    }
    const auto& lease = found->second;
    // A free station has empty owner, lease id and client instance, so an empty leaseId is ruled
    // out before the comparison.
    return !lease.ReleaseQueued && _clock < lease.ExpiresAt && !leaseId.empty() && IsHeldBy(lease, context, leaseId) &&
           IsOwnerReady(lease) && IsNear(context.TrustedSenderPlayerId(), stationId);
}

AuthorityCommandPlan CheckoutStationAuthorityRuntime::PlanAddStation(std::string_view stationId) {
    // The limit is tested at planning only. It still holds at commit, because a station added in
    // between raises the revision and makes this plan stale.
    if (!CheckoutStationWireContract::IsValidNewStationId(stationId) || _stations.contains(stationId) ||
        _stations.size() >= static_cast<std::size_t>(CheckoutStationWireContract::MaximumStations)) {
        return Conflict(InvalidOrFull);
    }
    return Change(stationId, {}, {}, {}, false);
}

AuthorityCommandPlan CheckoutStationAuthorityRuntime::PlanRemoveStation(std::string_view stationId) {
    const auto found = _stations.find(stationId);
    if (found == _stations.end()) {
        return Conflict(NoSuchStation);
    }
    // Looks at the owner alone, so a lapsed lease blocks removal until its release has been
    // committed.
    if (!found->second.State.OwnerPlayerId.empty()) {
        return Conflict(LeaveBeforeSelling);
    }
    return Change(stationId, {}, {}, {}, true);
}

// Frees the station whoever holds it, with no test of sender or distance. On a station that is
// already free it still raises the revision and sends an event.
AuthorityCommandPlan CheckoutStationAuthorityRuntime::PlanReleaseStation(std::string_view stationId) {
    if (!_stations.contains(stationId)) {
        return Conflict(NoSuchStation);
    }
    return Change(stationId, {}, {}, {}, false);
}

void CheckoutStationAuthorityRuntime::Tick(std::int64_t elapsedMilliseconds) {
    // The clock never runs backwards, and it advances even while no server is registered.
    if (elapsedMilliseconds > 0) {
        _clock += elapsedMilliseconds;
    }
    // Plans only while idle: nothing of its own pending and no system plan queued on the processor.
    if (_server == nullptr || _expiryPending || _server->Commands().QueuedSystemPlanCount() != 0) {
        return;
    }
    for (auto& [stationId, lease] : _stations) {
        if (lease.State.OwnerPlayerId.empty() || lease.ReleaseQueued) {
            continue;
        }
        // Distance is left out on purpose of this test: walking away does not release a lease by
        // itself, but Plan refuses renewals from afar, so it runs out.
        if (IsOperational(stationId) && _clock < lease.ExpiresAt && IsOwnerReady(lease)) {
            continue;
        }
        auto plan = Change(stationId, {}, {}, {}, false);
        // Change refuses only when the revision is exhausted, which would hold for the remaining
        // stations too, so the sweep ends.
        if (!plan.Accepted()) {
            return;
        }
        const std::string cause = CheckoutStationWireContract::BoundedCauseId(ReleaseCausePrefix, stationId, _revision);
        _server->Commands().EnqueueSystemPlan(cause, plan);
        // Marked only after queueing, so if that throws, a later tick tries again. From here until
        // the commit, the station has no active operator and cannot be acquired or renewed.
        lease.ReleaseQueued = true;
        _expiryPending = true;
        // One release per sweep: a second plan would be built on the same revision and be stale
        // once the first commits. With three lapsed leases, the others wait for later ticks.
        return;
    }
}

CheckoutStationsSaveDto CheckoutStationAuthorityRuntime::CaptureSave() const {
    // Between queueing and commit the release is neither in the map nor in the revision, so a save
    // taken then would miss it.
    if (_expiryPending) {
        throw Foundation::InvalidOperationError("Checkpoint must wait for pending station expiry commits.");
    }
    CheckoutStationsSaveDto save;
    save.Revision = _revision;
    for (const auto& [id, lease] : _stations) {
        auto state = lease.State;
        // Clears the copy only; live leases go on. ValidateSave refuses stations with an owner or
        // a lease id, so a save that kept them could not be loaded.
        state.OwnerPlayerId.clear();
        state.LeaseId.clear();
        save.Stations.push_back(std::move(state));
    }
    return save;
}

void CheckoutStationAuthorityRuntime::ValidateSave(const std::optional<CheckoutStationsSaveDto>& save) {
    if (!save || save->Stations.size() > static_cast<std::size_t>(CheckoutStationWireContract::MaximumStations)) {
        throw Foundation::ArgumentError(std::string(InvalidSaveCollection), "save");
    }
    // Uses the ordering of the station map, so ids that are distinct here are distinct there and
    // Restore drops none.
    std::set<std::string, OrdinalLess> seen;
    for (const auto& station : save->Stations) {
        // A station cannot be newer than its collection: station revision 5 in a save at revision
        // 4 is refused, while 4 in 4 passes.
        if (!NetworkIdentityRules::IsValidStableId(station.StationId) || !seen.insert(station.StationId).second ||
            station.Removed || station.Revision > save->Revision || !station.OwnerPlayerId.empty() ||
            !station.LeaseId.empty()) {
            throw Foundation::ArgumentError(std::string(InvalidSaveEntry), "save");
        }
    }
}

void CheckoutStationAuthorityRuntime::RestoreSave(const std::optional<CheckoutStationsSaveDto>& save) {
    Restore(save, false);
}

void CheckoutStationAuthorityRuntime::RestoreBeforeActivation(const std::optional<CheckoutStationsSaveDto>& save) {
    if (_server == nullptr || _server->SessionActive() || _server->Commands().Revision() != 0 ||
        !_server->Commands().IsAtCheckpointBoundary() || _expiryPending) {
        throw Foundation::InvalidOperationError("Station restore requires an inactive, unused authority.");
    }
    Restore(save, true);
}

// The registered flag lifts only the ban on having a server. Revision and clock must be 0 either
// way, so a restore cannot follow a committed change or an elapsed step.
void CheckoutStationAuthorityRuntime::Restore(const std::optional<CheckoutStationsSaveDto>& save, bool registered) {
    if ((!registered && _server != nullptr) || _revision != 0 || _clock != 0) {
        throw Foundation::InvalidOperationError("Restore stations before starting a fresh authority.");
    }
    // Must come first: it also rejects a missing save, which is dereferenced below.
    ValidateSave(save);
    // Built aside and moved in at the end, so an exception on the way leaves the current stations
    // in place. The default station is replaced too and exists afterwards only if the save has it.
    std::map<std::string, Lease, OrdinalLess> stations;
    for (const auto& station : save->Stations) {
        stations.emplace(station.StationId, Lease{station, {}, 0, false});
    }
    _stations = std::move(stations);
    // Numbering goes on from the save: after restoring revision 12, the next change is 13. A
    // restored revision above 0 also rules out a second restore.
    _revision = save->Revision;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
