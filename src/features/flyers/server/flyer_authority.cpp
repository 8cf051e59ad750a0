/*
 * Decides on the server who may take, return or hand out flyers, and keeps the daily counts behind
 * those decisions. A command or a tick changes a copy of the state, and Publish wraps that copy in
 * a plan whose commit installs it; apart from that, only Restore replaces the live state. Every
 * published state raises the revision by one, and requests and commits are both checked against
 * it, so work based on an older state is refused. A rack hand-out starts with a command and goes
 * on from Tick, one recipient per plan, while _pending holds back new plans until the queued one
 * commits or is dropped.
 */
#include "features/flyers/server/flyer_authority.hpp"

#include <limits>
#include <set>
#include <utility>

#include "features/flyers/shared/flyer_json.hpp"
#include "core/foundation/errors.hpp"
#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Features::Flyers::Server {

using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandPlan;
using Commands::AuthorityCommandRejection;
using Shared::FlyerAction;
using Shared::FlyerRequest;
using Shared::FlyerSave;
using Shared::FlyerState;
using Shared::FlyerWire;

namespace {

constexpr std::string_view InvalidAction = "传单操作无效";
// Shared by several refusals: a plan already queued, an outdated or exhausted revision, a player
// who is not ready or cannot act, and a full list of holders.
constexpr std::string_view TryLater = "请稍后重试";
constexpr std::string_view NothingHeld = "手上没有传单";
constexpr std::string_view OpenFirst = "请先开店";
constexpr std::string_view BulkLocked = "尚未解锁一键发传单";
constexpr std::string_view NearRackFirst = "请靠近传单架";
constexpr std::string_view FreeHandsFirst = "请先腾出双手";
constexpr std::string_view RackRunning = "正在发放传单";
constexpr std::string_view RackAllowanceSpent = "今日没有可发放的传单";
constexpr std::string_view NoPassersBy = "当前没有可发传单的路人";
constexpr std::string_view TakeFirst = "请先领取传单";
constexpr std::string_view AlreadyOffered = "这位客人已收到传单";
constexpr std::string_view GivesSpent = "今日传单次数已用完";
constexpr std::string_view NearPasserByFirst = "请靠近这位客人";
constexpr std::string_view PickupsSpent = "今日传单已领完";

constexpr std::uint32_t MaximumRevision = std::numeric_limits<std::uint32_t>::max();
// Seeds the built-in generator, which is rolled only when the constructor receives no roll of its
// own.
constexpr std::uint64_t DefaultRollSeed = 0x666C796572730001ULL;

AuthorityCommandPlan Conflict(std::string_view text) {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, std::string(text));
}

// These fields describe a single hand-out. Plans that are not one clear them, so clients do not
// see the previous recipient again; Offer fills them in afresh.
void ClearHandOut(FlyerState& state) {
    state.Actor.clear();
    state.Target.clear();
    state.Recruited = false;
    state.FromRack = false;
    state.RackRecipients.reset();
}

bool Contains(const std::vector<std::string>& ids, std::string_view id) {
    for (const auto& entry : ids) {
        if (entry == id) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Holds a plain reference, like the two adapters below, so the authority has to outlive the
// registries that share ownership of them.
class FlyerAuthority::CommandHandler final : public Commands::IAuthorityCommandHandler {
public:
    explicit CommandHandler(FlyerAuthority& authority) : _authority(authority) {}

    std::uint16_t CommandTypeId() const override { return FlyerWire::Command; }
    std::uint16_t SchemaVersion() const override { return FlyerWire::Schema; }
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return _authority.Plan(context, payload);
    }

private:
    FlyerAuthority& _authority;
};

class FlyerAuthority::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const FlyerAuthority& authority) : _authority(authority) {}

    std::uint16_t SectionTypeId() const override { return FlyerWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return FlyerWire::Schema; }
    std::string CapturePayload() override { return _authority.CapturePayload(); }

private:
    const FlyerAuthority& _authority;
};

// Saves only the day and the used count, whereas the snapshot section writes the whole state.
class FlyerAuthority::SaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSource(const FlyerAuthority& authority) : _authority(authority) {}

    std::uint16_t TypeId() const override { return FlyerWire::Save; }
    std::uint16_t SchemaVersion() const override { return FlyerWire::Schema; }
    std::string CapturePayload() override { return _authority.CaptureSavePayload(); }

