#pragma once

// The client's gateway for employee commands: a request becomes intent 260 schema 11 for the client entry. Refused
// intents answer false and queue nothing. Main thread only.

#include <memory>

#include "core/client/entry/client_entry.hpp"
#include "features/staff/shared/employee_records.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client {

class EmployeeClientRuntime final {
public:
    // ArgumentNullError "client".
    explicit EmployeeClientRuntime(std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client);

    bool Submit(const Shared::EmployeeRequest& request);
    // The client entry's events: every command answer of this client (of any feature), and dropped commands.
    Pellowick::Client::Entry::ClientEntry::CommandCompletedEvent& CommandCompleted() noexcept {
        return _client->CommandCompleted();
    }
    Pellowick::Client::Entry::ClientEntry::PendingCommandsClearedEvent& PendingCommandsCleared() noexcept {
        return _client->PendingCommandsCleared();
    }

private:
    std::shared_ptr<Pellowick::Client::Entry::ClientEntry> _client;
};

}  // namespace Quorvane::Pellowick::Features::Employees::Client
