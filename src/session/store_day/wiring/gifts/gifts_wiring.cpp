/*
 * Drives gift claims in a running store from a throttled tick. Store cash takes several ticks: a
 * claim binds the record, a command has the economy pay it, the receipt found later starts a
 * checkpoint save, and only a finished save confirms the record. The personal part follows the
 * journal in the personal file until the profile holds its receipt. Both paths report through one
 * status text, which the tick hands to the panel last. Failures keep the records, so later ticks
 * try again.
 */
#include "session/store_day/wiring/gifts/gifts_wiring.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/json/writer.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/personal/gifts/gift_protocol.hpp"
#include "features/personal/storage/personal_progress_store.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/personal_session.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/wiring/gifts/account_gift_presentation.hpp"
#include "session/store_day/wiring/gifts/gift_store_cash.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

constexpr std::string_view ConflictText = "领取记录存在冲突";
constexpr std::string_view PayingText = "金币到账中…";
constexpr std::string_view PayFailedText = "金币领取待核对，记录已保留";
constexpr std::string_view SavePendingText = "金币保存待确认，记录已保留";
constexpr std::string_view PaidText = "金币已到账";
constexpr std::string_view UnconfirmedText = "兑换结果暂未确认";
constexpr std::string_view OtherStoreText = "请返回领取礼包时的店铺完成到账";

// The start is captured by value, so the clock counts seconds from its creation and does not
// follow changes of the system time.
GiftsWiring::Clock SteadyClock() {
    const auto start = std::chrono::steady_clock::now();
    return [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
}

}  // namespace

// The Personal hooks look up the session's services at each call and not here, so they follow its
// current state. They and VerifiedGift capture this wiring.
GiftsWiring::GiftsWiring(StoreDayContext& session, Clock clock)
    : _session(session), _clock(clock ? std::move(clock) : SteadyClock()) {
    _session.Services().VerifiedGift = [this](const std::string& giftId) { return VerifiedGift(giftId); };
    Personal.Busy = [this] { return _session.Services().Personal().PersonalBusy(); };
    Personal.Imported = [this] { return _session.Services().Personal().Imported(); };
    Personal.Departing = [this] { return _session.Services().Personal().SessionClosed(); };
    Personal.CareerStoreKey = [this] { return _session.Services().Personal().CareerStoreKey(); };
    // No local profile gives no value, which differs from a profile with an empty receipt list.
    Personal.ProfileGiftReceipts = [this]() -> std::optional<std::vector<std::string>> {
        const auto profile = _session.Services().Personal().LocalProgress();
        return profile ? std::optional(profile->GiftReceipts) : std::nullopt;
    };
    Personal.SaveProfile = [this](double now) { return _session.Services().Personal().SavePersonalProgress(now); };
    Personal.PersonalFile = [this] { return _session.Services().Personal().PersonalStore(); };
}

// The callback captures this object, so it must not stay in the services after the wiring is gone.
GiftsWiring::~GiftsWiring() { _session.Services().VerifiedGift = nullptr; }

// Until a save function is given, CanClaim is false and TickStoreGifts pays nothing, since a
// payment could not be confirmed.
void GiftsWiring::ConfigureGiftCheckpoint(std::string storeTitle, SaveCheckpoint save) {
    _storeTitle = std::move(storeTitle);
    _save = std::move(save);
}

bool GiftsWiring::IsHost() const { return _session.StoreDayAuthority() != nullptr; }

bool GiftsWiring::CanClaim() const { return !PersonalBusy() && IsHost() && _save && !_confirming; }

// Answers only for the reward that TickPersonalClaim last put in _verified; any other id gets
// none.
std::optional<GiftsWiring::Reward> GiftsWiring::VerifiedGift(const std::string& giftId) const {
    return _verified && _verified->Id == giftId ? _verified : std::nullopt;
}

