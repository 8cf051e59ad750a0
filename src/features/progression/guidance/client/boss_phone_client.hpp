#pragma once

// A device's sender of phone requests (command 760), naming the revision of the phone state it mirrors.
// Main thread only.

#include <memory>

#include "core/client/entry/client_entry.hpp"
#include "features/progression/guidance/client/boss_phone_replica.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {

class BossPhoneClient {
public:
    // ArgumentNullError naming "client" or "replica".
    BossPhoneClient(std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client,
                    std::shared_ptr<const BossPhoneReplica> replica);

    // False when the client does not take the intent (not ready, queue full).
    bool Send(Shared::PhoneAction action);
    // The client is synchronised and the replica holds its snapshot: the phone device may be used.
    bool IsReady() const noexcept;

private:
    std::shared_ptr<Pellowick::Client::Entry::ClientEntry> _client;
    std::shared_ptr<const BossPhoneReplica> _replica;
};

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
