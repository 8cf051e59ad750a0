/*
 * Plans changes to the rewarded-ad state and commits them later. A command is decoded, its sender,
 * ids and session are checked, and it goes to the coupon planner or to the direct path. Planning
 * edits a copy of _state; Publish checks the copy and wraps it in an event and a commit action,
 * which replaces _state if the revision has not moved. The snapshot and save sections read the
 * same _state. Coupon rules have to be configured before a restore that relies on them, as the
 * state is checked against a top drone level that is 0 until then.
 */
#include "features/rewarded_ads/server/rewarded_ad_authority.hpp"

#include <algorithm>
#include <limits>

#include "core/crypto/random.hpp"
#include "core/protocol/wire_codec.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/network_identity_rules.hpp"
#include "core/protocol/wire_protocol.hpp"
#include "core/server/commands/authority_command_processor.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority_internal.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Server {

namespace {

using Multiplayer::Core::NetworkIdentityRules;
using Shared::RewardedAdPlacement;
using Shared::RewardedAdAction;
using Shared::RewardedAdWire;
using Detail::Refuse;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
namespace Protocol = Networking::Protocol;
using AdPlan = RewardedAdAuthority::AdPlan;

// Shared by an unreadable payload, malformed ids or placement, and a negative expected amount.
constexpr const char* BadRequest = "广告请求无效。";

class Handler final : public Host::Commands::IAuthorityCommandHandler {
public:
    explicit Handler(RewardedAdAuthority& owner) : _owner(owner) {}
    std::uint16_t CommandTypeId() const override { return RewardedAdWire::Command; }
    std::uint16_t SchemaVersion() const override { return RewardedAdWire::Schema; }
    Host::Commands::AuthorityCommandPlan Plan(const Host::Commands::AuthorityCommandContext& context,
                                              std::string_view payload) override {
        return _owner.Plan(context, payload);
    }

private:
    RewardedAdAuthority& _owner;
};

// Built from Capture, so the payload carries the host's time at the moment of the snapshot.
class SnapshotSection final : public Host::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotSection(const RewardedAdAuthority& owner) : _owner(owner) {}
    std::uint16_t SectionTypeId() const override { return RewardedAdWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return RewardedAdWire::Schema; }
    std::string CapturePayload() override { return RecordJson::Write(_owner.Capture()); }

private:
    const RewardedAdAuthority& _owner;
};

// Uses CaptureSave rather than Capture: open tickets are left out and the purchase book is added.
class SaveSection final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSection(const RewardedAdAuthority& owner) : _owner(owner) {}
    std::uint16_t TypeId() const override { return RewardedAdWire::SaveSection; }
    std::uint16_t SchemaVersion() const override { return RewardedAdWire::SaveSchema; }
    std::string CapturePayload() override { return RecordJson::Write(_owner.CaptureSave()); }

private:
    const RewardedAdAuthority& _owner;
};

// New receipts are appended, so the oldest stand at the front and are the ones erased; one receipt
// over the limit drops exactly the first. Once a receipt is gone, a repeated claim of its ticket
// is refused as unknown instead of being accepted again.
void KeepLastReceipts(Shared::RewardedAdState& state) {
    const auto limit = static_cast<std::size_t>(RewardedAdWire::MaximumReceipts);
    if (state.Receipts.size() > limit) {
        state.Receipts.erase(state.Receipts.begin(),
                             state.Receipts.begin() + static_cast<std::ptrdiff_t>(state.Receipts.size() - limit));
    }
}

}  // namespace

RewardedAdAuthority::RewardedAdAuthority(Shared::RewardedAdRules rules, std::function<std::int64_t()> clock,
                                         std::function<std::int64_t()> incomeQuote,
                                         std::function<AdPlan(const std::string&, std::int64_t, const std::string&)> cash,
                                         std::function<AdPlan()> progressFlush,
                                         std::function<bool(RewardedAdPlacement)> isUnlocked)
    : _rules(rules),
      _clock(std::move(clock)),
      _incomeQuote(std::move(incomeQuote)),
      _cash(std::move(cash)),
      _flush(std::move(progressFlush)),
      _isUnlocked(std::move(isUnlocked)) {
    // The members are tested because the parameters were moved from above. The other callbacks may
    // be empty and are tested where they are used.
    if (!_isUnlocked) {
        throw Foundation::ArgumentNullError("isUnlocked");
    }
    if (!_clock) {
        throw Foundation::ArgumentNullError("clock");
    }
}

