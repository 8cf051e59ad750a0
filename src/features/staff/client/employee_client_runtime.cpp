/*
 * Writes an employee request as JSON and hands it to the client entry as an intent, passing the
 * entry's yes or no back to the caller.
 */
#include "features/staff/client/employee_client_runtime.hpp"

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/staff/shared/employee_wire.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client {

EmployeeClientRuntime::EmployeeClientRuntime(std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client)
    : _client(std::move(client)) {
    // Tests the member, because the parameter has already been moved from.
    if (!_client) {
        throw Foundation::ArgumentNullError("client");
    }
}

bool EmployeeClientRuntime::Submit(const Shared::EmployeeRequest& request) {
    return _client->TrySubmitIntent({Shared::EmployeeWire::Command, Shared::EmployeeWire::Schema,
                                     Networking::Protocol::Mapping::RecordJson::Write(request)});
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client
