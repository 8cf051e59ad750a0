/*
 * Keeps the store's shared record of personal progress (profiles, pending labour awards, receipts
 * and recovery copies) in one state object, and answers player commands by planning changes to it.
 * Registered handlers pass a trusted sender and a payload to the planning methods, which check
 * everything against current state and return either a refusal or a plan. A large profile first
 * arrives as chunks gathered per sender, and the import command then joins, checks and compares it
 * with the stored one. Restoring a save validates first, fits profiles to the current catalog,
 * replaces the state and forgets who had imported, so players count as imported again only after a
 * new import. Many queries depend on that import mark, which is tied to a session when a session
 * source is set.
 */
#include "features/personal/server/personal_progress_authority.hpp"

#include <algorithm>

#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/network_identity_rules.hpp"
#include "core/server/commands/authority_command_processor.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"
#include "features/personal/shared/codec.hpp"
#include "features/personal/shared/lineage.hpp"

namespace Quorvane::Pellowick::Features::Personal::Server {

namespace {

using Authority::Commands::AuthorityCommandRejection;
using Multiplayer::Core::NetworkIdentityRules;
using Shared::PersonalProgressWire;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;

constexpr auto Invalid = AuthorityCommandRejection::InvalidPayload;

AuthorityCommandPlan Refuse(std::string text) { return AuthorityCommandPlan::Reject(Invalid, std::move(text)); }

// One instance serves one command type, so the same class is registered several times with
// different ids. It holds a plain reference to the authority, which must therefore outlive the
// server's handlers and stay at the same address.
class Handler final : public Authority::Commands::IAuthorityCommandHandler {
public:
    Handler(PersonalProgressAuthority& owner, std::uint16_t typeId) : _owner(owner), _typeId(typeId) {}
    std::uint16_t CommandTypeId() const override { return _typeId; }
    std::uint16_t SchemaVersion() const override { return PersonalProgressWire::Schema; }
    AuthorityCommandPlan Plan(const Authority::Commands::AuthorityCommandContext& context,
                              std::string_view payload) override {
        // Chunks are split off here because their payload is a different record from the request
        // that Plan parses. In both cases the player comes from the command context and not from
        // the payload, so a client can't name another player as the sender.
        if (_typeId == PersonalProgressWire::Chunk) {
            return _owner.PlanChunk(context.TrustedSenderPlayerId(), payload);
        }
        return _owner.Plan(_typeId, context.TrustedSenderPlayerId(), payload);
    }

private:
    PersonalProgressAuthority& _owner;
    std::uint16_t _typeId;
};

// Reads the state at the moment of capture through a const reference and keeps no copy. The
// authority has to outlive it.
class SnapshotSection final : public Authority::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotSection(const PersonalProgressAuthority& owner) : _owner(owner) {}
    std::uint16_t SectionTypeId() const override { return PersonalProgressWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return PersonalProgressWire::Schema; }
    std::string CapturePayload() override { return _owner.CaptureSnapshotPayload(); }

private:
    const PersonalProgressAuthority& _owner;
};

// The save counterpart of the snapshot section. Its payload is wrapped with a format number, which
// ValidateSave checks when the save comes back.
class SaveSection final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSection(const PersonalProgressAuthority& owner) : _owner(owner) {}
    std::uint16_t TypeId() const override { return PersonalProgressWire::Save; }
    std::uint16_t SchemaVersion() const override { return PersonalProgressWire::Schema; }
    std::string CapturePayload() override { return _owner.CaptureSavePayload(); }

private:
    const PersonalProgressAuthority& _owner;
};

bool ReadRequest(std::string_view payload, Shared::PersonalProgressRequest& request) {
    return RecordJson::TryReadObject(payload, request);
}

}  // namespace

