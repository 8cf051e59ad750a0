#pragma once

// Personal progress in the running store. On the host the personal progress authority (commands 710, 711, 716,
// 717, 718, snapshot 713, save 230) over the wardrobe rows and the store balance's career row: it imports the
// profiles players bring, hands their wardrobes and coupons to the wardrobe and rewarded-ad authorities, credits
// the labour seven authorities report, shapes every player's restocking by its career, and joins the store's plan
// augmenter chain after the employees. On every device the replica and the local player's personal file: a
// personal session is opened in the file, the profile is uploaded in pieces of 1,024 characters (one in flight)
// and imported, the replicated profile is written back to the file once per revision with its new career tiers
// and outfit rewards announced, and the staged personal operation is resent until its receipt is saved. Career
// training with a coupon is one such operation. Leaving settles the session (polled, at most 5 s) and ends it in
// the file; staying after all lets it go on. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/rows/wardrobe_rows.hpp"
#include "core/client/entry/client_entry_records.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "features/inventory/shared/inventory_stocking_profile.hpp"
#include "features/personal/client/personal_progress_replica.hpp"
#include "features/personal/server/personal_catalog.hpp"
#include "features/personal/server/personal_progress_authority.hpp"
#include "features/personal/shared/career_growth_rules.hpp"
#include "features/personal/shared/wire_records.hpp"
#include "features/personal/storage/personal_progress_store.hpp"
#include "features/personal/sync/personal_operation_journal.hpp"
#include "features/personal/sync/personal_progress_service.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/personal_session.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;
class WardrobeWiring;

// The profile cut into the pieces of one upload (command 716): one per started 1,024 characters of the encoded
// profile, each with the upload's id, the checksum of the whole text and the count.
std::vector<Features::Personal::Shared::PersonalProgressChunk> PersonalUploadChunks(std::string_view encoded,
                                                                                   const std::string& uploadId);

class PersonalProgressWiring final : public IStoreDayFeatureWiring, public IPersonalSession {
public:
    using Profile = Features::Personal::Shared::PersonalProgressProfile;
    using Store = Features::Personal::Storage::PersonalProgressStore;

    static constexpr std::size_t CareerCacheEntries = 128;
    static constexpr double RefusedIntentRetrySeconds = 2.0;
    static constexpr double SaveRetrySeconds = 3.0;
    // Step names of the personal session, shown before "失败：".
    static constexpr std::string_view ReadStep = "读取个人资料";
    static constexpr std::string_view ContinueStep = "恢复本次广告结算";
    static constexpr std::string_view OpenStep = "开启个人会话";
    static constexpr std::string_view ImportStep = "导入个人资料";
    static constexpr std::string_view MissingFileText = "找不到个人进度文件或目录，请返回大厅重试";
    static constexpr std::string_view FailedSuffix = "失败：";
    static constexpr std::string_view IdentityText =
        "个人进度与当前联机身份不一致，原档已保留，请返回大厅重新登录";
    static constexpr std::string_view LiveStoreText = "Cannot replace a live personal store.";
    static constexpr std::string_view UnsafeDepartureText = "个人进度尚未安全保存，请重试";
    // The legacy drone refund credited when the session opened: prefix + coupons + suffix.
    static constexpr std::string_view DroneRefundPrefix = "无人机调价，已退回 ";
    static constexpr std::string_view DroneRefundSuffix = " 张广告券";
    static constexpr std::string_view StagingFailedText = "个人进度暂时无法保存，请稍后重试";
    static constexpr std::string_view SaveFailedText = "个人进度保存失败，已暂停消费，正在重试";
    static constexpr std::string_view OtherStoreOperationText = "上一家店的个人操作尚待确认，请返回该店完成恢复";
    static constexpr double OtherStoreNoticeSeconds = 30.0;
    // Career training: the success tip is prefix + experience + " XP" once the saved profile holds the receipt.
    static constexpr std::string_view TrainedPrefix = "职业培养 +";
    static constexpr std::uint16_t TrainingCommand = 711;

    enum class DepartureSafety { Settled = 0, Preserved = 1, Unsafe = 2 };

    // What the wardrobe panel shows of an outfit's career and whether one coupon may train it now.
    struct CareerDisplayState {
        std::optional<Features::Personal::Shared::CareerResolvedEffects> Career;  // none: no career block
        bool CanTrain = false;
        std::int32_t TrainingExperience = 0;  // what one coupon adds
        std::string BlockReason;              // empty when training is possible
    };

