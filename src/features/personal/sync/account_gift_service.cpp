/*
 * Redeems gift codes for an account and credits the rewards to the personal progress store.
 * RedeemAsync journals an attempt, and SendAsync submits it and leaves the reply in _responses.
 * ProcessLobbyRewards saves and interprets replies through File and Parse, then lets ApplyRewards
 * credit them when the player is in the lobby and personal progress is idle; it has to be called
 * repeatedly for resends and retries to happen. Store cash takes two more steps, BindStore and
 * then ConfirmStore. _outgoing and _responses live in memory, while the journal in the store
 * outlasts the service.
 */
#include "features/personal/sync/account_gift_service.hpp"

#include <algorithm>
#include <chrono>

#include "core/crypto/random.hpp"
#include "features/personal/gifts/gift_protocol.hpp"

namespace Quorvane::Pellowick::Features::Personal::Sync {
namespace {

using Foundation::InvalidOperationError;
using Foundation::Threading::Task;
using Gifts::GiftFailureKind;
using Gifts::GiftProtocol;
using Storage::AccountGiftRecord;
using Storage::GiftJournal;
using Storage::GiftLedger;

std::string Trim(const std::string& text) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), space);
    // The backward search stops at begin, so text made only of spaces gives an empty string
    // instead of a reversed range.
    auto end = std::find_if_not(text.rbegin(), std::make_reverse_iterator(begin), space).base();
    return std::string(begin, end);
}

std::string Thousands(std::int64_t value) {
    auto digits = std::to_string(value);
    // Works from the right so that earlier insertions do not shift later positions: 1234567
    // becomes 1234,567 and then 1,234,567. A three-digit value starts at position 0 and gets no
    // comma.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
    return digits;
}

// Returns a copy, so changes to the result reach the store only when the caller saves it.
std::optional<AccountGiftRecord> Find(const std::vector<AccountGiftRecord>& records, const std::string& requestId) {
    for (const auto& record : records) {
        if (record.RequestId() == requestId) return record;
    }
    return std::nullopt;
}

}  // namespace

AccountGiftService::AccountGiftService(PersonalProgressService& personal, ClientId clientId, Submit submit,
                                       InLobby inLobby, std::string macKey, Clock clock)
    : _personal(personal),
      _clientId(std::move(clientId)),
      _submit(std::move(submit)),
      _inLobby(std::move(inLobby)),
      _macKey(std::move(macKey)),
      _clock(std::move(clock)) {
    if (!_clock) {
        _clock = [] {
            using namespace std::chrono;
            return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
        };
    }
    // The callback may run after this service is gone, so it tests its own copy of the alive flag
    // before touching any member.
    _personal.OnDispose([this, alive = _alive] {
        if (*alive) Dispose();
    });
}

// Suspended coroutines hold the same flag and check it on resuming, before they use the service
// again.
AccountGiftService::~AccountGiftService() { *_alive = false; }

bool AccountGiftService::PersonalIdle() const {
    return _personal.Ready() && !_personal.IsBusy() && !_personal.Conflict();
}

bool AccountGiftService::CanRedeem() const { return Available() && !_busy && _inLobby && _inLobby() && PersonalIdle(); }

std::vector<AccountGiftRecord> AccountGiftService::Records() { return Store().LoadGifts(); }

// Leaves out plain refusals with nothing attached. A record is shown if it has a reward, a claim,
// a store binding or a conflict, or if its outcome is a success or still unknown. The attempt
// being redeemed right now is held back unless something is attached to it.
std::vector<AccountGiftRecord> AccountGiftService::HistoryRecords() {
    std::vector<AccountGiftRecord> shown;
    for (const auto& record : Store().LoadGifts()) {
        const auto& journal = *record.Journal;
        const bool attached = record.Conflict || !record.ConflictingEvidence.empty() || journal.Reward ||
                              record.PersonalClaimed || record.StoreClaimed || record.BoundStoreKey;
        const auto kind = journal.Response ? GiftProtocol::Classify(*journal.Response).Kind : GiftFailureKind::Unknown;
        const bool open = record.RequestId() != _active.value_or("") &&
                          (kind == GiftFailureKind::None || kind == GiftFailureKind::Unknown);
        if (attached || open) shown.push_back(record);
    }
    return shown;
}