// The callbacks are optional where they are used below: without the online check everyone counts
// as online, and without the clock the time is taken as 0. The catalog and a 64-character store
// key are required, and construction throws without them.
PersonalProgressAuthority::PersonalProgressAuthority(std::shared_ptr<const PersonalCatalog> catalog, std::string storeKey,
                                                     std::function<std::int32_t()> day,
                                                     std::function<std::int64_t()> utc,
                                                     std::function<bool(const std::string&)> online)
    : _catalog(std::move(catalog)), _storeKey(std::move(storeKey)), _day(std::move(day)), _utc(std::move(utc)),
      _online(std::move(online)) {
    if (!_catalog) {
        throw Foundation::ArgumentNullError("catalog");
    }
    if (_storeKey.size() != 64) {
        throw Foundation::ArgumentError("Missing stable store identity.", "storeKey");
    }
    _state.StoreKey = _storeKey;
}

// Connects the authority to the server: the snapshot section, one handler per command type and,
// unless None is asked for, a link in the chain of plan augmenters. The registered objects and the
// lambda all refer back to this instance.
void PersonalProgressAuthority::Register(Authority::Entry::AuthorityServerEntry& server, AugmenterInstall install) {
    auto& commands = server.Commands();
    server.Snapshots().Register(std::make_shared<SnapshotSection>(*this));
    for (const auto typeId : {PersonalProgressWire::Import, PersonalProgressWire::Train, PersonalProgressWire::ClaimGift,
                              PersonalProgressWire::MarkTrialHint, PersonalProgressWire::Chunk}) {
        commands.RegisterHandler(std::make_shared<Handler>(*this, typeId));
    }
    if (install == AugmenterInstall::None) {
        return;
    }
    // An augmenter already installed is kept and runs first, so Augment sees a plan the earlier
    // one has finished with. Replacing it without this step would silently drop its work.
    auto previous = commands.PlanAugmenter();
    commands.SetPlanAugmenter([this, previous = std::move(previous)](AuthorityCommandPlan plan) {
        // Each branch on its own: one conditional expression would copy `plan`.
        return previous ? Augment(previous(std::move(plan))) : Augment(plan);
    });
}

void PersonalProgressAuthority::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSection>(*this));
}

// True only for the one shared key of earlier saves, and only if this store doesn't use that key
// itself. ValidateState uses it to let such a save in, and RestoreState then rewrites the key.
bool PersonalProgressAuthority::TakesEarlierKey(const std::string& key) const {
    return _storeKey != key && key == PersonalProgressWire::EarlierSharedStoreKey();
}

// The key can change only while nothing has been recorded, meaning revision 0 and no profiles.
// Later, stored data would be bound to an identity it wasn't made under. Setting the same key
// again does nothing, even in an active store.
void PersonalProgressAuthority::ConfigureStoreKey(const std::string& key) {
    if (key == _storeKey) {
        return;
    }
    if (key.size() != 64 || _state.Revision != 0 || !_state.Profiles.empty()) {
        throw Foundation::InvalidOperationError("Cannot change an active store's identity.");
    }
    _storeKey = key;
    // The key lives both in the member and in the state. Both must change together, because
    // ValidateState compares a loaded state with the member while captures write out the state.
    _state.StoreKey = key;
}

std::string PersonalProgressAuthority::CaptureSnapshotPayload() const { return Shared::StateJson(_state, true); }

std::string PersonalProgressAuthority::CaptureSavePayload() const {
    return Shared::SaveJson({.Format = 4, .Progress = _state});
}

// No save at all is valid and stands for a fresh start, but a save that exists must have format 4
// and contain progress. Problems are thrown as InvalidDataError here and in the checks on the
// state as a whole.
void PersonalProgressAuthority::ValidateSave(const std::optional<Shared::PersonalProgressSave>& save) const {
    if (!save) {
        return;
    }
    if (save->Format != 4 || !save->Progress) {
        throw Foundation::InvalidDataError("Invalid personal progress save.");
    }
    ValidateState(save->Progress);
}

