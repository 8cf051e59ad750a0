/*
 * Decides what a player may do at a begging stall and turns each accepted change into a plan that
 * carries a whole new snapshot. A request runs from Plan through PlanSign, PlanSit or ChangeOwner
 * into Commit, which works out the changed stall, and on to CommitSnapshot, which builds the
 * events and the commit action. Planning a request leaves the members as they are; the state, sign
 * pools and performance deadlines change when the commit action runs, after it has checked that
 * the revision has not moved. Deadlines are kept as values of _clock, and CurrentState turns them
 * back into time left.
 */
#include "features/events/server/begging_authority.hpp"

#include <algorithm>
#include <limits>
#include <random>
#include <utility>

#include "content/text_moderation/local_text_moderation.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/wire_codec.hpp"
#include "core/protocol/wire_protocol.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Features::Begging::Server {

using Shared::BeggingRequest;
using Shared::BeggingSave;
using Shared::BeggingSignText;
using Shared::BeggingSnapshot;
using Shared::BeggingState;
using Shared::BeggingWire;
namespace Mapping = Protocol::Mapping;
using TextModeration::LocalTextModeration;

namespace {

// Revisions stop here instead of wrapping: at 4,294,967,295 further changes are refused, since a
// wrap to 0 would let an old request match again.
constexpr std::uint32_t MaximumRevision = std::numeric_limits<std::uint32_t>::max();

AuthorityCommandPlan Conflict(std::string_view text) {
    return AuthorityCommandPlan::Reject(Commands::AuthorityCommandRejection::Conflict, std::string(text));
}

}  // namespace

class BeggingAuthority::CommandHandler final : public Commands::IAuthorityCommandHandler {
public:
    explicit CommandHandler(BeggingAuthority& authority) : _authority(authority) {}
    std::uint16_t CommandTypeId() const override { return BeggingWire::Command; }
    std::uint16_t SchemaVersion() const override { return BeggingWire::Schema; }
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return _authority.Plan(context, payload);
    }

private:
    BeggingAuthority& _authority;
};

// Reads the state at the moment of capture, so a snapshot taken in the middle of a performance
// carries the time left, not the time it began with.
class BeggingAuthority::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const BeggingAuthority& authority) : _authority(authority) {}
    std::uint16_t SectionTypeId() const override { return BeggingWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return BeggingWire::Schema; }
    std::string CapturePayload() override { return _authority.CapturePayload(); }

private:
    const BeggingAuthority& _authority;
};

class BeggingAuthority::SaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSource(BeggingAuthority& authority) : _authority(authority) {}
    std::uint16_t TypeId() const override { return BeggingWire::Save; }
    std::uint16_t SchemaVersion() const override { return BeggingWire::SaveSchema; }
    std::string CapturePayload() override { return _authority.CaptureSavePayload(); }

private:
    BeggingAuthority& _authority;
};