// The status and the event come first and do not depend on a scene; the notification is added only
// where the game UI exists.
void GiftsWiring::Succeed(std::string text) {
    _status = std::move(text);
    _succeeded.Raise(_status);
    if (auto* scene = _session.Scene()) {
        if (auto* ui = scene->GameplayScene().FindLastComponent<Ui::InGameUiRoot>()) {
            ui->Notify(_status, Ui::UiTipKind::Success);
        }
    }
}

void GiftsWiring::FollowTitle() {
    if (!(Personal.Imported && Personal.Imported())) {
        return;
    }
    // A missing title keeps the last known one.
    if (auto title = _session.Services().Title()) {
        _storeTitle = std::move(*title);
    }
}

// Order matters: the panel is bound first, a pending save is polled before new payments are
// considered, and the panel is filled last so that it shows the result of this tick.
void GiftsWiring::TickGifts() {
    if (_disposed || Now() < _tickAt) {
        return;
    }
    _tickAt = Now() + TickSeconds;
    Settings::SettingsPanelView* panel = nullptr;
    if (FindPanel) {
        panel = FindPanel();
    } else if (auto* scene = _session.Scene(); scene != nullptr && scene->EngineInstance().HasDisplay()) {
        // A program with no display shows no settings panel: its scene is not walked for one.
        panel = scene->GameplayScene().FindLastComponent<Settings::SettingsPanelView>();
    }
    // The old subscription is dropped before the new panel is bound, so claims arrive from one
    // panel only.
    if (panel != _view.Get()) {
        UnbindGifts();
        if (panel != nullptr) {
            _view = Engine::ObjectRef(panel);
            _claim = panel->GiftClaimRequested().Subscribe([this](const std::string& id) { ClaimStoreGift(id); });
        }
    }
    FollowTitle();
    PollConfirmation();
    TickStoreGifts();
    TickPersonalClaim();
    AccountGiftPresentation::Present(_view.Get(), _gifts && _gifts->Available() ? _gifts.get() : nullptr, false,
                                     StoreKey(), _storeTitle, CanClaim(), _status);
}

// Moves the journaled gift one step on: refused, unconfirmed, credited, or ready to be credited.
// Without an imported profile or an available service the journal is left alone.
void GiftsWiring::TickPersonalClaim() {
    auto* file = Personal.PersonalFile ? Personal.PersonalFile() : nullptr;
    if (file == nullptr || !_gifts || !_gifts->Available() || !(Personal.Imported && Personal.Imported())) {
        return;
    }
    try {
        auto journal = file->LoadGift();
        if (!journal) {
            return;
        }
        if (!journal->Reward) {
            if (journal->Response) {
                using Features::Personal::Gifts::GiftProtocol;
                // Returning after a refusal keeps its text from being replaced by the unconfirmed
                // text below.
                if (const auto rejection = GiftProtocol::Rejection(*journal->Response)) {
                    // Only a known refusal frees the claim; a reply this version cannot place (or one to retry)
                    // may stand for a redeemed gift, so its journal stays.
                    if (GiftProtocol::Classify(*journal->Response).Kind ==
                        Features::Personal::Gifts::GiftFailureKind::Rejected) {
                        file->SaveGift(std::nullopt);
                    }
                    _status = *rejection;
                    return;
                }
            }
            // The reply is verified by the lobby's gift service, which holds the key; the store never credits an
            // unverified reward.
            _status = UnconfirmedText;
            return;
        }
        const auto& reward = *journal->Reward;
        const auto receipts = Personal.ProfileGiftReceipts ? Personal.ProfileGiftReceipts() : std::nullopt;
        // A receipt in the profile means the reward has been credited. The journal is cleared only
        // after the profile is saved and the receipt is read back from the file; until then it
        // stays, and the next tick repeats the check.
        if (receipts && std::find(receipts->begin(), receipts->end(), reward.Id) != receipts->end()) {
            if (!(Personal.SaveProfile && Personal.SaveProfile(Now()))) {
                return;
            }
            const auto saved = file->Load().GiftReceipts;
            if (std::find(saved.begin(), saved.end(), reward.Id) == saved.end()) {
                return;
            }
            file->SaveGift(std::nullopt);
            _verified.reset();
            Succeed("领取成功" + (reward.Coupons >= 1 ? " · 广告券 +" + std::to_string(reward.Coupons)
                                                    : std::string(" · 服装已入衣柜")));
            return;
        }
        // Tested after the receipt, so a credited gift can be finished in any store, while one not
        // yet credited has to wait for the store its journal names.
        if (journal->StoreKey != StoreKey()) {
            _status = OtherStoreText;
            return;
        }
        // From here VerifiedGift answers for this id, until the receipt has been saved.
        _verified = reward;
    } catch (const Foundation::ArgumentError& error) {
        _status = error.what();
    } catch (const Foundation::InvalidOperationError& error) {
        _status = error.what();
    } catch (const Foundation::InvalidDataError& error) {
        _status = error.what();
    } catch (const Foundation::IoError& error) {
        _status = error.what();
    }
}

