/*
 * Connects personal progress (careers, wardrobe and coupon profiles, their save section and client
 * uploads) to the rest of a store session. The constructor publishes callbacks on the session's
 * shared services and builds the career rules when the balance turns careers on. On a host,
 * ConfigureAuthority creates the authority for the profiles and hooks the wardrobe, coupon and
 * labor authorities to it; the save methods and Augment then forward to it. On a device, a replica
 * supplies the progress shown, Bind listens for command results and Submit sends intents. Host and
 * device both work out career effects through ResolveCareer, so equal outfit and experience give
 * equal effects.
 */
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/curbside/server/curbside_authority.hpp"
#include "features/events/server/begging_authority.hpp"
#include "features/events/server/combat_authority.hpp"
#include "features/flyers/server/flyer_authority.hpp"
#include "features/personal/server/wardrobe_authority.hpp"
#include "features/personal/shared/lineage.hpp"
#include "features/personal/ui/wardrobe_scene.hpp"
#include "features/rewarded_ads/client/rewarded_ad_replica.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority.hpp"
#include "features/staff/cleaning/server/cleaning_authority.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_analytics_observer.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace Mapping = Networking::Protocol::Mapping;
namespace Personal = Features::Personal;
using Personal::Shared::PersonalProgressWire;
using Pellowick::Server::Replication::AuthorityPeerSyncState;

namespace {

// Monotonic time for measuring how long something took. Its origin is arbitrary, so a value means
// something only when another one is subtracted from it.
std::int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Wall-clock time since the Unix epoch. The system can move this clock, which is why AdUtcNow
// samples it once and counts on with the steady clock.
std::int64_t UtcMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Reads the optional progress section of a checkpoint. A checkpoint without the section gives
// nullopt, which ValidateSavedState and RestoreBeforeActivation pass on, so the authority decides
// what a save without progress means.
std::optional<Personal::Shared::PersonalProgressSave> SavedProgress(const StoreCheckpointState& checkpoint) {
    const auto* section = checkpoint.FindOptional(StoreCheckpointSections::PersonalProgress);
    if (section == nullptr) {
        return std::nullopt;
    }
    // Saves of formats 2 and 3 come forward to format 4.
    return Personal::Shared::PersonalProgressLineage::MigrateSave(Personal::Shared::ReadSaveJson(section->Payload));
}

// Looks up a player's connection and returns it only once its sync state is Ready. A missing
// server, an unknown player and a peer still synchronizing all give null, so callers need one
// check. The pointer is borrowed from the server's peer table: use it at once and don't store it.
const Pellowick::Server::Replication::AuthorityPeer* ReadyPeer(StoreDayContext& session, std::string_view player) {
    auto* server = session.AuthorityServer();
    const Pellowick::Server::Replication::AuthorityPeer* peer = nullptr;
    if (server == nullptr || !server->Peers().TryGet(player, peer) || peer == nullptr ||
        peer->State != AuthorityPeerSyncState::Ready) {
        return nullptr;
    }
    return peer;
}

}  // namespace

// Cuts an encoded profile into numbered pieces for upload. Every chunk repeats the upload id, the
// checksum and the total, so chunks can be matched to their upload in whatever order they are
// handled. Three pieces give indexes 0, 1 and 2, each with a total of 3.
std::vector<Personal::Shared::PersonalProgressChunk> PersonalUploadChunks(std::string_view encoded,
                                                                         const std::string& uploadId) {
    // The hash covers the whole text before it is split, so it can confirm the joined result but
    // not a single piece.
    const auto checksum = PersonalProgressWire::Hash(encoded);
    const auto pieces = Personal::Shared::SplitTransferText(encoded);
    std::vector<Personal::Shared::PersonalProgressChunk> chunks;
    chunks.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        chunks.push_back({uploadId, checksum, pieces[i], static_cast<std::int32_t>(i),
                          static_cast<std::int32_t>(pieces.size())});
    }
    return chunks;
}