// Checks a loaded state without changing anything, so a throw leaves the current state as it was.
// It covers the store key, size limits, unique player ids and the shape of awards and receipts.
void PersonalProgressAuthority::ValidateState(const std::optional<Shared::PersonalProgressState>& state) const {
    if (!state) {
        return;
    }
    std::set<std::string> players;
    bool valid = (state->StoreKey == _storeKey || TakesEarlierKey(state->StoreKey)) && state->Profiles.size() <= PersonalProgressWire::MaximumProfiles &&
                 state->Pending.size() <= PersonalProgressWire::MaximumPendingAwards &&
                 state->LaborReceipts.size() <= PersonalProgressWire::MaximumStoreReceipts && state->ReceiptDay >= 0 &&
                 state->Recoveries.size() <= Shared::PersonalProgressState::MaximumRecoveries;
    for (const auto& profile : state->Profiles) {
        // insert reports false for an id already seen, so two profiles for one player make the
        // whole state invalid.
        valid = valid && players.insert(profile.PlayerId).second;
    }
    for (const auto& award : state->Pending) {
        valid = valid && award.Key.size() == 64 && NetworkIdentityRules::IsValidStableId(award.Labor.ActorPlayerId) &&
                award.Labor.Units >= 1 && award.Labor.Units <= 10'000 && award.Labor.BusinessDay >= 0;
    }
    for (const auto& receipt : state->LaborReceipts) {
        valid = valid && receipt.size() == 64;
    }
    if (!valid) {
        throw Foundation::InvalidDataError("Invalid store personal-progress checkpoint.");
    }
    // Runs only after the size and uniqueness checks have passed. An experience value above
    // today's maximum isn't tested here, since NormalizeProfile lowers it later.
    for (const auto& profile : state->Profiles) {
        PersonalProgressWire::Validate(profile);  // configuration fit is normalised on restore, never refused
    }
}

void PersonalProgressAuthority::Restore(const std::optional<Shared::PersonalProgressSave>& save) {
    ValidateSave(save);
    RestoreState(save ? save->Progress : std::nullopt);
}

// Builds the new state in a local copy and swaps it in at the end, so an exception during
// validation or normalising leaves the live state in place. An empty optional resets the store to
// a blank state that carries only its key.
void PersonalProgressAuthority::RestoreState(const std::optional<Shared::PersonalProgressState>& state) {
    ValidateState(state);
    Shared::PersonalProgressState next;
    if (state) {
        next = *state;
        if (next.StoreKey != _storeKey) {
            // Saved under the key earlier versions shared between all of an account's stores: this store's own now.
            next.StoreKey = _storeKey;
            if (Log) Log("personal progress of the store taken under its own store key");
        }
        for (auto& profile : next.Profiles) {
            // The untouched copy is needed three times if fitting changes something: as the
            // encoded recovery record, as the base for the lineage step and as the source of the
            // revision number. A profile at revision 7 that had to be changed comes out at
            // revision 8, while one that already fits keeps 7.
            auto original = profile;
            if (NormalizeProfile(profile)) {
                next.Recoveries.push_back({profile.PlayerId, Shared::PersonalProgressCodec::Encode(original)});
                Shared::PersonalProgressLineage::Advance(profile, original);
                profile.SetRevision(original.Revision + 1);
                if (Log) {
                    Log("personal progress of " + profile.PlayerId + " fitted to the current rules; recovery copy kept");
                }
            }
        }
        // New recovery copies are added at the back, so trimming from the front drops the oldest
        // first. This keeps the list within the limit that ValidateState enforces on the next
        // load.
        while (next.Recoveries.size() > Shared::PersonalProgressState::MaximumRecoveries) {
            next.Recoveries.erase(next.Recoveries.begin());
        }
    } else {
        next.StoreKey = _storeKey;
    }
    _state = std::move(next);
    // Import marks belong to the replaced state. Leaving them would let players count as imported
    // without having presented a profile since the restore.
    _imported.clear();
    _importSessions.clear();
    if (SynchronizeProjections) {
        // The imported list is empty on purpose: directly after a restore nobody has imported yet.
        // The call follows the state swap so that listeners get the new profiles.
        SynchronizeProjections(_state.Profiles, {});
    }
}

// Returns a copy, so the caller can keep it while the stored state changes.
std::optional<Shared::PersonalProgressProfile> PersonalProgressAuthority::Profile(const std::string& playerId) const {
    const auto* profile = _state.Find(playerId);
    return profile ? std::optional(*profile) : std::nullopt;
}

