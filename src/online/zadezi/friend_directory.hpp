#pragma once

// The signed-in player's whole friend list, page by page, within one 20-second
// budget: at most 20 pages, 2,000 entries a page and 2,000 ids, page tokens of
// at most 2,048 characters and never repeated. Every failure is
// ZadEziFriendsUnavailableException, except a stop the caller asked for, which
// stays a cancellation.

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/threading/task.hpp"
#include "online/kit/kit_services.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

struct ZadEziFriendDirectory {
    static constexpr double BudgetSeconds = 20.0;
    static constexpr int MaxPages = 20;
    static constexpr std::size_t MaxFriends = 2000;
    static constexpr std::size_t MaxIdUnits = 128;
    static constexpr std::size_t MaxTokenUnits = 2048;

    // Needs a dispatcher on the calling thread (the budget runs on its clock).
    static Foundation::Threading::Task<std::vector<std::string>> LoadAsync(Kit::IKitRelations& kit,
                                                                           std::function<bool()> stop);
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