// Publishes the service callbacks first and loads the rules after that. With careers switched off
// the callbacks still exist, but ResolveCareer finds no rules and answers nullopt.
PersonalProgressWiring::PersonalProgressWiring(StoreDayContext& session)
    : _session(session),
      _careerStoreKey(PersonalProgressWire::StoreKey("development", "local", "development-store")),
      _replica(std::make_shared<Personal::Client::PersonalProgressReplica>()),
      _utcAtStart(UtcMilliseconds()),
      _steadyAtStart(SteadyMilliseconds()) {
    // What the other features read of the personal session and its facts, through the store's services.
    auto& services = _session.Services();
    // A raw, non-owning pointer. The destructor withdraws it, and the callbacks below that capture
    // this object as well.
    services.PersonalSession = this;
    services.MakePersonalFactsAnalytics = [](std::shared_ptr<Analytics::IAnalytics> front, std::string actor,
                                             std::function<std::int64_t()> utc)
        -> std::unique_ptr<IPersonalFactsAnalytics> {
        return std::make_unique<PersonalProgressAnalyticsObserver>(std::move(front), std::move(actor),
                                                                   std::move(utc));
    };
    services.NextPersonalFact = [this](Personal::Shared::PersonalProgressFact& fact) {
        return _replica != nullptr && _replica->TryDequeueFact(fact);
    };
    // The wardrobe panel's career block of an outfit and its train button.
    services.WardrobeCareer =
        [this](const std::string& outfitId) -> std::optional<Personal::Client::WardrobeCareerDisplayState> {
        auto display = CareerDisplay(outfitId);
        // Without a career for the outfit the panel gets nullopt instead of an empty block.
        if (!display.Career) {
            return std::nullopt;
        }
        return Personal::Client::WardrobeCareerDisplayState::From(*display.Career, display.CanTrain,
                                                                  display.TrainingExperience, display.BlockReason);
    };
    services.TrainCareer = [this](const std::string& outfitId) { return TrainCareer(outfitId); };
    services.CareerEffects = [this](const std::string& playerId, const std::string& outfitId, bool host)
        -> std::optional<Personal::Shared::CareerResolvedEffects> {
        // Stays 0 on a client that asks about a player other than its own, so that player's outfit
        // resolves at the effects for zero experience.
        std::int32_t experience = 0;
        // The host reads experience from the authority, for whichever player is asked about. A
        // client knows its own through LocalProgress.
        if (host) {
            if (_authority == nullptr) {
                return std::nullopt;
            }
            experience = _authority->Experience(playerId, outfitId);
        } else if (playerId == _session.LocalPlayerId()) {
            const auto local = LocalProgress();
            experience = local ? local->Experience(outfitId) : 0;
        }
        return ResolveCareer(outfitId, experience);
    };
    const auto& rows = session.Rules().WardrobeRows;
    // Both the wardrobe rows and the CareerProgress switch are needed. A balance without a
    // Features block falls back to the switch defaults.
    if (!rows || !session.StoreBalance().Features.value_or(DataTables::StoreFeatureSwitchData{}).CareerProgress) {
        return;
    }
    // The rows and the career row are copied into shared const objects, and the catalog and the
    // career rules are built from the same two inputs, so they agree on outfits and levels.
    _wardrobeRules = std::make_shared<const Personal::Shared::WardrobeRules>(*rows);
    _careerRow = std::make_shared<const DataTables::CareerProgressRuleData>(session.StoreBalance().CareerProgress);
    _catalog = std::make_shared<const Personal::Server::PersonalCatalog>(*rows, *_careerRow);
    _careerRules.emplace(*rows, *_careerRow);
}

PersonalProgressWiring::~PersonalProgressWiring() {
    auto& services = _session.Services();
    // Cleared only while it still points here, so a wiring that has since registered itself keeps
    // its entry. The authority pointer below gets the same check.
    if (services.PersonalSession == this) {
        services.PersonalSession = nullptr;
    }
    services.MakePersonalFactsAnalytics = nullptr;
    services.NextPersonalFact = nullptr;
    services.WardrobeCareer = nullptr;
    services.TrainCareer = nullptr;
    services.CareerEffects = nullptr;
    if (_authority != nullptr && services.PersonalAuthority == _authority.get()) {
        services.PersonalAuthority = nullptr;
    }
}

// UTC that can't jump while the session runs: the wall clock read at construction plus the steady
// time elapsed since. With a UTC start of 1,000,000, a steady start of 5,000 and a steady reading
// of 8,000 now, the result is 1,003,000. Changing the system clock mid-session doesn't move it.
std::int64_t PersonalProgressWiring::AdUtcNow() const { return _utcAtStart + (SteadyMilliseconds() - _steadyAtStart); }

// ---- Host -------------------------------------------------------------------------------------------------------

