/*
 * Turns the host's requests into plans: a payload is checked, the change is worked out on copies
 * of the seller and kick sets, and Publish wraps the result in a commit action with one event. The
 * sets change only when that action runs or when Restore installs a save, so a plan that is
 * dropped leaves no trace. Tick sends withdrawals through the same Publish, with a guard against
 * changes made between planning and commit. Three small adapters let the server entry and the save
 * registry call in, and an append helper adds a notice to plans built elsewhere.
 */
#include "features/social/server/room_player_authority.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "content/persistence/sections/save_section_registry.hpp"
#include "content/text_moderation/utf16_text.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"
#include "features/social/shared/social_text.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Server {

using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandPlan;
using Commands::AuthorityCommandRejection;
using Shared::RoomOperationNotice;
using Shared::RoomPermissionState;
using Shared::RoomPlayerRequest;
using Shared::RoomPlayerRules;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
namespace Mapping = Protocol::Mapping;
namespace SocialText = ::Quorvane::Pellowick::Features::Social::Shared::SocialText;
namespace Text = ::Quorvane::Pellowick::Features::TextModeration;

namespace {

// Plan's refusals share one rejection code, so these texts are what tells the cases apart for the
// player who asked.
constexpr std::string_view HostOnly = "只有房主可以管理玩家";
constexpr std::string_view InvalidRequest = "操作无效";
constexpr std::string_view InvalidTarget = "请选择有效的玩家";
constexpr std::string_view NotOnHost = "不能对房主执行此操作";
constexpr std::string_view AlreadyKicked = "该玩家已被移出房间";
constexpr std::string_view LeftRoom = "该玩家已离开房间";
constexpr std::string_view RecordsFull = "本房间管理记录已满，请重新创建房间";
// Counted in UTF-16 units, not bytes, and checked before the JSON is parsed: 1,024 units pass,
// 1,025 are refused.
constexpr std::size_t MaximumPayloadUnits = 1024;

AuthorityCommandPlan Refuse(std::string_view text) {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload, std::string(text));
}

// The sets are ordered already, so equal sets give equal lists whatever order the ids were added
// in.
std::vector<std::string> Sorted(const std::set<std::string, std::less<>>& ids) {
    return {ids.begin(), ids.end()};  // std::less on std::string is ordinal
}

}  // namespace

// Forwards to the authority's Plan and holds no state of its own; the reference must stay valid
// for as long as the server can dispatch commands.
class RoomPlayerAuthority::CommandHandler final : public Commands::IAuthorityCommandHandler {
public:
    explicit CommandHandler(RoomPlayerAuthority& authority) : _authority(authority) {}
    std::uint16_t CommandTypeId() const override { return RoomPlayerRules::Command; }
    std::uint16_t SchemaVersion() const override { return RoomPlayerRules::Schema; }
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return _authority.Plan(context, payload);
    }

private:
    RoomPlayerAuthority& _authority;
};

// Captures the committed sets, so a plan still waiting for its commit does not show in a joiner's
// snapshot.
class RoomPlayerAuthority::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const RoomPlayerAuthority& authority) : _authority(authority) {}
    std::uint16_t SectionTypeId() const override { return RoomPlayerRules::Snapshot; }
    std::uint16_t SchemaVersion() const override { return RoomPlayerRules::Schema; }
    std::string CapturePayload() override { return _authority.CapturePayload(); }

private:
    const RoomPlayerAuthority& _authority;
};

// Writes CaptureSave rather than Capture: the save differs from the live state in an unverified
// room and carries no kicks.
class RoomPlayerAuthority::SaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSource(const RoomPlayerAuthority& authority) : _authority(authority) {}
    std::uint16_t TypeId() const override { return RoomPlayerRules::Save; }
    std::uint16_t SchemaVersion() const override { return RoomPlayerRules::Schema; }
    std::string CapturePayload() override { return Mapping::RecordJson::Write(_authority.CaptureSave()); }

private:
    const RoomPlayerAuthority& _authority;
};