private:
    const FlyerAuthority& _authority;
};

FlyerAuthority::FlyerAuthority(const DataTables::FlyerRuleData& rules, std::shared_ptr<IFlyerWorld> world,
                               RecruitRoll roll)
    : _rules(rules), _world(std::move(world)), _roll(std::move(roll)), _random(DefaultRollSeed) {
    FlyerWire::ValidateRules(_rules);
    if (!_world) {
        throw Foundation::ArgumentNullError("world");
    }
    if (!_roll) {
        // Captures this, so the default roll is tied to this object and advances its own
        // generator.
        _roll = [this] { return _random.NextInt(100); };
    }
}

FlyerAuthority::~FlyerAuthority() = default;

void FlyerAuthority::Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server) {
    if (!server) {
        throw Foundation::ArgumentNullError("server");
    }
    server->Commands().RegisterHandler(std::make_shared<CommandHandler>(*this));
    server->Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
    // Tick does nothing until this is set, so system plans cannot start before registration.
    _server = server;
    // A dropped plan's commit does not run, so _pending would stay set and block every later
    // command and tick. This subscription clears it in that case.
    _dropped = server->Commands().StaleSystemPlanDropped().Subscribe(
        [this](const Commands::AuthorityStaleSystemPlan& dropped) {
            const std::string_view cause = dropped.StableCauseId;
            // The event also reports plans queued under other causes; those must not release a
            // flyer plan that is still waiting.
            if (!cause.starts_with(RefreshCausePrefix) && !cause.starts_with(RackCausePrefix)) {
                return;
            }
            _pending = false;  // the queued commit clears it too, unless it never ran
            if (Warning) {
                Warning("Flyer plan " + dropped.StableCauseId + " dropped (" + dropped.Message +
                        "); the next tick plans again.");
            }
        });
}

void FlyerAuthority::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSource>(*this));
}

void FlyerAuthority::Restore(const std::optional<FlyerSave>& save) {
    // Without a server there is nothing to conflict with. With one, restoring is refused once a
    // session is active or a revision has been committed, since clients could already hold the old
    // state.
    if (_server && (_server->SessionActive() || _server->Commands().Revision() != 0 ||
                    !_server->Commands().IsAtCheckpointBoundary())) {
        throw Foundation::InvalidOperationError("Flyer restore requires an inactive checkpoint.");
    }
    FlyerState fresh;
    if (save) {
        fresh.Day = save->Day;
        fresh.Used = save->Used;
    }
    // Validated before anything is replaced, so a save that fails leaves the current state and
    // rack run untouched.
    FlyerWire::Validate(fresh);
    _state = std::move(fresh);
    // A rack run belongs to the state being replaced, so its queue, actor and day go with it.
    _rackQueue.clear();
    _rackActor.clear();
    _rackDay = 0;
    _pending = false;
}

bool FlyerAuthority::TryReadSave(std::string_view payload, std::optional<FlyerSave>& save, std::string& error) {
    // Cleared first, so the caller gets a value only together with a true result.
    save.reset();
    std::optional<FlyerSave> read;
    if (!Shared::FlyerJson::TryRead(payload, read, &error)) {
        error = "Flyer save is unreadable: " + error;
        return false;
    }
    // Reading can succeed and still give no value, when the section holds a JSON null.
    if (!read) {
        error = "Flyer save is unreadable: the section holds null.";
        return false;
    }
    // Loads the two saved fields into a full state so they are judged by the same rules as a live
    // one.
    FlyerState state;
    state.Day = read->Day;
    state.Used = read->Used;
    if (!FlyerWire::IsValid(state)) {
        error = "Invalid flyer state.";
        return false;
    }
    save = read;
    return true;
}

std::string FlyerAuthority::CapturePayload() const { return Shared::FlyerJson::Write(_state); }

// Held stacks and offered ids are left out. After a reload on the same day the used count still
// limits hand-outs, but nobody holds flyers.
std::string FlyerAuthority::CaptureSavePayload() const {
    return Shared::FlyerJson::Write(FlyerSave{_state.Day, _state.Used});
}