std::optional<std::string> PersonalProgressAuthority::CurrentImportSession(const std::string& playerId) const {
    return ImportSession ? ImportSession(playerId) : std::nullopt;
}

bool PersonalProgressAuthority::Online(const std::string& playerId) const { return !_online || _online(playerId); }

// Without a session source the mark alone is enough. With one, the session recorded at import must
// equal the player's current session, and an absent value on either side counts as not imported. A
// player who imported under session A and is now in session B therefore has to import again,
// although the mark is still in the set.
bool PersonalProgressAuthority::IsImported(const std::string& playerId) const {
    if (!_imported.contains(playerId)) {
        return false;
    }
    if (!ImportSession) {
        return true;
    }
    const auto recorded = _importSessions.find(playerId);
    const auto now = ImportSession(playerId);
    return recorded != _importSessions.end() && recorded->second && now && *recorded->second == *now;
}

// Gives nothing until the player's import is current, even if an older profile with an outfit is
// stored. Experience follows the same rule and answers 0.
std::optional<std::string> PersonalProgressAuthority::Outfit(const std::string& playerId) const {
    const auto* profile = _state.Find(playerId);
    if (!profile || !IsImported(playerId) || !profile->Wardrobe || !profile->Wardrobe->Look) {
        return std::nullopt;
    }
    return profile->Wardrobe->Look->OutfitId;
}

std::int32_t PersonalProgressAuthority::Experience(const std::string& playerId, const std::string& outfitId) const {
    const auto* profile = _state.Find(playerId);
    return profile && IsImported(playerId) ? profile->Experience(outfitId) : 0;
}

bool PersonalProgressAuthority::SessionMatches(const std::string& playerId,
                                               const std::optional<std::string>& sessionId) const {
    const auto* profile = _state.Find(playerId);
    if (!profile || !IsImported(playerId)) {
        return false;
    }
    // Profiles with recovery policy 0 aren't bound to a session, so a current import is enough for
    // them. With other policies both session ids must be present and equal.
    return profile->RecoveryPolicy == 0 || (profile->SessionId && sessionId && *profile->SessionId == *sessionId);
}

// Compares the two optionals directly, so absent equals absent. An unknown player with no session
// given yields false, while an unknown player with some session id yields true.
bool PersonalProgressAuthority::SessionRetired(const std::string& playerId,
                                               const std::optional<std::string>& sessionId) const {
    const auto* profile = _state.Find(playerId);
    const auto stored = profile ? profile->SessionId : std::nullopt;
    return stored != sessionId;
}

// The strict check: values beyond the catalog's limits throw instead of being lowered.
// NormalizeProfile is the lenient counterpart for data that was valid under earlier rules.
void PersonalProgressAuthority::ValidateProfile(const Shared::PersonalProgressProfile& profile) const {
    PersonalProgressWire::Validate(profile);
    const auto max = _catalog->MaximumExperience();
    bool valid = profile.BoostsToday <= _catalog->Career().CouponDailyExchangeLimit;
    for (const auto& career : profile.Careers) {
        valid = valid && _catalog->Trainable(career.OutfitId) && profile.Wardrobe->Owns(career.OutfitId) &&
                career.Experience <= max;
    }
    for (const auto& ledger : profile.Stores) {
        for (const auto& earned : ledger.Earned) {
            valid = valid && _catalog->Trainable(earned.OutfitId) &&
                    earned.Experience <= _catalog->Career().DailyLaborExperienceLimit;
        }
    }
    if (!valid) {
        throw Foundation::ArgumentError("Invalid configured career progress.", "profile");
    }
}