// The economy asks this for the amount, so the payment rests on the account's records and not on
// the command. No value means no payment: for another player, before the import, while leaving, or
// with a save conflict open.
std::optional<std::int64_t> GiftsWiring::ResolveGiftCash(std::string_view actor, std::string_view giftId) {
    if (!_gifts || actor.empty() || actor != _session.LocalPlayerId() || !(Personal.Imported && Personal.Imported()) ||
        (Personal.Departing && Personal.Departing())) {
        return std::nullopt;
    }
    try {
        if (_gifts->PersonalConflict()) {
            return std::nullopt;
        }
        return GiftStoreCash::Resolve(_gifts->Records(), giftId, StoreKey());
    } catch (const std::exception&) {
        return std::nullopt;  // records that cannot be read pay nothing
    }
}

// Makes at most one payment step per attempt and does nothing while a confirmation runs, so one
// gift is saved and confirmed before the next is paid.
void GiftsWiring::TickStoreGifts() {
    auto* economy = _session.EconomyAuthority();
    if (!_gifts || PersonalBusy() || !IsHost() || !_save || economy == nullptr || _confirming || Now() < _retryAt) {
        return;
    }
    // Set before the work, so an attempt that fails or throws waits as well.
    _retryAt = Now() + RetrySeconds;
    // Has to be in place before the command is sent, because the economy resolves the amount
    // through it.
    economy->SetResolveGiftCash(
        [this](std::string_view actor, std::string_view giftId) { return ResolveGiftCash(actor, giftId); });
    try {
        auto records = _gifts->Records();
        const std::string key = StoreKey();
        // Store cash bound before each store had its own key is this store's now, once.
        for (std::size_t moved = 0; moved < records.size(); ++moved) {
            // The pointer refers to the list that is read again below, so the record is copied
            // before it is changed. The loop counter bounds the passes by the number of records.
            const auto* earlier = GiftStoreCash::BoundUnderEarlierSharedKey(records, key);
            if (earlier == nullptr) break;
            auto rebound = *earlier;
            rebound.BoundStoreKey = key;
            _gifts->SaveAccountGift(rebound);
            records = _gifts->Records();
        }
        const bool receiptsFull = economy->GiftReceiptCount() >= Features::Economy::Server::EconomyAuthorityRuntime::MaximumGiftReceipts;
        // Marking the record as a conflict also takes it out of later searches, so one attempt
        // marks one record and the next can find another.
        if (const auto* unbacked = GiftStoreCash::UnbackedClaim(
                records, key, [economy](std::string_view id) { return economy->HasGiftReceipt(id); }, receiptsFull)) {
            auto marked = *unbacked;
            marked.Message = std::string(ConflictText);
            marked.Conflict = true;
            _gifts->SaveAccountGift(marked);
            _status = ConflictText;
        }
        const auto* next = GiftStoreCash::NextToPay(records, key);
        if (next == nullptr) {
            return;
        }
        const std::string id(GiftStoreCash::RewardId(*next));
        // The receipt shows that the economy has already paid this gift while its record is still
        // open. It goes on to saving and confirming instead of being paid again.
        if (economy->HasGiftReceipt(id)) {
            StartConfirmation(*next);
            return;
        }
        const auto* composition = _session.Composition();
        const auto& client = composition != nullptr ? composition->Client() : nullptr;
        Json::Writer payload;
        // The command carries the reward id alone; the amount comes from ResolveGiftCash.
        payload.String(id);
        if (!client || !client->TrySubmitIntent({GiftCashCommand, GiftCashSchema, payload.Take()})) {
            throw Foundation::InvalidOperationError("The gift cash was not sent.");
        }
        // Sending is not yet payment: a later attempt looks for the receipt and goes on from
        // there.
        _status = PayingText;
    } catch (const std::exception&) {
        _status = PayFailedText;
    }
}

