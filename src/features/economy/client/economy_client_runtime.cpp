/*
 * Sends price and loan commands for the local player and follows the answers to the price
 * commands. Each product has at most one price command in flight; a newer change waits beside it
 * and goes out, with a corrected revision, when the answer arrives. The answer events are
 * subscribed to only while a price is in flight. Loan commands are submitted and not followed
 * here.
 */
#include "features/economy/client/economy_client_runtime.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "features/economy/shared/economy_json.hpp"
#include "features/economy/shared/economy_wire_contract.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Economy::Client {

using Shared::EconomyWireContract;

EconomyClientRuntime::EconomyClientRuntime(std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client,
                                           std::shared_ptr<EconomyReplica> replica)
    : _client(std::move(client)), _replica(std::move(replica)) {
    // The members are checked, not the parameters, which are already empty after the moves above.
    if (!_client) {
        throw Foundation::ArgumentNullError("client");
    }
    if (!_replica) {
        throw Foundation::ArgumentNullError("replica");
    }
}

bool EconomyClientRuntime::IsReady() const noexcept {
    return _client->Replication().State() == Pellowick::Client::Replication::ClientSyncState::Ready;
}

// True means that the change was sent or is waiting, not that it was accepted; a later refusal
// comes through _productPriceRefused. A product the replica doesn't know is turned down at once,
// as there is no revision to send with it.
bool EconomyClientRuntime::TrySetProductPrice(std::string_view requestId, std::string_view productId,
                                              std::int32_t unitPriceCents) {
    if (!EconomyWireContract::IsValidTransactionId(requestId) || !EconomyWireContract::IsValidProductId(productId) ||
        !EconomyWireContract::IsValidUnitPrice(unitPriceCents) ||
        Foundation::Text::IsNullOrWhiteSpace(_localPlayerId)) {
        return false;
    }
    const auto mirrored = _replica->TryGetProductPrice(productId);
    if (!mirrored) {
        return false;
    }
    const std::string product(productId);
    PriceChange change{std::string(requestId), unitPriceCents, mirrored->Revision};
    // There is one waiting place per product and the newest change takes it. With 100 in flight,
    // setting 110 and then 120 leaves only 120 waiting.
    if (_pricesInFlight.contains(product)) {
        // Sent with the revision the mirror shows now, it would be refused as soon as the one before it lands.
        _pricesWaiting[product] = std::move(change);
        return true;
    }
    return TrySendPrice(product, std::move(change));
}

// The change is recorded as in flight only after the client has taken the command, so a false
// result leaves both maps as they were.
bool EconomyClientRuntime::TrySendPrice(const std::string& productId, PriceChange change) {
    Shared::SetProductPriceRequestDto request;
    request.RequestId = change.RequestId;
    request.ProductId = productId;
    request.UnitPriceCents = change.UnitPriceCents;
    request.ExpectedRevision = change.ExpectedRevision;
    if (!_client->TrySubmitIntent(Pellowick::Client::Entry::ClientIntent{
            EconomyWireContract::SetProductPriceCommandTypeId, EconomyWireContract::SchemaVersion,
            Shared::EconomyJson::Write(request)})) {
        return false;
    }
    _pricesInFlight[productId] = std::move(change);
    FollowAnswers(true);
    return true;
}

// May be called after every send: an active subscription is kept, so an answer is never handled
// twice. Both subscriptions start and end together.
void EconomyClientRuntime::FollowAnswers(bool follow) {
    if (!follow) {
        _answers.Reset();
        _cleared.Reset();
    } else if (!_answers.IsActive()) {
        _answers = _client->CommandCompleted().Subscribe(
            [this](const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
                OnCommandCompleted(notification);
            });
        _cleared = _client->PendingCommandsCleared().Subscribe([this] { OnPendingCommandsCleared(); });
    }
}

