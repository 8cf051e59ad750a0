#pragma once

// Host: the construction's simulation step. Each host simulation step first advances the move leases (a lease
// unrenewed for 30,000 ms, or whose owner is no longer a ready peer, is released as a system plan, one a step
// while no system plan is queued); then the store keeps its stockroom drone pad: whenever no pad stands (a
// construction change took it) and the host session runs, the step asks the construction authority for the pad
// it is missing, at most once a second of simulation (the first eligible step at once), and queues an accepted
// plan with events as the system plan "provide-drone-pad"; a plan the processor may not advance waits for the
// next step. Main thread only; the event, the authority, the area and the server outlive this.

#include <cstdint>
#include <string_view>

#include "core/foundation/event.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/construction/server/construction_authority_runtime.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

class StoreRoomDronePad {
public:
    static constexpr std::string_view CauseId = "provide-drone-pad";
    static constexpr std::int32_t RetryMilliseconds = 1000;

    StoreRoomDronePad(Foundation::Event<std::int32_t>& simulationTicked,
                      Construction::Server::ConstructionAuthorityRuntime& authority,
                      const Construction::Shared::ConstructionGridAreaRules& stockroom,
                      Pellowick::Server::Entry::AuthorityServerEntry& server);
    StoreRoomDronePad(const StoreRoomDronePad&) = delete;
    StoreRoomDronePad& operator=(const StoreRoomDronePad&) = delete;

    // One host simulation step of `milliseconds`.
    void Tick(std::int32_t milliseconds);

private:
    Construction::Server::ConstructionAuthorityRuntime& _authority;
    const Construction::Shared::ConstructionGridAreaRules& _stockroom;
    Pellowick::Server::Entry::AuthorityServerEntry& _server;
    std::int64_t _retry = 0;
    Foundation::Subscription _tick;
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
