/*
 * Makes the customers' walking mask by clearing the staff area's bit, found by name on each call,
 * from the full mask.
 */
#include "features/customers/scene/customer_navigation_areas.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

Engine::Navigation::AreaMask CustomerNavigationAreas::PublicMask(
    const Engine::Navigation::NavigationAreas& areas) noexcept {
    return Engine::Navigation::AllAreas & ~Engine::Navigation::AreaBit(areas.IndexOf(StaffOnlyArea));
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
