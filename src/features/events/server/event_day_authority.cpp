/*
 * Keeps the one special event of the store day: its state, the run sequence and the receipts of
 * handled requests. A start or stop command is decoded by Handler and passes through Check and
 * Repeat before PlanStart or PlanStop builds the next state. Change turns that state into a plan,
 * and nothing is altered until the plan's commit runs. The counter _changes ties each plan to the
 * state it was built on, so a commit or a restore in between makes it stale. Snapshots carry just
 * the state, while saves add the sequence and the receipts.
 */
#include "features/events/server/event_day_authority.hpp"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Features::SpecialEvents::Server {

using Shared::SpecialEventPhase;
using Shared::SpecialEventState;
using Shared::SpecialEventWire;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
namespace Mapping = Protocol::Mapping;

namespace {

// Conflict is the default because most refusals depend on the present state. Undecodable payloads
// and missing permission pass their own reason.
AuthorityCommandPlan Refuse(
    std::string_view text, Commands::AuthorityCommandRejection reason = Commands::AuthorityCommandRejection::Conflict) {
    return AuthorityCommandPlan::Reject(reason, std::string(text));
}

// ValidateSave rebuilds this id from the saved sequence, so changing the format makes saves with a
// running event fail validation.
std::string RunId(std::int64_t number) { return "special-" + std::to_string(number); }

}  // namespace

// One class serves both commands, and the flag picks the type id and the request to decode. It
// holds the authority by reference, so the authority must outlive any command sent to it.
class SpecialEventAuthority::Handler final : public Commands::IAuthorityCommandHandler {
public:
    Handler(SpecialEventAuthority& owner, bool start) : _owner(owner), _start(start) {}
    std::uint16_t CommandTypeId() const override { return _start ? SpecialEventWire::Start : SpecialEventWire::Stop; }
    std::uint16_t SchemaVersion() const override { return SpecialEventWire::Schema; }
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        const auto& player = context.TrustedSenderPlayerId();
        if (_start) {
            std::optional<Shared::StartSpecialEventRequest> request;
            if (!Mapping::RecordJson::TryRead(payload, request)) {
                return Refuse("无效活动请求。", Commands::AuthorityCommandRejection::InvalidPayload);
            }
            return _owner.PlanStart(player, request);
        }
        std::optional<Shared::StopSpecialEventRequest> request;
        if (!Mapping::RecordJson::TryRead(payload, request)) {
            return Refuse("无效活动请求。", Commands::AuthorityCommandRejection::InvalidPayload);
        }
        return _owner.PlanStop(player, request);
    }

private:
    SpecialEventAuthority& _owner;
    bool _start;
};

class SpecialEventAuthority::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const SpecialEventAuthority& owner) : _owner(owner) {}
    std::uint16_t SectionTypeId() const override { return SpecialEventWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return SpecialEventWire::Schema; }
    std::string CapturePayload() override { return _owner.CapturePayload(); }

private:
    const SpecialEventAuthority& _owner;
};

// Unlike the snapshot, this includes the sequence and receipts, so run ids go on counting and
// repeated requests are still recognised after a load.
class SpecialEventAuthority::SaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSource(const SpecialEventAuthority& owner) : _owner(owner) {}
    std::uint16_t TypeId() const override { return SpecialEventWire::Save; }
    std::uint16_t SchemaVersion() const override { return SpecialEventWire::Schema; }
    std::string CapturePayload() override { return _owner.CaptureSavePayload(); }

private:
    const SpecialEventAuthority& _owner;
};

SpecialEventAuthority::SpecialEventAuthority(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server,
                                             std::shared_ptr<ISpecialEventWorld> world,
                                             const std::vector<Shared::SpecialEventRuleData>* rules, bool development)
    : _server(server), _world(std::move(world)) {
    // Runs before rules is dereferenced and copied below.
    SpecialEventWire::ValidateDefinitions(rules);
    if (!_server) {
        throw Foundation::ArgumentNullError("server");
    }
    if (!_world) {
        throw Foundation::ArgumentNullError("world");
    }
    _rules = *rules;
    _server->Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
    // Without the development flag no start or stop handler is registered, but the snapshot
    // section always is.
    if (development) {
        _server->Commands().RegisterHandler(std::make_shared<Handler>(*this, true));
        _server->Commands().RegisterHandler(std::make_shared<Handler>(*this, false));
    }
}

