/*
 * Keeps the wardrobe of a store, meaning each player's owned outfits, worn look and claw claim,
 * and turns requests into plans that change it. A planner checks its request, edits a copy of the
 * state and hands the copy to Change, which validates it, adds the event and returns a plan. The
 * live state is replaced when that plan commits, and only if its revision has not moved since
 * planning. Restore and SynchronizePersonalProfiles are the exceptions, as they assign the state
 * directly. Most actions also need the player in the imported set, which lives beside the state
 * and is not saved.
 */
#include "features/personal/server/wardrobe_authority.hpp"

#include <algorithm>
#include <limits>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/network_identity_rules.hpp"
#include "core/server/commands/authority_command_processor.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Features::Personal::Server {

namespace {

using Multiplayer::Core::NetworkIdentityRules;
using Shared::PersonalWardrobeProfile;
using Shared::WardrobeSnapshot;
using Shared::WardrobeWire;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using Plan = WardrobeAuthority::Plan;

// Each refusal built here carries the same rejection code, so a client can tell them apart only by
// the text.
Plan Refuse(std::string text) {
    return Plan::Reject(WardrobeHost::Commands::AuthorityCommandRejection::InvalidPayload, std::move(text));
}

// The revision rule of every personal change; false at the largest revision.
bool Raise(PersonalWardrobeProfile& profile) {
    // Wrapping to 0 would make the profile look older than any other copy, and PlanImport keeps
    // the copy with the higher revision.
    if (profile.Revision == std::numeric_limits<std::uint64_t>::max()) {
        return false;
    }
    ++profile.Revision;
    return true;
}

constexpr const char* ProfileRevisionLimit = "个人衣柜版本达到上限";
constexpr const char* AwaitSync = "请等待个人衣柜同步";

// The pointer leads into the vector, so adding or erasing profiles afterwards invalidates it.
PersonalWardrobeProfile* ProfileOf(WardrobeSnapshot& state, const std::string& player) {
    const auto found = std::find_if(state.Profiles.begin(), state.Profiles.end(),
                                    [&](const auto& profile) { return profile.PlayerId == player; });
    return found == state.Profiles.end() ? nullptr : &*found;
}

// Overwrites in place, which keeps one look per player and leaves the order alone. Installed
// compares looks with profiles index by index and relies on that order.
void PutLook(WardrobeSnapshot& state, const Shared::WardrobeLook& look) {
    const auto found = std::find_if(state.Looks.begin(), state.Looks.end(),
                                    [&](const auto& entry) { return entry.PlayerId == look.PlayerId; });
    if (found == state.Looks.end()) {
        state.Looks.push_back(look);
    } else {
        *found = look;
    }
}

// Keeps the order of first appearance and also drops repeats within the source: {a, b} with {b, c,
// c} becomes {a, b, c}.
void AppendDistinct(std::vector<std::string>& into, const std::vector<std::string>& from) {
    for (const auto& id : from) {
        if (std::find(into.begin(), into.end(), id) == into.end()) {
            into.push_back(id);
        }
    }
}

// One instance serves one command type. The sender comes from the command context and never from
// the payload, so a request cannot name another player as its sender. The authority must outlive
// the handler, which holds only a reference.
class Handler final : public WardrobeHost::Commands::IAuthorityCommandHandler {
public:
    Handler(WardrobeAuthority& owner, std::uint16_t typeId) : _owner(owner), _typeId(typeId) {}
    std::uint16_t CommandTypeId() const override { return _typeId; }
    std::uint16_t SchemaVersion() const override { return WardrobeWire::Schema; }
    WardrobeHost::Commands::AuthorityCommandPlan Plan(const WardrobeHost::Commands::AuthorityCommandContext& context,
                                                      std::string_view payload) override {
        return _owner.PlanCommand(_typeId, context.TrustedSenderPlayerId(), payload);
    }

private:
    WardrobeAuthority& _owner;
    std::uint16_t _typeId;
};

// Reads the live state at each capture, so it always gives the last committed wardrobe. It must
// not outlive the authority.
class SnapshotSection final : public WardrobeHost::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotSection(const WardrobeAuthority& owner) : _owner(owner) {}
    std::uint16_t SectionTypeId() const override { return WardrobeWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return WardrobeWire::Schema; }
    std::string CapturePayload() override { return _owner.CapturePayload(); }

private:
    const WardrobeAuthority& _owner;
};