void RewardedAdAuthority::ConfigureCoupons(std::shared_ptr<const Shared::AdCouponRules> rules, BenefitPlan benefit,
                                           std::function<std::int32_t()> storeLevel, OutfitReward outfitReward,
                                           std::function<bool(const std::string&, const std::string&)> outfitOwned) {
    // Thrown before anything is assigned, so an earlier configuration stays whole.
    if (!rules) {
        throw Foundation::ArgumentNullError("rules");
    }
    // A set pointer is also the switch that sends requests to PlanCoupons instead of PlanDirect.
    _coupons = std::move(rules);
    _benefit = std::move(benefit);
    _storeLevel = std::move(storeLevel);
    _outfitReward = std::move(outfitReward);
    _outfitOwned = std::move(outfitOwned);
}

void RewardedAdAuthority::Register(Host::Entry::AuthorityServerEntry& server) {
    server.Commands().RegisterHandler(std::make_shared<Handler>(*this));
    server.Snapshots().Register(std::make_shared<SnapshotSection>(*this));
}

void RewardedAdAuthority::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSection>(*this));
}

AdPlan RewardedAdAuthority::Plan(const Host::Commands::AuthorityCommandContext& context, std::string_view payload) {
    Request request;
    if (!RecordJson::TryReadObject(payload, request)) {
        return Refuse(BadRequest);
    }
    // The player comes from the command's context, not from the payload, so a request cannot name
    // someone else.
    return Plan(context.TrustedSenderPlayerId(), request);
}

AdPlan RewardedAdAuthority::Plan(const std::string& player, const Request& request) {
    if (!NetworkIdentityRules::IsValidStableId(player) || !NetworkIdentityRules::IsValidStableId(request.RequestId) ||
        !RewardedAdWire::Valid(request.Placement)) {
        return Refuse(BadRequest);
    }
    // Without the hook any session passes. This runs ahead of both paths, so neither repeats it
    // for the request's own session.
    if (PersonalSessionMatches && !PersonalSessionMatches(player, request.SessionId)) {
        return Refuse("个人会话已失效");
    }
    return _coupons ? PlanCoupons(player, request) : PlanDirect(player, request);
}

// The dedicated hook decides when it is set, even if the session no longer matches. Otherwise a
// mismatch counts as retired, and with neither hook no ticket is retired.
bool RewardedAdAuthority::Retired(const Shared::RewardedAdTicket& ticket) const {
    if (PersonalSessionRetired) {
        return PersonalSessionRetired(ticket.Owner, ticket.SessionId);
    }
    return PersonalSessionMatches && !PersonalSessionMatches(ticket.Owner, ticket.SessionId);
}

void RewardedAdAuthority::DropRetiredTickets(State& state) const {
    const auto now = _clock();
    // The expiry moment itself is already too late: a ticket expiring at 1000 is kept at 999 and
    // dropped at 1000. The caller's copy is edited, so the removal counts only if that plan is
    // committed.
    std::erase_if(state.Tickets, [&](const auto& t) { return now >= t.ExpiresUtc || Retired(t); });
}