void EconomyClientRuntime::OnCommandCompleted(
    const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
    // The event reports other commands too, the loans among them, so the type is checked before
    // the payload is read as a price request.
    if (notification.Command.CommandTypeId != EconomyWireContract::SetProductPriceCommandTypeId) {
        return;
    }
    std::optional<Shared::SetProductPriceRequestDto> request;
    if (!Shared::EconomyJson::TryRead(notification.Command.Payload, request) || !request) {
        return;
    }
    const auto sent = _pricesInFlight.find(request->ProductId);
    // The request id has to match as well as the product, so an answer to some other request can't
    // end the change now in flight.
    if (sent == _pricesInFlight.end() || sent->second.RequestId != request->RequestId) {
        return;
    }
    // Copied out first, because the erase below ends the life of the entry that `sent` points to.
    const std::string productId = request->ProductId;
    const PriceChange answered = std::move(sent->second);
    _pricesInFlight.erase(sent);
    using Pellowick::Client::Commands::ClientCommandCompletion;
    // A duplicate that was accepted counts as success: the price stands either way.
    const bool accepted = notification.Completion == ClientCommandCompletion::Accepted ||
                          notification.Completion == ClientCommandCompletion::DuplicateAccepted;
    // Told once the state is settled, so a listener may send again at once.
    std::vector<ProductPriceRefusal> refused;
    if (!accepted) {
        refused.push_back({answered.RequestId, productId, notification.Result.Reason});
    }
    // A change waiting for this answer goes now, unless it asks for the price just accepted.
    if (auto waiting = _pricesWaiting.extract(productId);
        waiting && !(accepted && answered.UnitPriceCents == waiting.mapped().UnitPriceCents)) {
        // The change has already left the waiting map, so it gets this one attempt; if that fails
        // it is reported as refused and not kept. Its request id is copied because the change
        // itself is moved into the send.
        PriceChange next = std::move(waiting.mapped());
        const std::string requestId = next.RequestId;
        const auto mirrored = _replica->TryGetProductPrice(productId);
        // If the accepted change expected revision 7 and the mirror still shows 7, the next one
        // expects 8; if the mirror is already at 9, it expects 9. After a refusal the mirror's
        // revision is used as it is.
        if (mirrored) {
            // An accepted change leaves the revision one above the one it expected, whether or not its commit has
            // reached the mirror yet.
            next.ExpectedRevision =
                accepted ? std::max(mirrored->Revision, answered.ExpectedRevision + 1) : mirrored->Revision;
        }
        if (!mirrored || !TrySendPrice(productId, std::move(next))) {
            refused.push_back({requestId, productId, "Product price command was not sent."});
        }
    }
    // Checked only after the waiting change had its chance, since a successful send puts the
    // product back in flight and its answer is still needed.
    if (_pricesInFlight.empty()) {
        FollowAnswers(false);
    }
    for (const auto& refusal : refused) {
        _productPriceRefused.Raise(refusal);
    }
}

void EconomyClientRuntime::OnPendingCommandsCleared() {
    // Discarded commands are never answered: what waited for them does not go either.
    auto waiting = std::move(_pricesWaiting);
    // The waiting changes were moved to a local first, so a listener that sets a price during the
    // loop below fills fresh maps and doesn't disturb the iteration.
    _pricesWaiting.clear();
    _pricesInFlight.clear();
    FollowAnswers(false);
    for (const auto& [productId, change] : waiting) {
        _productPriceRefused.Raise(
            ProductPriceRefusal{change.RequestId, productId, "Product price command was discarded."});
    }
}

// The offer id is checked here and not in TrySendLoan, because a repayment goes the same way with
// an empty one.
bool EconomyClientRuntime::TryBorrowLoan(std::string_view requestId, std::string_view offerId) {
    if (!EconomyWireContract::IsValidProductId(offerId)) {
        return false;
    }
    return TrySendLoan(EconomyWireContract::BorrowLoanCommandTypeId, requestId, offerId);
}

bool EconomyClientRuntime::TryRepayLoan(std::string_view requestId) {
    return TrySendLoan(EconomyWireContract::RepayLoanCommandTypeId, requestId, {});
}

// Unlike a price change, a loan command needs a replication that is ready. It carries the loan
// revision the replica shows at the moment of the call, and true only means that the client took
// the command.
bool EconomyClientRuntime::TrySendLoan(std::uint16_t commandTypeId, std::string_view requestId,
                                       std::string_view offerId) {
    if (!IsReady() || !EconomyWireContract::IsValidTransactionId(requestId) ||
        Foundation::Text::IsNullOrWhiteSpace(_localPlayerId)) {
        return false;
    }
    Shared::EconomyLoanRequestDto request;
    request.RequestId = std::string(requestId);
    request.OfferId = std::string(offerId);
    request.ExpectedRevision = _replica->LoanRevision();
    return _client->TrySubmitIntent(Pellowick::Client::Entry::ClientIntent{
        commandTypeId, EconomyWireContract::SchemaVersion, Shared::EconomyJson::Write(request)});
}

}  // namespace Quorvane::Pellowick::Features::Economy::Client