// Saves the store before the record is marked as claimed. In the other order, losing the unsaved
// store would lose the cash while the record says it was paid.
void GiftsWiring::StartConfirmation(const IAccountGifts::Record& record) {
    try {
        auto save = _save(std::string(GiftStoreCash::RewardId(record)));
        if (!save.IsValid()) {
            throw Foundation::InvalidOperationError("No checkpoint save was started.");
        }
        _confirming = Confirmation{std::move(save), Now() + ConfirmSeconds, record.RequestId()};
    } catch (const std::exception&) {
        _status = SavePendingText;
        return;
    }
    // Polled at once, so a save that is already complete confirms in the same tick.
    PollConfirmation();
}

void GiftsWiring::PollConfirmation() {
    if (!_confirming || _disposed) {
        return;
    }
    auto& confirming = *_confirming;
    if (!confirming.Save.IsCompleted()) {
        // Giving up only stops the waiting; the record stays open.
        if (Now() >= confirming.Deadline) {
            _confirming.reset();
            _status = SavePendingText;
            _retryAt = Now() + RetrySeconds;  // the next attempt finds the receipt and confirms again
        }
        return;
    }
    // Moved out and cleared first, so every path below leaves no confirmation pending and the next
    // attempt is not blocked.
    const auto done = std::move(*_confirming);
    _confirming.reset();
    try {
        // The result is read only after the save is known to have succeeded; a save that completes
        // with false also counts as not saved.
        if (!done.Save.IsCompletedSuccessfully() || !done.Save.Result()) {
            _status = SavePendingText;
            _retryAt = Now() + RetrySeconds;
            return;
        }
        // If this throws, the record is still unclaimed and the receipt exists, so a later attempt
        // saves and confirms again without paying twice.
        _gifts->ConfirmStore(done.RequestId, StoreKey());
    } catch (const std::exception&) {
        _status = SavePendingText;
        _retryAt = Now() + RetrySeconds;
        return;
    }
    Succeed(std::string(PaidText));
}

// Only binds the record to this store; the payment follows from TickStoreGifts. CanClaim is asked
// again because the panel's button may date from an earlier tick.
void GiftsWiring::ClaimStoreGift(const std::string& requestId) {
    if (!_gifts || !CanClaim()) {
        return;
    }
    try {
        _gifts->BindStore(requestId, StoreKey(), _storeTitle);
        // Lifts the waiting time, so the next tick can start paying at once.
        _retryAt = 0;
    } catch (const std::exception& error) {
        _status = error.what();
    }
}

void GiftsWiring::UnbindGifts() {
    if (auto* panel = _view.Get()) {
        _claim = {};
        // Leaves the old panel showing the tab as unavailable and busy, with no status text.
        panel->PresentGift(false, true, "");
    }
    _claim = {};
    _view = {};
}

// The flag is set first, so later ticks and polls return at once. A running confirmation is
// dropped without marking its record as claimed.
void GiftsWiring::Dispose() {
    _disposed = true;
    _confirming.reset();
    UnbindGifts();
    if (auto* economy = _session.EconomyAuthority()) {
        // The resolver captures this wiring, so the economy must not keep it.
        economy->SetResolveGiftCash({});
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