void PersonalProgressWiring::ConfigureAuthority() {
    if (!HasRules()) {
        return;
    }
    auto* server = _session.AuthorityServer();
    _authority = std::make_unique<Personal::Server::PersonalProgressAuthority>(
        _catalog, _careerStoreKey,
        [this] {
            const auto* day = _session.StoreDayAuthority();
            // Day 1 stands in while there is no store day authority to ask.
            return day != nullptr ? day->CaptureSnapshot().DayNumber : 1;
        },
        [this] { return AdUtcNow(); },
        [this](const std::string& player) { return ReadyPeer(_session, player) != nullptr; });
    auto& authority = *_authority;
    // Ownership stays with this wiring; other features borrow the authority through the services.
    _session.Services().PersonalAuthority = _authority.get();
    authority.RequireSessionPolicy = true;
    // A returning player (new handshake or sync generation) is imported again.
    authority.ImportSession = [this](const std::string& player) -> std::optional<std::string> {
        // The session id joins the handshake id and the sync generation: handshake "h1" in
        // generation 2 gives "h1:2". If either part changes, the id is new. A player who isn't
        // ready has none.
        const auto* peer = ReadyPeer(_session, player);
        if (peer == nullptr) {
            return std::nullopt;
        }
        return peer->HandshakeId + ":" + std::to_string(peer->SyncGeneration);
    };
    authority.SynchronizeProjections = [this](const std::vector<Personal::Shared::PersonalProgressProfile>& profiles,
                                              const std::vector<std::string>& imported) {
        // Splits the combined profiles into the part each feature keeps. A profile may lack either
        // part, so the two lists can differ in length, while both features get the same list of
        // imported players.
        std::vector<Personal::Shared::PersonalWardrobeProfile> wardrobes;
        std::vector<Personal::Shared::AdCouponProfile> coupons;
        for (const auto& profile : profiles) {
            if (profile.Wardrobe) {
                wardrobes.push_back(*profile.Wardrobe);
            }
            if (profile.Coupons) {
                coupons.push_back(*profile.Coupons);
            }
        }
        // The service is looked up when the callback runs, not when it is installed, so a missing
        // wardrobe or coupon authority is skipped.
        if (auto* wardrobe = _session.Services().WardrobeAuthority) {
            wardrobe->SynchronizePersonalProfiles(wardrobes, imported);
        }
        if (auto* ads = _session.Services().CouponAuthority) {
            ads->SynchronizePersonalProfiles(coupons, imported);
        }
    };
    authority.HasUnsettledContribution = [this](const std::string& player) {
        const auto* curbside = _session.Services().CarOrders;
        if (curbside == nullptr) {
            return false;
        }
        // Checks the contributions curbside holds at this moment; one entry by the player is
        // enough to answer true. Without curbside nothing can be outstanding.
        const auto contributions = curbside->Capture().CareerContributions;
        return std::any_of(contributions.begin(), contributions.end(),
                           [&](const auto& contribution) { return contribution.ActorPlayerId == player; });
    };
    authority.ResolveVerifiedGift = [this](const std::string& player,
                                           const std::string& giftId) -> std::optional<Personal::Shared::GiftReward> {
        const auto& verified = _session.Services().VerifiedGift;
        // Gifts are verified for the player on this device alone. Another player's request gives
        // nullopt, as does a session with no verifier.
        if (player != _session.LocalPlayerId() || !verified) {
            return std::nullopt;
        }
        auto reward = verified(giftId);
        // The reward has to carry the id that was asked for, so an answer about a different gift
        // is refused.
        return reward && reward->Id == giftId ? reward : std::nullopt;
    };
    authority.Log = [this](std::string_view line) { _session.LogWarning(line); };

    if (auto* wardrobe = _session.Services().WardrobeAuthority) {
        wardrobe->PersonalSessionMatches = [this](const std::string& player, const std::string& session) {
            return _authority->SessionMatches(player, session);
        };
        wardrobe->DisableLegacyImport = true;
        wardrobe->PersonalImportReady = [this](const std::string& player) { return _authority->IsImported(player); };
        wardrobe->DuplicateRewardQuote = [this](const std::string& player, const std::string& outfit,
                                                std::int64_t cents) {
            // The quote depends on the player's current experience in that outfit, so it is worked
            // out at the time of the call instead of being stored.
            return _careerRules->ResolveDuplicate(outfit, _authority->Experience(player, outfit), cents);
        };
    }
    if (auto* ads = _session.Services().CouponAuthority) {
        ads->PersonalSessionMatches = [this](const std::string& player, const std::string& session) {
            return _authority->SessionMatches(player, session);
        };
        ads->PersonalSessionRetired = [this](const std::string& player, const std::string& session) {
            return _authority->SessionRetired(player, session);
        };
        ads->DisableLegacyImport = true;
        ads->PersonalImportReady = [this](const std::string& player) { return _authority->IsImported(player); };
        ads->ClawStoreKey = [this]() -> std::optional<std::string> { return _careerStoreKey; };
        ads->ClawPlayerReady = [this](const std::string& player) {
            // Import and connection are checked separately, because a player can stay imported
            // after the peer is no longer ready.
            return _authority->IsImported(player) && ReadyPeer(_session, player) != nullptr;
        };
        ads->PersonalOperation = [this](const std::string& player,
                                        const Features::RewardedAds::Shared::RewardedAdRequest& request,
                                        const std::function<Plan()>& prepare) {
            // Runs the coupon plan under the progress authority's guard, which receives the
            // sequence, the request id, the expected revision and a hash of the request.
            return _authority->GuardOperation(
                player, request.OperationSequence, request.RequestId,
                static_cast<std::uint64_t>(std::max<std::int64_t>(0, request.ExpectedProfileRevision)),
                PersonalProgressWire::Hash(Mapping::RecordJson::Write(request)), prepare, false);
        };
        ads->HasPurchaseDebitReceipt = [this](const std::string& player,
                                              const Features::RewardedAds::Shared::RewardedAdRequest& request) {
            const auto profile = _authority->Profile(player);
            if (!profile) {
                return false;
            }
            // Must be built exactly as in PersonalOperation above, from the request's JSON. If the
            // two ever differ, no stored receipt will match and a completed debit will look as if
            // it never happened.
            const auto fingerprint = PersonalProgressWire::Hash(Mapping::RecordJson::Write(request));
            // Sequence, request id and fingerprint must all match. A receipt for sequence 7
            // doesn't count for another request that reuses 7 with different contents.
            return std::any_of(profile->Receipts.begin(), profile->Receipts.end(), [&](const auto& receipt) {
                return receipt.Sequence == request.OperationSequence && receipt.RequestId == request.RequestId &&
                       receipt.Fingerprint == fingerprint;
            });
        };
        ads->PurchasePeerAvailable = [this](const std::string& player) {
            return ReadyPeer(_session, player) != nullptr;
        };
    }
    // The store's chain runs the augmenter after the employees' (StoreDayFeatureOrders::PlanAugmenters).
    authority.Register(*server, Personal::Server::PersonalProgressAuthority::AugmenterInstall::None);
    ConfigureLaborDelegates();
}

