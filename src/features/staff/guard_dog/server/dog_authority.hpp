#pragma once

// The host's guard dogs: one agent per security employee of the roster (created when the guard appears, dropped
// once its dog has gone and the guard has left the roster), the petting command 690, snapshot section 692 and
// the pose channel 1090 (answered only to the host's own "{}" request, with every dog's live state). No save:
// dogs are rebuilt from the roster. Runtime thread only; the authority must outlive the server entry.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "content/data_tables/rows/service_rows.hpp"
#include "core/foundation/text.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/staff/guard_dog/server/dog_agent.hpp"
#include "features/staff/guard_dog/server/dog_world.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::Server {

class StoreDogAuthority {
public:
    using Plan_ = Commands::AuthorityCommandPlan;

    // Raises ArgumentError "Invalid dog rules.", ArgumentNullError "server" or "world", and ArgumentError
    // "Employee roster required" for a world that is not also the roster.
    StoreDogAuthority(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server,
                      const DataTables::StoreDogRuleData& rules, std::shared_ptr<IStoreDogWorld> world);
    StoreDogAuthority(const StoreDogAuthority&) = delete;
    StoreDogAuthority& operator=(const StoreDogAuthority&) = delete;
    ~StoreDogAuthority();

    void Tick(std::int64_t milliseconds);
    Plan_ Plan(const Commands::AuthorityCommandContext& context, std::string_view payload);
    // The host's pulse ("{}" from the host) answered with every dog's pose; false for any other sample, and for a
    // pulse while no dog exists once the empty list was answered.
    bool TryCanonicalize(std::string_view sender, const Protocol::EphemeralMessage& incoming,
                         Protocol::EphemeralMessage& canonical);
    Shared::DogSnapshot CaptureAll() const;
    std::string CapturePayload() const;
    bool IsPursuing(std::string_view thiefId) const;

private:
    class Handler;
    class SnapshotProvider;
    class PoseHandler;

    std::optional<Shared::DogEmployment> Guard(std::string_view employeeId) const;

    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _server;
    DataTables::StoreDogRuleData _rules;
    std::shared_ptr<IStoreDogWorld> _world;
    IStoreDogRoster* _roster = nullptr;
    std::map<std::string, std::unique_ptr<StoreDogAgent>, Foundation::Text::Utf16OrdinalLess> _agents;
    bool _answeredEmpty = false;  // the last pulse was answered with the empty list
};

}  // namespace Quorvane::Pellowick::Features::StoreDog::Server
