#pragma once

// Rewarded adverts and coupons in the running store. On the host the rewarded-ad authority (command 630, event
// 631, snapshot 632, save 170) with the store-side delegates it cannot compute: the advert clock, the income
// quote, the cash credit, the progress flush, the placements' unlock test and the plans that turn a redeemed
// coupon benefit into a change of another feature; it gives both drone authorities their coupon level, speed and
// battery, and asks for one store checkpoint per change of the advert state. Every device registers the replica
// and sends the local player's coupon requests (command 630) one at a time; a request that changes the personal
// profile is journalled in the personal file before it is sent; an accepted request is followed until its effect
// is replicated and the personal file holds it. One advert round runs from the earn button over the rewarded-video
// player: reserve, show, claim or cancel; while it runs the room's host publishes its watching notice (ephemeral
// state 1260). Rewards an earlier round could not claim are recovered from the advert process's receipts.
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/client/entry/client_entry_records.hpp"
#include "core/foundation/event.hpp"
#include "core/protocol/command_messages.hpp"
#include "engine/core/object_ref.hpp"
#include "features/rewarded_ads/integration/ad_reward_recovery.hpp"
#include "features/rewarded_ads/integration/rewarded_video.hpp"
#include "features/rewarded_ads/shared/ad_feedback.hpp"
#include "features/rewarded_ads/shared/ad_gap_telemetry.hpp"
#include "features/rewarded_ads/shared/ad_recovery_receipt.hpp"
#include "features/personal/sync/personal_operation_journal.hpp"
#include "features/rewarded_ads/client/rewarded_ad_replica.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority.hpp"
#include "features/rewarded_ads/shared/ad_coupon_rules.hpp"
#include "features/rewarded_ads/shared/rewarded_ad_wire.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_tips.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;
class IPersonalSession;

// The analytics name of a coupon action ("Reserve", "Claim", ...).
std::string_view CouponActionName(Features::RewardedAds::Shared::RewardedAdAction action);

class RewardedAdsWiring final : public IStoreDayFeatureWiring {
public:
    using Request = Features::RewardedAds::Shared::RewardedAdRequest;
    using Benefit = Features::RewardedAds::Shared::CouponBenefit;

    static constexpr std::string_view OpenFirstText = "请先开店营业";
    static constexpr std::string_view UnavailableText = "当前暂不可兑换";
    static constexpr std::string_view NotSentText = "操作未提交，请稍后重试";
    static constexpr std::string_view ReservationLostText = "广告预约已失效，请重试";
    static constexpr std::string_view CouponEarnedText = "广告券 +1";
    static constexpr std::string_view RedeemedText = "兑换成功";
    static constexpr std::string_view MilestoneClaimedText = "阶段奖励已领取";
    static constexpr std::string_view ShowFailedText = "广告暂不可用，请稍后重试。";
    static constexpr std::string_view DroppedResultText = "网络波动，本次奖励未能发放";
    static constexpr std::string_view HostWaitText = "观看期间队友会等待你";
    static constexpr std::string_view RecoveredText = "已补发上次广告奖励";
    static constexpr std::string_view GuestLateRewardText = "上次广告已完成，但原房间已离开，奖励暂无法补领";
    static constexpr std::string_view SavedPaymentUnreadText = "个人扣券记录回读失败";
    // The host repeats its watching notice this often while the advert runs, and while it does not.
    static constexpr double NoticeWatchingSeconds = 1.0;
    static constexpr double NoticeIdleSeconds = 5.0;

