// The controller's home coupons: the account checks, the coupons and home video of the current account, the
// welfare panel, the advert round, the receipt scan and the claim of a verified ticket.

#include "app/controller/zadezi_application_controller_home_coupons.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "app/controller/zadezi_application_controller.hpp"
#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "features/rewarded_ads/integration/ad_reward_receipts.hpp"
#include "presentation/ui/type_names.hpp"

namespace Quorvane::Pellowick::App::Controller {

namespace Ads = Features::RewardedAds;
using Ads::Shared::AdCouponProfile;
using Ads::Shared::AdRewardRecoveryReceipt;

namespace {

// "N0": the whole number with thousands separators.
std::string HomeCouponThousands(std::int64_t value) {
    const bool negative = value < 0;
    std::string digits = std::to_string(value);
    // The sign is taken off before grouping, or -123 would become "-,123". Working on the text
    // also avoids negating the smallest 64-bit value.
    if (negative) digits.erase(0, 1);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: "1234567" gets
        // one before index 1 (6 left) and one before index 4 (3 left), giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
        grouped.push_back(digits[i]);
    }
    return negative ? "-" + grouped : grouped;
}

}  // namespace

bool ZadEziApplicationController::LobbyAdBusy() const { return _homeCoupons && _homeCoupons->LobbyAdBusy(); }

ZadEziHomeCoupons::ZadEziHomeCoupons(ZadEziApplicationController& controller)
    : _controller(controller), _adSession(Crypto::NewGuidHex()) {}

ZadEziHomeCoupons::~ZadEziHomeCoupons() {
    *_alive = false;
    // The subscriptions go first so the panel can no longer call in, and the video goes before the
    // coupons its answers would refresh. The panel itself is not closed here.
    _welfareHandlers.clear();
    _video.reset();
    _coupons.reset();
}

void ZadEziHomeCoupons::Configure(ZadEziHomeCouponServices services) {
    // The old coupons and video were made by the old services, so they are dropped before those
    // are replaced.
    DisposeLobbyCoupons();
    _services = std::move(services);
}

// ---- the account ----

std::shared_ptr<Features::Personal::Sync::PersonalProgressService> ZadEziHomeCoupons::CurrentService() const {
    // Another kind of account, or none, gives a null service, which the checks below treat as not
    // being signed in for coupons.
    const auto* account = dynamic_cast<const ZadEziPersonalProgressAccount*>(_controller.PersonalAccount());
    return account != nullptr ? account->Service() : nullptr;
}

bool ZadEziHomeCoupons::HomeAccountActive() const {
    const auto& c = _controller;
    if (c.IsDisposed() || c.IsClosing() || c.LoggingOut() || c.LoginBusy() || c.IsTransitionInProgress() ||
        c.PlayAccessEnding()) {
        return false;
    }
    // When this callback is set it decides alone and the controller's sources are not asked.
    if (_services.GameplayActive) {
        if (_services.GameplayActive()) return false;
    } else {
        const auto& sources = _controller.ServiceSources();
        if ((sources.GameplayPresentationActive && sources.GameplayPresentationActive()) ||
            (sources.GameplayLoadStarted && sources.GameplayLoadStarted())) {
            return false;
        }
    }
    const auto service = CurrentService();
    return c.AccountReady() && service && !service->InRoom();
}

bool ZadEziHomeCoupons::HomeAccountReady() const {
    if (!HomeAccountActive()) return false;
    // Not null here: HomeAccountActive has just required a service.
    const auto service = CurrentService();
    return service->Ready() && !service->IsBusy() && !service->Conflict() &&
           !service->Store().LoadPendingOperation();
}

