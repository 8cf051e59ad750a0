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
    Reload();
}

std::uint16_t PersonalOperationJournal::SchemaFor(std::uint16_t typeId) noexcept {
    return typeId == 711 || typeId == 717 || typeId == 718 ? 4 : 12;
}

bool PersonalOperationJournal::IsDefinitiveRejection(std::uint16_t reasonCode) noexcept {
    return reasonCode == 6 || reasonCode == 7 || reasonCode == 8;
}

bool PersonalOperationJournal::StageAndSubmit(const Storage::PendingPersonalOperation& operation, double now) {
    if (!_store.StageOperation(operation)) {
        return false;
    }
    _pending = operation;
    _retryAt = now + ResendSeconds;
    if (_submit(operation.CommandTypeId, SchemaFor(operation.CommandTypeId), operation.Payload)) {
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
    _retryAt = now + ResendSeconds;
    // The outcome is not looked at: the timer brings the next attempt.
    _submit(_pending->CommandTypeId, SchemaFor(_pending->CommandTypeId), _pending->Payload);
}

bool PersonalOperationJournal::HandleResult(std::uint16_t typeId, std::string_view payload, std::uint16_t reasonCode,
                                            std::string_view reason) {
    if (!_pending || _pending->CommandTypeId != typeId || _pending->Payload != payload ||
        !IsDefinitiveRejection(reasonCode)) {
        return false;
    }
    _store.ClearPendingOperation(_pending->Sequence);
    _pending.reset();
    if (_warn && !reason.empty()) {
        _warn(reason);
    }
    return true;
}

void PersonalOperationJournal::Reload() { _pending = _store.LoadPendingOperation(); }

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
    const bool proven = std::any_of(receipts.begin(), receipts.end(), [&](const Shared::PersonalOperationReceipt& r) {
        return r.Sequence == *_purchase->Sequence && r.RequestId == _purchase->RequestId && r.Fingerprint == fingerprint;
    });
    if (!proven ||
        !_submit(CommandTypeId, PersonalOperationJournal::SchemaFor(CommandTypeId), confirmation.Payload)) {
        return false;
    }
    _inFlight = confirmation;
    return true;
}

void CouponRequestGate::Tick(double now) {
    if (!_purchase || now < _purchaseDeadline) {
        return;
    }
    _purchase.reset();
    if (_warn) {
        _warn(PurchaseExpiredText);
    }
}

}  // namespace Quorvane::Pellowick::Features::Personal::Sync