    explicit RewardedAdsWiring(StoreDayContext& session);
    ~RewardedAdsWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::RewardedAds; }
    // Host: the authority, its delegates, its coupon rules when the balance has them, registered with the server.
    void ConfigureAuthority() override;
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) override;
    std::vector<std::uint16_t> SaveSectionTypeIds() const override;
    // The saved advert state (170); an older save with a placed first drone keeps that drone at level 1 at least.
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) override;
    void Bind(const Runtime::RuntimeComposition& composition) override;
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    void TickPresentation(double unscaledDeltaSeconds) override;
    void Dispose() override;

    // Host: the plan a redeemed benefit needs of another feature (none: the store has nothing to do).
    std::optional<Plan> PlanCouponBenefit(const std::string& actor, Benefit benefit);
    // Host: the store progress earned so far today (accepted without change outside an open or closing day).
    Plan FlushAdProgress();
    // Host: the income an advert pays now.
    std::int64_t QuoteAuthorityAdIncome() const;
    bool IsAuthorityAdUnlocked(Features::RewardedAds::Shared::RewardedAdPlacement placement) const;
    // Host: both drones' coupon level, speed and battery from the authority. On every device (Bind) the pads'
    // unlock (the services' DroneCouponUnlocked) reads the replica's level of each drone.
    void ConnectDrones();
    // The host's checkpoint request, once per advert revision (the per-frame step calls it).
    void RequestCheckpointOnChange();
    // Host, each customer simulation step of an open day: the next customer a coupon promoted walks in once due.
    void TickPromotedCustomers();
    // Host, once the employee authority exists (the employees' configuration calls it): the employees' coupon
    // trials run on the advert clock and the store trial, and the authority prices and plans each role's trial
    // and the cashier trial through the employee authority. Nothing without either authority.
    void ConfigureCouponTrialAuthority();
    // Host, each frame while the processor is idle: one maintenance plan of the authority (an imported player's
    // claw attempt the claw authority lost, else the coupons owed back for purchases that ended without their
    // benefit, else the tickets of retired personal sessions, else the claw date),
    // queued under "claw-personal-maintenance", one at a time.
    void TickAuthorityMaintenance();
    bool MaintenancePending() const noexcept { return _couponDatePending; }

    // Sends one coupon request (command 630, schema 12); false while one is in flight, without a personal session,
    // or when it could not be journalled or sent (then nothing stays behind).
    bool SubmitCoupon(Request request);
    bool CouponRequestInFlight() const noexcept { return _gate && _gate->InFlight(); }
    // The last tip shown to the local player.
    Foundation::Event<std::string_view>& Warned() noexcept { return _warned; }
    // Every tip of this feature (warnings too), whether or not a UI root is bound.
    Foundation::Event<std::string_view, Ui::UiTipKind>& Tipped() noexcept { return _tipped; }

    // The advert player of this device (none: the earn button warns that adverts are unavailable).
    void ConfigureRewardedVideo(std::shared_ptr<Features::RewardedAds::Integration::IRewardedVideo> video);
    // The advert process's reward receipts; rewards of lost rounds are claimed from them.
    void ConfigureAdRewardReceipts(std::shared_ptr<Features::RewardedAds::Integration::IAdRewardReceiptSource> source);
    // The earn button: reserves a ticket whose advert starts once the reservation is replicated. False when
    // nothing was sent (busy, no advert available, refused).
    bool EarnCoupon();
    // Coupon actions must wait, and the text the panel shows meanwhile.
    bool CouponBusy() const;
    std::string CouponPendingLabel() const;
    // Why the advert player cannot show an advert now; empty when it can or when this device has no player.
    std::string VideoUnavailableReason() const { return _video ? _video->UnavailableReason() : std::string(); }
    // This device's advert player shows an advert now (the room's recovery waits for it to end).
    bool IsPresentingRewardedAd() const { return _video && _video->IsPresenting(); }
    // The one request the host accepted whose effect is still awaited in the replica and the personal file.
    const std::optional<Request>& AppliedCouponRequest() const noexcept { return _applied; }
    const std::optional<Features::RewardedAds::Shared::RewardedAdTicket>& VideoTicket() const noexcept {
        return _videoTicket;
    }
    // The tickets of the advert round in progress: the held video ticket, the in-flight and the applied request's.
    std::vector<std::string> RoundTickets() const {
        std::vector<std::string> tickets;
        for (const auto* ticket : {_videoTicket ? &_videoTicket->Id : nullptr, _inFlight ? &_inFlight->TicketId : nullptr,
                                   _applied ? &_applied->TicketId : nullptr}) {
            if (ticket != nullptr && !ticket->empty()) {
                tickets.push_back(*ticket);
            }
        }
        return tickets;
    }
    // A guest's view of the host's watching notice.
    bool RoomHostWatching() const noexcept { return _roomNotice.Watching(); }

    // The second drone's entry in the construction catalogue: its label ("放置"; "解锁 " or "升级 " + cost +
    // "券"; or why not), whether it can be chosen and whether choosing it places the pad.
    struct SecondDroneOfferText {
        std::string Label;
        bool Enabled = false;
        bool Place = false;
    };
    static constexpr std::string_view CouponSyncingText = "广告券正在同步，请稍后重试";
    static constexpr std::string_view AwaitCouponSyncText = "请等待个人广告券同步";
    // From the replica on any device: none without coupon rules, or while the second drone is locked and the first
    // is not at its top level or the store level does not reach the second drone's. A drone bought (level 1 or
    // above) whose pad ("drone.pad.second") is not in the scene is offered for placing.
    std::optional<SecondDroneOfferText> SecondDroneOffer() const;
    // The catalogue's purchase: warns CouponSyncingText while coupon work is busy; sends the redemption of the
    // second drone at its replicated level and quoted cost for an enabled offer that is not a placing, and warns
    // AwaitCouponSyncText when it could not be sent. Once the buyer's saved debit is confirmed the drones'
    // `SecondDronePurchased` is raised with true when the drone was just unlocked.
    void PurchaseSecondDrone();

    // Gives the advert player this session's hooks: the end of each round (CompleteAdRound), its gap events
    // (RecordAdGap) and the receipt context of a ticket (CreateAdReceiptContext). The player must not outlive
    // the session.
    void ConnectRewardedVideo(Features::RewardedAds::Integration::RewardedVideoOptions& options);
    // The advert player, once per round before it reports the result (state: its last reading of the advert
    // process, none when it read none): the analytics event "ad_stability_count"; for a terminal state the
    // event "ad_main_maps_scan" (critical with the id "ad-maps:" + a new id when the front has a critical
    // side); for a state in diagnostic mode the log line "ad-round ...". Surface counts are reported once per
    // advert main process.
    void CompleteAdRound(const std::optional<Features::RewardedAds::Integration::IsolatedAdState>& state,
                         bool verified);
    // Forwards an advert-gap event to the gap telemetry; without one logs
    // "[AdGapTelemetry] prepare-event-observer-unavailable".
    void RecordAdGap(const Features::RewardedAds::Shared::AdGapEvent& gap);
    // The advert bridge's "the room timed out while the player was away" flag, read once (null: never). A round
    // begun in a room polls it once a second until the advert ends, and warns "离开时间过长，房间可能已断开".
    void ConfigureAdRoomTimeout(std::function<bool()> consumeRoomTimeout) {
        _consumeRoomTimeout = std::move(consumeRoomTimeout);
    }
    // Installs the gap telemetry (null: none, the store's default).
    void ConfigureAdGapTelemetry(std::shared_ptr<Features::RewardedAds::Shared::IAdGapTelemetry> telemetry) {
        _gapTelemetry = std::move(telemetry);
    }
    // The receipt context the advert process keeps with the ticket's reward: the personal file's account, the
    // career store key, the personal session and the role (0 without a room, 1 when this device may claim
    // receipts itself, 2 otherwise). None without a personal file or for a malformed part.
    std::optional<std::string> CreateAdReceiptContext(const Features::RewardedAds::Shared::RewardedAdTicket& ticket) const;
    // The hash the diagnostic lines give a room session or an epoch: the SHA-256 hex of "ad-diagnostic-v1:" + value.
    static std::string AdDiagnosticHash(std::string_view value);
    // The advert process's recycle reason when it is one of the known ones, else "none".
    static std::string_view SafeAdRecycleReason(std::string_view reason);

    Features::RewardedAds::Server::RewardedAdAuthority* Authority() const noexcept { return _authority.get(); }
    const std::shared_ptr<Features::RewardedAds::Client::RewardedAdReplica>& Replica() const noexcept {
        return _replica;
    }
    const std::shared_ptr<const Features::RewardedAds::Shared::AdCouponRules>& CouponRules() const noexcept {
        return _couponRules;
    }