// Each step can be undone modulo 2^32 (a shift-xor or a product with an odd number), so different
// inputs give different results. SelectProducts relies on that to give each index its own key.
// Zero maps to zero.
std::uint32_t SpecialEventAuthority::Mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// Returns 1 for a helpful event, -1 for a harmful one and 0 for mixed, neutral or without business
// rules. A PurchasePercent of 1 to 99 counts as good, above 100 as dearer, and 0 or 100 as
// neither. For example, a tip bonus with 120 gives 0, while 120 alone gives -1.
std::int32_t SpecialEventAuthority::Polarity(const Shared::SpecialEventRuleData* rule) {
    const auto business = SpecialEventWire::Business(rule);
    if (!business) {
        return 0;
    }
    const bool good = business->TrafficBonusPercent > 0 || business->TipPercent > 0 ||
                      (business->PurchasePercent >= 1 && business->PurchasePercent <= 99);
    const bool bad =
        business->ThiefMaximum > 0 || business->LitterChancePercent > 0 || business->LitterIntervalMilliseconds > 0;
    const bool dearer = business->PurchasePercent > 100;
    if (bad) {
        return good ? 0 : -1;
    }
    if (good) {
        return dearer ? 0 : 1;
    }
    return dearer ? -1 : 0;
}

std::string SpecialEventAuthority::CapturePayload() const { return Mapping::RecordJson::Write(_state); }

Shared::SpecialEventSave SpecialEventAuthority::CaptureSave() const {
    return {_sequence, _state.Copy(), std::vector<Shared::SpecialEventReceipt>(_receipts.begin(), _receipts.end())};
}

std::string SpecialEventAuthority::CaptureSavePayload() const { return Mapping::RecordJson::Write(CaptureSave()); }

void SpecialEventAuthority::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSource>(*this));
}

void SpecialEventAuthority::ValidateSave(const std::optional<Shared::SpecialEventSave>& save) const {
    if (!save) {
        return;
    }
    // The presence of State and Receipts is settled here, before the code below dereferences them.
    if (save->Sequence < 0 || save->Sequence > MaximumSequence || !save->State || !save->Receipts ||
        save->Receipts->size() > MaximumReceipts) {
        throw Foundation::ArgumentError("Invalid event save.", "save");
    }
    save->State->Validate();
    // A run in progress must be the last one started: with sequence 7 its id has to be
    // "special-7". Its event must still be among the rules, though it may since have been
    // disabled.
    if (save->State->Phase != SpecialEventPhase::Idle &&
        (save->State->RunId != RunId(save->Sequence) || std::none_of(_rules.begin(), _rules.end(), [&](const auto& r) {
             return r.EventId == save->State->EventId;
         }))) {
        throw Foundation::ArgumentError("Unknown saved event.", "save");
    }
    // Repeat stops at the first receipt for a player and request id, so a second one for the same
    // pair would never be seen.
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& receipt : *save->Receipts) {
        if (!SpecialEventWire::Id(receipt.PlayerId) || !SpecialEventWire::Id(receipt.RequestId) ||
            !SpecialEventWire::Id(receipt.Target) || (receipt.Operation != "start" && receipt.Operation != "stop") ||
            !seen.emplace(receipt.PlayerId, receipt.RequestId).second) {
            throw Foundation::ArgumentError("Invalid event receipt.", "save");
        }
    }
}

// Validation comes first, so a bad save throws before any field changes. No save means an idle
// state, sequence 0 and no receipts.
void SpecialEventAuthority::RestoreBeforeActivation(const std::optional<Shared::SpecialEventSave>& save) {
    ValidateSave(save);
    _state = save ? save->State->Copy() : SpecialEventState{};
    _sequence = save ? save->Sequence : 0;
    _receipts.clear();
    if (save) {
        _receipts.assign(save->Receipts->begin(), save->Receipts->end());
    }
    // Plans built before the restore now fail their commit instead of overwriting the restored
    // state.
    ++_changes;
}