// Hands the authorities where players work the callbacks that turn their labor into career
// signals. The outfit callback dereferences _authority, so this has to run after
// ConfigureAuthority has created it.
void PersonalProgressWiring::ConfigureLaborDelegates() {
    auto signal = [](const Features::Labor::CareerLaborRecord& record) { return PersonalProgressWire::Labor(record); };
    auto outfit = [this](std::string_view player) { return _authority->Outfit(std::string(player)); };
    auto day = [this] {
        const auto* store = _session.StoreDayAuthority();
        return store != nullptr ? store->CaptureSnapshot().DayNumber : 1;
    };
    if (auto* inventory = _session.InventoryAuthority()) {
        inventory->SetCareerSignal(signal);
        inventory->SetCareerBusinessDay(day);
        // Inventory takes no outfit callback. It asks for a finished stocking profile per actor,
        // and AuthorityStocking looks up the outfit for it.
        inventory->SetStockingProfileForPlayer([this](std::string_view actor) { return AuthorityStocking(actor); });
    }
    if (auto* customers = _session.CustomerEntityAuthority()) {
        auto& facilities = customers->Facilities();
        facilities.CareerSignal = signal;
        facilities.CareerOutfit = outfit;
        facilities.CareerBusinessDay = day;
    }
    // Generic because these authorities share no base type here, just the same three members. A
    // feature absent from the session arrives as null and is skipped.
    auto install = [&](auto* authority) {
        if (authority != nullptr) {
            authority->CareerSignal = signal;
            authority->CareerOutfit = outfit;
            authority->CareerBusinessDay = day;
        }
    };
    install(_session.Services().LitterAuthority);
    install(_session.Services().Fights);
    install(_session.Services().Stalls);
    install(_session.Services().Handouts);
    install(_session.Services().CarOrders);
    // Fights need one more rule, answered by the customer authority. Without that authority no
    // customer counts as an eligible thief.
    if (auto* combat = _session.Services().Fights) {
        combat->CareerEligibleThief = [this](std::string_view customer) {
            const auto* customers = _session.CustomerEntityAuthority();
            return customers != nullptr && customers->IsCareerEligibleThief(customer);
        };
    }
}

void PersonalProgressWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    if (_authority) {
        _authority->RegisterSave(registry);
    }
}

// Names the section only when an authority exists, in line with RegisterSave, which registers
// nothing without one.
std::vector<std::uint16_t> PersonalProgressWiring::SaveSectionTypeIds() const {
    return _authority ? std::vector<std::uint16_t>{StoreCheckpointSections::PersonalProgress}
                      : std::vector<std::uint16_t>{};
}

void PersonalProgressWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) {
    if (_authority) {
        _authority->ValidateSave(SavedProgress(checkpoint));
    }
}

// Reads the checkpoint through the same SavedProgress path as ValidateSavedState, so the migrated
// value that was validated is also the one restored.
void PersonalProgressWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    if (_authority) {
        _authority->Restore(SavedProgress(checkpoint));
    }
}

// Returns nullopt for plans that don't concern personal progress. The event digest isn't used.
std::optional<IStoreDayFeatureWiring::Plan> PersonalProgressWiring::Augment(const Plan& plan, PlanEventDigest&) {
    if (!_authority || !Personal::Server::PersonalProgressAuthority::Concerns(plan)) {
        return std::nullopt;
    }
    return _authority->Augment(plan);
}

// ---- Careers ----------------------------------------------------------------------------------------------------

std::optional<Personal::Shared::CareerResolvedEffects> PersonalProgressWiring::ResolveCareer(
    const std::string& outfitId, std::int32_t experience) {
    if (!_careerRules || outfitId.empty()) {
        return std::nullopt;
    }
    // Effects depend on nothing but the outfit and the experience, so together they form the key:
    // outfit "apron" at 120 becomes "apron:120". Gaining experience leads to a new key, so old
    // entries never need to be invalidated.
    const auto key = outfitId + ":" + std::to_string(experience);
    if (const auto found = _careerEffectsCache.find(key); found != _careerEffectsCache.end()) {
        return found->second;
    }
    // Experience keeps producing new keys, so the cache is emptied when full. That costs some
    // recomputation and keeps its size at CareerCacheEntries or below.
    if (_careerEffectsCache.size() >= CareerCacheEntries) {
        _careerEffectsCache.clear();
    }
    auto effects = _careerRules->Resolve(outfitId, experience);
    _careerEffectsCache.emplace(key, effects);
    return effects;
}

// Turns an outfit and its experience into restocking speed and amount. AuthorityStocking and
// ReplicaStocking share it, so host and client predictions follow the same rules when they hold
// the same progress.
Features::Inventory::Shared::InventoryStockingProfile PersonalProgressWiring::StockingProfile(
    const std::optional<std::string>& outfit, std::int32_t experience) {
    const auto interval = _careerRules ? _careerRules->RestockIntervalMilliseconds() : 0;
    // No rules, or an interval of zero or less, means careers don't shape restocking, and the
    // default profile applies.
    if (interval <= 0) {
        return Features::Inventory::Shared::InventoryStockingProfile::Default();
    }
    const auto career = outfit ? ResolveCareer(*outfit, experience) : std::nullopt;
    // With no outfit or no career a player restocks 1 unit per action with a 0 percent extra
    // chance, but still at the rules' interval.
    const auto units = career ? career->RestockUnitsPerAction : 1;
    const auto extra = career ? career->RestockExtraChancePercent : 0;
    // Values outside what inventory accepts are replaced as a whole by the default profile, not
    // clamped one by one.
    if (!Features::Inventory::Shared::InventoryStockingProfile::IsValid(units, interval, extra)) {
        return Features::Inventory::Shared::InventoryStockingProfile::Default();
    }
    return {units, interval, extra};
}

Features::Inventory::Shared::InventoryStockingProfile PersonalProgressWiring::AuthorityStocking(
    std::string_view actor) {
    const auto player = std::string(actor);
    const auto outfit = _authority ? _authority->Outfit(player) : std::nullopt;
    return StockingProfile(outfit, outfit ? _authority->Experience(player, *outfit) : 0);
}

Features::Inventory::Shared::InventoryStockingProfile PersonalProgressWiring::ReplicaStocking(std::string_view actor) {
    const auto player = std::string(actor);
    const auto outfit = _replica->Outfit(player);
    return StockingProfile(outfit, outfit ? _replica->Experience(player, *outfit) : 0);
}

