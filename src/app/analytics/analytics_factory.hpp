#pragma once

// Builds the application's analytics service: the backend (the platform's event analytics when the client
// settings enable it, else a memory backend), the journal (only beside the platform backend) and the properties
// common to every event.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/analytics/analytics_account_key.hpp"
#include "app/analytics/analytics_service.hpp"
#include "online/rooms/contract/room_records.hpp"
#include "online/zadezi/kit_context.hpp"

namespace Quorvane::Pellowick::Analytics {

// What the platform's client settings say about analytics.
struct AnalyticsPlatformSettings {
    // The settings' analytics switch.
    bool EnableAnalytics = false;
    // The kit options the client settings made; nothing when they could not make them.
    std::optional<Networking::ZadEzi::ZadEziRuntimeOptions> RuntimeOptions;
    // The kit the platform backend talks to.
    std::shared_ptr<Networking::ZadEzi::ZadEziKitContext> Context;
};

// What the factory needs of the running application.
struct AnalyticsApplication {
    std::string BuildVersion;
    // A debug build or a development launcher: the events' "environment" is "development", else "production".
    bool Development = false;
    // The journal lives in its "AnalyticsSpool" folder.
    std::filesystem::path PersistentDataDirectory;
    // Unix milliseconds; empty for the system clock.
    AnalyticsService::Clock Clock;
};

class GameAnalyticsFactory {
public:
    static constexpr std::string_view JournalFolder = "AnalyticsSpool";
    static constexpr std::int32_t SchemaVersion = 1;

    // A memory backend, unless settings are given, enable analytics and made kit options: then the platform
    // backend with a file journal. When the platform backend cannot be built the service has no backend and no
    // journal, and refuses every event. `platform` is "zadezi" or "steam".
    static std::shared_ptr<AnalyticsService> Create(const std::optional<AnalyticsPlatformSettings>& settings,
                                                    std::string_view platform, const AnalyticsApplication& application);

    // "schema_version" 1, "build_version", "environment", "platform", "app_session_id" (a new id per call).
    static AnalyticsProperties CommonProperties(std::string_view platform, const AnalyticsApplication& application);

    // The analytics key of `account` on `platform` under the installation's key (see AnalyticsAccountKey).
    static std::string AccountKey(const AnalyticsAccountKey& key, std::string_view platform, std::string_view account) {
        return key.AccountKey(platform, account);
    }
};

}  // namespace Quorvane::Pellowick::Analytics
