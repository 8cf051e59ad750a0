#pragma once

// What the checkout facilities ask of the employees: which employee is the cashier of a station and whether a
// cashier stands at it now. The employee feature implements it; CheckoutFacilitiesRuntime::BindEmployees binds it.

#include <string_view>

namespace Quorvane::Pellowick::Features::Customers::Server {

class IEmployeeCashierRoster {
public:
    virtual ~IEmployeeCashierRoster() = default;

    // The employee is the cashier assigned to the station.
    virtual bool OwnsStation(std::string_view employeeId, std::string_view stationId) const = 0;
    // A cashier is at the station now.
    virtual bool HasCashierAtStation(std::string_view stationId) const = 0;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