// Saves have their own type id and schema number, apart from those of the snapshot.
class SaveSection final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSection(const WardrobeAuthority& owner) : _owner(owner) {}
    std::uint16_t TypeId() const override { return WardrobeWire::Save; }
    std::uint16_t SchemaVersion() const override { return WardrobeWire::SaveSchema; }
    std::string CapturePayload() override { return _owner.CaptureSavePayload(); }

private:
    const WardrobeAuthority& _owner;
};

}  // namespace

WardrobeAuthority::WardrobeAuthority(std::shared_ptr<const Shared::WardrobeRules> rules,
                                     std::function<std::optional<std::string>(const std::string&)> equipBlock,
                                     std::array<std::int64_t, 4> duplicateRewardCents)
    : _rules(std::move(rules)), _equipBlock(std::move(equipBlock)), _duplicateCents(duplicateRewardCents) {
    // Must come before the last line of the constructor, which calls into the rules.
    if (!_rules) {
        throw Foundation::ArgumentNullError("rules");
    }
    // Quote picks one of these four amounts by rarity, 0 to 3, and treats it as the most that may
    // be paid out.
    for (const auto cents : _duplicateCents) {
        if (cents < 0) {
            throw Foundation::ArgumentOutOfRangeError("duplicateRewardCents", cents, "Duplicate cash must not be negative.");
        }
    }
    _state = _rules->NewStore();
}

void WardrobeAuthority::Register(WardrobeHost::Entry::AuthorityServerEntry& server) {
    // Kept as a plain pointer, so the server has to outlive this object. Restore refuses to run
    // until it is set.
    _server = &server;
    server.Snapshots().Register(std::make_shared<SnapshotSection>(*this));
    // Buying is registered although PlanRequest always refuses it, so that the player gets the
    // explaining text.
    for (const auto typeId : {WardrobeWire::Buy, WardrobeWire::Equip, WardrobeWire::ImportPersonal}) {
        server.Commands().RegisterHandler(std::make_shared<Handler>(*this, typeId));
    }
}

void WardrobeAuthority::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSection>(*this));
}

std::string WardrobeAuthority::CapturePayload() const { return RecordJson::Write(_state); }

std::string WardrobeAuthority::CaptureSavePayload() const { return RecordJson::Write(Shared::WardrobeSave::From(_state)); }

// No save at all is valid and passes without a check.
void WardrobeAuthority::ValidateSave(const std::optional<Shared::WardrobeSave>& save) const {
    if (save) {
        _rules->Validate(save->Decode());
    }
}

void WardrobeAuthority::Restore(const std::optional<Shared::WardrobeSave>& save, std::int32_t day,
                                std::int32_t enteredToday) {
    // A restore replaces the state without an event, so nobody may have seen an earlier one: no
    // active session, no committed command and none in progress.
    if (_server == nullptr || _server->SessionActive() || _server->Commands().Revision() != 0 ||
        !_server->Commands().IsAtCheckpointBoundary()) {
        throw Foundation::InvalidOperationError("Wardrobe restore requires inactive authority");
    }
    // Done before anything is assigned, so a rejected save leaves the current state in place.
    ValidateSave(save);
    if (save) {
        _state = save->Decode();
    } else {
        auto fresh = _rules->NewStore();
        fresh.Day = day;
        // Customers who already entered today count as seen. With 5 entered on day 3, a later
        // Observe(3, 7) adds 2 and not 7.
        fresh.Seen = enteredToday;
        fresh.Customers = enteredToday;
        _rules->Validate(fresh);
        _state = std::move(fresh);
    }
    // Imports belong to a session, not to the save. Each player has to be imported again before
    // equipping or claiming.
    _imported.clear();
}

void WardrobeAuthority::SynchronizePersonalProfiles(const std::vector<PersonalWardrobeProfile>& profiles,
                                                    const std::vector<std::string>& imported) {
    // Skips the rebuild when nothing differs, so repeated calls with the same data leave the state
    // untouched.
    if (Installed(profiles, imported)) {
        return;
    }
    auto next = Shared::WithPersonalProfiles(_state, profiles, imported);
    // Checked before either member is assigned, so a throw keeps the old state and the old
    // imported set together.
    _rules->Validate(next);
    _state = std::move(next);
    _imported = {imported.begin(), imported.end()};
}

