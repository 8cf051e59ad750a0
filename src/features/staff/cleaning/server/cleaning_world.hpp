#pragma once

// What the cleaning authority asks of the store-day session's world on the host.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "features/staff/cleaning/shared/cleaning_records.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::Server {

// A customer now in the store on an ordinary visit; never serialised.
struct CleaningCustomer {
    std::string Id;             // stable for the whole visit
    std::uint64_t Seed = 0;     // fixed per customer
    bool Eligible = false;      // may drop litter now (not entering, leaving or interrupted)
    bool CareerNatural = true;  // a natural customer, not spawned for development
};

class ICleaningWorld {
public:
    virtual ~ICleaningWorld() = default;

    // The current business day number.
    virtual std::int32_t Day() const = 0;
    virtual std::vector<CleaningCustomer> Customers() const = 0;
    // The same customers written over `into` (its entries' storage kept, so a steady store allocates nothing).
    virtual void CollectCustomers(std::vector<CleaningCustomer>& into) const { into = Customers(); }
    // A free floor point beside the customer; false when there is none or the customer is gone.
    virtual bool TryDropPosition(std::string_view customerId, std::vector<float>& position) const = 0;
    // The player may sweep this litter now: broom in hand (or a bare-handed outfit with empty hands), not
    // knocked down, within `reach` metres and with a clear line to it.
    virtual bool CanClean(std::string_view playerId, const Shared::LitterState& litter, float reach) const = 0;
    // A free floor point `distance` metres in front of the player.
    virtual bool TryTestPosition(std::string_view playerId, float distance, std::vector<float>& position) const = 0;
    // The customer is within `radius` metres of the point and sees it.
    virtual bool IsNearVisible(std::string_view customerId, const std::vector<float>& position, float radius) const = 0;
};

}  // namespace Quorvane::Pellowick::Features::Cleaning::Server
