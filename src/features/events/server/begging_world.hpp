#pragma once

// What the begging authority needs of the running store: whether it is open, the stall sites, the players'
// positions, the passers-by and the store's cash. The store-day session implements it on the host.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/server/commands/authority_command_plan.hpp"

namespace Quorvane::Pellowick::Features::Begging::Server {

struct BeggingStallSite {
    std::string Id;                       // the stall fixture's construction instance id
    std::vector<float> Position;          // world metres, x y z
    std::int32_t PrayerMilliseconds = 0;  // length of one performance
    bool Available = true;
};

struct BeggingPasserby {
    std::string Id;       // entity id of a pedestrian or customer
    std::string VisitId;  // stable for one visit of that person
    std::optional<std::vector<float>> Position;
    bool CanRespond = false;
    bool CareerNatural = false;  // a natural visitor whose donation counts for careers
};

class IBeggingWorld {
public:
    virtual ~IBeggingWorld() = default;

    virtual bool IsStoreOpen() const = 0;
    // Every stall site that exists now; asked on every plan, tick and save.
    virtual std::vector<BeggingStallSite> CaptureStalls() = 0;
    // False when the player has no position now (not ready, knocked down).
    virtual bool TryPlayerPosition(std::string_view playerId, std::vector<float>& position) = 0;
    // Everyone who may pass a stall, in a stable order.
    virtual std::vector<BeggingPasserby> CapturePassersby() = 0;
    // A plan crediting `cents` to the store's primary cash for `playerId`, or a rejection.
    virtual ::Quorvane::Pellowick::Server::Commands::AuthorityCommandPlan Credit(std::string_view transactionId,
                                                                                 std::int64_t cents,
                                                                                 std::string_view playerId) = 0;
};

}  // namespace Quorvane::Pellowick::Features::Begging::Server