bool WardrobeAuthority::Installed(const std::vector<PersonalWardrobeProfile>& profiles,
                                  const std::vector<std::string>& imported) const {
    // Equal size and distinct ids are what let the one-way check at the end prove equality. With
    // {a, b} imported, the list {a, a} has the right size and contains only known ids, but fails
    // here.
    if (profiles != _state.Profiles || _state.Looks.size() != profiles.size() || imported.size() != _imported.size() ||
        !Shared::AllDistinct(imported, [](const std::string& id) -> const std::string& { return id; })) {
        return false;
    }
    // Looks are compared by position, so the same looks in another order count as not installed
    // and lead to a rebuild.
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        if (!profiles[i].Look || *profiles[i].Look != _state.Looks[i]) {
            return false;
        }
    }
    return std::all_of(imported.begin(), imported.end(), [this](const auto& id) { return _imported.contains(id); });
}

// The player must be in the local set, and the hook, when there is one, must agree. Without a hook
// the set alone decides.
bool WardrobeAuthority::Imported(const std::string& player) const {
    return _imported.contains(player) && (!PersonalImportReady || PersonalImportReady(player));
}

// Null when the player is not imported or has no look. Only the worn outfit is looked up; headwear
// plays no part.
const DataTables::WardrobeItemData* WardrobeAuthority::Effects(const std::string& player) const {
    const auto* profile = _state.Profile(player);
    if (!Imported(player) || profile == nullptr || !profile->Look) {
        return nullptr;
    }
    return _rules->Effects(profile->Look->OutfitId);
}

bool WardrobeAuthority::HasImportedProfile(const std::string& player) const {
    return Imported(player) && _state.Profile(player) != nullptr;
}

bool WardrobeAuthority::CanClaimClaw(const std::string& player) const {
    const auto* profile = _state.Profile(player);
    return Imported(player) && profile != nullptr && profile->ClaimAvailable;
}

// Answers from the stored profile alone, without asking for an import as its neighbours do.
bool WardrobeAuthority::OwnsOutfit(const std::string& player, const std::string& outfit) const {
    const auto* profile = _state.Profile(player);
    return profile != nullptr && profile->Owns(outfit);
}

// False before registration. Only the lookup's result matters; the peer it fills in is ignored.
bool WardrobeAuthority::PeerConnected(const std::string& player) const {
    const WardrobeHost::Replication::AuthorityPeer* peer = nullptr;
    return _server != nullptr && _server->Peers().TryGet(player, peer);
}

// Turns an edited copy into a plan. A dependency is another plan that must commit together with
// this one, and its events and commit are copied here, so the pointer need only last for the call.
Plan WardrobeAuthority::Change(WardrobeSnapshot next, std::function<void()> afterCommit, const Plan* dependency) {
    // Remembered so that the commit can tell whether the copy is still based on the current state.
    const auto read = _state.Revision;
    if (read == std::numeric_limits<std::uint32_t>::max()) {
        return Refuse("衣柜版本达到上限");
    }
    next.Revision = read + 1;
    _rules->Validate(next);
    // The event names only the players this change touched; replicas keep the others.
    auto payload = RecordJson::Write(Shared::WardrobeChangeEvent(_state, next));
    std::vector<Networking::Protocol::DomainEventRecord> events;
    WardrobeHost::Commands::AuthorityCommitAction first;
    if (dependency != nullptr) {
        // The dependency's events go ahead of the wardrobe's, matching the order in which the two
        // commits run.
        events = dependency->Events();
        first = dependency->Commit();
    }
    events.push_back({.TypeId = WardrobeWire::Event, .SchemaVersion = WardrobeWire::Schema, .Payload = std::move(payload)});
    // Measured over the combined list, since a dependency's events and this one's may fit alone
    // but not together.
    if (!WardrobeHost::Commands::FitsCommitLimit(events)) {
        return Plan::Reject(WardrobeHost::Commands::AuthorityCommandRejection::CommitPayloadLimitExceeded,
                            std::string(WardrobeHost::Commands::AuthorityCommandRejectionReasons::CommitPayloadLimitExceeded));
    }
    // Shared, so that copies of the plan on its way to the commit do not copy the whole wardrobe.
    auto commit = [this, read, next = std::make_shared<const WardrobeSnapshot>(std::move(next)),
                   after = std::move(afterCommit), first = std::move(first)] {
        // Two plans made at revision 7 both aim for 8. Once the first commits, the second finds 8
        // instead of 7 and throws, rather than overwriting the first change with its older copy.
        if (_state.Revision != read) {
            throw WardrobeHost::Commands::AuthorityStalePlanError("Stale wardrobe plan");
        }
        // Runs ahead of the assignment, so if the dependency throws, the wardrobe has not changed.
        if (first) {
            first();
        }
        _state = *next;
        if (after) {
            after();
        }
    };
    return Plan::Accept(std::move(commit), std::move(events));
}

