#pragma once

// The host's personal progress: the profiles of up to eight players in this store, their chunked uploads and
// imports, labour credited to careers, coupon training, guarded personal operations and gifts. Its plan
// augmenter turns labour (714) and operation (715) signals of every accepted plan into one delta (712).
//
// A profile reaches the host only in upload pieces (716) followed by an import (710) with empty ProfileData: an
// inline profile cannot fit the 4,096-byte command envelope. Values today's rules no longer allow (experience
// above the maximum, careers no longer trainable, boosts above the limit, a worn outfit gone from the catalog)
// are fitted on import or restore, the original kept first as a recovery record; a session import over a
// diverged host copy keeps that copy as a recovery record too and adds its outfits and gift receipts. Pending
// career awards of an absent player are credited on any import, de-duplicated by receipt key, expire after
// PendingAwardDays, and a full ledger of 256 drops its oldest with a log line. A commit planned against a state
// that has since changed raises AuthorityStalePlanError rather than faulting the processor. Wardrobe events (510)
// in any plan pass through the profiles: a newer personal wardrobe is absorbed (with a duplicate claw prize's
// career experience, capped at the career's maximum) and every 510 leaves carrying the personal copies of the
// wardrobes it named, and only those.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/personal/server/personal_catalog.hpp"
#include "features/personal/shared/wire_records.hpp"

namespace Quorvane::Pellowick::Features::Personal::Server {

namespace Authority = ::Quorvane::Pellowick::Server;
using Authority::Commands::AuthorityCommandPlan;

class PersonalProgressAuthority {
public:
    // Business days a pending career award waits for its player before it expires.
    static constexpr std::int32_t PendingAwardDays = 3;

    // ArgumentError "Missing stable store identity." for a key that is not 64 characters.
    PersonalProgressAuthority(std::shared_ptr<const PersonalCatalog> catalog, std::string storeKey,
                              std::function<std::int32_t()> day, std::function<std::int64_t()> utc,
                              std::function<bool(const std::string&)> online = {});

    // Hooks the store-day session sets before the store opens.
    std::function<std::optional<std::string>(const std::string&)> ImportSession;
    bool RequireSessionPolicy = false;
    std::function<bool(const std::string&)> HasUnsettledContribution;
    std::function<std::optional<Shared::GiftReward>(const std::string&, const std::string&)> ResolveVerifiedGift;
    std::function<void(const std::vector<Shared::PersonalProgressProfile>&, const std::vector<std::string>&)>
        SynchronizeProjections;
    // Lines for the host's log (dropped awards, recovery copies).
    std::function<void(std::string_view)> Log;

    // How Register treats the processor's plan augmenter.
    enum class AugmenterInstall {
        // Augment joins after the augmenter already installed: that one runs first, then Augment, once per plan.
        AfterPrevious,
        // The processor's augmenter is left alone; the caller puts Augment into its own chain.
        None,
    };

    // Handlers 710, 711, 718, 717 and 716, the snapshot section 713, and the plan augmenter as install says.
    void Register(Authority::Entry::AuthorityServerEntry& server,
                  AugmenterInstall install = AugmenterInstall::AfterPrevious);
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);
    void ConfigureStoreKey(const std::string& key);

    // InvalidDataError "Invalid personal progress save." / "Invalid store personal-progress checkpoint.". A state
    // saved under PersonalProgressWire::EarlierSharedStoreKey is valid for any store key; restored, it takes that key.
    void ValidateSave(const std::optional<Shared::PersonalProgressSave>& save) const;
    void ValidateState(const std::optional<Shared::PersonalProgressState>& state) const;
    void Restore(const std::optional<Shared::PersonalProgressSave>& save);
    void RestoreState(const std::optional<Shared::PersonalProgressState>& state);
    std::string CaptureSnapshotPayload() const;
    std::string CaptureSavePayload() const;
    Shared::PersonalProgressState Capture() const { return _state; }

    std::uint32_t Revision() const noexcept { return _state.Revision; }
    std::optional<Shared::PersonalProgressProfile> Profile(const std::string& playerId) const;
    bool IsImported(const std::string& playerId) const;
    std::optional<std::string> Outfit(const std::string& playerId) const;
    std::int32_t Experience(const std::string& playerId, const std::string& outfitId) const;
    bool SessionMatches(const std::string& playerId, const std::optional<std::string>& sessionId) const;
    bool SessionRetired(const std::string& playerId, const std::optional<std::string>& sessionId) const;
    // Pending awards dropped because the offline ledger was full.
    std::int64_t DroppedPendingAwards() const noexcept { return _droppedAwards; }
    // Plans Augment refused (an unreadable or invalid projection, a commit past the commit limit); each is logged.
    std::int64_t RefusedPlans() const noexcept { return _refusedPlans; }