    explicit PersonalProgressWiring(StoreDayContext& session);
    ~PersonalProgressWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::PersonalProgress; }
    // Host: the authority with its hooks on the wardrobe and rewarded-ad authorities and the labour delegates;
    // nothing without wardrobe rows or the career row.
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // The authority's InvalidDataError for a section that does not read.
    void ValidateSavedState(const StoreCheckpointState& checkpoint) override;
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    bool AugmentsPlans() const noexcept override { return _authority != nullptr; }
    // The plan with its personal consequences; nothing for a plan without events.
    std::optional<Plan> Augment(const Plan& plan, PlanEventDigest& events) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    // The command results and the client inventory's career stocking.
    void Bind(const Runtime::RuntimeComposition& composition) override;
    // The scene's last UI root for the tips.
    void BindScene(StoreDaySceneContext& scene) override;
    // The next ready tick starts over: a new personal session and a new upload.
    void UnbindScene() override;
    void TickPresentation(double unscaledDeltaSeconds) override;
    void Dispose() override;

    // Where the personal file lives ("PersonalProgress" below it) when no account store is given; without either
    // the store runs without a personal session on this device. `protection` null: the game's save protection.
    void ConfigurePersonalDirectory(
        std::filesystem::path directory,
        std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection = nullptr);
    // The account's personal file. InvalidOperationError "Cannot replace a live personal store." once imported.
    void ConfigureAccountPersonalStore(std::shared_ptr<Features::Personal::Sync::PersonalProgressService> service);
    void ConfigurePersonalStore(std::shared_ptr<Store> store);
    // The career ledger's store key; a null or empty key is ignored.
    void ConfigureCareerStoreKey(const std::string& key);

    // The title of an outfit in the wardrobe's visual catalog (a scene asset); none: "职业" or "服装". Left empty,
    // binding a scene that holds a wardrobe catalog fills it from that catalog (and unbinding empties it again).
    std::function<std::optional<std::string>(const std::string& outfitId)> OutfitTitle;

    // The per-frame step (also run by TickPresentation), `now` in unscaled seconds.
    void Tick(double now);
    // Writes the local profile to the personal file when its revision changed; true when the file holds it.
    bool SavePersonalProgress(double now) override;
    // Tips for what a saved profile brought: new career tiers, an outfit reward, the host's notice.
    void PresentPersonalCommit(const std::optional<Profile>& before, const Profile& after);
    // A live advert round of the host that survives a short outage of its client or replica: the record the round
    // captured still names this session, store, player, authority, room and epoch (PromotionPosterWiring).
    bool CanContinueLiveHostCoupon() const;
    // Ends the personal session for leaving the room: Settled without a file, for an account's progress that never
    // entered the room (no session opened) or after EndSession; Unsafe when the profile never loaded.
    DepartureSafety PreservePersonalDeparture();
    // Settling the personal session before leaving, polled by the leave sequence (every 25 ms): Begin starts it
    // (InvalidOperationError "个人离房结算正在进行" while one runs) and leaves the claw machine the player is at;
    // each Poll saves and answers true once nothing is outstanding (no pending operation or coupon request, the
    // latest revision saved), after 5 s, on `cancelled` or when the client is gone; the session is then ended
    // (Preserve). IoError "个人进度尚未读取完成，不能确认离房结算" when loading failed, "个人进度尚未安全保存，请重试"
    // when the profile never loaded; either ends the settlement. Begin answers true when settled at once.
    bool BeginPersonalDeparture(double now);
    bool PollPersonalDeparture(double now, bool cancelled = false);
    bool DeparturePrepared() const noexcept { return _departurePrepared; }
    static constexpr double DepartureSettleSeconds = 5.0;
    static constexpr std::string_view DepartureRunningText = "个人离房结算正在进行";
    static constexpr std::string_view DepartureNotLoadedText = "个人进度尚未读取完成，不能确认离房结算";
    // The player stays after all: the departure's flags clear and the personal session goes on, so what the
    // player earns afterwards is saved again (the session the host imported is written back to the file).
    void CancelPersonalDeparture();

    // The career block of an outfit: "获得服装后可培养", "已满星", "今日培养已达 N 次", "广告券不足" or
    // "个人进度同步中" when training cannot start now.
    CareerDisplayState CareerDisplay(const std::string& outfitId);
    // One coupon of career training for the outfit (operation 711, journalled first); false when nothing was sent.
    bool TrainCareer(const std::string& outfitId);
    // The first reason training cannot start: not owned, at its top, the day's limit reached (`today` and the
    // profile's boost date are calendar day numbers), no coupon, personal progress busy; empty when it can.
    static std::string CareerBlockReason(const Profile* local, const std::string& outfitId,
                                         std::int32_t trainingExperience, std::int32_t today, std::int32_t dailyLimit,
                                         bool busy);

    // Cached career effects of an outfit at an experience; none without career rules or for an empty outfit.
    std::optional<Features::Personal::Shared::CareerResolvedEffects> ResolveCareer(const std::string& outfitId,
                                                                                  std::int32_t experience);
    std::size_t CareerCacheSize() const noexcept { return _careerEffectsCache.size(); }
    // Restocking by the player's career (1 unit, the career row's interval and no extra chance without one).
    Features::Inventory::Shared::InventoryStockingProfile StockingProfile(const std::optional<std::string>& outfit,
                                                                          std::int32_t experience);

    // Busy while the session is closed or departing, the profile is not imported, loading or saving failed, an
    // operation is pending or the client is not ready.
    bool PersonalBusy() const override;
    // The personal file's failures the session recovers from (input-output, data, compatibility, argument,
    // invalid operation, file system); the rest propagate.
    static bool PersonalFileError(const std::exception& error);
    // The local player's profile in the replica.
    std::optional<Profile> LocalProgress() const override;
    const Profile* FindLocalProgress() const override;
    // Sends a staged personal operation (journalled in the personal file first); false when nothing was sent.
    bool StagePersonalIntent(std::uint16_t typeId, const std::string& requestId, std::uint64_t sequence,
                             const std::string& payload) override;

    Features::Personal::Server::PersonalProgressAuthority* Authority() const noexcept { return _authority.get(); }
    const std::shared_ptr<Features::Personal::Client::PersonalProgressReplica>& Replica() const noexcept {
        return _replica;
    }
    const std::shared_ptr<const Features::Personal::Server::PersonalCatalog>& Catalog() const noexcept {
        return _catalog;
    }
    const std::optional<Features::Personal::Shared::CareerGrowthRules>& CareerRules() const noexcept {
        return _careerRules;
    }
    const std::string& CareerStoreKey() const noexcept override { return _careerStoreKey; }
    Store* PersonalStore() const noexcept override { return _store.get(); }
    Features::Personal::Sync::PersonalOperationJournal* Journal() const noexcept { return _journal.get(); }
    Features::Personal::Sync::PersonalOperationJournal* OperationJournal() const noexcept override {
        return Journal();
    }
    const std::optional<std::string>& SessionId() const noexcept override { return _sessionId; }
    bool Imported() const noexcept override { return _imported; }
    bool LoadFailed() const noexcept override { return _loadFailed; }
    bool SaveFailed() const noexcept override { return _saveFailed; }
    bool SessionClosed() const noexcept override { return _sessionClosed; }
    const std::optional<std::uint64_t>& SavedRevision() const noexcept { return _savedRevision; }
    // The pieces of the current upload and the next one to send.
    const std::vector<Features::Personal::Shared::PersonalProgressChunk>& UploadChunks() const noexcept {
        return _chunks;
    }
    std::size_t NextChunk() const noexcept { return _chunkIndex; }
    // The coupon view of the same import and load.
    bool CouponImported() const noexcept override { return _couponImported; }
    bool CouponLoadFailed() const noexcept override { return _couponLoadFailed; }
    // Every tip shown to the local player, whether or not a UI root is bound.
    Foundation::Event<std::string_view, Ui::UiTipKind>& TipShown() noexcept { return _tipShown; }
    // UTC milliseconds: taken once at construction, advanced by a monotonic stopwatch.
    std::int64_t AdUtcNow() const override;
    // Raised with each checkpoint request the personal authority's revision asks for (host).
    std::int64_t CheckpointRequests() const noexcept { return _checkpointRequests; }