// The try also covers PlanRequest, so an argument error raised while decoding or checking deeper
// down becomes the same refusal as unreadable data.
Plan WardrobeAuthority::PlanCommand(std::uint16_t typeId, const std::string& sender, std::string_view payload) {
    try {
        Shared::WardrobeRequest request;
        if (!RecordJson::TryReadObject(payload, request)) {
            return Refuse("无效服装数据");
        }
        return PlanRequest(typeId, sender, request);
    } catch (const Foundation::ArgumentError&) {
        return Refuse("无效服装数据");
    }
}

Plan WardrobeAuthority::PlanRequest(std::uint16_t typeId, const std::string& sender,
                                    const Shared::WardrobeRequest& request) {
    if (!NetworkIdentityRules::IsValidStableId(sender) || !NetworkIdentityRules::IsValidStableId(request.RequestId)) {
        return Refuse("无效服装请求");
    }
    // Stops a request made under another session. Without a hook this check is skipped.
    if (PersonalSessionMatches && !PersonalSessionMatches(sender, request.SessionId)) {
        return Refuse("个人会话已失效");
    }
    if (typeId == WardrobeWire::Buy) {
        return Refuse("服装通过娃娃机抓取获得");
    }
    if (typeId == WardrobeWire::ImportPersonal) {
        if (DisableLegacyImport) {
            return Refuse("请使用个人成长资料同步");
        }
        // A profile may come as a record or in encoded form. Both at once is refused, as there
        // would be no telling which one counts.
        if (request.Profile && request.ProfileData) {
            return Refuse("重复个人衣柜数据");
        }
        if (request.ProfileData) {
            return PlanImport(sender, Shared::PersonalWardrobeWire::Decode(*request.ProfileData));
        }
        return PlanImport(sender, request.Profile);
    }
    // Anything that is neither a purchase nor an import is handled as an equip, which holds
    // because Register adds just these three types. A new type needs its own branch above.
    return PlanEquip(sender, request.ItemId);
}

Plan WardrobeAuthority::PlanEquip(const std::string& sender, const std::string& itemId) {
    if (!Imported(sender)) {
        return Refuse(AwaitSync);
    }
    auto next = _state;
    auto* profile = ProfileOf(next, sender);
    if (profile == nullptr || !profile->Look) {
        return Refuse("个人衣柜尚未同步");
    }
    // An unknown id and an item not owned get the same text; an owned item that is hidden gets its
    // own.
    const auto* row = _rules->Find(itemId);
    if (row == nullptr || !profile->Owns(itemId)) {
        return Refuse("尚未拥有该服装");
    }
    if (_rules->IsHidden(itemId)) {
        return Refuse("该旧版服装已下架");
    }
    if (_equipBlock) {
        // A missing or empty reason lets the equip go on; any other text is passed to the player
        // as it is.
        if (const auto reason = _equipBlock(sender); reason && !reason->empty()) {
            return Refuse(*reason);
        }
    }
    // Starts from the worn look, so changing headwear keeps the outfit and the other way round.
    auto look = *profile->Look;
    (row->Category == Shared::WardrobeRules::Headwear ? look.HeadwearId : look.OutfitId) = itemId;
    // Wearing the same item again is free only if the gender fields already hold what is written
    // below. Otherwise the request still counts as a change and raises the revision.
    if (look == *profile->Look && look.Gender == 0 && profile->GenderSelected) {
        return Plan::AcceptNoChange();
    }
    if (!Raise(*profile)) {
        return Refuse(ProfileRevisionLimit);
    }
    look.Gender = 0;
    profile->Look = look;
    profile->GenderSelected = true;
    // The look is stored in the profile and in the list of looks. Updating just one would make
    // Installed report a difference.
    PutLook(next, look);
    return Change(std::move(next));
}

