/*
 * Carries a personal command from staging to its end: the store takes it first, the submit
 * callback sends it, Tick repeats it or its resolving request, and a rejection or a reload from
 * the store ends it. Coupon requests pass through a gate that hands those with a sequence to the
 * journal and sends the others directly. The caller drives both classes, supplying the time in
 * seconds and passing on the host's results.
 */
#include "features/personal/sync/personal_operation_journal.hpp"

#include <algorithm>
#include <utility>

#include "core/foundation/errors.hpp"
#include "features/personal/shared/wire.hpp"

namespace Quorvane::Pellowick::Features::Personal::Sync {

PersonalOperationJournal::PersonalOperationJournal(Storage::PersonalProgressStore& store, SubmitFunction submit,
                                                   TipFunction warn)
    : _store(store), _submit(std::move(submit)), _warn(std::move(warn)) {
    if (!_submit) {
        throw Foundation::ArgumentNullError("submit");
    }
    // An operation left by an earlier run is picked up here. Resolutions are looked up only when
    // needed, so registering them after construction still covers it.
    Reload();
}

std::uint16_t PersonalOperationJournal::SchemaFor(std::uint16_t typeId) noexcept {
    return typeId == 711 || typeId == 717 || typeId == 718 ? 4 : 12;
}

bool PersonalOperationJournal::IsDefinitiveRejection(std::uint16_t reasonCode) noexcept {
    return reasonCode == 6 || reasonCode == 7 || reasonCode == 8;
}

bool PersonalOperationJournal::StageAndSubmit(const Storage::PendingPersonalOperation& operation, double now) {
    // Staging precedes sending, so a crash between the two leaves an entry that can be sent again.
    // When staging fails, the operation already pending stays as it was.
    if (!_store.StageOperation(operation)) {
        return false;
    }
    _pending = operation;
    _resolutionOnly = false;
    _admitted = false;
    _retryAt = now + ResendSeconds;
    if (_submit(operation.CommandTypeId, SchemaFor(operation.CommandTypeId), operation.Payload)) {
        _admitted = true;
        return true;
    }
    // Refused before it left the device: nothing may send it later behind the player's back.
    _store.ClearPendingOperation(operation.Sequence);
    _pending.reset();
    if (_warn) {
        _warn(NotSentText);
    }
    return false;
}

void PersonalOperationJournal::Tick(double now, const std::string& storeKey) {
    if (!_pending || now < _retryAt || _pending->StoreKey != storeKey) {
        return;
    }
    // Counted from this tick, not from the missed due time: due at 5 but ticked at 60, it goes out
    // once and is next due at 65. A tick for another store returns before this, so the operation
    // stays due for its own store.
    _retryAt = now + ResendSeconds;
    const auto type = _pending->CommandTypeId;
    // A command with a resolution is not repeated once the client entry has taken it, because a
    // second copy could start the same thing twice.
    if (const auto* resolution = ResolutionOf(type)) {
        if (_resolutionOnly) {
            // Without a payload nothing is sent, and the question is asked again when the timer is
            // next due.
            if (const auto payload = resolution->Payload ? resolution->Payload(*_pending) : std::nullopt) {
                _submit(type, SchemaFor(type), *payload);
            }
        } else if (!_admitted) {
            _admitted = _submit(type, SchemaFor(type), _pending->Payload);
        }
        return;
    }
    // The outcome is not looked at: the timer brings the next attempt.
    _submit(type, SchemaFor(type), _pending->Payload);
}

bool PersonalOperationJournal::HandleResult(std::uint16_t typeId, std::string_view payload, std::uint16_t reasonCode,
                                            std::string_view reason) {
    if (!_pending || _pending->CommandTypeId != typeId || !IsDefinitiveRejection(reasonCode)) {
        return false;
    }
    if (const auto* resolution = ResolutionOf(typeId)) {
        // The resolving payload is built again and compared byte for byte, so the callback must
        // return the same text for the same operation. While resolving, a late rejection of the
        // original payload no longer matches and changes nothing.
        const auto resolving = _resolutionOnly && resolution->Payload ? resolution->Payload(*_pending) : std::nullopt;
        const bool ours = _resolutionOnly ? resolving && *resolving == payload : _pending->Payload == payload;
        if (!ours) {
            return false;
        }
        if (_resolutionOnly || reason == resolution->PendingReason) {
            // Not settled on the host yet: kept, and the player told why.
            if (_warn && !resolution->PendingReason.empty()) {
                // The player sees the registered text, even if the host rejected the resolution
                // with another reason.
                _warn(resolution->PendingReason);
            }
            return false;
        }
    } else if (_pending->Payload != payload) {
        return false;
    }
    _store.ClearPendingOperation(_pending->Sequence);
    _pending.reset();
    if (_warn && !reason.empty()) {
        _warn(reason);
    }
    return true;
}

void PersonalOperationJournal::Reload() {
    const auto before = _pending;
    _pending = _store.LoadPendingOperation();
    // With an unchanged sequence the flags survive, so a reload during a connection does not turn
    // an operation just sent into one that is only resolved.
    if (!_pending || !before || before->Sequence != _pending->Sequence) {
        // Found in the file, not staged by this journal: it may have reached an earlier connection.
        _resolutionOnly = _pending.has_value();
        _admitted = false;
    }
}

void PersonalOperationJournal::SetResolution(std::uint16_t typeId, Resolution resolution) {
    _resolutions[typeId] = std::move(resolution);
}

void PersonalOperationJournal::MarkDisconnected() noexcept {
    if (_pending) {
        // Reconnecting does not undo this; staging a new operation does, or a reload that finds
        // the entry gone. Types without a resolution ignore the flag and are resent as they are.
        _resolutionOnly = true;
    }
}

const PersonalOperationJournal::Resolution* PersonalOperationJournal::ResolutionOf(std::uint16_t typeId) const {
    const auto found = _resolutions.find(typeId);
    return found != _resolutions.end() ? &found->second : nullptr;
}

CouponRequestGate::CouponRequestGate(PersonalOperationJournal& journal, PersonalOperationJournal::SubmitFunction submit,
                                     PersonalOperationJournal::TipFunction warn)
    : _journal(journal), _submit(std::move(submit)), _warn(std::move(warn)) {
    if (!_submit) {
        throw Foundation::ArgumentNullError("submit");
    }
}

bool CouponRequestGate::Submit(const Request& request, double now) {
    if (_inFlight) {
        return false;
    }
    bool sent = false;
    // The journal gives its own warning when the client entry refuses, so the gate warns only on
    // the direct path.
    if (request.Sequence) {
        sent = _journal.StageAndSubmit({CommandTypeId, request.RequestId, request.Payload, request.StoreKey,
                                        *request.Sequence},
                                       now);
    } else {
        sent = _submit(CommandTypeId, PersonalOperationJournal::SchemaFor(CommandTypeId), request.Payload);
        if (!sent && _warn) {
            _warn(PersonalOperationJournal::NotSentText);
        }
    }
    if (!sent) {
        return false;
    }
    _inFlight = request;
    // The purchase is held apart from the request in flight because it must outlast the host's
    // answer, until it is confirmed, rejected or expired. Its deadline runs from the submission:
    // sent at 50, it expires at 80.
    if (request.NeedsSavedPayment) {
        _purchase = request;
        _purchaseDeadline = now + PurchaseSeconds;
    }
    return true;
}

bool CouponRequestGate::HandleResult(const std::string& requestId, std::int32_t action, bool rejected,
                                     std::string_view reason) {
    if (!_inFlight || _inFlight->RequestId != requestId || _inFlight->Action != action) {
        return false;
    }
    _inFlight.reset();
    if (rejected) {
        // Only a rejection of the purchase request itself drops the purchase. A rejected
        // confirmation with its own id leaves it held, so it can be confirmed again before the
        // deadline.
        if (_purchase && _purchase->RequestId == requestId) {
            _purchase.reset();
        }
        if (_warn && !reason.empty()) {
            _warn(reason);
        }
    }
    return true;
}

bool CouponRequestGate::TryConfirmPurchase(const Shared::PersonalProgressProfile& saved, const Request& confirmation) {
    if (!_purchase || _inFlight || !_purchase->Sequence) {
        return false;
    }
    const auto fingerprint = Shared::PersonalProgressWire::Hash(_purchase->Payload);
    const auto& receipts = saved.Receipts;
    // Sequence, request id and payload hash must all agree; a receipt with the right sequence but
    // another payload proves nothing.
    const bool proven = std::any_of(receipts.begin(), receipts.end(), [&](const Shared::PersonalOperationReceipt& r) {
        return r.Sequence == *_purchase->Sequence && r.RequestId == _purchase->RequestId && r.Fingerprint == fingerprint;
    });
    if (!proven ||
        !_submit(CommandTypeId, PersonalOperationJournal::SchemaFor(CommandTypeId), confirmation.Payload)) {
        return false;
    }
    // The confirmation takes the single slot, so further requests wait for its result. If sending
    // was refused, the purchase is still held and a later call may try again.
    _inFlight = confirmation;
    return true;
}

void CouponRequestGate::Tick(double now) {
    if (!_purchase || now < _purchaseDeadline) {
        return;
    }
    // Only the held purchase is dropped; a request in flight still waits for its answer, and the
    // journal keeps its own entry.
    _purchase.reset();
    if (_warn) {
        _warn(PurchaseExpiredText);
    }
}

}  // namespace Quorvane::Pellowick::Features::Personal::Sync