// The first two functions are called without a check later on, so an empty one is refused here.
// The other two may be empty and are tested wherever they are used.
RoomPlayerAuthority::RoomPlayerAuthority(HostSource host, MembershipTest isMember, VerificationTest identitiesVerified,
                                         JoinSource joinOf)
    : _host(std::move(host)),
      _isMember(std::move(isMember)),
      _verified(std::move(identitiesVerified)),
      _joinOf(std::move(joinOf)) {
    if (!_host) {
        throw Foundation::ArgumentNullError("host");
    }
    if (!_isMember) {
        throw Foundation::ArgumentNullError("isMember");
    }
}

RoomPlayerAuthority::~RoomPlayerAuthority() = default;

void RoomPlayerAuthority::Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server) {
    if (!server) {
        throw Foundation::ArgumentNullError("server");
    }
    server->Commands().RegisterHandler(std::make_shared<CommandHandler>(*this));
    server->Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
    _server = server;
    // Without this, a withdrawal dropped as stale would leave the pending flag set and Tick would
    // return early from then on. The prefix keeps other features' dropped system plans from
    // clearing the flag.
    _dropped = server->Commands().StaleSystemPlanDropped().Subscribe(
        [this](const Commands::AuthorityStaleSystemPlan& dropped) {
            if (std::string_view(dropped.StableCauseId).starts_with(DepartureCausePrefix)) {
                _departurePending = false;  // planned again on the next tick
            }
        });
}

void RoomPlayerAuthority::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSource>(*this));
}

RoomPermissionState RoomPlayerAuthority::DecodeSave(std::string_view payload) {
    std::optional<RoomPermissionState> saved;
    // A payload of null can parse well and still hold no state, hence the second test.
    if (!Mapping::RecordJson::TryRead(payload, saved) || !saved) {
        throw Foundation::InvalidOperationError("Invalid room permission state.");
    }
    saved->Validate();
    if (!saved->Kicked.empty()) {
        throw Foundation::InvalidOperationError("Invalid room permission state.");  // kicks end with their room
    }
    return *saved;
}

// The checks and the copy into a set come before the first member is changed, so a throw leaves
// the earlier state whole. With no server registered the boundary check does not apply.
void RoomPlayerAuthority::Restore(const std::optional<RoomPermissionState>& saved) {
    if (_server && (_server->SessionActive() || _server->Commands().Revision() != 0 ||
                    !_server->Commands().IsAtCheckpointBoundary())) {
        throw Foundation::InvalidOperationError("Room permission restore requires an inactive checkpoint boundary.");
    }
    const auto state = saved ? *saved : RoomPermissionState{};
    state.Validate();
    if (!state.Kicked.empty()) {
        throw Foundation::InvalidOperationError("Invalid room permission state.");
    }
    IdSet sellers(state.Sellers.begin(), state.Sellers.end());
    _kicked.clear();
    // Restored sellers have no recorded join, so IsPresentSeller judges them by membership alone
    // until they are granted again.
    _sellerJoins.clear();
    _pendingKicks.clear();
    if (Verified()) {
        _sellers = std::move(sellers);
        // The save does not hold the order of the grants, so the list's own order stands in for
        // age when MakeRoom later looks for the oldest record.
        _recordOrder.assign(state.Sellers.begin(), state.Sellers.end());
        _keptForSave.clear();
    } else {
        _sellers.clear();
        _recordOrder.clear();
        _keptForSave = std::move(sellers);
    }
}

RoomPermissionState RoomPlayerAuthority::CaptureSave() const {
    // The kick list is left empty because DecodeSave and Restore refuse a state that has one.
    return {Sorted(Verified() ? _sellers : _keptForSave), {}};
}

// Asked anew at each use, so the answer follows the room; with no test given it is false.
bool RoomPlayerAuthority::Verified() const { return _verified && _verified(); }

bool RoomPlayerAuthority::IsPresentSeller(const std::string& playerId) const {
    if (!_isMember(playerId)) {
        return false;
    }
    const auto granted = _sellerJoins.find(playerId);
    // The join is compared only when there is something to compare: a join source, and a non-empty
    // join stored at the grant. Granted under a-1 and now under a-2 gives false; with no stored
    // join, being a member is enough.
    return !_joinOf || granted == _sellerJoins.end() || granted->second.empty() || _joinOf(playerId) == granted->second;
}