private:
    void Completed(const Pellowick::Client::Entry::ClientCommandResultNotification& result);
    void EnsureGate();
    bool ClientReady() const;
    std::int64_t AppliedRevision() const;
    bool IsRoomHost() const;
    // This device may claim receipts itself: the store's host, alone or pinned as the room's authority.
    bool IsLocalRewardAuthority() const;
    // Host: the expiry of a receipt of the local player's own lost ticket this device may claim, else 0.
    std::int64_t ResolveAdRecovery(const std::string& actor, const std::string& ticket) const;
    void Tip(std::string_view text, Ui::UiTipKind kind);
    void Warn(std::string_view text) { Tip(text, Ui::UiTipKind::Warning); }
    // The advert round and the followed request, every frame in this order.
    void TickAdRound();
    void ObserveCouponCommit();
    // Hides the coupon panel's dialog once what it offered was redeemed, claimed or confirmed.
    void HideCouponDialog();
    bool CouponEffectVisible(const Request& applied) const;
    void FinishApplied(const Request& applied);
    bool TryConfirmSavedPurchase();
    void StartAdVideo(const Features::RewardedAds::Shared::RewardedAdTicket& ticket);
    void AdFinished(std::uint64_t round, bool verified, const std::string& message);
    void TickAdRoomNotice();
    void ObserveAdRoomNotice(const Networking::Protocol::EphemeralMessage& message);
    void TickAdRewardRecovery();
    void AckAdReward(const std::string& ticket);
    bool SavedRewardClaim(const std::string& ticket);
    // The store level the coupon quotes use (1 until the licence replica is ready).
    std::int32_t CouponStoreLevel() const;
    // The start of a round's record: the applied revision, the room, the authority epoch and, on a guest in a
    // room, whether the authority lease holds.
    void BeginAdRoundRecord();
    // On a guest whose round recorded its lease: a lapse while the advert runs marks the round's lease failed.
    void TrackAdRoundLease();
    // In a room, once a second while a round needs it: the room-timeout flag of the advert bridge.
    void PollAdRoomTimeout();
    // In a room, with gap telemetry in diagnostic mode, at most once a second: the "ad-room-sample ..." line.
    void SampleAdRoomDiagnostics();
    // The "ad-round ..." diagnostic line of a finished round.
    std::string AdRoundLine(const Features::RewardedAds::Integration::IsolatedAdState& state, bool verified,
                            bool detached) const;
    // A late receipt's report, once per ticket: the gap event "ad-late-result" and the log line "ad-late-result ...".
    void ReportLateReward(const Features::RewardedAds::Shared::AdRewardRecoveryReceipt& receipt, bool claimed,
                          std::string_view outcome);
    // The coupon profile holds a reward claim of this ticket.
    static bool HoldsRewardClaim(const std::optional<Features::Personal::Shared::AdCouponProfile>& coupons,
                                 const std::string& ticket);

    // The local player's personal session, read from the store's services at each call.
    IPersonalSession& Personal() const;

    StoreDayContext& _session;
    std::shared_ptr<Features::RewardedAds::Client::RewardedAdReplica> _replica;
    std::shared_ptr<const Features::RewardedAds::Shared::AdCouponRules> _couponRules;
    std::optional<Features::RewardedAds::Shared::RewardedAdRules> _adRules;
    // Kept until the wiring is destroyed: the server's handlers refer to it.
    std::unique_ptr<Features::RewardedAds::Server::RewardedAdAuthority> _authority;
    std::unique_ptr<Features::Personal::Sync::CouponRequestGate> _gate;
    Features::Personal::Sync::PersonalOperationJournal* _gateJournal = nullptr;
    Foundation::Subscription _completed;
    Foundation::Event<std::string_view> _warned;
    std::optional<std::uint32_t> _checkpointRevision;
    double _now = 0;

    Foundation::Event<std::string_view, Ui::UiTipKind> _tipped;
    Engine::ObjectRef<Ui::InGameUiRoot> _uiRoot;
    std::optional<Request> _inFlight;
    std::optional<Request> _applied;
    std::int64_t _appliedRevision = 0;
    std::string _awaitVideoRequest;
    std::shared_ptr<Features::RewardedAds::Integration::IRewardedVideo> _video;
    std::optional<Features::RewardedAds::Shared::RewardedAdTicket> _videoTicket;
    bool _verified = false;
    bool _finished = false;
    std::uint64_t _round = 0;         // numbers the rounds: a late answer of an older one is ignored
    double _roundStartedAt = 0;       // when the round's advert was asked for (its duration's start)
    std::string _roundSession;        // the personal session the round began in
    Features::RewardedAds::Shared::AdFeedbackQueue _adWarnings;
    Features::RewardedAds::Shared::AdRoomNoticeState _roomNotice;
    Foundation::Subscription _notices;
    std::uint64_t _noticeSequence = 0;
    double _noticeNextPulse = 0;
    std::optional<bool> _publishedWatching;
    std::shared_ptr<Features::RewardedAds::Integration::IAdRewardReceiptSource> _receipts;
    std::unique_ptr<Features::RewardedAds::Integration::AdRewardRecovery> _recovery;
    std::string _recoveryStore;       // the personal store the recovery was made for (account, store, player)
    std::string _recoveryClaim;       // ticket of a recovery claim in flight
    std::map<std::string, Features::RewardedAds::Shared::AdRewardRecoveryReceipt> _recoveryReceipts;  // by ticket
    std::set<std::string> _recoveryNotices;  // tickets the player was already told about
    Foundation::Subscription _customerTicks;
    bool _couponCustomerPending = false;  // a promoted customer's arrival is queued and not yet committed
    bool _couponDatePending = false;      // a maintenance plan is queued and not yet run
    std::set<std::string> _adRecoveryAcknowledged;  // tickets whose receipts the advert process removed
    std::map<std::string, std::string> _recoveryTriggers;  // ticket -> the reason of the scan that first found it
    std::set<std::string> _lateReported;                   // late receipts already reported
    std::set<std::string> _claimApplied;                   // claims whose "reward_applied" step was recorded
    std::set<std::string> _claimSavePending;               // claims whose "save_pending" step was recorded
    std::shared_ptr<Features::RewardedAds::Shared::IAdGapTelemetry> _gapTelemetry;
    // The round in progress as it began: applied revision (-1 without a client), room session, authority epoch,
    // and on a guest in a room whether the authority lease held (and has held since).
    std::int64_t _roundRevisionBefore = -1;
    std::string _roundRoom;
    std::uint32_t _roundEpoch = 0;
    std::optional<bool> _roundGuestLeaseOk;
    Features::RewardedAds::Shared::AdRoomDiagnosticSampler _roomSampler;
    std::function<bool()> _consumeRoomTimeout;
    bool _roomTimeoutNeedsCheck = false;  // a round began in a room: poll the timeout flag until it ends
    double _roomTimeoutNextPoll = 0;
    // Per process: the advert main process whose surface counters were reported, and how far.
    static inline std::int32_t _counterMainPid = 0;
    static inline std::int32_t _reportedSpareCount = 0;
    static inline std::int32_t _reportedBlockedCount = 0;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