Plan WardrobeAuthority::PlanImport(const std::string& sender, const std::optional<PersonalWardrobeProfile>& incoming) {
    try {
        if (!incoming) {
            throw Foundation::ArgumentNullError("profile");
        }
        _rules->ValidateProfile(*incoming);
    } catch (const Foundation::ArgumentError&) {
        return Refuse("个人衣柜资料无效");
    }
    const auto& p = *incoming;
    if (p.PlayerId != sender || p.Look->PlayerId != sender) {
        return Refuse("不能导入其他玩家的衣柜");
    }
    // Asks the set directly, without the hook, so a repeated import is accepted and merges nothing
    // a second time.
    if (_imported.contains(sender)) {
        return Plan::AcceptNoChange();
    }
    auto next = _state;
    std::optional<std::string> evicted;
    const auto* existing = ProfileOf(next, sender);
    // Room is made only for a player who has no profile here yet; a known player is merged in
    // place even when the cache is full.
    if (existing == nullptr && next.Profiles.size() >= WardrobeWire::MaximumProfiles) {
        // Takes the first profile in stored order whose player is not connected. Without a server,
        // anyone's may go.
        const auto victim = std::find_if(next.Profiles.begin(), next.Profiles.end(), [this](const auto& profile) {
            return _server == nullptr || !PeerConnected(profile.PlayerId);
        });
        if (victim == next.Profiles.end()) {
            return Refuse("店铺玩家衣柜缓存已满");
        }
        evicted = victim->PlayerId;
        next.Profiles.erase(victim);
        std::erase_if(next.Looks, [&](const auto& look) { return look.PlayerId == *evicted; });
    }
    // Null for a new player. The pointer stays usable below because a profile is appended only in
    // that null case.
    auto* e = ProfileOf(next, sender);
    // The higher revision wins and a tie keeps the stored copy: with 5 stored, an incoming 5 is
    // passed over and a 6 is taken.
    auto merged = (e == nullptr || e->Revision < p.Revision) ? p : *e;
    std::vector<std::string> owned;
    // Ownership is a union of both copies, the store's own items and the defaults, so the losing
    // copy's outfits are not lost.
    AppendDistinct(owned, merged.Owned);
    AppendDistinct(owned, p.Owned);
    if (e != nullptr) {
        AppendDistinct(owned, e->Owned);
    }
    AppendDistinct(owned, next.Owned);
    AppendDistinct(owned, _rules->NewStore().Owned);
    merged.Owned = std::move(owned);
    // An untouched new profile takes the look this store already has for the player, if there is
    // one, instead of resetting it.
    if (e == nullptr && p.Revision == 0 && !p.GenderSelected) {
        const auto stored = std::find_if(next.Looks.begin(), next.Looks.end(),
                                         [&](const auto& look) { return look.PlayerId == sender; });
        if (stored != next.Looks.end()) {
            merged.Look = *stored;
        }
    }
    // A hidden outfit cannot be equipped, so one still worn in the merged copy is swapped for the
    // default.
    if (_rules->IsHidden(merged.Look->OutfitId)) {
        merged.Look->OutfitId = Shared::DefaultOutfit;
    }
    std::vector<std::string> receipts;
    if (e != nullptr) {
        AppendDistinct(receipts, e->RewardReceipts);
    }
    AppendDistinct(receipts, p.RewardReceipts);
    // Stored receipts come first and the front is cut. If the limit were 3, a, b, c, d, e would
    // become c, d, e.
    if (receipts.size() > PersonalWardrobeProfile::MaximumReceipts) {
        receipts.erase(receipts.begin(), receipts.end() - PersonalWardrobeProfile::MaximumReceipts);
    }
    // The last reward's receipt has to stay in the list, or PlanClawReward would not recognise a
    // repeat of it. The oldest entry makes room if needed.
    if (merged.LastRewardId && !merged.LastRewardId->empty() &&
        std::find(receipts.begin(), receipts.end(), *merged.LastRewardId) == receipts.end()) {
        if (receipts.size() >= PersonalWardrobeProfile::MaximumReceipts) {
            receipts.erase(receipts.begin());
        }
        receipts.push_back(*merged.LastRewardId);
    }
    merged.RewardReceipts = std::move(receipts);
    // Raised after the merge, so the result is newer than both sources: 5 and 6 give 7.
    if (!Raise(merged)) {
        return Refuse(ProfileRevisionLimit);
    }
    if (e != nullptr) {
        *e = merged;
    } else {
        next.Profiles.push_back(merged);
    }
    PutLook(next, *merged.Look);
    // The imported set changes at commit, not here, because a plan may still be dropped or go
    // stale.
    return Change(std::move(next), [this, sender, evicted] {
        if (evicted) {
            _imported.erase(*evicted);
        }
        _imported.insert(sender);
    });
}