// Works on the caller's copies and reads the committed record order, which the commit brings into
// line later. With a limit of 128, 2 sellers and 127 kicks make 129: an absent seller is dropped
// if there is one, otherwise the oldest kick.
bool RoomPlayerAuthority::MakeRoom(IdSet& sellers, IdSet& kicked, const std::string& target) const {
    const auto limit = static_cast<std::size_t>(RoomPlayerRules::MaximumRememberedPlayers);
    const auto over = [&] { return sellers.size() + kicked.size() > limit; };
    // First the sellers who are not in the room, then the kicks; each oldest first.
    for (const bool kicks : {false, true}) {
        for (const auto& id : _recordOrder) {
            // Tested before each record, so forgetting stops as soon as the sets fit and no more
            // is lost than needed.
            if (!over()) {
                return true;
            }
            // The target's own new record must survive, or the change being planned would undo
            // itself.
            if (id == target) {
                continue;
            }
            if (kicks) {
                kicked.erase(id);
            } else if (sellers.contains(id) && !IsPresentSeller(id)) {
                sellers.erase(id);
            }
        }
    }
    // The loop tests before it erases, so the effect of the last record is judged only here.
    return !over();
}

bool RoomPlayerAuthority::CanManage(std::string_view playerId) const {
    // The kick is tested first, so it outweighs anything the later lines would grant.
    if (playerId.empty() || IsKicked(playerId)) {
        return false;
    }
    const auto host = _host();
    if (!host.empty() && playerId == host) {
        return true;
    }
    // With verified identities the listing alone decides, even for a seller who is away; otherwise
    // presence is asked at the moment of the call and does not wait for Tick.
    return _sellers.contains(playerId) && (Verified() || IsPresentSeller(std::string(playerId)));
}

bool RoomPlayerAuthority::IsKicked(std::string_view playerId) const { return _kicked.contains(playerId); }

std::function<bool(std::string_view)> RoomPlayerAuthority::ManagementCheck() const {
    // The function holds a bare pointer to this authority, so it must not be called after the
    // authority is gone. It sees later grants and kicks, since nothing is copied.
    return [this](std::string_view playerId) { return CanManage(playerId); };
}

bool RoomPlayerAuthority::TryDequeueKick(std::string& playerId) {
    // Cleared even when the queue is empty, so the caller does not keep an id from an earlier
    // call.
    playerId.clear();
    if (_pendingKicks.empty()) {
        return false;
    }
    playerId = std::move(_pendingKicks.front());
    _pendingKicks.pop_front();
    return true;
}

