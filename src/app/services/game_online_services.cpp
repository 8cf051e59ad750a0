/*
 * Takes ownership of the parts, refuses a bundle without a platform or save policy, and fills in
 * missing analytics, so Saves() can dereference its pointer and Analytics() is never null.
 */
#include "app/services/game_online_services.hpp"

#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::App::Services {

GameOnlineServices::GameOnlineServices(GameOnlineServicesParts parts) : _parts(std::move(parts)) {
    if (!_parts.Platform) throw Foundation::ArgumentNullError("platform");
    if (!_parts.Saves) throw Foundation::ArgumentNullError("saves");
    if (!_parts.Analytics) {
        _parts.Analytics =
            std::make_shared<Analytics::AnalyticsService>(nullptr, Analytics::AnalyticsProperties{}, nullptr, nullptr);
    }
}

}  // namespace Quorvane::Pellowick::App::Services