// Builds the plan for replacing the state. The event is written from next before next moves into
// the commit, so clients get the same state that is stored. The optional extra runs last, for
// changes that belong to the same commit.
AuthorityCommandPlan SpecialEventAuthority::Change(SpecialEventState next, Extra extra) {
    next.Validate();
    std::vector<Protocol::DomainEventRecord> events{
        Protocol::DomainEventRecord{SpecialEventWire::Event, SpecialEventWire::Schema, Mapping::RecordJson::Write(next)}};
    // The whole state goes in every commit: measured before anything is planned with it.
    if (!Commands::FitsCommitLimit(events)) {
        return Refuse("正在提交状态，请稍后重试。");
    }
    auto commit = [this, planned = _changes, next = std::move(next), extra = std::move(extra)] {
        // If two plans were both built at count 5, the first commit raises it to 6 and the second
        // throws here, before it touches the state, sequence or receipts.
        if (_changes != planned) {
            throw Commands::AuthorityStalePlanError("Stale special event plan.");
        }
        _state = next.Copy();
        ++_changes;
        if (extra) {
            extra();
        }
    };
    return AuthorityCommandPlan::Accept(std::move(commit), std::move(events));
}

// Returns a refusal, or nullopt to go on. Permission is checked first, so a player without control
// learns nothing about the rest of the request.
std::optional<AuthorityCommandPlan> SpecialEventAuthority::Check(const std::string& player,
                                                                 const std::string* requestId) const {
    if (!_world->CanControl(player)) {
        return Refuse("仅房主可调度特殊事件。", Commands::AuthorityCommandRejection::PermissionDenied);
    }
    if (requestId == nullptr || !SpecialEventWire::Id(*requestId)) {
        return Refuse("无效请求ID。");
    }
    // Counts the server's whole queue, so a waiting plan from another feature also delays a start
    // or stop.
    if (_server->Commands().QueuedSystemPlanCount() > 0) {
        return Refuse("正在提交状态，请稍后重试。");
    }
    return std::nullopt;
}

// Makes resending harmless: the same player, request id, operation and target is accepted without
// a change. Reusing the id for something else is refused. Ids are kept per player, so two players
// may use the same one.
std::optional<AuthorityCommandPlan> SpecialEventAuthority::Repeat(const std::string& player,
                                                                  const std::string& requestId,
                                                                  std::string_view operation,
                                                                  const std::string& target) const {
    for (const auto& receipt : _receipts) {
        if (receipt.PlayerId == player && receipt.RequestId == requestId) {
            if (receipt.Operation == operation && receipt.Target == target) {
                return AuthorityCommandPlan::AcceptNoChange();
            }
            return Refuse("请求ID已用于其他操作。");
        }
    }
    return std::nullopt;
}

// Called from commits, so refused or stale requests leave no receipt. At the limit the oldest
// receipt goes, and its request id then counts as new.
void SpecialEventAuthority::Remember(const std::string& player, const std::string& requestId, std::string operation,
                                     std::string target) {
    if (_receipts.size() >= MaximumReceipts) {
        _receipts.pop_front();
    }
    _receipts.push_back({player, requestId, std::move(operation), std::move(target)});
}