// ---- Every device -----------------------------------------------------------------------------------------------

void PersonalProgressWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(registry);
}

// Resetting the subscription first means that binding again replaces the old handler, so a command
// result isn't handled twice. Without rules the wiring stays unsubscribed.
void PersonalProgressWiring::Bind(const Runtime::RuntimeComposition& composition) {
    _completed = {};
    if (!HasRules()) {
        return;
    }
    if (const auto& client = composition.Client()) {
        _completed = client->CommandCompleted().Subscribe(
            [this](const Pellowick::Client::Entry::ClientCommandResultNotification& result) { Completed(result); });
    }
    if (auto* inventory = _session.Inventory()->Client()) {
        inventory->SetStockingProfileForPlayer([this](std::string_view actor) { return ReplicaStocking(actor); });
    }
}

void PersonalProgressWiring::BindScene(StoreDaySceneContext& scene) {
    _uiRoot = scene.GameplayScene().FindLastComponent<Ui::InGameUiRoot>();
    using Features::Personal::Client::WardrobeVisualCatalog;
    auto* catalog = scene.GameplayScene().FindLastComponent<WardrobeVisualCatalog>();
    // A title lookup that is already set wins; the scene's art fills in only when there is none.
    if (!OutfitTitle && catalog != nullptr) {
        // The tips name an outfit by the title the scene's wardrobe art gives it.
        OutfitTitle = [art = Engine::ObjectRef<WardrobeVisualCatalog>(catalog)](
                          const std::string& outfit) -> std::optional<std::string> {
            // The component is held through an object reference and resolved on each call, so a
            // catalog that is gone yields nullopt instead of a dangling pointer.
            const auto* live = art.Get();
            const auto* entry = live != nullptr ? live->Find(outfit) : nullptr;
            return entry != nullptr ? std::optional<std::string>(entry->Title) : std::nullopt;
        };
        _titlesFromScene = true;
    }
}

void PersonalProgressWiring::UnbindScene() {
    _uiRoot.Reset();
    // The flag records that BindScene installed the lookup. One set from elsewhere survives the
    // scene change.
    if (_titlesFromScene) {
        OutfitTitle = nullptr;
        _titlesFromScene = false;
    }
    _ready = false;
}

void PersonalProgressWiring::TickPresentation(double unscaledDeltaSeconds) {
    _now += std::max(0.0, unscaledDeltaSeconds);
    Tick(_now);
}

void PersonalProgressWiring::Dispose() {
    // The personal progress is the one thing saved on the way out, and its last write is waited for: one that
    // failed (here or on the file worker) is tried once more at once, and logged when that fails too.
    if (_store) {
        try {
            // A final save needs an imported profile and a session that is still open. A false
            // result alone doesn't cause the second try; _saveFailed has to be set too.
            if (_imported && !_sessionClosed && !SavePersonalProgress(_now) && _saveFailed) {
                // Moves the retry time to now, so the second call doesn't have to wait for a later
                // time set by the failure.
                _retryAt = _now;
                SavePersonalProgress(_now);
            }
            // Comes after the possible retry so that its write is waited for as well.
            _store->FinishWrites();
        } catch (const std::exception& error) {
            // The error is logged and goes no further, so the scene and the subscription are still
            // released below.
            _session.LogWarning(std::string("[PersonalSave] Final save failed: ") + error.what());
        }
    }
    UnbindScene();
    _completed = {};
}

void PersonalProgressWiring::Tip(std::string_view text, Ui::UiTipKind kind) {
    if (text.empty()) {
        return;
    }
    // Raised before the UI is looked up, so listeners hear of the tip even when no scene is bound.
    // Empty text reaches neither.
    _tipShown.Raise(text, kind);
    if (auto* ui = _uiRoot.Get()) {
        ui->Notify(text, kind);
    }
}

bool PersonalProgressWiring::ClientReady() const {
    const auto* client = _session.Client();
    return client != nullptr && client->IsReady();
}

// Returns false when there is no composition or client, or when the client doesn't take the
// intent. True means it was submitted; the outcome arrives later through the handler subscribed in
// Bind.
bool PersonalProgressWiring::Submit(std::uint16_t typeId, const std::string& payload) {
    const auto* composition = _session.Composition();
    return composition != nullptr && composition->Client() &&
           composition->Client()->TrySubmitIntent({typeId, PersonalProgressWire::Schema, payload});
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