// Lowers or removes whatever the current catalog no longer allows and returns whether anything
// changed. Change is found by comparing the JSON before and after, so a new rule added here is
// noticed as long as it affects a field that ProfileJson writes. With a maximum of 500, a stored
// 900 becomes 500 and the result is true; a stored 300 stays and the result is false.
bool PersonalProgressAuthority::NormalizeProfile(Shared::PersonalProgressProfile& profile) const {
    const auto before = Shared::ProfileJson(profile);
    const auto max = _catalog->MaximumExperience();
    const auto& career = _catalog->Career();
    // Careers no longer trainable (or not owned) leave the list; the experience of the others is capped.
    std::erase_if(profile.Careers, [&](const Shared::CareerExperience& entry) {
        return !_catalog->Trainable(entry.OutfitId) || !profile.Wardrobe->Owns(entry.OutfitId);
    });
    for (auto& entry : profile.Careers) {
        entry.Experience = std::min(entry.Experience, max);
    }
    for (auto& ledger : profile.Stores) {
        std::erase_if(ledger.Earned,
                      [&](const Shared::CareerExperience& entry) { return !_catalog->Trainable(entry.OutfitId); });
        for (auto& entry : ledger.Earned) {
            entry.Experience = std::min(entry.Experience, career.DailyLaborExperienceLimit);
        }
    }
    profile.BoostsToday = std::min(profile.BoostsToday, career.CouponDailyExchangeLimit);
    // Outfits that left the catalog stay owned but are not worn.
    auto& look = *profile.Wardrobe->Look;
    if (look.OutfitId != Shared::DefaultOutfit && !_catalog->Knows(look.OutfitId)) {
        look.OutfitId = Shared::DefaultOutfit;
        // The outfit being worn should also be owned, so the default is added to the owned list
        // when the fallback needs it.
        if (!profile.Wardrobe->Owns(Shared::DefaultOutfit)) {
            profile.Wardrobe->Owned.insert(profile.Wardrobe->Owned.begin(), Shared::DefaultOutfit);
        }
    }
    return Shared::ProfileJson(profile) != before;
}

// Passes the strict check before returning, so a catalog that the starting profile doesn't satisfy
// shows up as an exception here and not later in stored state.
Shared::PersonalProgressProfile PersonalProgressAuthority::NewProfile(const std::string& playerId) const {
    Shared::PersonalProgressProfile profile;
    profile.PlayerId = playerId;
    profile.Wardrobe = Shared::PersonalWardrobeProfile::New(playerId);
    profile.Coupons = Shared::AdCouponProfile::New(playerId);
    ValidateProfile(profile);
    return profile;
}