AuthorityCommandPlan SpecialEventAuthority::PlanStart(const std::string& player,
                                                      const std::optional<Shared::StartSpecialEventRequest>& request) {
    // A missing request reaches Check as a null id and is refused there, which is why request can
    // be dereferenced afterwards.
    if (auto refused = Check(player, request ? &request->RequestId : nullptr)) {
        return *refused;
    }
    if (!SpecialEventWire::Id(request->EventId)) {
        return Refuse("无效事件ID。");
    }
    // Must come before the phase check: once the first start has committed, a resent copy would
    // otherwise be refused as already running.
    if (auto repeated = Repeat(player, request->RequestId, "start", request->EventId)) {
        return *repeated;
    }
    if (_state.Phase != SpecialEventPhase::Idle) {
        return Refuse("已有特殊事件运行或收尾中。");
    }
    if (!_world->IsOpen()) {
        return Refuse("请先开门营业。");
    }
    const auto rule =
        std::find_if(_rules.begin(), _rules.end(), [&](const auto& r) { return r.EventId == request->EventId; });
    if (rule == _rules.end() || !rule->Enabled) {
        return Refuse("事件不存在或已停用。");
    }
    if (_sequence >= MaximumSequence) {
        return Refuse("事件序号已耗尽。");
    }
    auto next = _state.Copy();
    next.Phase = SpecialEventPhase::Active;
    next.EventId = rule->EventId;
    // The number is used here but taken in the commit. With _sequence at 4 the run is "special-5",
    // and the commit raises _sequence to 5, so the two agree as ValidateSave requires. A plan that
    // never commits uses up no number.
    next.RunId = RunId(_sequence + 1);
    next.Day = _world->Day();
    // The rule travels inside the state, so it is published and saved along with the run.
    next.Rules = *rule;
    next.Products = SelectProducts(*rule, static_cast<std::uint32_t>(_sequence + 1));
    next.TipDay = _world->Day();
    return Change(std::move(next), [this, player, id = request->RequestId, target = request->EventId] {
        ++_sequence;
        Remember(player, id, "start", target);
    });
}

AuthorityCommandPlan SpecialEventAuthority::PlanStop(const std::string& player,
                                                     const std::optional<Shared::StopSpecialEventRequest>& request) {
    if (auto refused = Check(player, request ? &request->RequestId : nullptr)) {
        return *refused;
    }
    if (!SpecialEventWire::Id(request->RunId)) {
        return Refuse("无效实例ID。");
    }
    // Comes before the run id check, so a resent stop still succeeds after the state has moved on
    // to another run.
    if (auto repeated = Repeat(player, request->RequestId, "stop", request->RunId)) {
        return *repeated;
    }
    // Stops a late request for an earlier run from ending the present one.
    if (_state.RunId != request->RunId) {
        return Refuse("活动实例已变化，请刷新。");
    }
    // A new stop request for a run already draining succeeds without a commit, so it leaves no
    // receipt.
    if (_state.Phase == SpecialEventPhase::Draining) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    auto next = _state.Copy();
    next.Phase = SpecialEventPhase::Draining;
    next.EndReason = "manual";
    return Change(std::move(next), [this, player, id = request->RequestId, target = request->RunId] {
        Remember(player, id, "stop", target);
    });
}

// Picks products in an order that looks random but repeats: the same eligible ids and the same run
// number give the same choice. A missing provider, or one that returns nothing, gives an empty
// list.
std::vector<std::string> SpecialEventAuthority::SelectProducts(const Shared::SpecialEventRuleData& rule,
                                                               std::uint32_t seed) const {
    const auto business = SpecialEventWire::Business(&rule);
    if (!business || business->ProductCount == 0) {
        return {};
    }
    std::vector<std::string> ids;
    if (EligibleProducts) {
        if (auto eligible = EligibleProducts()) {
            ids = std::move(*eligible);
        }
    }
    // Sorting makes the index independent of the provider's order and puts duplicates side by
    // side, which unique needs in order to remove them.
    std::sort(ids.begin(), ids.end(), Foundation::Text::Utf16OrdinalLess{});
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<std::pair<std::uint32_t, std::string>> keyed;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The key depends on the position and not on the id's text: for run 5, three ids get
        // Mix(5), Mix(6) and Mix(7).
        keyed.emplace_back(Mix(seed + static_cast<std::uint32_t>(i)), ids[i]);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : Foundation::Text::Utf16OrdinalCompare(a.second, b.second) < 0;
    });
    std::vector<std::string> chosen;
    // The lowest keys win. If fewer products are eligible than ProductCount asks for, all of them
    // are chosen.
    for (std::size_t i = 0; i < keyed.size() && i < static_cast<std::size_t>(business->ProductCount); ++i) {
        chosen.push_back(keyed[i].second);
    }
    return chosen;
}

}  // namespace Quorvane::Pellowick::Features::SpecialEvents::Server