Plan WardrobeAuthority::PlanCouponOutfit(const std::string& player, const std::string& outfit) {
    if (!HasImportedProfile(player)) {
        return Refuse(AwaitSync);
    }
    const auto* row = _rules->Find(outfit);
    // Outfits owned by default are refused as prizes, since an import hands them out anyway.
    if (row == nullptr || !row->Available || _rules->IsHidden(outfit) ||
        row->Category == Shared::WardrobeRules::Headwear || row->DefaultOwned) {
        return Refuse("奖励服装不可用");
    }
    auto next = _state;
    // Not checked for null, because HasImportedProfile has already found the profile in the same
    // state.
    auto* profile = ProfileOf(next, player);
    if (profile->Owns(outfit)) {
        return Plan::AcceptNoChange();
    }
    if (!Raise(*profile)) {
        return Refuse(ProfileRevisionLimit);
    }
    profile->Owned.push_back(outfit);
    return Change(std::move(next));
}

Plan WardrobeAuthority::PlanClawMiss(const std::string& player, bool /*developmentUnlimited*/) {
    if (!NetworkIdentityRules::IsValidStableId(player)) {
        return Refuse("无效玩家");
    }
    if (!HasImportedProfile(player)) {
        return Refuse(AwaitSync);
    }
    auto next = _state;
    auto* profile = ProfileOf(next, player);
    // A miss with no claim left is accepted without a change, so reporting it twice does no harm.
    if (!profile->ClaimAvailable) {
        return Plan::AcceptNoChange();
    }
    if (!Raise(*profile)) {
        return Refuse(ProfileRevisionLimit);
    }
    profile->ClaimAvailable = false;
    profile->ParticipationMilliseconds = 0;
    return Change(std::move(next));
}

Plan WardrobeAuthority::PlanRestoreClawClaimsForNextDay(const std::optional<std::vector<std::string>>& eligible) {
    // A missing list or one malformed id refuses the whole request. An empty list passes and ends
    // as no change.
    if (!eligible || !std::all_of(eligible->begin(), eligible->end(), [](const auto& id) {
            return NetworkIdentityRules::IsValidStableId(id);
        })) {
        return Refuse("无效次日抓取玩家");
    }
    auto next = _state;
    bool changed = false;
    for (auto& profile : next.Profiles) {
        if (!Imported(profile.PlayerId) || profile.ClaimAvailable ||
            std::find(eligible->begin(), eligible->end(), profile.PlayerId) == eligible->end()) {
            continue;
        }
        if (!Raise(profile)) {
            // Leaving in the middle of the loop is harmless, as only the copy has been edited so
            // far.
            return Refuse(ProfileRevisionLimit);
        }
        profile.ParticipationMilliseconds = 0;
        profile.ClaimAvailable = true;
        changed = true;
    }
    return changed ? Change(std::move(next)) : Plan::AcceptNoChange();
}

std::int64_t WardrobeAuthority::ClawDuplicateCash(const std::string& player, const std::string& outfit) const {
    return OwnsOutfit(player, outfit) ? Quote(player, outfit).CashCents : 0;
}

// Works out what a duplicate is worth. Without a hook it is the base cash for the rarity and no
// experience; an unknown outfit or a rarity outside 0 to 3 has a base of 0.
Shared::CareerDuplicateResolution WardrobeAuthority::Quote(const std::string& player, const std::string& outfit) const {
    const auto* row = _rules->Find(outfit);
    const std::int64_t base =
        row != nullptr && row->Rarity >= 0 && row->Rarity < 4 ? _duplicateCents[static_cast<std::size_t>(row->Rarity)] : 0;
    const auto quote = DuplicateRewardQuote ? DuplicateRewardQuote(player, outfit, base)
                                            : Shared::CareerDuplicateResolution{.GrantedExperience = 0, .CashCents = base};
    // The hook may trade cash for experience but not pay more than the base. With a base of 500,
    // 200 cash and 40 experience pass, while 501 cash throws.
    if (quote.GrantedExperience < 0 || quote.GrantedExperience > 10'000 || quote.CashCents < 0 || quote.CashCents > base) {
        throw Foundation::ArgumentError("Invalid duplicate career reward quote", "quote");
    }
    return quote;
}

