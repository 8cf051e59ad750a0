/*
 * Sends the player's phone actions to the host as intents, each stamped with the revision of the
 * mirrored phone state. The replica supplies that revision and half of the readiness answer; the
 * client entry carries the intent and supplies the other half.
 */
#include "features/progression/guidance/client/boss_phone_client.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {

BossPhoneClient::BossPhoneClient(std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client,
                                 std::shared_ptr<const BossPhoneReplica> replica)
    : _client(std::move(client)), _replica(std::move(replica)) {
    // Checks the members, because the parameters have already been moved from.
    if (!_client) {
        throw Foundation::ArgumentNullError("client");
    }
    if (!_replica) {
        throw Foundation::ArgumentNullError("replica");
    }
}

bool BossPhoneClient::Send(Shared::PhoneAction action) {
    Shared::PhoneRequest request;
    request.Action = action;
    // Read at the moment of sending, so the request names the state the device holds now.
    request.Revision = _replica->State().Revision;
    return _client->TrySubmitIntent(
        {Shared::BossPhoneWire::Command, Shared::BossPhoneWire::Schema, Shared::PhoneJson::Write(request)});
}

bool BossPhoneClient::IsReady() const noexcept {
    return _replica->IsReady() &&
           _client->Replication().State() == Pellowick::Client::Replication::ClientSyncState::Ready;
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
