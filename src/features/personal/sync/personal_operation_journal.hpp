#pragma once

// The client's journal of personal operations: a command that spends or changes something in the player's
// personal profile is staged in the personal file before it is sent, resent with the same payload until the
// host's answer is visible, and removed when the host rejects it for good; one that starts something once (a claw
// grab) is, after a lost connection or a restart, only resolved. One coupon request is in flight at a
// time; a store purchase paid with coupons is confirmed only when the saved profile proves the debit, and is
// given up after its deadline.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "features/personal/storage/personal_progress_store.hpp"

namespace Quorvane::Pellowick::Features::Personal::Sync {

class PersonalOperationJournal {
public:
    // Seconds between resends of a pending operation.
    static constexpr double ResendSeconds = 5.0;
    static constexpr std::string_view NotSentText = "操作未提交，请稍后重试";

    // Sends an intent; false when the client entry refused it.
    using SubmitFunction = std::function<bool(std::uint16_t typeId, std::uint16_t schema, const std::string& payload)>;
    using TipFunction = std::function<void(std::string_view)>;

    // How an operation that starts something on the host once (a claw machine's grab) is settled when it may have
    // reached an earlier connection: never sent again as it was, only as the request that resolves it.
    struct Resolution {
        // The resolving request's payload for the journalled operation; none: nothing is sent.
        std::function<std::optional<std::string>(const Storage::PendingPersonalOperation&)> Payload;
        // A definitive rejection with this reason keeps the operation, as a resolution's rejection always does:
        // the host has not settled it yet.
        std::string PendingReason;
    };

    // ArgumentNullError for an empty submit.
    PersonalOperationJournal(Storage::PersonalProgressStore& store, SubmitFunction submit, TipFunction warn = {});

    // The schema an operation of this command type is sent with: 4 for 711, 717 and 718, 12 otherwise.
    static std::uint16_t SchemaFor(std::uint16_t typeId) noexcept;
    // Invalid payload (6), permission denied (7) and conflict (8) end an operation; other reasons are resent.
    static bool IsDefinitiveRejection(std::uint16_t reasonCode) noexcept;

    // Stages the operation in the personal file (the store's errors propagate) and sends it. When the client
    // entry refuses the intent the staged entry is cleared before the warning, so it is never resent; false.
    bool StageAndSubmit(const Storage::PendingPersonalOperation& operation, double now);
    // Resends the pending operation of this store (same payload) once its timer is due; the next in 5 s.
    void Tick(double now, const std::string& storeKey);
    // A command result: only one whose payload equals the pending operation's counts; a definitive rejection
    // removes the operation and shows the reason. True when it removed the operation.
    bool HandleResult(std::uint16_t typeId, std::string_view payload, std::uint16_t reasonCode,
                      std::string_view reason);
    // Re-reads the pending operation from the personal file (after the saved profile took its receipt).
    void Reload();

    // Operations of `typeId` are settled by `resolution`. Such an operation is sent as it is until the client entry
    // takes it once (then the host has it); one found in the personal file, or pending while the connection was
    // lost (`MarkDisconnected`), is from then on only resolved, in the store where it began, every 5 s.
    void SetResolution(std::uint16_t typeId, Resolution resolution);
    void MarkDisconnected() noexcept;
    bool ResolutionOnly() const noexcept { return _pending.has_value() && _resolutionOnly; }

    const std::optional<Storage::PendingPersonalOperation>& Pending() const noexcept { return _pending; }

private:
    const Resolution* ResolutionOf(std::uint16_t typeId) const;

    Storage::PersonalProgressStore& _store;
    SubmitFunction _submit;
    TipFunction _warn;
    std::optional<Storage::PendingPersonalOperation> _pending;
    std::map<std::uint16_t, Resolution> _resolutions;
    // The pending operation came from the file or outlived a connection; the client entry took it.
    bool _resolutionOnly = false;
    bool _admitted = false;
    double _retryAt = 0;
};

// The coupon requests of one player (command 630): one in flight at a time, personal ones journalled first.
class CouponRequestGate {
public:
    static constexpr std::uint16_t CommandTypeId = 630;
    static constexpr double PurchaseSeconds = 30.0;
    static constexpr std::string_view PurchaseExpiredText = "本次购买未完成，请重新选择";

    struct Request {
        std::string RequestId;
        std::int32_t Action = 0;
        std::string Payload;  // the request's JSON
        // The next operation sequence for a request that changes the personal profile (redeem, milestone).
        std::optional<std::uint64_t> Sequence;
        std::string StoreKey;
        bool NeedsSavedPayment = false;
    };

    CouponRequestGate(PersonalOperationJournal& journal, PersonalOperationJournal::SubmitFunction submit,
                      PersonalOperationJournal::TipFunction warn = {});

    bool InFlight() const noexcept { return _inFlight.has_value(); }
    const std::optional<Request>& Purchase() const noexcept { return _purchase; }

    // False while a request is in flight, when staging failed or the client entry refused the intent (then
    // nothing stays journalled and the player is warned "操作未提交，请稍后重试").
    bool Submit(const Request& request, double now);
    // The host's answer to the request in flight (others are ignored); true when it was that request's.
    bool HandleResult(const std::string& requestId, std::int32_t action, bool rejected, std::string_view reason);
    // Sends the confirmation of the held purchase when the saved profile holds its receipt with the purchase
    // request's fingerprint; false (nothing sent) otherwise.
    bool TryConfirmPurchase(const Shared::PersonalProgressProfile& saved, const Request& confirmation);
    // Confirmed by the host: the deadline ends.
    void PurchaseConfirmed() { _purchase.reset(); }
    // An unconfirmed purchase is given up at its deadline with "本次购买未完成，请重新选择".
    void Tick(double now);

private:
    PersonalOperationJournal& _journal;
    PersonalOperationJournal::SubmitFunction _submit;
    PersonalOperationJournal::TipFunction _warn;
    std::optional<Request> _inFlight;
    std::optional<Request> _purchase;
    double _purchaseDeadline = 0;
};

}  // namespace Quorvane::Pellowick::Features::Personal::Sync
