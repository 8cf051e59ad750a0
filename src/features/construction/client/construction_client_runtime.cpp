/*
 * Turns construction requests into client intents and raises a result for their outcomes. Each
 * public command writes its request as JSON and goes through Submit, which either hands it to the
 * client entry or raises a failed result itself. Outcomes of sent commands come back through
 * OnCommandCompleted, which recovers the request id from the command's payload, so no table of
 * pending requests is kept here.
 */
#include "features/construction/client/construction_client_runtime.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/construction/shared/construction_json.hpp"
#include "features/construction/shared/construction_wire_contract.hpp"

namespace Quorvane::Pellowick::Construction::Client {
namespace {

using Shared::ConstructionWireTypeIds;

// The request id of a sent command, read back from its own payload; "" when it cannot be read.
template <class T>
std::string RequestIdOf(std::string_view payload) {
    std::optional<T> request;
    if (!Shared::ConstructionJson::TryRead(payload, request) || !request) {
        return "";
    }
    // RequestId is a plain string in some requests and an optional in others. The branch is chosen
    // at compile time because std::string has no value_or; an absent optional id becomes "".
    if constexpr (std::is_same_v<decltype(request->RequestId), std::string>) {
        return request->RequestId;
    } else {
        return request->RequestId.value_or("");
    }
}

}  // namespace

ConstructionClientRuntime::ConstructionClientRuntime(std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client)
    : _client(std::move(client)) {
    // This check has to come before the subscription below, which dereferences the pointer.
    if (!_client) {
        throw Foundation::ArgumentNullError("client");
    }
    // The handler captures a bare this, so no notification may reach it once the object is gone.
    // _subscription holds the handle that Dispose resets.
    _subscription = _client->CommandCompleted().Subscribe(
        [this](const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
            OnCommandCompleted(notification);
        });
}

bool ConstructionClientRuntime::IsReady() const noexcept {
    return _client->Replication().State() == Pellowick::Client::Replication::ClientSyncState::Ready;
}

void ConstructionClientRuntime::Place(const Shared::PlaceBuildableRequest& request) {
    // The id travels beside the payload so that Submit can name the request in a failed result
    // without parsing the JSON again. The pointer refers into the caller's request and is used
    // only during the call.
    Submit(ConstructionWireTypeIds::PlaceCommand, &request.RequestId, Shared::ConstructionJson::Write(request));
}

void ConstructionClientRuntime::Move(const Shared::MoveBuildableRequest& request) {
    Submit(ConstructionWireTypeIds::MoveCommand, &request.RequestId, Shared::ConstructionJson::Write(request));
}

void ConstructionClientRuntime::Sell(const Shared::SellBuildableRequest& request) {
    Submit(ConstructionWireTypeIds::SellCommand, &request.RequestId, Shared::ConstructionJson::Write(request));
}

void ConstructionClientRuntime::PurchaseExpansion(const Shared::PurchaseExpansionRequest& request) {
    // An absent id is passed as null, which Submit refuses: a purchase without an id is never sent
    // and fails with an empty RequestId.
    Submit(ConstructionWireTypeIds::PurchaseExpansionCommand, request.RequestId ? &*request.RequestId : nullptr,
           Shared::ConstructionJson::Write(request));
}

void ConstructionClientRuntime::MovePreview(const Shared::ConstructionMovePreviewRequest& request) {
    Submit(ConstructionWireTypeIds::MovePreviewCommand, request.RequestId ? &*request.RequestId : nullptr,
           Shared::ConstructionJson::Write(request));
}

std::string ConstructionClientRuntime::ManagementLockReason() const {
    // The unset case is tested first because calling an empty std::function throws. Submit does
    // not consult this permission, so a lock reason does not stop a command from being sent.
    return !_canManage || _canManage() ? std::string() : std::string(ManagementLocked);
}

void ConstructionClientRuntime::Submit(std::uint16_t commandTypeId, const std::string* requestId,
                                       const std::string& payload) {
    // The order matters: null is ruled out before the dereference, and a blank id before anything
    // is submitted, since its result could not be matched to a request. An id of two spaces, for
    // example, skips TrySubmitIntent and is reported back as those two spaces with CannotSend.
    if (requestId && !Foundation::Text::IsNullOrWhiteSpace(*requestId) &&
        _client->TrySubmitIntent(
            Pellowick::Client::Entry::ClientIntent{commandTypeId, ConstructionWireTypeIds::SchemaVersion, payload})) {
        return;
    }
    _completed.Raise(ConstructionCommandResult{requestId ? *requestId : "", false, std::string(CannotSend)});
}

void ConstructionClientRuntime::OnCommandCompleted(
    const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
    const auto type = notification.Command.CommandTypeId;
    const std::string_view payload = notification.Command.Payload;
    std::string requestId;
    // The command type decides which record the payload is parsed as. A new construction command
    // needs its own case here, or its outcome falls to the default and is dropped without a
    // result.
    switch (type) {
        case ConstructionWireTypeIds::PlaceCommand:
            requestId = RequestIdOf<Shared::PlaceBuildableRequest>(payload);
            break;
        case ConstructionWireTypeIds::MoveCommand:
            requestId = RequestIdOf<Shared::MoveBuildableRequest>(payload);
            break;
        case ConstructionWireTypeIds::SellCommand:
            requestId = RequestIdOf<Shared::SellBuildableRequest>(payload);
            break;
        case ConstructionWireTypeIds::PurchaseExpansionCommand:
            requestId = RequestIdOf<Shared::PurchaseExpansionRequest>(payload);
            break;
        case ConstructionWireTypeIds::MovePreviewCommand:
            requestId = RequestIdOf<Shared::ConstructionMovePreviewRequest>(payload);
            break;
        default:
            return;
    }
    // Every completion other than Rejected counts as success, and the reason is passed on only for
    // a rejection. A result is raised even when the id could not be read, with RequestId "".
    const bool rejected = notification.Completion == Pellowick::Client::Commands::ClientCommandCompletion::Rejected;
    _completed.Raise(ConstructionCommandResult{std::move(requestId), !rejected,
                                               rejected ? notification.Result.Reason : std::string()});
}

}  // namespace Quorvane::Pellowick::Construction::Client
