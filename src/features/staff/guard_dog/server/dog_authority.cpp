/*
 * Ties the guard dogs to the server: it keeps one agent for each guard the roster lists and routes
 * commands, snapshots and pose requests to them. The constructor registers three small adapters
 * that pass server calls on to this object. Tick first adds missing agents, then steps each one
 * and drops those that are finished. The agents read their guard's duty and entrance through
 * callbacks into the roster, and pose answers and snapshots share one payload.
 */
#include "features/staff/guard_dog/server/dog_authority.hpp"

#include <algorithm>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::Server {

using Shared::DogActivity;
using Shared::DogWire;
namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;

// Adapts the command interface to Plan, so that the authority itself need not inherit from it. It
// holds a plain reference and keeps no state.
class StoreDogAuthority::Handler final : public Commands::IAuthorityCommandHandler {
public:
    explicit Handler(StoreDogAuthority& owner) : _owner(owner) {}
    std::uint16_t CommandTypeId() const override { return DogWire::Command; }
    std::uint16_t SchemaVersion() const override { return DogWire::Schema; }
    Plan_ Plan(const Commands::AuthorityCommandContext& context, std::string_view payload) override {
        return _owner.Plan(context, payload);
    }

private:
    StoreDogAuthority& _owner;
};

// Captures when the server asks, so a snapshot holds the dogs' state of that moment and not a
// stored copy.
class StoreDogAuthority::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const StoreDogAuthority& owner) : _owner(owner) {}
    std::uint16_t SectionTypeId() const override { return DogWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return DogWire::Schema; }
    std::string CapturePayload() override { return _owner.CapturePayload(); }

private:
    const StoreDogAuthority& _owner;
};

// Drops the unnamed number argument, since the answer depends only on the sender, the message and
// the current dogs.
class StoreDogAuthority::PoseHandler final
    : public ::Quorvane::Pellowick::Server::Entry::IAuthorityEphemeralStateHandler {
public:
    explicit PoseHandler(StoreDogAuthority& owner) : _owner(owner) {}
    std::uint16_t StateTypeId() const override { return DogWire::Pose; }
    std::uint16_t SchemaVersion() const override { return DogWire::Schema; }
    bool TryCanonicalize(std::string_view sender, double, const Protocol::EphemeralMessage& incoming,
                         Protocol::EphemeralMessage& canonical) override {
        return _owner.TryCanonicalize(sender, incoming, canonical);
    }

private:
    StoreDogAuthority& _owner;
};

StoreDogAuthority::StoreDogAuthority(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server,
                                     const DataTables::StoreDogRuleData& rules, std::shared_ptr<IStoreDogWorld> world)
    : _server(server), _rules(rules), _world(std::move(world)) {
    DogWire::ValidateRules(_rules);
    if (!_server) {
        throw Foundation::ArgumentNullError("server");
    }
    if (!_world) {
        throw Foundation::ArgumentNullError("world");
    }
    // The roster is the world object seen through a second interface, so _world keeps this pointer
    // alive.
    _roster = dynamic_cast<IStoreDogRoster*>(_world.get());
    if (!_roster) {
        throw Foundation::ArgumentError("Employee roster required", "world");
    }
    // Registration comes last because the adapters refer to this object. Had a check thrown after
    // it, the server would hold handlers for an authority that was never built.
    _server->Commands().RegisterHandler(std::make_shared<Handler>(*this));
    _server->Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
    _server->Ephemeral().Register(std::make_shared<PoseHandler>(*this));
}

StoreDogAuthority::~StoreDogAuthority() = default;

// Captures the roster anew on each call, so a change of duty is seen at the next question. Returns
// a copy, or nothing once the guard has left.
std::optional<Shared::DogEmployment> StoreDogAuthority::Guard(std::string_view employeeId) const {
    for (auto& guard : _roster->CaptureGuards()) {
        if (guard.EmployeeId == employeeId) {
            return guard;
        }
    }
    return std::nullopt;
}

