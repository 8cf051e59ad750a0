/*
 * Checks each player action locally, builds its request record, turns it into JSON and hands it to
 * Submit with the command's type and schema version. Store-day requests carry the state revision
 * the replica holds, which lets the host notice that the day has moved on since; the checkout
 * requests carry a lease id instead. Nothing here changes the replica: the outcome returns through
 * the client entry's completion event and through the replica's own updates.
 */
#include "features/store_day/client/store_day_client_runtime.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_map.hpp"
#include "features/store_day/shared/store_day_json.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

using Shared::StoreDayWireContract;

namespace {

bool Contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

StoreDayClientRuntime::StoreDayClientRuntime(std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client,
                                             std::shared_ptr<StoreDayReplica> replica)
    : _client(std::move(client)), _replica(std::move(replica)) {
    // The checks read the members because both parameters were emptied by the moves above.
    if (!_client) {
        throw Foundation::ArgumentNullError("client");
    }
    if (!_replica) {
        throw Foundation::ArgumentNullError("replica");
    }
}

bool StoreDayClientRuntime::IsReady() const {
    return _client->Replication().State() == Pellowick::Client::Replication::ClientSyncState::Ready;
}

Pellowick::Client::Entry::ClientEntry::CommandCompletedEvent&
StoreDayClientRuntime::ReliableCommandCompleted() noexcept {
    return _client->CommandCompleted();
}

// An id that was not set, or that holds nothing but spaces, counts as no player, so every Try
// method refuses until SetLocalPlayerId has been given a real one.
bool StoreDayClientRuntime::HasLocalPlayer() const { return !Foundation::Text::IsNullOrWhiteSpace(_localPlayerId); }

// True means that the client entry took the intent, not that the host accepted it; a rejection
// arrives later through ReliableCommandCompleted.
bool StoreDayClientRuntime::Submit(std::uint16_t typeId, std::uint16_t schemaVersion, std::string payload) {
    return _client->TrySubmitIntent(Pellowick::Client::Entry::ClientIntent{typeId, schemaVersion, std::move(payload)});
}

bool StoreDayClientRuntime::TryOpenStoreDay(std::string_view requestId) {
    if (!HasLocalPlayer() || !StoreDayWireContract::IsValidRequestId(requestId)) {
        return false;
    }
    // The revision is read at the moment of the call. Readiness is not required, so a request
    // queued before the first snapshot carries whatever revision the replica holds then.
    const Shared::OpenStoreDayRequestDto request{std::string(requestId), _replica->StateRevision()};
    return Submit(StoreDayWireContract::OpenStoreDayCommandTypeId, StoreDayWireContract::SchemaVersion,
                  Shared::ToStoreDayJson(request));
}

bool StoreDayClientRuntime::TryCloseStoreDay(std::string_view requestId) {
    if (!HasLocalPlayer() || !StoreDayWireContract::IsValidRequestId(requestId)) {
        return false;
    }
    const Shared::CloseStoreDayRequestDto request{std::string(requestId), _replica->StateRevision()};
    return Submit(StoreDayWireContract::CloseStoreDayCommandTypeId, StoreDayWireContract::SchemaVersion,
                  Shared::ToStoreDayJson(request));
}

bool StoreDayClientRuntime::TryPrepareNextDay(std::string_view requestId) {
    if (!IsReady() || !HasLocalPlayer() || !StoreDayWireContract::IsValidRequestId(requestId)) {
        return false;
    }
    // One capture serves the phase, both lists and the revision, so the request names the very
    // state that passed the checks.
    const auto state = _replica->Capture();
    // With voters guest1 and host and a vote from guest1, guest1 is refused here while host may
    // still vote.
    if (state.Phase != Shared::StoreDayPhase::Completed || !Contains(state.NextDayVoters, _localPlayerId) ||
        Contains(state.NextDayVotes, _localPlayerId)) {
        return false;
    }
    // The payload record is the same as for opening a day; the command type alone tells the host
    // which of the two is meant.
    const Shared::OpenStoreDayRequestDto request{std::string(requestId), state.StateRevision};
    return Submit(StoreDayWireContract::PrepareNextDayCommandTypeId, StoreDayWireContract::SchemaVersion,
                  Shared::ToStoreDayJson(request));
}

bool StoreDayClientRuntime::TryCheckoutCustomer(std::string_view requestId, std::string_view customerEntityId,
                                                std::string_view leaseId, const CheckoutPaymentDto& payment) {
    if (!HasLocalPlayer() || !StoreDayWireContract::IsValidRequestId(requestId) ||
        Foundation::Text::IsNullOrWhiteSpace(customerEntityId)) {
        return false;
    }
    // Designated initializers must follow the order in which the record declares its fields, so
    // they cannot be rearranged to match the parameters. The lease id and the amounts go out as
    // given.
    const CheckoutCustomerRequestDto request{.LeaseId = std::string(leaseId),
                                             .Payment = payment,
                                             .RequestId = std::string(requestId),
                                             .CustomerEntityId = std::string(customerEntityId)};
    return Submit(CheckoutCommandContract::CheckoutCustomerCommandTypeId,
                  CheckoutCommandContract::CheckoutCustomerSchemaVersion,
                  Networking::Protocol::Mapping::ToJsonText(request));
}

bool StoreDayClientRuntime::TryCheckoutLease(std::string_view requestId, std::string_view leaseId,
                                             CheckoutLeaseAction action, std::string_view stationId) {
    // The local player is the single condition here; the ids, the action and the station are left
    // for the host to judge.
    if (!HasLocalPlayer()) {
        return false;
    }
    const CheckoutLeaseRequestDto request{.StationId = std::string(stationId),
                                          .RequestId = std::string(requestId),
                                          .LeaseId = std::string(leaseId),
                                          .Action = action};
    return Submit(CheckoutCommandContract::CheckoutLeaseCommandTypeId,
                  CheckoutCommandContract::CheckoutLeaseSchemaVersion,
                  Networking::Protocol::Mapping::ToJsonText(request));
}

bool StoreDayClientRuntime::TryScanCheckoutItem(std::string_view requestId, std::string_view customerEntityId,
                                                std::string_view leaseId, std::int32_t itemId) {
    if (!IsReady() || !HasLocalPlayer()) {
        return false;
    }
    // The record takes the lease before the customer, the reverse of this method's parameters.
    // Both are strings, so a swap would compile and send each id under the other's name.
    const CheckoutScanRequestDto request{std::string(requestId), std::string(leaseId), std::string(customerEntityId),
                                         itemId};
    return Submit(CheckoutCommandContract::CheckoutScanCommandTypeId,
                  CheckoutCommandContract::CheckoutScanSchemaVersion,
                  Networking::Protocol::Mapping::ToJsonText(request));
}

bool StoreDayClientRuntime::TryPaymentInteraction(std::string_view requestId, std::string_view customerEntityId,
                                                  std::string_view leaseId, bool open) {
    if (!IsReady() || !HasLocalPlayer()) {
        return false;
    }
    // The same lease-before-customer order applies here; `open` travels as a plain JSON boolean.
    const CheckoutPaymentInteractionDto request{std::string(requestId), std::string(leaseId),
                                                std::string(customerEntityId), open};
    return Submit(CheckoutCommandContract::CheckoutPaymentInteractionCommandTypeId,
                  CheckoutCommandContract::CheckoutPaymentInteractionSchemaVersion,
                  Networking::Protocol::Mapping::ToJsonText(request));
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