void FlyerAuthority::StartDayIfNeeded(FlyerState& next) const {
    const auto day = _world->Day();
    // Any difference counts, not just a later day. Unused stacks do not carry over, and
    // yesterday's recipients may be offered a flyer again.
    if (next.Day != day) {
        next.Day = day;
        next.Used = 0;
        next.Held.clear();
        next.Offered.clear();
    }
}

AuthorityCommandPlan FlyerAuthority::Plan(const AuthorityCommandContext& context, std::string_view payload) {
    std::optional<FlyerRequest> request;
    const auto& player = context.TrustedSenderPlayerId();
    if (!Shared::FlyerJson::TryRead(payload, request) || !request || !Shared::IsFlyerAction(request->Action) ||
        !FlyerWire::Id(player)) {
        return Conflict(InvalidAction);
    }
    // A queued system plan will change the state, so commands wait for it. The revision must match
    // exactly, because the player chose the action from that state. Stopping at the maximum keeps
    // Publish from having to throw.
    if (_pending || request->Revision != _state.Revision || _state.Revision == MaximumRevision ||
        !_world->Ready(player) || !_world->CanAct(player)) {
        return Conflict(TryLater);
    }

    // All checks below run on this copy. The day is rolled over first, so the first command of a
    // new day sees fresh counts even if no tick has run yet.
    auto next = _state.Copy();
    ClearHandOut(next);
    StartDayIfNeeded(next);

    // Handled before the opening check, so a stack can still be put back after closing.
    if (request->Action == FlyerAction::Return) {
        if (next.Held.erase(player) == 0) {
            return Conflict(NothingHeld);
        }
        return Publish(std::move(next), std::nullopt, std::nullopt, std::nullopt);
    }
    if (!_world->Open()) {
        return Conflict(OpenFirst);
    }
    // Flyers in players' hands already claim part of the daily limit, so they are added to those
    // used. The sum is 64-bit so that it cannot overflow.
    const auto outstanding = static_cast<std::int64_t>(next.Used) + next.HeldTotal();

    if (request->Action == FlyerAction::GiveFromRack) {
        // An unset callback counts as locked.
        if (!BulkFlyersUnlocked || !BulkFlyersUnlocked()) {
            return Conflict(BulkLocked);
        }
        if (!_world->NearRack(player, _rules.ServerInteractionMeters)) {
            return Conflict(NearRackFirst);
        }
        if (!_world->EmptyHands(player)) {
            return Conflict(FreeHandsFirst);
        }
        // A queue left over from an earlier day does not block a new run; the commit below
        // replaces it.
        if (!_rackQueue.empty() && _rackDay == next.Day) {
            return Conflict(RackRunning);
        }
        if (outstanding >= _rules.DailyLimit) {
            return Conflict(RackAllowanceSpent);
        }
        std::vector<std::string> queue;
        if (RackTargets) {
            // Drops malformed and repeated ids but keeps the order of first appearance: a, b, a
            // becomes a, b.
            std::set<std::string> seen;
            if (auto targets = RackTargets()) {
                for (auto& id : *targets) {
                    if (FlyerWire::Id(id) && seen.insert(id).second) {
                        queue.push_back(std::move(id));
                    }
                }
            }
        }
        // Serves the first willing recipient within the command itself. The local queue is
        // shortened on the way, so what is left is what later ticks work through.
        auto offer = NextRackOffer(player, next, queue);
        if (!offer) {
            return Conflict(NoPassersBy);
        }
        auto commit = [this, offerCommit = offer->Commit(), remaining = std::move(queue), actor = player,
                       day = next.Day] {
            // Runs first because it throws when the plan is stale; the rack fields are then left
            // as they were.
            offerCommit();
            _rackQueue = remaining;
            _rackActor = actor;
            _rackDay = day;
        };
        return AuthorityCommandPlan::Accept(std::move(commit), offer->Events());
    }

    if (request->Action == FlyerAction::Give) {
        if (next.Count(player) <= 0) {
            return Conflict(TakeFirst);
        }
        if (!FlyerWire::Id(request->PedestrianId) || Contains(next.Offered, *request->PedestrianId)) {
            return Conflict(AlreadyOffered);
        }
        // Compares the used count alone, because the giver's sheet was counted against the limit
        // when it was taken. Giving it moves one from held to used and leaves the sum unchanged.
        if (next.Used >= _rules.DailyLimit) {
            return Conflict(GivesSpent);
        }
        if (!_world->CanOffer(player, *request->PedestrianId, _rules.ServerInteractionMeters)) {
            return Conflict(NearPasserByFirst);
        }
        return Offer(player, *request->PedestrianId, std::move(next), false);
    }

    // Take.
    if (!_world->EmptyHands(player) || next.Count(player) > 0) {
        return Conflict(FreeHandsFirst);
    }
    if (!_world->NearRack(player, _rules.ServerInteractionMeters)) {
        return Conflict(NearRackFirst);
    }
    const auto remaining = static_cast<std::int64_t>(_rules.DailyLimit) - outstanding;
    if (remaining <= 0) {
        return Conflict(PickupsSpent);
    }
    if (next.Held.size() >= static_cast<std::size_t>(FlyerWire::MaximumHolders)) {
        return Conflict(TryLater);
    }
    // Hands out a smaller stack when little is left. With a limit of 50, 30 used and 15 held, 5
    // remain, so a pickup count of 10 yields 5.
    next.Held[player] = static_cast<std::int32_t>(std::min<std::int64_t>(_rules.PickupCount, remaining));
    return Publish(std::move(next), std::nullopt, std::nullopt, std::nullopt);
}