// Takes the day's running total, not an increment, and adds just the part not yet counted.
Plan WardrobeAuthority::Observe(std::int32_t day, std::int32_t entered) {
    if (day < 1 || day < _state.Day) {
        return Plan::AcceptNoChange();
    }
    const bool sameDay = day == _state.Day;
    // Within a day the total can only grow. On a new day it starts again, so a smaller number is
    // fine.
    if (entered < 0 || (sameDay && entered < _state.Seen)) {
        return Refuse("接待统计回退");
    }
    if (sameDay && entered == _state.Seen) {
        return Plan::AcceptNoChange();
    }
    // With 30 seen on day 2, Observe(2, 34) adds 4, and a following Observe(3, 5) adds all 5.
    const std::int64_t added = entered - (sameDay ? _state.Seen : 0);
    // Compared by subtraction, because adding first could itself overflow.
    if (_state.Customers > std::numeric_limits<std::int64_t>::max() - added) {
        throw Foundation::OverflowError("Customer count overflow.");
    }
    auto next = _state;
    next.Customers += added;
    next.Day = day;
    next.Seen = entered;
    return Change(std::move(next));
}

Plan WardrobeAuthority::PlanClawReward(const std::string& player, const std::string& receipt, const std::string& outfit,
                                       bool /*developmentUnlimited*/, bool couponAuthorised) {
    if (!NetworkIdentityRules::IsValidStableId(player) || !NetworkIdentityRules::IsValidStableId(receipt)) {
        return Refuse("无效奖品凭据");
    }
    if (!HasImportedProfile(player)) {
        return Refuse(AwaitSync);
    }
    auto next = _state;
    auto* profile = ProfileOf(next, player);
    const auto& receipts = profile->RewardReceipts;
    // Comes before the claim check, so resending a reward that was already granted is accepted as
    // no change instead of being refused for a used-up claim.
    if (std::find(receipts.begin(), receipts.end(), receipt) != receipts.end()) {
        return Plan::AcceptNoChange();
    }
    if (!couponAuthorised && !profile->ClaimAvailable) {
        return Refuse("今日机会已用完");
    }
    const auto* row = _rules->Find(outfit);
    if (row == nullptr) {
        return Refuse("奖品服装无效");
    }
    if (row->BetaUnlockLocked) {
        return Refuse("二测暂未开放");
    }
    if (!row->Available || row->Hidden || row->Category == Shared::WardrobeRules::Headwear || row->DropWeight <= 0) {
        return Refuse("奖品服装无效");
    }
    if (!Raise(*profile)) {
        return Refuse(ProfileRevisionLimit);
    }
    // Has to be read before the outfit is added below, or each reward would look like a duplicate.
    const bool duplicate = profile->Owns(outfit);
    const auto quote = duplicate ? Quote(player, outfit) : Shared::CareerDuplicateResolution{};
    auto dependency = Plan::AcceptNoChange();
    // Only cash needs a second plan. A quote of experience alone is recorded in the profile
    // without one.
    if (quote.CashCents != 0) {
        if (!CreditDuplicate) {
            return Refuse("奖品服装无效");
        }
        dependency = CreditDuplicate(receipt, quote.CashCents, player);
        // The payer's refusal is returned unchanged. Nothing has been committed yet, so the claim
        // and the receipt list stay as they were.
        if (!dependency.Accepted()) {
            return dependency;
        }
    }
    profile->ClaimAvailable = false;
    profile->ParticipationMilliseconds = 0;
    if (!duplicate) {
        profile->Owned.push_back(outfit);
    }
    profile->RewardReceipts.push_back(receipt);
    // One receipt is added per reward, so dropping the oldest one is enough to get back to the
    // limit.
    if (profile->RewardReceipts.size() > PersonalWardrobeProfile::MaximumReceipts) {
        profile->RewardReceipts.erase(profile->RewardReceipts.begin());
    }
    profile->LastRewardId = receipt;
    profile->LastRewardOutfitId = outfit;
    profile->LastDuplicateCashCents = quote.CashCents;
    profile->LastDuplicateExperience = quote.GrantedExperience;
    // Passing the credit as a dependency puts payment and reward in a single commit, with the
    // money first.
    return Change(std::move(next), {}, quote.CashCents != 0 ? &dependency : nullptr);
}

}  // namespace Quorvane::Pellowick::Features::Personal::Server