std::int64_t ZadEziHomeCoupons::HomeUtc() const {
    if (_services.UtcNow) return _services.UtcNow();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Counting the waiting ticket as busy stops a second advert or a milestone claim from starting
// before the first reward is stored.
bool ZadEziHomeCoupons::LobbyAdBusy() const { return (_video && _video->Busy()) || _verifiedTicket.has_value(); }

std::string ZadEziHomeCoupons::AccountId() const { return _account ? _account->AccountId() : std::string(); }

std::optional<AdCouponProfile> ZadEziHomeCoupons::StoredCoupons() const {
    // Needs `_coupons`. A player without stored coupons gets a new profile, so the result holds a
    // value whenever this returns; ClaimVerified relies on that.
    const auto profile = _coupons->Store().Load();
    return profile.Coupons ? *profile.Coupons : AdCouponProfile::New(profile.PlayerId);
}

// ---- the coupons ----

bool ZadEziHomeCoupons::EnsureLobbyCoupons() {
    if (!HomeAccountReady() || !HomeCouponSource()) return false;
    auto service = CurrentService();
    // The same service object keeps its coupons; a different one, as after a change of account,
    // has everything rebuilt.
    if (_coupons && _account == service) return true;
    DisposeLobbyCoupons();
    // Holding the service keeps its store alive for the coupons made over it on the next line.
    _account = service;
    _coupons = _services.CreateLobbyCoupons(service->Store());
    if (!_coupons) {
        _account.reset();
        return false;
    }
    const auto wardrobe = _services.LobbyWardrobeRules ? _services.LobbyWardrobeRules() : nullptr;
    // Both lists get one entry for each milestone, even without an outfit, because the panel
    // matches them by index.
    for (const auto& row : _coupons->Rules().Data().MilestoneRewards) {
        const auto* outfit = wardrobe && !row.OutfitId.empty() ? wardrobe->Find(row.OutfitId) : nullptr;
        _rewardIcons.push_back(!row.OutfitId.empty() && _services.OutfitThumbnail ? _services.OutfitThumbnail(row.OutfitId)
                                                                                  : std::string());
        _rewardRarities.push_back(outfit != nullptr ? outfit->Rarity : 0);
    }
    // Without a video factory the coupons still work: balance and milestones remain, and the
    // advert paths return early on the null `_video`.
    if (_services.CreateHomeVideo) {
        _video = _services.CreateHomeVideo(
            [account = service->AccountId(), session = _adSession](const Ads::Shared::RewardedAdTicket& ticket) {
                return AdRewardRecoveryReceipt::Context(&ticket, account, LobbyCouponRewards::Scope(), session, 0);
            });
    }
    return true;
}

void ZadEziHomeCoupons::DisposeLobbyCoupons() {
    // The order follows the dependencies: the panel's handlers, the video, the coupons, then the
    // service whose store the coupons use. A verified ticket not yet claimed is forgotten without
    // its receipt being acknowledged.
    UnbindHomeWelfare();
    _video.reset();
    _coupons.reset();
    _account.reset();
    _rewardIcons.clear();
    _rewardRarities.clear();
    _verifiedTicket.reset();
    _verifiedUntil = 0;
}

// ---- the panel and the lobby view ----

void ZadEziHomeCoupons::OpenLobbyCoupons() {
    try {
        if (_controller.IsTransitionInProgress() || !EnsureLobbyCoupons()) return;
        if (_services.PrepareGameInput) _services.PrepareGameInput();
        auto panel = _services.ShowWelfare ? _services.ShowWelfare() : nullptr;
        if (panel) {
            panel->SetStorePurchasesVisible(false);
            // Reopening the same panel keeps its handlers; subscribing again would make one press
            // earn twice.
            if (panel != _welfare) {
                UnbindHomeWelfare();
                _welfare = panel;
                _welfareHandlers.push_back(_welfare->EarnRequested.Subscribe([this] { EarnHomeCoupon(); }));
                _welfareHandlers.push_back(
                    _welfare->MilestoneRequested.Subscribe([this](std::size_t index) { ClaimHomeMilestone(index); }));
            }
        }
        // Also runs when no panel could be shown, so the lobby balance is still brought up to
        // date.
        RefreshHomeCoupons();
    } catch (...) {
        HomeCouponError(std::current_exception());
    }
}

void ZadEziHomeCoupons::UnbindHomeWelfare() {
    _welfareHandlers.clear();
    // `_welfare` is emptied before Close, so a call back into this method during closing finds
    // nothing left to close.
    if (auto panel = std::exchange(_welfare, nullptr); panel && panel->IsOpen()) panel->Close();
}

void ZadEziHomeCoupons::PresentBalance(const std::string& balance, bool earning, bool milestone) {
    if (_controller.CanPresent()) _controller.LobbyView()->PresentCoupons(balance, earning, milestone);
}

void ZadEziHomeCoupons::RefreshHomeCoupons() {
    const bool ready = Ready();
    const bool busy = LobbyAdBusy();
    // No profile is read while not ready; the balance then shows as NoBalanceText and both buttons
    // are off.
    const auto profile = ready ? StoredCoupons() : std::nullopt;
    bool claimable = false;
    if (profile) {
        for (const auto& row : _coupons->Rules().Data().MilestoneRewards) {
            const auto& claimed = profile->ClaimedMilestoneIds;
            // One reached and unclaimed milestone is enough. With 5 videos watched, a claimed row
            // at 3 and a row at 10 do not count, but an unclaimed row at 5 does.
            claimable = claimable || (profile->Watched >= row.Views &&
                                      std::find(claimed.begin(), claimed.end(), row.Id) == claimed.end());
        }
    }
    PresentBalance(profile ? HomeCouponThousands(profile->Balance) : NoBalanceText, ready && !busy,
                   ready && !busy && claimable);
    if (!_welfare || !_welfare->IsOpen() || !_coupons) return;
    HomeCouponPanelState state;
    state.Profile = profile;
    // Points into `_coupons`, so a panel must not keep it beyond the life of these coupons.
    state.Rules = &_coupons->Rules();
    state.Pending = !ready || busy;
    state.UnavailableReason = _video ? _video->UnavailableReason() : std::string();
    state.Now = HomeUtc();
    state.RewardIcons = _rewardIcons;
    state.RewardRarities = _rewardRarities;
    // A ticket still held means the video has been verified and only the saving remains.
    state.PendingText = _verifiedTicket ? SavingText : ProcessingText;
    _welfare->Present(state);
}

void ZadEziHomeCoupons::Warn(const std::string& line) const {
    const auto& log = _controller.Settings().LogError;
    if (log) {
        log(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void ZadEziHomeCoupons::Tip(const std::string& text) {
    // The notifier is preferred and the lobby view is the fallback; with neither available the
    // text is dropped.
    if (const auto& notify = _controller.Settings().NotifyTip) {
        notify(text);
    } else if (_controller.CanPresent()) {
        _controller.LobbyView()->ShowTransientError(text);
    }
}

// `error` must not be null, as it is rethrown to find its type. An InvalidOperationError carries a
// text meant for the player, while other failures show the general tip and only their type reaches
// the log.
void ZadEziHomeCoupons::HomeCouponError(const std::exception_ptr& error) {
    Warn("[LobbyCoupons] " + Ui::FullErrorTypeName(error));
    try {
        std::rethrow_exception(error);
    } catch (const Foundation::InvalidOperationError& refused) {
        Tip(refused.what());
    } catch (...) {
        Tip(UnsavedTip);
    }
}

// ---- the advert ----

void ZadEziHomeCoupons::EarnHomeCoupon() {
    try {
        if (!Ready() || LobbyAdBusy() || !_video) return;
        const auto profile = StoredCoupons();
        const auto alive = _alive;
        // On true the panel has taken over and may call the function later, perhaps after this
        // object is destroyed, hence the captured `alive`. Without a panel the advert starts
        // directly.
        if (_welfare && _welfare->ConfirmMilestoneOverflow(profile ? &*profile : nullptr, _coupons->Rules(), HomeUtc(),
                                                           [this, alive] {
                                                               if (*alive) PlayHomeAd();
                                                           })) {
            return;
        }
        PlayHomeAd();
    } catch (...) {
        HomeCouponError(std::current_exception());
    }
}

void ZadEziHomeCoupons::PlayHomeAd() {
    try {
        // Checked again because the player may confirm the warning long after EarnHomeCoupon
        // tested the same conditions.
        if (!Ready() || LobbyAdBusy() || !_video) return;
        // Asked before Reserve, so no ticket is reserved for an advert already known to be
        // unavailable.
        if (const auto reason = _video->UnavailableReason(); !reason.empty()) {
            Tip(reason);
            return;
        }
        const auto ticket = _coupons->Reserve();
        // A weak reference, so a pending advert does not keep the service of a signed-out account
        // alive.
        const std::weak_ptr<Features::Personal::Sync::PersonalProgressService> account = _account;
        const auto alive = _alive;
        const bool shown = _video->Show(ticket, [this, alive, account, id = ticket.Id](bool verified,
                                                                                       const std::string& message) {
            // `*alive` comes first, since `_controller` is reached through this object.
            if (!*alive || _controller.IsDisposed()) return;
            const auto current = CurrentService();
            if (!current || account.lock() != current) return;  // another account by now
            try {
                if (verified) {
                    // The answer only records the ticket; TickLobbyCoupons claims it. Until then
                    // LobbyAdBusy is true and the refresh below shows SavingText.
                    _verifiedTicket = id;
                    // The validity is 604,800,000 ms, that is 7 days of 86,400,000 ms, counted
                    // from this answer.
                    _verifiedUntil = HomeUtc() + VerifiedValidityMs;
                }
                if (!message.empty()) Tip(message);
                RefreshHomeCoupons();
            } catch (...) {
                HomeCouponError(std::current_exception());
            }
        });
        if (!shown) Tip(AdUnavailableTip);
        RefreshHomeCoupons();
    } catch (...) {
        HomeCouponError(std::current_exception());
    }
}

void ZadEziHomeCoupons::ClaimHomeMilestone(std::size_t index) {
    try {
        // The index comes from the panel's event, so one outside the rules is ignored.
        if (!Ready() || LobbyAdBusy() || index >= _coupons->Rules().Data().MilestoneRewards.size()) return;
        _coupons->Milestone(index);
        // Reached only when Milestone did not throw; a refusal goes to HomeCouponError instead.
        Tip(MilestoneClaimedTip);
        RefreshHomeCoupons();
    } catch (...) {
        HomeCouponError(std::current_exception());
    }
}

// ---- the periodic tick ----

void ZadEziHomeCoupons::ScanReceipts(double now) {
    if (!_receiptScan.Take(now, true) || !_services.Receipts) return;
    // Receipts older than MaximumAgeMs are not asked for.
    const auto receipts = Ads::Integration::AdRewardReceipts::Parse(
        _services.Receipts->ReadRewardReceipts(Ads::Integration::AdRewardReceipts::MaximumAgeMs));
    const auto utc = HomeUtc();
    const auto account = AccountId();
    for (const auto& receipt : receipts) {
        // A receipt is passed over at the very millisecond it expires, and also when its account,
        // scope or player is not the current one.
        if (receipt.Role != 0 || utc >= receipt.Expires() ||
            !receipt.Matches(account, LobbyCouponRewards::Scope(), _coupons->PlayerId())) {
            continue;
        }
        // The first fitting receipt wins and the scan stops, as only one ticket can be held;
        // others are left for a later scan.
        _verifiedTicket = receipt.Ticket;
        _verifiedUntil = receipt.Expires();
        return;
    }
}

void ZadEziHomeCoupons::ClaimVerified() {
    // Needs `_verifiedTicket` to be set. The copy is required because the member is cleared before
    // the method ends.
    const auto ticket = *_verifiedTicket;
    const auto before = StoredCoupons();
    const auto& claims = before->RewardClaims;
    // Looks for a stored claim made of the 32-character ticket, a colon and more. The length test
    // keeps `entry[32]` in range, so a bare 32-character entry does not match.
    const bool held = std::any_of(claims.begin(), claims.end(), [&](const std::string& entry) {
        return entry.size() > 32 && entry.compare(0, 32, ticket) == 0 && entry[32] == ':';
    });
    // Claimed before it is acknowledged, so the receipt is not given up until the reward is
    // recorded. If either call throws, the ticket stays set and a later tick tries again.
    _coupons->Claim(ticket, _verifiedUntil);
    const auto account = AccountId();
    _coupons->Acknowledge(ticket, [this, &ticket, &account] {
        return _services.Receipts && _services.Receipts->AckRewardReceipt(ticket, AdRewardRecoveryReceipt::Hash(account),
                                                                          LobbyCouponRewards::Scope());
    });
    _verifiedTicket.reset();
    _verifiedUntil = 0;
    // A ticket already among the claims was credited earlier, so its arrival is not announced
    // twice.
    if (!held) Tip(CouponArrivedTip);
}

void ZadEziHomeCoupons::TickLobbyCoupons() {
    // Ahead of the time check, so the video advances on each call and not just twice a second.
    if (_video) _video->Tick();
    const double now = _controller.Settings().RealTime();
    if (now < _refreshAt) return;
    // Set before the work and replaced in the handler below: a tick at 20.0 is followed by one at
    // 20.5, or at 23.0 after a failure.
    _refreshAt = now + TickSeconds;
    try {
        if (!HomeAccountActive()) {
            // An advert in progress keeps the coupons until it ends; only the panel goes.
            if (_video && _video->Busy()) {
                if (_welfare && _welfare->IsOpen()) _welfare->Close();
            } else {
                DisposeLobbyCoupons();
            }
            PresentBalance(NoBalanceText, false, false);
            return;
        }
        if (EnsureLobbyCoupons() && !(_video && _video->Busy())) {
            // The late-result counter is read at most once a second, about every other tick;
            // passes in between reuse the last value.
            if (now >= _notificationAt) {
                _notificationAt = now + NotificationPollSeconds;
                _notification = _services.LateResultGeneration ? _services.LateResultGeneration() : 0;
            }
            // The gate learns both counters before ScanReceipts asks it whether to scan.
            _receiptScan.Observe(_services.ForegroundGeneration ? _services.ForegroundGeneration()
                                                                : Ads::Integration::AdRewardReceipts::ForegroundGeneration(),
                                 _notification);
            // No scan while a ticket waits, since a found receipt would overwrite it.
            if (!_verifiedTicket) ScanReceipts(now);
            if (!_verifiedTicket) {
                RefreshHomeCoupons();
                return;
            }
            // A ticket found by the scan just above is claimed in the same tick.
            ClaimVerified();
        }
        // Also reached when the account is not ready or a video is playing, so the view shows the
        // disabled state.
        RefreshHomeCoupons();
    } catch (...) {
        HomeCouponError(std::current_exception());
        _refreshAt = now + FailureBackoffSeconds;
    }
}

}  // namespace Quorvane::Pellowick::App::Controller