AdPlan RewardedAdAuthority::PlanDirect(const std::string& player, const Request& request) {
    // The copy carries a fresh clock reading, which is used for the checks and for the new
    // deadlines below.
    auto next = Capture();
    const auto now = next.ServerUtc;
    auto dependency = AdPlan::AcceptNoChange();
    if (request.Action == RewardedAdAction::Reserve) {
        if (!_isUnlocked(request.Placement)) {
            return Refuse("该广告奖励尚未解锁。");
        }
        // A repeated Reserve with the same request id is accepted while its ticket lives and opens
        // no second one. It has to come before the conflict test below, where the player's own
        // ticket would refuse the retry.
        const auto same = std::find_if(next.Tickets.begin(), next.Tickets.end(), [&](const auto& t) {
            return t.Owner == player && t.RequestId == request.RequestId && now < t.ExpiresUtc;
        });
        if (same != next.Tickets.end()) {
            return AdPlan::AcceptNoChange();
        }
        // Done first so that a ticket left by an expired watch or a retired session does not block
        // the placement.
        DropRetiredTickets(next);
        // One open ticket for each placement in the whole store, and one for each player whatever
        // the placement.
        if (std::any_of(next.Tickets.begin(), next.Tickets.end(),
                        [&](const auto& t) { return t.Placement == request.Placement || t.Owner == player; })) {
            return Refuse("队友正在领取，请稍后再试。");
        }
        const bool experience = request.Placement == RewardedAdPlacement::DoubleExperience;
        // Tested before the cooldown to give its own message. With the period ending at 100 and
        // the cooldown at 200, a request at 50 hears that it is active, one at 150 that it is
        // cooling down, and one at 200 passes.
        if (experience && now < next.ExperienceUntilUtc) {
            return Refuse("双倍经验生效中。");
        }
        if ((experience && now < next.ExperienceCooldownUntilUtc) ||
            (!experience && now < next.IncomeCooldownUntilUtc)) {
            return Refuse("广告冷却中，请稍后再试。");
        }
        const bool income = request.Placement == RewardedAdPlacement::FiveMinuteIncome;
        // The quote is taken now and kept in the ticket, so the claim pays this amount even if
        // income changes during the advert. A missing quote gives 0, which the next check refuses
        // for income; double experience carries 0 and is not affected.
        const std::int64_t amount = income && _incomeQuote ? _incomeQuote() : 0;
        if (income && amount < 1) {
            return Refuse("开店产生收入后可领取。");
        }
        if (request.ExpectedAmountCents < 0) {
            return Refuse(BadRequest);
        }
        next.Tickets.push_back({request.SessionId, Crypto::NewRandomHexId128(), request.RequestId, player,
                                request.Placement, Detail::AfterSeconds(now, _rules.TicketSeconds), amount});
    } else if (request.Action == RewardedAdAction::Claim || request.Action == RewardedAdAction::Cancel) {
        if (!NetworkIdentityRules::IsValidStableId(request.TicketId)) {
            return Refuse("观看凭据无效。");
        }
        // Looked up before the ticket, which is gone after a successful claim. A claim sent again
        // is accepted without paying twice, and a late cancel of a claimed ticket is accepted
        // without change.
        if (std::any_of(next.Receipts.begin(), next.Receipts.end(),
                        [&](const auto& r) { return r.Id == request.TicketId && r.Owner == player; })) {
            return AdPlan::AcceptNoChange();
        }
        const auto ticket = std::find_if(next.Tickets.begin(), next.Tickets.end(), [&](const auto& t) {
            return t.Id == request.TicketId && t.Owner == player && t.Placement == request.Placement;
        });
        if (ticket == next.Tickets.end()) {
            return Refuse("观看凭据不存在或不属于当前玩家。");
        }
        // A cancel skips the session and expiry checks, so the owner can still remove a ticket
        // that could no longer be claimed.
        if (request.Action == RewardedAdAction::Claim) {
            if (ticket->SessionId != request.SessionId) {
                return Refuse("观看凭据已失效。");
            }
            if (now >= ticket->ExpiresUtc) {
                return Refuse("观看凭据已过期，请重新领取。");
            }
            const bool experience = ticket->Placement == RewardedAdPlacement::DoubleExperience;
            if (experience) {
                // The flush commits before the new state is set (see Publish), so it still runs
                // under the old experience period.
                dependency = _flush ? _flush() : AdPlan::AcceptNoChange();
                // Both times count from the claim, not from the reservation, and replace the old
                // values instead of adding to them.
                next.ExperienceUntilUtc = Detail::AfterSeconds(now, _rules.ExperienceSeconds);
                next.ExperienceCooldownUntilUtc = Detail::AfterSeconds(now, _rules.ExperienceCooldownSeconds);
            } else {
                if (!_cash) {
                    return Refuse("当前暂不可兑换");
                }
                // The transaction name is derived from the ticket id, so plans for the same ticket
                // use the same name.
                dependency = _cash("ad." + ticket->Id, ticket->AmountCents, player);
                next.IncomeCooldownUntilUtc = Detail::AfterSeconds(now, _rules.IncomeCooldownSeconds);
            }
            // A refused dependency is passed on as it is. The edited copy is dropped, so the
            // ticket stays open and can be claimed again until it expires.
            if (!dependency.Accepted()) {
                return dependency;
            }
            // Written while the ticket can still be read; it is erased below. A cancel leaves no
            // receipt, so a second cancel finds no ticket and is refused.
            next.Receipts.push_back({ticket->Id, player});
            KeepLastReceipts(next);
        }
        // The iterator is still valid here because nothing since the search has changed
        // next.Tickets; adding a receipt touches another list.
        next.Tickets.erase(ticket);
    } else {
        return Refuse("广告操作无效。");
    }
    // Publish adds one, which would wrap to 0 at the maximum and break the order of revisions.
    if (_state.Revision == std::numeric_limits<std::uint32_t>::max()) {
        return Refuse("广告奖励版本已满。");
    }
    return Publish(std::move(next), dependency, {}, "Stale ad reward plan.");
}