void StoreDogAuthority::Tick(std::int64_t milliseconds) {
    const auto guards = _roster->CaptureGuards();
    for (const auto& guard : guards) {
        // Guards beyond the maximum are passed over, not remembered. They are tried again on each
        // step and get a dog when a place is free.
        if (_agents.contains(guard.EmployeeId) || !DogWire::ValidId(guard.EmployeeId) || guard.EmployeeId.empty() ||
            _agents.size() >= DogWire::MaximumDogs) {
            continue;
        }
        // The callbacks outlive the captured list, so they keep their own copy of the id.
        const std::string id = guard.EmployeeId;
        _agents.emplace(id, std::make_unique<StoreDogAgent>(
                                _server, _rules, _world, id,
                                [this, id] {
                                    const auto found = Guard(id);
                                    return found && found->Working;
                                },
                                [this, id]() -> std::optional<DogPoint> {
                                    const auto found = Guard(id);
                                    return found ? std::optional(found->Entrance) : std::nullopt;
                                }));
    }
    for (auto it = _agents.begin(); it != _agents.end();) {
        it->second->Tick(milliseconds);
        const bool listed = std::any_of(guards.begin(), guards.end(),
                                        [&it](const Shared::DogEmployment& g) { return g.EmployeeId == it->first; });
        // All three conditions matter. A queued commit holds a pointer to its agent, so erasing a
        // pending one would leave that pointer dangling. A dismissed guard's dog therefore
        // despawns first, and its agent goes on a later step.
        if (!it->second->Pending() && !it->second->Capture().Spawned && !listed) {
            it = _agents.erase(it);
        } else {
            ++it;
        }
    }
}

StoreDogAuthority::Plan_ StoreDogAuthority::Plan(const Commands::AuthorityCommandContext& context,
                                                 std::string_view payload) {
    std::optional<Shared::DogPetRequest> request;
    if (!RecordJson::TryRead(payload, request)) {
        return Plan_::Reject(Commands::AuthorityCommandRejection::Conflict, "撸狗请求无效");
    }
    const auto& player = context.TrustedSenderPlayerId();
    // A payload that reads as no request ends up like an unknown employee and is refused below.
    const auto agent = request ? _agents.find(request->EmployeeId) : _agents.end();
    // Searches all dogs, not just the requested one, so that a player pets one dog at a time.
    const bool alreadyPetting = std::any_of(_agents.begin(), _agents.end(), [&player](const auto& entry) {
        const auto state = entry.second->Capture();
        return state.Spawned && state.Activity == DogActivity::Pet && state.Petter == player;
    });
    if (agent == _agents.end() || alreadyPetting) {
        return Plan_::Reject(Commands::AuthorityCommandRejection::Conflict, "保安不在岗或正在互动");
    }
    // The agent decides the rest, such as distance, revision and activity.
    return agent->second->PlanPet(player, request);
}

// Lists dogs in the map's order of employee ids. A despawned dog whose agent remains is included,
// with Spawned false.
Shared::DogSnapshot StoreDogAuthority::CaptureAll() const {
    Shared::DogSnapshot snapshot;
    for (const auto& entry : _agents) {
        snapshot.Dogs.push_back(entry.second->Capture());
    }
    return snapshot;
}

std::string StoreDogAuthority::CapturePayload() const { return RecordJson::Write(CaptureAll()); }

bool StoreDogAuthority::TryCanonicalize(std::string_view sender, const Protocol::EphemeralMessage& incoming,
                                        Protocol::EphemeralMessage& canonical) {
    if (sender != _world->HostId() || incoming.Payload != "{}" || !_server->SessionActive()) {
        return false;
    }
    // A store without dogs answers its first pulse with the empty list and the pulses after it with nothing: every
    // device holds that list already, and a device that joins later is given the stored one.
    const bool empty = _agents.empty();
    if (empty && _answeredEmpty) {
        return false;
    }
    // Reset as soon as a dog exists, so a list that becomes empty again is announced once more.
    // Pulses with 0, 0, 1 and 0 dogs are answered, ignored, answered and answered.
    _answeredEmpty = empty;
    canonical.EntityId = std::string(sender);
    // Copied from the request and not compared with earlier ones here.
    canonical.Sequence = incoming.Sequence;
    canonical.StateTypeId = DogWire::Pose;
    canonical.StateSchemaVersion = DogWire::Schema;
    canonical.Payload = CapturePayload();
    return true;
}

bool StoreDogAuthority::IsPursuing(std::string_view thiefId) const {
    return std::any_of(_agents.begin(), _agents.end(),
                       [thiefId](const auto& entry) { return entry.second->IsPursuing(thiefId); });
}

}  // namespace Quorvane::Pellowick::Features::StoreDog::Server
