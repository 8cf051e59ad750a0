/*
 * Turns a tap on the buy button into at most one open request and matches the reply to it.
 * Purchase refuses while an id is held, then asks for a block reason, then compares the number
 * with the next expansion, and only after that stores an id and sends. OnCompleted, subscribed in
 * the constructor, frees the slot when the result carries that same id. The stored id is thus both
 * the in-flight flag and the key for the reply.
 */
#include "features/construction/session/construction_expansion_purchase_flow.hpp"

#include <random>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Construction::Session {
namespace {

// Sixteen digits use up one 64-bit draw at four bits each, so the 32 digits take two draws, at i =
// 0 and i = 16.
std::string RandomRequestId() {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    static constexpr char Digits[] = "0123456789abcdef";
    std::string id(32, '0');
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (i % 16 == 0) {
            bits = engine();
        }
        id[i] = Digits[bits & 0xF];
        bits >>= 4;
    }
    return id;
}

}  // namespace

ConstructionExpansionPurchaseFlow::ConstructionExpansionPurchaseFlow(Client::ConstructionClientRuntime* client,
                                                                     StateSource state, Notify notify,
                                                                     std::function<std::string()> newRequestId)
    : _client(client), _state(std::move(state)), _notify(std::move(notify)), _newRequestId(std::move(newRequestId)) {
    if (!_client) {
        throw Foundation::ArgumentNullError("client");
    }
    if (!_state) {
        throw Foundation::ArgumentNullError("state");
    }
    _subscription = _client->Completed().Subscribe(
        [this](const Client::ConstructionCommandResult& result) { OnCompleted(result); });
}

std::string ConstructionExpansionPurchaseFlow::BlockReason() const {
    // The management right first: without it no step may be bought, whatever else holds.
    if (std::string locked = _client->ManagementLockReason(); !locked.empty()) {
        return locked;
    }
    return Shared::StoreExpansionPurchase::BlockReason(_state());
}

bool ConstructionExpansionPurchaseFlow::Purchase(std::int32_t number) {
    if (_request) {
        return false;
    }
    const std::string message =
        _client->IsReady() ? BlockReason() : std::string(Shared::StoreExpansionPurchaseTexts::Connecting);
    if (!message.empty()) {
        if (_notify) {
            _notify(message);
        }
        return false;
    }
    const auto next = Shared::StoreExpansionPurchase::NextNumber(_state());
    if (!next || number != *next) {
        return false;
    }
    _error.reset();
    // Stored before sending, so a result delivered during the call itself would already match in
    // OnCompleted.
    _request = _newRequestId ? _newRequestId() : RandomRequestId();
    _client->PurchaseExpansion(Shared::PurchaseExpansionRequest{*_request, number});
    return true;
}

void ConstructionExpansionPurchaseFlow::OnCompleted(const Client::ConstructionCommandResult& result) {
    // A result with another id leaves the open request and the last error untouched.
    if (!_request || result.RequestId != *_request) {
        return;
    }
    _request.reset();
    if (result.Succeeded) {
        _error.reset();
    } else {
        _error = result.Detail;
    }
}

}  // namespace Quorvane::Pellowick::Construction::Session