// At the last revision this throws, where the direct path answers with a refusal. The after action
// is for bookkeeping outside State and runs in the same commit, once the new state is in place.
AdPlan RewardedAdAuthority::CouponChange(State next, const AdPlan& dependency, std::function<void()> after) {
    if (_state.Revision == std::numeric_limits<std::uint32_t>::max()) {
        throw Foundation::OverflowError();
    }
    return Publish(std::move(next), dependency, std::move(after), "Stale coupon transaction");
}

AdPlan RewardedAdAuthority::Publish(State next, const AdPlan& dependency, std::function<void()> after,
                                    const char* staleMessage) {
    // Serves as the base of the new revision and as the stale check. Two plans made at revision 7
    // both aim for 8; the first to commit wins and the second throws.
    const auto read = _state.Revision;
    next.Revision = read + 1;
    // Checked while planning, so a bad state is caught before any dependency has committed.
    RewardedAdWire::Validate(next, TopDroneLevel());
    // The event names only the profiles that change; the replicas keep the others.
    auto published = next;
    // Erased from a separate copy, since next becomes _state and must keep all profiles. A player
    // without a current profile counts as changed and stays in the event.
    std::erase_if(published.Profiles, [&](const Shared::AdCouponProfile& profile) {
        const auto* current = _state.ProfileOf(profile.PlayerId);
        return current != nullptr && *current == profile;
    });
    auto events = dependency.Events();
    events.push_back({.TypeId = RewardedAdWire::Event,
                      .SchemaVersion = RewardedAdWire::Schema,
                      .Payload = RecordJson::Write(published)});
    // The dependency's events count towards the limit too, as they are sent in the same commit.
    if (!Host::Commands::FitsCommitLimit(events)) {
        return AdPlan::Reject(Host::Commands::AuthorityCommandRejection::CommitPayloadLimitExceeded,
                              std::string(Host::Commands::AuthorityCommandRejectionReasons::CommitPayloadLimitExceeded));
    }
    auto first = dependency.Commit();
    auto commit = [this, read, staleMessage, next = std::move(next), after = std::move(after), first] {
        // Ahead of the dependency's commit, so a stale plan pays nothing and changes nothing.
        if (_state.Revision != read) {
            throw Host::Commands::AuthorityStalePlanError(staleMessage);
        }
        // May be empty when the dependency had nothing to do. It runs before _state is replaced,
        // so if it throws, the advert state is still the old one.
        if (first) {
            first();
        }
        _state = next;
        if (after) {
            after();
        }
    };
    return AdPlan::Accept(std::move(commit), std::move(events));
}

Shared::RewardedAdState RewardedAdAuthority::Capture() const {
    auto copy = _state;
    copy.ServerUtc = _clock();
    return copy;
}

std::optional<Shared::AdCouponProfile> RewardedAdAuthority::Profile(const std::string& player) const {
    // The pointer leads into _state, which each commit replaces, so callers get a copy.
    const auto* profile = _state.ProfileOf(player);
    return profile ? std::optional(*profile) : std::nullopt;
}

// The end is exclusive: at ExperienceUntilUtc itself the multiplier is already 1.
std::int32_t RewardedAdAuthority::ExperienceMultiplier() const { return _clock() < _state.ExperienceUntilUtc ? 2 : 1; }
bool RewardedAdAuthority::TrialActive() const { return _clock() < _state.TrialUntilUtc; }
std::int32_t RewardedAdAuthority::Today() const { return Shared::AdCouponRules::DateAt(_clock()); }

AdPlan RewardedAdAuthority::PlanRetirePersonalSessions() {
    // One test for both the search and the removal. Tickets that merely expired are not looked at
    // here; a later Reserve on the direct path drops those.
    const auto retired = [&](const auto& t) { return Retired(t); };
    // Asked every frame: the state is copied only when a ticket is to go.
    if (std::none_of(_state.Tickets.begin(), _state.Tickets.end(), retired)) {
        return AdPlan::AcceptNoChange();
    }
    auto next = _state;
    std::erase_if(next.Tickets, retired);
    return CouponChange(std::move(next), AdPlan::AcceptNoChange());
}