Task<void> AccountGiftService::RedeemAsync(std::string entered) {
    if (!CanRedeem()) co_return;
    const auto alive = _alive;
    // Set before the first suspension, so a second redeem started meanwhile fails CanRedeem and
    // returns.
    _busy = true;
    bool submitted = false;
    std::exception_ptr failure;
    try {
        const auto code = Trim(entered);
        const auto now = _clock();
        GiftJournal journal;
        journal.RequestId = Crypto::NewGuidHex();
        journal.PlayerId = Store().AccountId();
        journal.StoreKey = GiftLedger::AccountGiftStoreKey();
        journal.CodeHash = Shared::PersonalProgressWire::Hash(code);
        journal.RequestedUtc = now;
        // An attempt of this code that never got a reply is sent again as it was, once it has waited long enough.
        std::optional<GiftJournal> unanswered;
        for (const auto& record : Store().LoadGifts()) {
            const auto& held = *record.Journal;
            const auto out = _outgoing.find(held.RequestId);
            // The attempt must be unanswered, old enough and not being sent at this moment.
            // Reusing its request id and time makes the new submission a repeat of the same
            // request instead of a second one for the same code.
            if (!record.Conflict && held.CodeHash == journal.CodeHash && !held.Response &&
                now >= held.RequestedUtc + ResendDelaySeconds && (out == _outgoing.end() || !out->second.InFlight)) {
                unanswered = held;
            }
        }
        if (unanswered) journal = *unanswered;
        auto body = GiftProtocol::Request(_clientId(), journal.PlayerId, code, journal.RequestId, journal.RequestedUtc);
        // A new attempt is journalled before it is sent, so a crash or a lost reply still leaves a
        // record to resend or show. A reused attempt is already in the store.
        if (!unanswered) {
            AccountGiftRecord record;
            record.Journal = journal;
            Store().BeginAccountGift(record);
        }
        _active = journal.RequestId;
        _message = "兑换中…";
        // From here on an error no longer proves that the code was not redeemed, so the messages
        // below change from the error's own text to an unconfirmed result.
        submitted = true;
        _outgoing[journal.RequestId] = Outgoing{journal, std::move(body), now, false};
        co_await SendAsync(journal.RequestId);
        // The service may have been destroyed or disposed during the wait, so this is checked
        // before any member is used.
        if (!*alive || _disposed) co_return;
        ProcessLobbyRewards();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (failure && !_disposed) {
        try {
            std::rethrow_exception(failure);
        } catch (const Foundation::ArgumentError& error) {
            _message = submitted ? "兑换结果暂未确认" : error.what();
        } catch (const InvalidOperationError& error) {
            _message = submitted ? "兑换结果暂未确认" : error.what();
        } catch (...) {
            _message = submitted ? "兑换结果暂未确认" : "保存失败，请重试";
        }
    }
    _active.reset();
    _busy = false;
}

// Sends the attempt's request; the reply waits among the unfiled ones. A failed send stays for a resend.
Task<void> AccountGiftService::SendAsync(std::string requestId) {
    const auto alive = _alive;
    auto& outgoing = _outgoing.at(requestId);
    outgoing.InFlight = true;
    outgoing.SentUtc = _clock();
    // A local copy keeps the body valid during the wait, since Dispose can clear _outgoing
    // meanwhile. For the same reason the entry is looked up again afterwards instead of through
    // the earlier reference.
    const auto body = outgoing.Body;
    std::optional<std::string> reply;
    std::exception_ptr failure;
    try {
        reply = co_await _submit(body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || _disposed) co_return;
    const auto it = _outgoing.find(requestId);
    if (it == _outgoing.end()) co_return;
    if (failure) {
        // The entry stays with its new SentUtc, so ResendDue picks it up after the delay.
        it->second.InFlight = false;
        std::rethrow_exception(failure);
    }
    auto journal = it->second.Journal;
    journal.Response = std::move(reply);
    journal.ReceivedUtc = _clock();
    _outgoing.erase(it);
    _responses[requestId] = std::move(journal);
    // Clears any retry delay, so the next ProcessLobbyRewards call can file this reply at once.
    _retryAt = 0;
}

void AccountGiftService::ResendDue() {
    // Ids are collected first because SendAsync can erase entries from _outgoing, which would
    // upset a loop over it.
    std::vector<std::string> due;
    for (const auto& [id, outgoing] : _outgoing) {
        if (!outgoing.InFlight && _clock() >= outgoing.SentUtc + ResendDelaySeconds) due.push_back(id);
    }
    for (const auto& id : due) (void)SendAsync(id);
}

// Replies are filed even outside the lobby; only the crediting waits for the lobby and idle
// progress. An exception puts off the next run by three seconds.
void AccountGiftService::ProcessLobbyRewards() {
    if (_disposed || !_clientId || !_submit || _clock() < _retryAt) return;
    try {
        ResendDue();
        while (!_responses.empty()) {
            File(_responses.begin()->second);
            // Erased only after File returns, so a reply whose save failed is still there for the
            // next try.
            _responses.erase(_responses.begin());
        }
        if (!_inLobby || !_inLobby() || !PersonalIdle()) return;
        Store().MigrateLegacyGift();
        ApplyRewards();
    } catch (const std::exception&) {
        _retryAt = _clock() + 3;
        _message = "奖励暂未保存，正在重试";
    }
}

void AccountGiftService::File(const GiftJournal& reply) {
    auto record = Find(Store().LoadGifts(), reply.RequestId);
    // A late reply may belong to an attempt already archived as failed, and it must be compared
    // with the answer kept there.
    if (!record) record = Find(Store().LoadFailedGiftAttempts(), reply.RequestId);
    if (!record) {
        record.emplace();
        record->Journal = reply;
    }
    auto& journal = *record->Journal;
    // A different answer to an already answered request does not overwrite the first one; it is
    // kept as evidence and the record is marked as a conflict. An empty stored answer counts as
    // none.
    if (journal.Response && !journal.Response->empty() && journal.Response != reply.Response) {
        record->Conflict = true;
        GiftLedger::AddEvidence(record->ConflictingEvidence, Storage::GiftJson(reply));
        record->Message = "领取记录存在冲突";
    } else {
        journal.Response = reply.Response;
        journal.ReceivedUtc = reply.ReceivedUtc;
    }
    // The raw reply is saved before it is interpreted, so a failure in Parse does not lose it.
    Store().SaveAccountGiftResponse(*record);
    std::optional<AccountGiftRecord> filed;
    for (const auto& held : Store().LoadGifts()) {
        // A record with the same request id wins wherever it stands in the list; one with the same
        // code hash is used only while nothing else has matched.
        if (held.RequestId() == reply.RequestId || (!filed && held.Journal->CodeHash == reply.CodeHash)) filed = held;
    }
    if (!filed) {
        _message = GiftProtocol::Classify(reply.Response.value_or("")).Message.value_or("");
    } else if (filed->Conflict) {
        _message = "领取记录存在冲突";
    } else if (!filed->Journal->Reward && filed->Journal->Response) {
        Parse(*filed);
    }
}

// Needs a record whose Response is set. Works on its own copy and saves the result, so callers
// must fetch the record again to see the reward.
void AccountGiftService::Parse(AccountGiftRecord record) {
    auto& journal = *record.Journal;
    const auto failure = GiftProtocol::Classify(*journal.Response);
    record.Message = failure.Message;
    record.Rejected = failure.Kind == GiftFailureKind::Rejected || failure.Kind == GiftFailureKind::Retryable;
    if (failure.Kind == GiftFailureKind::None) {
        try {
            const Gifts::GiftAttempt attempt{journal.RequestId, journal.PlayerId, journal.CodeHash,
                                             journal.ReceivedUtc};
            const auto reading = GiftProtocol::Reward(*journal.Response, _clientId(), _macKey, attempt);
            // Validation comes before the journal is changed, so a bundle the store refuses leaves
            // Reward empty and the record gets a message instead.
            Store().ValidateGiftBundle(reading.Reward);
            journal.ActivityId = reading.ActivityId;
            journal.Reward = reading.Reward;
        } catch (const Gifts::UnsupportedGiftError&) {
            record.Message = "当前版本暂不支持此礼包";
        } catch (const Foundation::ArgumentError&) {
            record.Message = "兑换结果暂未确认";
        } catch (const Foundation::InvalidDataError&) {
            record.Message = "兑换结果暂未确认";
        } catch (const Foundation::OverflowError&) {
            record.Message = "兑换结果暂未确认";
        }
    }
    if (GiftLedger::CanArchive(record)) {
        Store().CompleteFailedGift(record);
    } else {
        Store().SaveAccountGift(record);
    }
    // Stops ApplyRewards from parsing the same reply on each pass when it gave no reward. The set
    // is in memory, so a new service instance tries such a reply once more.
    _parsed.insert(journal.RequestId);
    _message = record.Message.value_or("奖励待领取");
}

void AccountGiftService::ApplyRewards() {
    // Parsing and applying change the stored list, so the ids are taken first and each record is
    // fetched fresh, or skipped if it has gone.
    std::vector<std::string> ids;
    for (const auto& record : Store().LoadGifts()) ids.push_back(record.RequestId());
    for (const auto& id : ids) {
        auto record = Find(Store().LoadGifts(), id);
        if (!record || record->Conflict || record->PersonalClaimed) continue;
        try {
            if (!record->Journal->Reward && !_parsed.contains(id) && record->Journal->Response) {
                Parse(*record);
                record = Find(Store().LoadGifts(), id);
                if (!record) continue;
            }
            const auto& reward = record->Journal->Reward;
            // A false result from ApplyAccountGift leaves the message alone, so the player is told
            // of a credit only when this call made it.
            if (!reward || !Store().ApplyAccountGift(id)) continue;
            if (reward->Coupons > 0 || !reward->Outfits.empty()) {
                std::vector<std::string> parts;
                if (reward->Coupons > 0) parts.push_back("广告券 ×" + std::to_string(reward->Coupons));
                if (!reward->Outfits.empty()) parts.push_back("服装 ×" + std::to_string(reward->Outfits.size()));
                // Three coupons and one outfit read "广告券 ×3 · 服装 ×1 已到账".
                _message = parts.size() == 2 ? parts[0] + " · " + parts[1] + " 已到账" : parts[0] + " 已到账";
            } else {
                // A reward without coupons or outfits is announced as waiting, because its cash is
                // claimed through a store: 1234567 cents show as ¥12,345, with the remainder under
                // one yuan dropped.
                _message = "金币 ¥" + Thousands(reward->StoreCashCents / 100) + " 待领取";
            }
        } catch (const Foundation::ArgumentError& error) {
            // The reason is saved on this record and the loop goes on, so one refused gift does
            // not hold up the others. Other exception types leave the loop and lead to the timed
            // retry.
            record->Message = error.what();
            Store().SaveAccountGift(*record);
            _message = error.what();
        }
    }
}

AccountGiftRecord AccountGiftService::BindStore(const std::string& requestId, const std::string& storeKey,
                                                const std::string& storeTitle) {
    if (_disposed || !_personal.Ready() || _personal.Conflict()) throw InvalidOperationError("个人进度尚未就绪");
    auto record = Find(Store().LoadGifts(), requestId);
    if (record && !record->Conflict && !record->Rejected && !record->StoreClaimed && record->Journal->Reward &&
        record->Journal->Reward->StoreCashCents > 0) {
        // Binding again to the same store is allowed, so an interrupted claim can be resumed
        // there; another store is refused, which keeps the cash from being claimed in two places.
        if (record->BoundStoreKey && *record->BoundStoreKey != storeKey) {
            throw InvalidOperationError("请返回已绑定的店铺领取");
        }
        record->BoundStoreKey = storeKey;
        record->BoundStoreTitle = storeTitle;
        // The binding is saved before the record is returned, so it is on file before the caller
        // acts on it.
        Store().SaveAccountGift(*record);
        return *record;
    }
    throw InvalidOperationError("该奖励暂不可领取");
}

void AccountGiftService::ConfirmStore(const std::string& requestId, const std::string& storeKey) {
    if (_disposed) return;
    auto record = Find(Store().LoadGifts(), requestId);
    // BoundStoreKey is optional and an empty one equals no key, so a gift that was not bound first
    // is refused here too.
    if (!record || record->Conflict || record->BoundStoreKey != storeKey) {
        throw InvalidOperationError("礼包绑定需要核对");
    }
    record->Message.reset();
    // Once saved, this flag makes BindStore refuse the gift, which ends the cash claim.
    record->StoreClaimed = true;
    Store().SaveAccountGift(*record);
    _message = "金币已到账";
}

void AccountGiftService::Dispose() {
    if (_disposed) return;
    // Set before the maps are cleared. A send that resumes later sees the flag and drops its
    // reply, while the journalled attempt stays in the store.
    _disposed = true;
    _responses.clear();
    _outgoing.clear();
}

}  // namespace Quorvane::Pellowick::Features::Personal::Sync