    // Structure and configuration. ArgumentError with the first rule broken.
    void ValidateProfile(const Shared::PersonalProgressProfile& profile) const;
    // Brings configuration-dependent values into today's rules; true when something changed.
    bool NormalizeProfile(Shared::PersonalProgressProfile& profile) const;
    // Whether a saved state under `key` is this store's under the key earlier versions shared between stores.
    bool TakesEarlierKey(const std::string& key) const;
    Shared::PersonalProgressProfile NewProfile(const std::string& playerId) const;
    std::int32_t TrainingExperience(const Shared::PersonalProgressProfile* profile, const std::string& outfitId) const;
    std::int32_t Today() const;
    static std::string Fingerprint(const Shared::PersonalProgressRequest& request);

    AuthorityCommandPlan Plan(std::uint16_t typeId, const std::string& sender, std::string_view payload);
    AuthorityCommandPlan PlanChunk(const std::string& sender, std::string_view payload);
    // The plan with its personal consequences (one delta 712, 510 events carrying the personal wardrobes). A
    // plan whose projections cannot be read or whose commit would pass the commit limit is refused without
    // faulting the processor: the result has no events and its action raises AuthorityStalePlanError, so a
    // command is answered Conflict and a queued system plan is dropped; the reason is logged and counted.
    AuthorityCommandPlan Augment(const AuthorityCommandPlan& plan);
    // Whether Augment reads the plan at all (an accepted plan with a labour, operation, wardrobe or rewarded-ad
    // event); Augment hands any other plan back as it came.
    static bool Concerns(const AuthorityCommandPlan& plan);
    AuthorityCommandPlan GuardOperation(const std::string& playerId, std::uint64_t sequence, const std::string& requestId,
                                        std::uint64_t expectedRevision, const std::string& fingerprint,
                                        const std::function<AuthorityCommandPlan()>& prepare, bool allowNewerRevision);

private:
    struct Upload {
        std::string Id;
        std::string Checksum;
        std::optional<std::string> Session;
        std::vector<std::optional<std::string>> Chunks;
    };
    struct Transaction;

    std::optional<std::string> CurrentImportSession(const std::string& playerId) const;
    bool Online(const std::string& playerId) const;
    bool Pinned(const Shared::PersonalProgressState& state, const Shared::PersonalProgressProfile& profile) const;
    const Shared::PersonalProgressProfile* Evictable(const Shared::PersonalProgressState& state) const;
    AuthorityCommandPlan PlanImport(const std::string& sender, const Shared::PersonalProgressRequest& request);
    AuthorityCommandPlan PlanTraining(const std::string& sender, const Shared::PersonalProgressRequest& request);
    AuthorityCommandPlan PlanTrialHint(const std::string& sender, const Shared::PersonalProgressRequest& request);
    AuthorityCommandPlan PlanGift(const std::string& sender, const Shared::PersonalProgressRequest& request);
    bool AwardLabor(Transaction& tx, const Labor::CareerLaborRecord& record, bool mayDefer);
    void ApplySignal(Transaction& tx, const Shared::PersonalOperationSignal& signal);
    void InstallImport(Transaction& tx, const std::string& player, Shared::PersonalProgressProfile imported);
    void ExpirePending(Transaction& tx);
    // Whether ExpirePending would drop an award from the state as it is.
    bool PendingExpires() const;
    // Whether the plan's only personal events are wardrobe projections that carry no personal wardrobe (a
    // customer count, say): such a plan writes no profile. ArgumentError when one of them cannot be read.
    static bool ProjectsNoProfile(const AuthorityCommandPlan& plan);
    // Event 510: newer personal wardrobes join the profiles (with the experience of a duplicate claw prize).
    void AbsorbWardrobe(Transaction& tx, std::string_view payload);
    // Event 631: newer coupon profiles join the profiles, with a claw fact when a claw event was recorded.
    void AbsorbCoupons(Transaction& tx, std::string_view payload);
    // The kept 510 events carry the personal copies of the wardrobes they named, and only those.
    void RewriteWardrobe(std::vector<Networking::Protocol::DomainEventRecord>& events,
                         const Shared::PersonalProgressState& state) const;
    void Synchronize();
    // The refusal Augment gives instead of raising; logs and counts it.
    AuthorityCommandPlan RefusePlan(std::string reason);

    std::shared_ptr<const PersonalCatalog> _catalog;
    std::string _storeKey;
    std::function<std::int32_t()> _day;
    std::function<std::int64_t()> _utc;
    std::function<bool(const std::string&)> _online;
    std::set<std::string> _imported;
    std::map<std::string, std::optional<std::string>> _importSessions;
    std::map<std::string, Upload> _uploads;  // insertion-ordered eviction uses _uploadOrder
    std::vector<std::string> _uploadOrder;
    Shared::PersonalProgressState _state;
    std::int64_t _droppedAwards = 0;
    std::int64_t _refusedPlans = 0;
};

}  // namespace Quorvane::Pellowick::Features::Personal::Server