AuthorityCommandPlan FlyerAuthority::Offer(const std::string& player, const std::string& pedestrian,
                                           FlyerState next, bool fromRack) {
    // Asked before the roll, so a passer-by who cannot be recruited is refused without using up a
    // roll or a flyer.
    auto recruit = _world->Recruit(pedestrian);
    if (!recruit.Accepted()) {
        return recruit;
    }
    // The strict comparison makes the percentage exact for rolls from 0 to 99: at 25, rolls 0 to
    // 24 recruit, and at 0 none do.
    const bool recruited = _roll() < _rules.RecruitChancePercent;
    ++next.Used;
    next.Offered.push_back(pedestrian);
    if (!fromRack) {
        const auto held = next.Held.find(player);
        // The entry is erased with its last sheet, so a player with nothing left stops counting
        // towards the holder limit. Rack hand-outs skip this and leave held stacks alone.
        if (held != next.Held.end() && --held->second <= 0) {
            next.Held.erase(held);
        }
    }
    next.Actor = player;
    next.Target = pedestrian;
    next.Recruited = recruited;
    next.FromRack = fromRack;

    std::optional<AuthorityCommandPlan> dependency;
    std::optional<Protocol::DomainEventRecord> labour;
    // The recruit plan's commit and events are kept only if the roll succeeds. Otherwise the plan
    // is discarded and the passer-by simply counts as offered.
    if (recruited) {
        dependency = std::move(recruit);
        if (CareerSignal) {
            CareerLaborRecord record;
            record.ActorPlayerId = player;
            record.OutfitId = CareerOutfit ? CareerOutfit(player) : std::nullopt;
            record.BusinessDay = CareerBusinessDay ? CareerBusinessDay() : _world->Day();
            record.Kind = CareerActionKind::Flyer;
            record.SourceId = "flyer:" + pedestrian;
            record.Units = 1;
            record.Natural = true;
            labour = CareerSignal(record);
        }
    }
    std::optional<std::vector<std::string>> recipients;
    if (fromRack) {
        recipients = std::vector<std::string>{pedestrian};
    }
    return Publish(std::move(next), std::move(dependency), std::move(labour), std::move(recipients));
}

std::optional<AuthorityCommandPlan> FlyerAuthority::NextRackOffer(const std::string& player, const FlyerState& next,
                                                                  std::vector<std::string>& queue) {
    // Takes ids off the caller's queue until one is accepted. Ids already offered or refused are
    // removed too and not tried again in this run; an empty result means the queue is used up.
    while (!queue.empty()) {
        auto id = std::move(queue.front());
        queue.erase(queue.begin());
        if (Contains(next.Offered, id)) {
            continue;
        }
        // Each attempt gets its own copy, since Offer edits the state it is given and moves it
        // into the plan.
        auto offer = Offer(player, id, next.Copy(), true);
        if (offer.Accepted()) {
            return offer;
        }
    }
    return std::nullopt;
}

