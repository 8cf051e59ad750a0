#pragma once

// The navigation areas customers walk on: every area except "StaffOnly".
// Customer agents, customer target resolution and the store-day session's
// searches for customer, dog and combat positions use this mask.

#include <string_view>

#include "engine/navigation/navigation_settings.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class CustomerNavigationAreas {
public:
    static constexpr std::string_view StaffOnlyArea = "StaffOnly";

    CustomerNavigationAreas() = delete;

    // Every bit but that of "StaffOnly"; every area when the setup has no such area.
    static Engine::Navigation::AreaMask PublicMask(const Engine::Navigation::NavigationAreas& areas) noexcept;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