Shared::RewardedAdSave RewardedAdAuthority::CaptureSave() const {
    const auto& s = _state;
    // Positional, so the order must follow the fields of RewardedAdSave. The leading 3 is the
    // version from which Decode reads the drone refund as stored. Tickets are not passed in, and
    // SavePurchases adds the purchases and refunds afterwards.
    Shared::RewardedAdSave save{3, s.Revision, s.Profiles, s.DroneLevel, s.SecondDroneLevel, s.LegacyDroneRefund,
                                s.PendingCustomers, s.NextCustomerUtc, s.CustomersUntilUtc, s.TrialUntilUtc,
                                s.ExperienceUntilUtc, s.ExperienceCooldownUntilUtc, s.IncomeCooldownUntilUtc, {},
                                s.Receipts, {}, {}};
    SavePurchases(save);
    return save;
}

std::int32_t RewardedAdAuthority::TopDroneLevel() const noexcept {
    return _coupons ? _coupons->MaximumDroneLevel() : 0;
}

// Works on its arguments alone and leaves the live state untouched. Tickets found in the save are
// kept here and checked with the rest; RestoreBeforeActivation is what discards them.
Shared::RewardedAdState RewardedAdAuthority::Decode(const std::optional<Shared::RewardedAdSave>& save,
                                                    std::int32_t topDroneLevel) {
    State state;
    if (!save) {
        return state;
    }
    state.Revision = save->Revision;
    state.Profiles = save->Profiles;
    state.DroneLevel = save->DroneLevel;
    state.SecondDroneLevel = save->SecondDroneLevel;
    state.PendingCustomers = save->PendingCustomers;
    state.NextCustomerUtc = save->NextCustomerUtc;
    state.CustomersUntilUtc = save->CustomersUntilUtc;
    state.TrialUntilUtc = save->TrialUntilUtc;
    state.ExperienceUntilUtc = save->ExperienceUntilUtc;
    state.ExperienceCooldownUntilUtc = save->ExperienceCooldownUntilUtc;
    state.IncomeCooldownUntilUtc = save->IncomeCooldownUntilUtc;
    state.Tickets = save->Pending;
    state.Receipts = save->Claimed;
    if (save->CouponVersion >= 3) {
        state.LegacyDroneRefund = save->LegacyDroneRefund;
    } else {
        // Saves below version 3 have the refund worked out from their drone level: 1 gives 6, 2
        // gives 10, 3 and 4 give 12, others 0. As CaptureSave writes version 3, this happens once
        // and the stored figure is used from then on.
        const auto level = save->DroneLevel;
        state.LegacyDroneRefund = level == 1 ? 6 : level == 2 ? 10 : (level == 3 || level == 4) ? 12 : 0;
    }
    RewardedAdWire::Validate(state, topDroneLevel);
    return state;
}

void RewardedAdAuthority::RestoreBeforeActivation(const std::optional<Shared::RewardedAdSave>& save,
                                                  bool legacyDroneUnlocked) {
    // Both steps that can throw fill local values first; the members are assigned after them.
    auto state = Decode(save, TopDroneLevel());
    auto book = save ? RestorePurchases(*save) : PurchaseBook{};
    // An advert begun before the restore cannot be claimed: its ticket is gone and the claim is
    // refused.
    state.Tickets.clear();
    // Applies without a save or with one of version 0; later versions keep their saved level. The
    // maximum leaves a higher level alone. It comes after Decode, so a saved level of 0 raised to
    // 1 here keeps a refund of 0.
    if (legacyDroneUnlocked && (!save || save->CouponVersion == 0)) {
        state.DroneLevel = std::max(state.DroneLevel, 1);
    }
    _state = std::move(state);
    _pending = std::move(book.Pending);
    // Completed purchases are not part of the restored book, so none are carried over from before.
    _completed.clear();
    _refunds = std::move(book.Refunds);
    // The map is ordered, so its last key is the highest: restored keys 1 and 2 give 2, and an
    // empty map gives 0.
    _lastRefund = _refunds.empty() ? 0 : _refunds.rbegin()->first;
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Server
