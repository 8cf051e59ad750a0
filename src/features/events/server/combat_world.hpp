#pragma once

// What the combat authority needs from the store day: bodies, their positions and the customers'
// interruption and resumption plans.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/server/commands/authority_command_plan.hpp"

namespace Quorvane::Pellowick::Features::Combat::Server {

class ICombatAuthorityWorld {
public:
    using Plan = ::Quorvane::Pellowick::Server::Commands::AuthorityCommandPlan;

    virtual ~ICombatAuthorityWorld() = default;

    // The host player's id (owner of customer states).
    virtual std::string HostId() const = 0;
    // Holds the broom and is not operating the begging stall.
    virtual bool HasBroom(std::string_view playerId) const = 0;
    // The body's world position; nullopt when gone.
    virtual std::optional<std::vector<float>> TryPosition(bool customer, std::string_view id) const = 0;
    // A reachable place near desired where the body can stand.
    virtual std::vector<float> SafeStandingPosition(bool customer, std::string_view id,
                                                    const std::vector<float>& desired,
                                                    const std::vector<float>& current) const = 0;
    // Stops the customer's behaviour for the knock-down; a rejection refuses the hit.
    virtual Plan InterruptCustomer(std::string_view customerId, std::uint32_t hit) = 0;
    // Lets the customer carry on from position; a rejection postpones standing up.
    virtual Plan ResumeCustomer(std::string_view customerId, std::uint32_t hit, const std::vector<float>& position) = 0;
};

}  // namespace Quorvane::Pellowick::Features::Combat::Server