BeggingAuthority::BeggingAuthority(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server,
                                   std::shared_ptr<IBeggingWorld> world, const DataTables::BeggingRulesData* rules,
                                   std::uint32_t salt, PlayerPercent directTransfer, PlayerPercent amountBonus)
    : _server(server),
      _world(std::move(world)),
      _salt(salt),
      _directTransfer(std::move(directTransfer)),
      _amountBonus(std::move(amountBonus)) {
    // The checks come before the registrations at the end, so a constructor that throws leaves no
    // handler pointing to a half-built object. They look at _world because the argument has
    // already been moved from.
    if (!rules) {
        throw Foundation::ArgumentNullError("rules");
    }
    if (!_server) {
        throw Foundation::ArgumentNullError("server");
    }
    if (!_world) {
        throw Foundation::ArgumentNullError("world");
    }
    // Equal bounds pass, for instance a minimum and maximum of 100 cents. An interaction distance
    // above the lease distance would put a player within reach of a stall and yet count them as
    // away from it.
    if (rules->MaximumDonationCents < rules->MinimumDonationCents ||
        rules->MaximumHitDonationCents < rules->MinimumHitDonationCents ||
        rules->InteractionMeters > rules->LeaseMeters) {
        throw Foundation::ArgumentError("Invalid begging rule ranges.", "rules");
    }
    _rules = *rules;
    // 0 asks for a random salt, so the drawn range starts at 1 and the result can't be 0 itself.
    if (_salt == 0) {
        std::random_device device;
        _salt = std::uniform_int_distribution<std::uint32_t>(1, 2'147'483'646)(device);
    }
    _server->Commands().RegisterHandler(std::make_shared<CommandHandler>(*this));
    _server->Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
}

std::optional<BeggingStallSite> BeggingAuthority::FindSite(std::string_view stallId) const {
    for (auto& site : _world->CaptureStalls()) {
        if (site.Id == stallId) {
            return site;
        }
    }
    return std::nullopt;
}

bool BeggingAuthority::PlayerNear(std::string_view playerId, const BeggingStallSite& site) {
    std::vector<float> position;
    return _world->TryPlayerPosition(playerId, position) &&
           BeggingWire::Near(position, site.Position, _rules.LeaseMeters);
}

AuthorityCommandPlan BeggingAuthority::Plan(const AuthorityCommandContext& context, std::string_view payload) {
    std::optional<BeggingRequest> request;
    // Unreadable text is an invalid request; text that reads as no request, or one with an
    // unusable stall id, gets the stale answer instead.
    if (!Mapping::RecordJson::TryRead(payload, request)) {
        return Conflict(InvalidRequest);
    }
    const auto& sender = context.TrustedSenderPlayerId();
    if (!request || !BeggingWire::Id(request->StallId)) {
        return Conflict(Stale);
    }
    const auto site = FindSite(request->StallId);
    if (!site) {
        return Conflict(Stale);
    }
    const auto* current = _state.Find(request->StallId);
    // An empty sign text still counts as a sign change, because only its presence is tested. A
    // request with both a sign and Occupy is handled as a sign change.
    const bool signChange = request->RandomSign || request->SignText.has_value();
    if (!signChange && !request->Occupy) {
        // Standing up needs ownership only.
        if (current == nullptr || current->Owner.empty() || current->Owner != sender) {
            return Conflict(OtherPlayer);
        }
        return ChangeOwner(*current, std::string());
    }
    // A stall without a record counts as revision 0, so its first sitter must send 0. Waiting
    // system plans refuse the request too, since they could move the snapshot first and make this
    // plan stale.
    if (request->Revision != (current ? current->Revision : 0u) || _server->Commands().QueuedSystemPlanCount() > 0 ||
        _state.Revision == MaximumRevision) {
        return Conflict(Stale);
    }
    return signChange ? PlanSign(sender, *request, current, *site) : PlanSit(sender, *request, current, *site);
}

AuthorityCommandPlan BeggingAuthority::PlanSign(const std::string& sender, const BeggingRequest& request,
                                                const BeggingState* current, const BeggingStallSite& site) {
    // Owning the seat is not enough: the site has to be available, the store open and the player
    // still within the lease distance.
    if (current == nullptr || current->Owner.empty() || current->Owner != sender || !site.Available ||
        !_world->IsStoreOpen() || !PlayerNear(sender, site)) {
        return Conflict(SitFirst);
    }
    if (request.RandomSign && request.SignText) {
        return Conflict(InvalidRequest);
    }
    auto next = current->Copy();
    // Drops the last reaction so that the new snapshot does not carry it a second time; the
    // performances stay, unlike in ChangeOwner.
    next.Reaction.reset();
    if (request.RandomSign) {
        // Draws from a copy of the stall's pool and stores that copy in the commit action, so a
        // refused or stale plan uses up no sign. A stall without a pool gets one seeded from its
        // id.
        const auto existing = _signPools.find(current->StallId);
        auto pool = existing != _signPools.end() ? existing->second.Copy()
                                                 : Shared::BeggingSignPool(Roll(current->StallId, 99, 2'147'483'647));
        next.SignText = pool.Draw(current->SignText);
        auto extra = [this, id = current->StallId, pool = std::move(pool)] { _signPools.insert_or_assign(id, pool); };
        return Commit(std::move(next), AuthorityCommandPlan::AcceptNoChange(), std::move(extra), std::nullopt);
    }
    if (!BeggingSignText::CustomEditingEnabled) {
        return Conflict(CustomSignClosed);
    }
    if (!BeggingSignText::Valid(*request.SignText)) {
        return Conflict(BadSign);
    }
    // Masking can still refuse a text whose form is valid. What gets stored is the masked text,
    // not the typed one.
    auto masked = LocalTextModeration::TryMask(*request.SignText);
    if (!masked) {
        return Conflict(SignRefused);
    }
    next.SignText = std::move(*masked);
    return Commit(std::move(next), AuthorityCommandPlan::AcceptNoChange(), nullptr, std::nullopt);
}

AuthorityCommandPlan BeggingAuthority::PlanSit(const std::string& sender, const BeggingRequest& request,
                                               const BeggingState* current, const BeggingStallSite& site) {
    if (!_world->IsStoreOpen()) {
        return Conflict(OpenFirst);
    }
    // IsOperating keeps a player to one stall at a time.
    if (!site.Available || IsOperating(sender) || (current && !current->Owner.empty()) || !PlayerNear(sender, site)) {
        return Conflict(ComeCloser);
    }
    BeggingState fresh;
    if (current == nullptr) {
        // Only a stall without a record counts against the limit. One that was left keeps its
        // record with the sign, so it can be taken again even when the list is full.
        if (_state.Stalls.size() >= BeggingWire::MaximumStalls) {
            return Conflict(StallsFull);
        }
        fresh.StallId = request.StallId;
        current = &fresh;
    }
    return ChangeOwner(*current, sender);
}

// Serves both sitting down and standing up, where the new owner is empty. Clearing the
// performances makes Commit list them all as ended, which drops their deadlines; the sign text
// stays.
AuthorityCommandPlan BeggingAuthority::ChangeOwner(const BeggingState& stall, std::string owner) {
    auto next = stall.Copy();
    next.Owner = std::move(owner);
    next.Reaction.reset();
    next.Performances.clear();
    return Commit(std::move(next), AuthorityCommandPlan::AcceptNoChange(), nullptr, std::nullopt);
}

// Puts one changed stall into a fresh copy of the state and compares its performances before and
// after, to find which deadlines to drop and which to set once the plan commits.
AuthorityCommandPlan BeggingAuthority::Commit(BeggingState next, const AuthorityCommandPlan& dependency, Extra extra,
                                              std::optional<Protocol::DomainEventRecord> labour) {
    auto working = CurrentState();
    const auto previous = working.Find(next.StallId);
    if (next.Revision == MaximumRevision) {
        return Conflict(CapacityFull);
    }
    // Copied out because previous points into working.Stalls, which the erase below rearranges.
    std::vector<Shared::BeggingPerformance> before =
        previous ? previous->Performances : std::vector<Shared::BeggingPerformance>{};
    // An actor who goes from sequence 1 to 2 has a different performance, so the old one counts as
    // ended and the new one as started.
    auto same = [](const auto& a, const auto& b) { return a.ActorId == b.ActorId && a.Sequence == b.Sequence; };
    for (auto& performance : next.Performances) {
        for (const auto& old : before) {
            if (same(performance, old)) {
                // The caller copied the stall from _state, whose time left dates from an earlier
                // plan, while working has the live value. Of 5,000 ms with 2,000 passed, this
                // writes 3,000 instead of 5,000.
                performance.RemainingMilliseconds = old.RemainingMilliseconds;
            }
        }
    }
    ++next.Revision;
    std::erase_if(working.Stalls, [&](const BeggingState& stall) { return stall.StallId == next.StallId; });
    std::vector<std::string> ended;
    for (const auto& old : before) {
        if (std::none_of(next.Performances.begin(), next.Performances.end(),
                         [&](const auto& p) { return same(p, old); })) {
            ended.push_back(old.ActorId);
        }
    }
    std::vector<std::pair<std::string, std::int32_t>> started;
    for (const auto& performance : next.Performances) {
        if (std::none_of(before.begin(), before.end(), [&](const auto& p) { return same(p, performance); })) {
            started.emplace_back(performance.ActorId, performance.RemainingMilliseconds);
        }
    }
    working.Stalls.push_back(std::move(next));
    auto times = [this, ended = std::move(ended), started = std::move(started), extra = std::move(extra)] {
        // Ended goes before started: an actor in both lists has a single key, and the other order
        // would erase the new deadline.
        for (const auto& actor : ended) {
            _performanceUntil.erase(actor);
        }
        for (const auto& [actor, remaining] : started) {
            // Reads the clock when the commit runs, not when it was planned: 3,000 ms at clock
            // 10,000 end at 13,000.
            _performanceUntil.insert_or_assign(actor, _clock + remaining);
        }
        if (extra) {
            extra();
        }
    };
    return CommitSnapshot(std::move(working), dependency, std::move(times), std::move(labour));
}

AuthorityCommandPlan BeggingAuthority::CommitSnapshot(BeggingSnapshot next, const AuthorityCommandPlan& dependency,
                                                      Extra extra, std::optional<Protocol::DomainEventRecord> labour) {
    const auto planned = _state.Revision;
    if (planned == MaximumRevision) {
        return Conflict(CapacityFull);
    }
    next.Revision = planned + 1;
    // No request should be able to lead here, so a snapshot that breaks its own rules throws
    // instead of refusing the player.
    if (!next.Valid()) {
        throw Foundation::InvalidOperationError("Invalid begging state.");
    }
    auto events = dependency.Events();
    events.push_back(
        Protocol::DomainEventRecord{BeggingWire::Event, BeggingWire::Schema, Mapping::RecordJson::Write(next)});
    if (labour) {
        events.push_back(std::move(*labour));
    }
    // Measured over the full list, with the dependency's events and the labour event, before
    // anything has changed.
    if (!Commands::FitsCommitLimit(events)) {
        return Conflict(CapacityFull);
    }
    auto commit = [this, planned, inner = dependency.Commit(), extra = std::move(extra), next = std::move(next)] {
        // Another plan may have committed since planning. The check stands before the dependency's
        // commit, so a stale plan does not apply that half alone, such as the credit of a
        // donation.
        if (_state.Revision != planned) {
            throw Commands::AuthorityStalePlanError("Stale begging plan.");
        }
        if (inner) {
            inner();
        }
        if (extra) {
            extra();
        }
        // Comes last, so an exception from the steps above leaves the old snapshot and its
        // revision in place.
        _state = next;
    };
    return AuthorityCommandPlan::Accept(std::move(commit), std::move(events));
}

bool BeggingAuthority::Queue(std::string_view cause, const AuthorityCommandPlan& plan) {
    if (!plan.Accepted() || plan.Events().empty()) {
        return false;
    }
    _server->Commands().EnqueueSystemPlan(cause, AuthorityCommandPlan::Accept(
                                                     [this, commit = plan.Commit()] {
                                                         _pending = false;  // also when stale: planned again
                                                         commit();
                                                     },
                                                     plan.Events()));
    // Set only after the enqueue has returned, so if that throws, the flag does not hold back
    // later plans.
    _pending = true;
    return true;
}

bool BeggingAuthority::IsOccupied(std::string_view stallId) const {
    const auto* stall = _state.Find(stallId);
    return stall && !stall->Owner.empty();
}

bool BeggingAuthority::IsOperating(std::string_view playerId) const {
    // Free stalls have an empty owner, so without the first test an empty id would match them.
    return !playerId.empty() && std::any_of(_state.Stalls.begin(), _state.Stalls.end(),
                                            [&](const BeggingState& stall) { return stall.Owner == playerId; });
}

bool BeggingAuthority::IsAttending(std::string_view actorId) const {
    const auto until = _performanceUntil.find(actorId);
    for (const auto& stall : _state.Stalls) {
        if (stall.Owner.empty()) {
            continue;
        }
        for (const auto& performance : stall.Performances) {
            // An ignored performance does not hold the actor. The deadline is exclusive: one at
            // 13,000 is over once the clock reads 13,000.
            if (performance.ActorId == actorId && !performance.Ignored && until != _performanceUntil.end() &&
                until->second > _clock) {
                return true;
            }
        }
    }
    return false;
}

BeggingSnapshot BeggingAuthority::CurrentState() const {
    auto state = _state.Copy();
    for (auto& stall : state.Stalls) {
        for (auto& performance : stall.Performances) {
            const auto until = _performanceUntil.find(performance.ActorId);
            // No deadline gives 0. A deadline of 13,000 at clock 11,500 gives 1,500; the cap at
            // the duration is applied in 64 bits, before the value is narrowed to 32.
            const auto left = until == _performanceUntil.end() ? 0 : std::max<std::int64_t>(0, until->second - _clock);
            performance.RemainingMilliseconds =
                static_cast<std::int32_t>(std::min<std::int64_t>(left, performance.DurationMilliseconds));
        }
    }
    return state;
}

std::string BeggingAuthority::CapturePayload() const { return Mapping::RecordJson::Write(CurrentState()); }

BeggingSave BeggingAuthority::CaptureSave() {
    const auto sites = _world->CaptureStalls();
    std::vector<Shared::BeggingSignSave> signs;
    for (const auto& stall : _state.Stalls) {
        if (std::any_of(sites.begin(), sites.end(), [&](const auto& site) { return site.Id == stall.StallId; })) {
            signs.push_back({stall.StallId, stall.SignText});
        }
    }
    // Commit moves the changed stall to the back of the list, so without sorting the same signs
    // could be saved in a different order.
    std::sort(signs.begin(), signs.end(), [](const auto& a, const auto& b) {
        return Foundation::Text::Utf16OrdinalCompare(a.StallId, b.StallId) < 0;
    });
    return BeggingSave{std::move(signs)};
}

std::string BeggingAuthority::CaptureSavePayload() { return Mapping::RecordJson::Write(CaptureSave()); }

void BeggingAuthority::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSource>(*this));
}

void BeggingAuthority::RestoreBeforeActivation(const std::optional<BeggingSave>& save) {
    if (_server->SessionActive() || _server->Commands().Revision() != 0 ||
        !_server->Commands().IsAtCheckpointBoundary()) {
        throw Foundation::InvalidOperationError("Begging restore needs an inactive checkpoint boundary.");
    }
    BeggingSnapshot restored;
    if (save) {
        // The new state is built aside, so a save that fails validation leaves the present one
        // untouched. Without a save the state starts empty.
        save->Validate();
        for (const auto& sign : *save->Signs) {
            BeggingState stall;
            stall.StallId = sign.StallId;
            // A saved text goes through moderation again rather than being taken as stored. No
            // owner is set, so nobody is seated after a restore.
            stall.SignText = LocalTextModeration::SafeDisplay(sign.SignText, BeggingSignText::Default);
            restored.Stalls.push_back(std::move(stall));
        }
    }
    _state = std::move(restored);
    _signPools.clear();
    _performanceUntil.clear();
    // Deadlines are values of this clock, so both start over together; an old deadline measured
    // against 0 would run far too long.
    _clock = 0;
}

}  // namespace Quorvane::Pellowick::Features::Begging::Server