// Checks run from cheapest and most general to most specific, and the first that fails picks the
// text. Nothing is changed here; the returned plan's commit does that.
AuthorityCommandPlan RoomPlayerAuthority::Plan(const AuthorityCommandContext& context, std::string_view payload) {
    const auto host = _host();
    // Compared before the payload is looked at, so a guest gets the same answer whatever it sends.
    // An empty host id refuses everyone, including a sender whose id is also empty.
    if (host.empty() || context.TrustedSenderPlayerId() != host) {
        return Refuse(HostOnly);
    }
    if (SocialText::Utf16Length(payload) > MaximumPayloadUnits) {
        return Refuse(InvalidRequest);
    }
    std::optional<RoomPlayerRequest> request;
    if (!Mapping::RecordJson::TryRead(payload, request)) {
        return Refuse(InvalidRequest);
    }
    if (!request || SocialText::IsBlank(request->PlayerId) ||
        SocialText::Utf16Length(request->PlayerId) > RoomPlayerRules::MaximumPlayerIdUnits) {
        return Refuse(InvalidTarget);
    }
    const auto& target = request->PlayerId;
    if (target == host) {
        return Refuse(NotOnHost);
    }
    // Must come before the membership test: a kicked player has often left, and a repeated kick
    // should count as done rather than be refused because the player is away.
    if (IsKicked(target)) {
        return request->Kick ? AuthorityCommandPlan::AcceptNoChange() : Refuse(AlreadyKicked);
    }
    if (!_isMember(target)) {
        return Refuse(LeftRoom);
    }
    auto sellers = _sellers;
    auto kicked = _kicked;
    // A kick takes precedence when a request also asks for the selling right.
    if (request->Kick) {
        kicked.insert(target);
        sellers.erase(target);
    } else if (request->CanSellBuildings) {
        sellers.insert(target);
    } else {
        sellers.erase(target);
    }
    // Called after the change is made on the copies, so the counts include the new record. A
    // kicked seller moves from one set to the other and needs no extra room.
    if (!MakeRoom(sellers, kicked, target)) {
        return Refuse(RecordsFull);  // only with more sellers in the room than the records hold
    }
    const bool granted = !request->Kick && request->CanSellBuildings;
    // A seller back under another join whose right was not withdrawn yet is granted anew: the right moves to the
    // join it is in now, so the pending withdrawal cannot take it away afterwards.
    const bool regranted = granted && !Verified() && !IsPresentSeller(target);
    if (sellers == _sellers && kicked == _kicked && !regranted) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    // For player a, a kick passes ("a", "", "a"), a grant ("", "a", "") and a withdrawal ("", "",
    // "a") as the last three arguments.
    return Publish(std::move(sellers), std::move(kicked), request->Kick ? target : std::string(),
                   granted ? target : std::string(), granted ? std::string() : target);
}

AuthorityCommandPlan RoomPlayerAuthority::Publish(IdSet sellers, IdSet kicked, std::string kick, std::string granted,
                                                  std::string released) {
    // Must be built before the sets are moved into the commit action below, which leaves them
    // unspecified.
    const RoomPermissionState next{Sorted(sellers), Sorted(kicked)};
    auto commit = [this, sellers = std::move(sellers), kicked = std::move(kicked), kick = std::move(kick),
                   granted = std::move(granted), released = std::move(released)] {
        // Copied, not moved: the lambda is not mutable, so its captures are const.
        _sellers = sellers;
        _kicked = kicked;
        if (!released.empty()) {
            _keptForSave.erase(released);  // the host's kick or withdrawal also ends a right kept for the save
        }
        std::erase_if(_sellerJoins, [this](const auto& entry) { return !_sellers.contains(entry.first); });
        if (!granted.empty()) {
            // The join is read when the commit runs, not when the grant was planned, and stored as
            // a string of its own because the source gives only a view.
            _sellerJoins[granted] = _joinOf ? std::string(_joinOf(granted)) : std::string();
            // A grant renewed in a new join leaves both sets equal, so this counter is the only
            // sign of it that the withdrawal planned in Tick can compare.
            ++_grantCommits;
        }
        // A new record (a grant, or a seller now kicked) goes last; records no longer listed leave the order.
        for (const auto& id : {kick, granted}) {
            if (!id.empty()) {
                // Removed first so that an id is listed once and a renewed grant counts as the
                // newest record.
                std::erase(_recordOrder, id);
                _recordOrder.push_back(id);
            }
        }
        // This also removes the ids that MakeRoom dropped from the sets while planning.
        std::erase_if(_recordOrder,
                      [this](const std::string& id) { return !_sellers.contains(id) && !_kicked.contains(id); });
        if (!kick.empty()) {
            _pendingKicks.push_back(kick);
        }
    };
    return AuthorityCommandPlan::Accept(
        std::move(commit), {Protocol::DomainEventRecord{RoomPlayerRules::Event, RoomPlayerRules::Schema,
                                                        Mapping::RecordJson::Write(next)}});
}