AuthorityCommandPlan FlyerAuthority::Publish(FlyerState next, std::optional<AuthorityCommandPlan> dependency,
                                             std::optional<Protocol::DomainEventRecord> labour,
                                             std::optional<std::vector<std::string>> rackRecipients) {
    const auto expected = _state.Revision;
    if (expected == MaximumRevision) {
        throw Foundation::OverflowError("The flyer state revision is exhausted.");
    }
    next.Revision = expected + 1;
    // Rack recipients travel only in the event. Keeping them out of the stored state means a later
    // snapshot does not announce the same hand-out again.
    next.RackRecipients.reset();
    FlyerWire::Validate(next);

    std::vector<Protocol::DomainEventRecord> events;
    if (dependency) {
        // Events go out in a fixed order: those of the recruit plan, then the flyer state, then
        // the labour record.
        events = dependency->Events();
    }
    auto published = next.Copy();
    published.RackRecipients = std::move(rackRecipients);
    FlyerWire::Validate(published);
    events.push_back(Protocol::DomainEventRecord{FlyerWire::Event, FlyerWire::Schema,
                                                 Shared::FlyerJson::Write(published)});
    if (labour) {
        events.push_back(std::move(*labour));
    }
    auto dependencyCommit = dependency ? dependency->Commit() : AuthorityCommandPlan::NoMutation();
    auto commit = [this, expected, dependencyCommit = std::move(dependencyCommit), state = std::move(next)] {
        // The state may have moved on between planning and commit. Checking before the dependency
        // runs ensures that a stale plan does not recruit anyone.
        if (_state.Revision != expected) {
            throw Commands::AuthorityStalePlanError("Stale flyer plan.");
        }
        if (dependencyCommit) {
            dependencyCommit();
        }
        _state = state;
    };
    return AuthorityCommandPlan::Accept(std::move(commit), std::move(events));
}

void FlyerAuthority::QueueSystemPlan(const std::string& cause, const AuthorityCommandPlan& plan) {
    auto commit = [this, inner = plan.Commit()] {
        // Cleared before the inner commit, which may throw as stale; in the other order that would
        // leave the flag set.
        _pending = false;
        inner();
    };
    _server->Commands().EnqueueSystemPlan(cause, AuthorityCommandPlan::Accept(std::move(commit), plan.Events()));
    // Set after queueing, so an exception from the queue does not leave commands blocked.
    _pending = true;
}

void FlyerAuthority::Tick(std::int64_t /*milliseconds*/) {
    if (!_server || _pending || !_server->Commands().CanAdvanceSystemSimulation()) {
        return;
    }
    auto next = _state.Copy();
    const auto day = _world->Day();
    if (next.Day == day) {
        // Within a day, players who are no longer ready lose their stacks, which frees that share
        // of the daily limit for others.
        std::erase_if(next.Held, [this](const auto& entry) { return !_world->Ready(entry.first); });
    } else {
        StartDayIfNeeded(next);
    }
    // Comparing sizes is enough, because on an unchanged day this method only removes holders. The
    // rack advances only when no refresh is needed, so a tick queues at most one plan.
    if (next.Day == _state.Day && next.Held.size() == _state.Held.size()) {
        TickRack();
        return;
    }
    ClearHandOut(next);
    auto publication = Publish(std::move(next), std::nullopt, std::nullopt, std::nullopt);
    QueueSystemPlan(std::string(RefreshCausePrefix) + std::to_string(_state.Revision + 1), publication);
}

void FlyerAuthority::TickRack() {
    if (_rackQueue.empty()) {
        return;
    }
    // Failing any of these ends the run for good instead of pausing it. Held flyers are counted
    // here as well, so the rack cannot use up sheets that players already carry.
    const bool canRun = _world->Open() && _world->Ready(_rackActor) && _world->Day() == _rackDay &&
                        static_cast<std::int64_t>(_state.Used) + _state.HeldTotal() < _rules.DailyLimit;
    if (!canRun) {
        _rackQueue.clear();
        return;
    }
    const auto actor = _rackActor;
    // Works on the member queue directly, so progress carries over between ticks. The copied state
    // still describes the previous hand-out, but Offer overwrites those fields.
    auto offer = NextRackOffer(actor, _state.Copy(), _rackQueue);
    if (offer) {
        QueueSystemPlan(std::string(RackCausePrefix) + std::to_string(_state.Revision), *offer);
    }
}

}  // namespace Quorvane::Pellowick::Features::Flyers::Server