private:
    bool HasRules() const { return _catalog != nullptr && _careerRules.has_value(); }
    bool ClientReady() const;
    bool Submit(std::uint16_t typeId, const std::string& payload);
    void Tip(std::string_view text, Ui::UiTipKind kind);
    void ResetForNewSession();
    void Project();
    void OpenSession();
    void ImportAndUpload(double now);
    void FailLoad(std::string_view step, const std::exception& error);
    // The personal file took or refused the profile write: the failure pauses spending and retries in 3 s.
    void SaveFailedAt(double now, const std::exception& error);
    // After the saved profile took the pending operation's receipt: the training's tip.
    void AnnounceConfirmed(const Features::Personal::Storage::PendingPersonalOperation& operation);
    // The legacy drone refund this device's host player brings to the session; 0 elsewhere.
    std::int32_t LegacyDroneRefund() const;
    // The pending operation of another store is not resent here: a warning every 30 s.
    void TickOtherStoreOperation(double now);
    // Writes the session the host imported (the replica's profile) back into the file after a cancelled
    // departure ended it there; true when the file holds it.
    bool ResumeSessionInFile(const Profile& local, double now);
    // Ends the settlement: Preserve, an IoError when unsafe; prepared otherwise.
    bool FinishPersonalDeparture();
    bool DepartureOutstanding();
    void Completed(const Pellowick::Client::Entry::ClientCommandResultNotification& result);
    void ConfigureLaborDelegates();
    Features::Inventory::Shared::InventoryStockingProfile AuthorityStocking(std::string_view actor);
    Features::Inventory::Shared::InventoryStockingProfile ReplicaStocking(std::string_view actor);

    StoreDayContext& _session;
    std::shared_ptr<const Features::Personal::Shared::WardrobeRules> _wardrobeRules;
    std::shared_ptr<const DataTables::CareerProgressRuleData> _careerRow;
    std::shared_ptr<const Features::Personal::Server::PersonalCatalog> _catalog;
    std::optional<Features::Personal::Shared::CareerGrowthRules> _careerRules;
    std::string _careerStoreKey;
    std::map<std::string, Features::Personal::Shared::CareerResolvedEffects> _careerEffectsCache;
    std::shared_ptr<Features::Personal::Client::PersonalProgressReplica> _replica;
    // Kept until the wiring is destroyed: the server's handlers refer to it.
    std::unique_ptr<Features::Personal::Server::PersonalProgressAuthority> _authority;

    std::optional<std::filesystem::path> _directory;
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> _protection;
    std::shared_ptr<Features::Personal::Sync::PersonalProgressService> _account;
    std::shared_ptr<Store> _store;
    std::unique_ptr<Features::Personal::Sync::PersonalOperationJournal> _journal;
    Foundation::Subscription _completed;
    Engine::ObjectRef<Ui::InGameUiRoot> _uiRoot;
    bool _titlesFromScene = false;  // OutfitTitle reads the bound scene's wardrobe catalog
    Foundation::Event<std::string_view, Ui::UiTipKind> _tipShown;

    std::optional<Profile> _loaded;
    std::optional<Profile> _presented;
    std::optional<std::string> _sessionId;
    bool _sessionClosed = false;
    bool _ready = false;
    std::vector<Features::Personal::Shared::PersonalProgressChunk> _chunks;
    std::string _uploadId;
    std::size_t _chunkIndex = 0;
    std::optional<std::string> _chunkPayload;
    std::optional<std::string> _importPayload;
    bool _importAcknowledged = false;
    std::uint32_t _importBaseline = 0;
    bool _imported = false;
    bool _loadFailed = false;
    bool _saveFailed = false;
    double _retryAt = 0;
    std::uint32_t _projectionRevision = 0xFFFF'FFFFu;
    std::optional<std::uint32_t> _checkpointRevision;
    std::optional<std::uint64_t> _savedRevision;
    bool _departurePending = false;
    bool _departurePrepared = false;
    double _departureStartedAt = 0;  // when the running settlement began
    bool _resumeInFile = false;  // a cancelled departure: the next save rewrites the session into the file
    double _otherStoreNoticeAt = 0;
    bool _couponImported = false;
    bool _couponLoadFailed = false;
    double _now = 0;
    std::int64_t _checkpointRequests = 0;
    std::int64_t _utcAtStart = 0;
    std::int64_t _steadyAtStart = 0;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