void RoomPlayerAuthority::Tick() {
    // One withdrawal at a time: while one is waiting, the sets still list the departed sellers and
    // each step would queue the same plan again.
    if (!_server || _departurePending || Verified() || !_server->Commands().CanAdvanceSystemSimulation()) {
        return;
    }
    // Checked in place first: every tick with everyone present copies nothing.
    const auto gone = [this](const std::string& id) { return !IsPresentSeller(id); };
    if (std::none_of(_sellers.begin(), _sellers.end(), gone)) {
        return;
    }
    auto sellers = _sellers;
    std::erase_if(sellers, gone);
    // The three empty ids mean that no kick is queued, no join is stored and the sellers kept for
    // the save stay.
    const auto plan = Publish(sellers, _kicked, {}, {}, {});
    // Keeps the sets and the grant count as they were at planning. Writing the planned sets over a
    // newer state would undo a host command committed in between.
    auto commit = [this, before = _sellers, kicked = _kicked, grants = _grantCommits, inner = plan.Commit()] {
        // A grant since (a seller granted again in its new join) makes the withdrawal stale too.
        if (_sellers != before || _kicked != kicked || _grantCommits != grants) {
            throw Commands::AuthorityStalePlanError("Room permissions changed before the departure commit.");
        }
        // Cleared only once the plan is known to be current; for a stale one the drop handler set
        // up in Register does it.
        _departurePending = false;
        inner();
    };
    // Set before the plan is handed over, so that a commit or drop happening during that call
    // could still clear it.
    _departurePending = true;
    // At revision 12 the cause id is "room-players-departed-12"; the prefix is what the drop
    // handler looks for.
    _server->Commands().EnqueueSystemPlan(std::string(DepartureCausePrefix) +
                                              std::to_string(_server->Commands().Revision()),
                                          AuthorityCommandPlan::Accept(std::move(commit), plan.Events()));
}

RoomPermissionState RoomPlayerAuthority::Capture() const { return {Sorted(_sellers), Sorted(_kicked)}; }

std::string RoomPlayerAuthority::CapturePayload() const { return Mapping::RecordJson::Write(Capture()); }

AuthorityCommandPlan RoomOperationNotices::Append(const AuthorityCommandPlan& plan, std::string_view actorId,
                                                  std::string_view displayName, std::string_view operation) {
    // Returns before the notice is checked, so even an invalid actor or operation raises nothing
    // when there is no change to report.
    if (!plan.Accepted() || plan.Events().empty()) {
        return plan;
    }
    const RoomOperationNotice notice{std::string(actorId), SafeName(displayName), std::string(operation)};
    if (!notice.IsValid()) {
        throw Foundation::ArgumentError("Invalid room operation notice.", "operation");
    }
    // Works on a copy of the events and puts the notice last, after the events that describe the
    // change itself.
    auto events = plan.Events();
    events.push_back(Protocol::DomainEventRecord{RoomPlayerRules::NoticeEvent, RoomPlayerRules::Schema,
                                                 Mapping::RecordJson::Write(notice)});
    return AuthorityCommandPlan::Accept(plan.Commit(), std::move(events));
}

// Line breaks are replaced before trimming, so one at either end disappears. Each replacement is
// one unit for one unit, so the length limit is not affected.
std::string RoomOperationNotices::SafeName(std::string_view name) {
    static constexpr std::string_view Fallback = "玩家";
    const auto units = Text::ToUtf16(name);
    // No result means that the bytes could not be converted to UTF-16, and such a name is replaced
    // as a whole.
    if (!units) {
        return std::string(Fallback);
    }
    std::u16string safe;
    for (const char16_t unit : *units) {
        switch (unit) {
            case u'<': safe.push_back(u'\uFF1C'); break;
            case u'>': safe.push_back(u'\uFF1E'); break;
            case u'\n':
            case u'\r': safe.push_back(u' '); break;
            default: safe.push_back(unit);
        }
    }
    safe = SocialText::Trim(safe);
    if (safe.empty()) {
        return std::string(Fallback);
    }
    constexpr std::size_t Limit = RoomOperationNotice::MaximumDisplayNameUnits;
    if (safe.size() > Limit) {
        // With a limit of 24, a high surrogate in the last place kept means its other half would
        // be cut off, so only 23 units stay.
        safe.resize(Text::IsHighSurrogate(safe[Limit - 1]) ? Limit - 1 : Limit);
    }
    return Text::ToUtf8(safe);
}

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Server
