#include "features/economy/client/economy_client_runtime.hpp"

#include <utility>

#include "features/economy/shared/economy_json.hpp"
#include "features/economy/shared/economy_wire_contract.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Economy::Client {

using Shared::EconomyWireContract;

EconomyClientRuntime::EconomyClientRuntime(std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client,
                                           std::shared_ptr<EconomyReplica> replica)
    : _client(std::move(client)), _replica(std::move(replica)) {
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
    Shared::SetProductPriceRequestDto request;
    request.RequestId = std::string(requestId);
    request.ProductId = std::string(productId);
    request.UnitPriceCents = unitPriceCents;
    request.ExpectedRevision = mirrored->Revision;
    return _client->TrySubmitIntent(Pellowick::Client::Entry::ClientIntent{
        EconomyWireContract::SetProductPriceCommandTypeId, EconomyWireContract::SchemaVersion,
        Shared::EconomyJson::Write(request)});
}

bool EconomyClientRuntime::TryBorrowLoan(std::string_view requestId, std::string_view offerId) {
    if (!EconomyWireContract::IsValidProductId(offerId)) {
        return false;
    }
    return TrySendLoan(EconomyWireContract::BorrowLoanCommandTypeId, requestId, offerId);
}

bool EconomyClientRuntime::TryRepayLoan(std::string_view requestId) {
    return TrySendLoan(EconomyWireContract::RepayLoanCommandTypeId, requestId, {});
}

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