// Turns the UTC milliseconds into a calendar date by integer arithmetic alone, independent of the
// machine's time zone. A clock value of 0 becomes 08:00 on the first day and gives 19700101.
std::int32_t PersonalProgressAuthority::Today() const {
    // The coupon calendar: UTC+8 dates as yyyyMMdd.
    const std::int64_t ms = (_utc ? _utc() : 0) + 8LL * 3'600'000;
    // Plain division rounds towards zero, which would put times before 1970 on the wrong day. The
    // adjusted numerator rounds down instead: -1 ms gives day -1, not day 0.
    std::int64_t days = ms >= 0 ? ms / 86'400'000 : (ms - 86'399'999) / 86'400'000;
    // Shifts the count to start at 1 March of year 0. With years beginning in March the leap day
    // falls at the end, so month lengths follow one formula, and the 400-year era always has
    // 146,097 days.
    days += 719'468;
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const std::int64_t doe = days - era * 146'097;
    const std::int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;
    std::int64_t year = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t dayOfMonth = doy - (153 * mp + 2) / 5 + 1;
    // Converts the March-based month index back: 0 to 9 are March to December, 10 and 11 are
    // January and February. Those two belong to the next calendar year, which the following line
    // adds. For the 1970 example the index is 10 and the March-based year 1969, giving month 1 of
    // 1970.
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    year += month <= 2 ? 1 : 0;
    return static_cast<std::int32_t>(year * 10'000 + month * 100 + dayOfMonth);
}

// Two requests for the same outfit, expected experience and expected revision give the same value,
// whatever their request ids. The separators keep neighbouring numbers apart, so 12 and 3 can't
// read the same as 1 and 23.
std::string PersonalProgressAuthority::Fingerprint(const Shared::PersonalProgressRequest& request) {
    return PersonalProgressWire::Hash(request.OutfitId + "|" + std::to_string(request.ExpectedExperience) + "|" +
                                      std::to_string(request.ExpectedRevision));
}

// How much one coupon would really add: the catalog amount, cut to the room left below the
// maximum. With 50 per coupon and a maximum of 1000, a player at 980 gets 20 and one at 1000 gets
// 0. It is also 0 for an outfit that isn't trainable or owned.
std::int32_t PersonalProgressAuthority::TrainingExperience(const Shared::PersonalProgressProfile* profile,
                                                           const std::string& outfitId) const {
    if (!profile || !_catalog->Trainable(outfitId) || !profile->Wardrobe || !profile->Wardrobe->Owns(outfitId)) {
        return 0;
    }
    return std::max(0, std::min(_catalog->Career().CouponExperience,
                                _catalog->MaximumExperience() - profile->Experience(outfitId)));
}

// Common entry for the commands other than chunks. Sender, payload and request id are checked once
// here, so the individual planners can rely on them. The listed exceptions thrown while planning
// become ordinary refusals; other exception types still reach the caller.
AuthorityCommandPlan PersonalProgressAuthority::Plan(std::uint16_t typeId, const std::string& sender,
                                                     std::string_view payload) {
    try {
        Shared::PersonalProgressRequest request;
        if (!NetworkIdentityRules::IsValidStableId(sender) || !ReadRequest(payload, request) ||
            !NetworkIdentityRules::IsValidStableId(request.RequestId)) {
            return Refuse("个人成长请求无效");
        }
        switch (typeId) {
            case PersonalProgressWire::Import: return PlanImport(sender, request);
            case PersonalProgressWire::Train: return PlanTraining(sender, request);
            case PersonalProgressWire::MarkTrialHint: return PlanTrialHint(sender, request);
            case PersonalProgressWire::ClaimGift: return PlanGift(sender, request);
            default: return AuthorityCommandPlan::Reject(AuthorityCommandRejection::UnknownCommandType);
        }
    } catch (const Foundation::ArgumentError&) {
        return Refuse("个人成长请求无效");
    } catch (const Shared::PersonalJsonError&) {
        return Refuse("个人成长请求无效");
    } catch (const Foundation::OverflowError&) {
        return Refuse("个人成长请求无效");
    }
}

// Plans the storing of one piece of a profile. It works on a copy of the sender's upload, and the
// real upload map changes only inside the callable given to AcceptPreparation, so a refused chunk
// leaves the earlier pieces as they were.
AuthorityCommandPlan PersonalProgressAuthority::PlanChunk(const std::string& sender, std::string_view payload) {
    Shared::PersonalProgressChunk chunk;
    if (!RecordJson::TryReadObject(payload, chunk) || !NetworkIdentityRules::IsValidStableId(chunk.UploadId) ||
        chunk.Count < 1 || chunk.Count > static_cast<std::int32_t>(Shared::PersonalProgressChunkLimits::MaximumChunks) ||
        chunk.Index < 0 || chunk.Index >= chunk.Count || chunk.Data.empty() ||
        chunk.Data.size() > Shared::PersonalProgressChunkLimits::MaximumCharacters || !Crypto::IsSha256Hex(chunk.Checksum)) {
        return Refuse("个人进度数据片段无效");
    }
    const auto session = CurrentImportSession(sender);
    const auto stored = _uploads.find(sender);
    Upload upload;
    std::optional<std::string> evicted;
    // An upload continues only under the same id and the same session. Otherwise the sender must
    // begin again with piece 0, which replaces the previous upload. After that piece the others
    // may come in any order, since they are stored by index.
    if (stored != _uploads.end() && stored->second.Id == chunk.UploadId && stored->second.Session == session) {
        upload = stored->second;
    } else {
        if (chunk.Index != 0) {
            return Refuse("请重新上传个人进度");
        }
        // The number of senders with uploads is limited. Only a new sender at the limit needs a
        // place, and it is taken from the offline player who has been in the order list longest.
        // If everyone is online, the chunk is refused.
        if (stored == _uploads.end() && _uploads.size() >= PersonalProgressWire::MaximumProfiles) {
            for (const auto& player : _uploadOrder) {
                if (!Online(player)) {
                    evicted = player;
                    break;
                }
            }
            if (!evicted) {
                return Refuse("个人进度上传繁忙");
            }
        }
        upload = Upload{chunk.UploadId, chunk.Checksum, session,
                        std::vector<std::optional<std::string>>(static_cast<std::size_t>(chunk.Count))};
    }
    if (static_cast<std::int32_t>(upload.Chunks.size()) != chunk.Count || upload.Checksum != chunk.Checksum) {
        return Refuse("个人进度数据片段冲突");
    }
    auto& piece = upload.Chunks[static_cast<std::size_t>(chunk.Index)];
    // Sending the same piece again with identical data is accepted, which makes retries harmless.
    // Different data for a filled position is a conflict and doesn't overwrite it.
    if (piece && *piece != chunk.Data) {
        return Refuse("个人进度数据片段冲突");
    }
    piece = chunk.Data;
    return AuthorityCommandPlan::AcceptPreparation([this, sender, evicted, upload = std::move(upload)]() mutable {
        if (evicted) {
            _uploads.erase(*evicted);
            std::erase(_uploadOrder, *evicted);
        }
        // A sender is added to the order list only when not yet in the map. Starting a new upload
        // therefore keeps the old position and never creates a second entry.
        if (!_uploads.contains(sender)) {
            _uploadOrder.push_back(sender);
        }
        _uploads[sender] = std::move(upload);
    });
}

// A pinned profile must not be dropped to make room: the player has a pending award, an unsettled
// contribution or an open claw attempt that still refers to it.
bool PersonalProgressAuthority::Pinned(const Shared::PersonalProgressState& state,
                                       const Shared::PersonalProgressProfile& profile) const {
    const bool pending = std::any_of(state.Pending.begin(), state.Pending.end(), [&](const auto& award) {
        return award.Labor.ActorPlayerId == profile.PlayerId;
    });
    return pending || (HasUnsettledContribution && HasUnsettledContribution(profile.PlayerId)) ||
           (profile.Coupons && !profile.Coupons->ClawAttemptId.empty());
}

// Picks the first profile in stored order whose player is offline and not pinned, or null if there
// is none. The pointer leads into the given state, so it is valid only until that profile list
// changes.
const Shared::PersonalProgressProfile* PersonalProgressAuthority::Evictable(const Shared::PersonalProgressState& state) const {
    for (const auto& profile : state.Profiles) {
        if (!Online(profile.PlayerId) && !Pinned(state, profile)) {
            return &profile;
        }
    }
    return nullptr;
}

// Decides whether the sender's profile may become the store's record and which version wins. It
// changes no state itself: the chosen profile travels in the signal attached to the accepted plan.
AuthorityCommandPlan PersonalProgressAuthority::PlanImport(const std::string& sender,
                                                           const Shared::PersonalProgressRequest& request) {
    std::string text = request.ProfileData;
    // An empty data field means the profile was sent in chunks. The request id must then equal the
    // upload id, the session must be unchanged and no piece may be absent. The checksum covers the
    // joined text, so it can be tested only once all pieces are there.
    if (text.empty()) {
        const auto upload = _uploads.find(sender);
        if (upload == _uploads.end() || upload->second.Id != request.RequestId ||
            upload->second.Session != CurrentImportSession(sender) ||
            std::any_of(upload->second.Chunks.begin(), upload->second.Chunks.end(),
                        [](const auto& piece) { return !piece; })) {
            return Refuse("个人进度数据尚未上传完成");
        }
        for (const auto& piece : upload->second.Chunks) {
            text += *piece;
        }
        if (PersonalProgressWire::Hash(text) != upload->second.Checksum) {
            return Refuse("个人进度校验失败");
        }
    }
    Shared::PersonalProgressProfile profile;
    try {
        profile = Shared::PersonalProgressCodec::Decode(text);
        PersonalProgressWire::Validate(profile);  // configuration fit is normalised at installation
    } catch (const Foundation::ArgumentError&) {
        return Refuse("个人进度读取失败，原记录已保留");
    } catch (const Shared::PersonalJsonError&) {
        return Refuse("个人进度读取失败，原记录已保留");
    } catch (const Foundation::IoError&) {
        return Refuse("个人进度读取失败，原记录已保留");
    }
    // The profile names its own player, and that name must match the trusted sender, or one player
    // could install a record under another's id.
    if (profile.PlayerId != sender) {
        return Refuse("不能导入其他玩家的进度");
    }
    const auto* stored = _state.Find(sender);
    // Either side can demand the session rules: the store through its setting or the profile
    // through policy 1. The profile and the request must then both carry the same session id.
    if (RequireSessionPolicy || profile.RecoveryPolicy == 1) {
        if (profile.RecoveryPolicy != 1) {
            return Refuse("个人恢复策略版本不兼容");
        }
        if (!profile.SessionId || !request.SessionId || *profile.SessionId != *request.SessionId) {
            return Refuse("个人会话已失效");
        }
    }
    if (IsImported(sender)) {
        if (profile.RecoveryPolicy == 1) {
            // Repeating an import that has already succeeded in this session is answered as
            // accepted without change, so a client that resends isn't shown an error.
            if (stored && stored->SessionId == profile.SessionId) {
                return AuthorityCommandPlan::AcceptNoChange();
            }
            return Refuse("本次个人进度已经导入");
        }
        if (stored && stored->RecoveryPolicy == 1) {
            return Refuse("本次个人进度已经导入");
        }
    }
    // For policy 0, one version has to descend from the other. Two versions that both moved on
    // from a common point are refused, because picking either would lose progress from the other.
    if (profile.RecoveryPolicy == 0 && stored && !Shared::PersonalProgressLineage::DescendsFrom(profile, *stored) &&
        !Shared::PersonalProgressLineage::DescendsFrom(*stored, profile)) {
        return Refuse("个人进度存在冲突，请返回大厅选档，原记录已保留");
    }
    // Only checks that room could be made for a new player; nothing is evicted at this point.
    // Players who already have a profile are not affected by the limit.
    if (!stored && _state.Profiles.size() >= PersonalProgressWire::MaximumProfiles && !Evictable(_state)) {
        return Refuse("当前店铺个人记录已满，请先领取待结算的汽车贡献");
    }
    // The stored profile wins only if the uploaded one doesn't descend from it, which after the
    // check above means the store is ahead. If the upload continues from the stored version, or
    // nothing is stored, the upload is used. Policy 1 always takes the upload.
    const auto& install =
        profile.RecoveryPolicy == 0 && stored && !Shared::PersonalProgressLineage::DescendsFrom(profile, *stored) ? *stored
                                                                                                          : profile;
    // An open claw attempt begun in another store has to be settled there, so the player can't
    // bring it into this one. An attempt with no store recorded is let through.
    if (install.Coupons && !install.Coupons->ClawAttemptId.empty() && !install.Coupons->ClawAttemptStore.empty() &&
        install.Coupons->ClawAttemptStore != _storeKey) {
        return Refuse("上一家店的抓取尚待确认，请返回该店完成恢复");
    }
    auto signal = Shared::PersonalOperationSignal::For(sender);
    signal.ImportedProfile = Shared::ProfileJson(install);
    return AuthorityCommandPlan::Accept(
        AuthorityCommandPlan::NoMutation(),
        {{.TypeId = PersonalProgressWire::OperationSignal, .SchemaVersion = PersonalProgressWire::Schema,
          .Payload = RecordJson::Write(signal)}});
}

// Passes on all profiles but lists as imported only players whose import is still current. The set
// alone isn't enough, since it can hold players whose session has changed since they imported.
void PersonalProgressAuthority::Synchronize() {
    if (!SynchronizeProjections) {
        return;
    }
    std::vector<std::string> imported;
    for (const auto& player : _imported) {
        if (IsImported(player)) {
            imported.push_back(player);
        }
    }
    SynchronizeProjections(_state.Profiles, imported);
}

}  // namespace Quorvane::Pellowick::Features::Personal::Server
