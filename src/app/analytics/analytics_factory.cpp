/*
 * Assembles an analytics service by choosing a backend and journal from the optional platform
 * settings, then handing both over with the properties shared by its events.
 */
#include "app/analytics/analytics_factory.hpp"

#include "app/analytics/file_analytics_journal.hpp"
#include "core/crypto/random.hpp"
#include "online/zadezi/analytics_backend.hpp"

namespace Quorvane::Pellowick::Analytics {

AnalyticsProperties GameAnalyticsFactory::CommonProperties(std::string_view platform,
                                                           const AnalyticsApplication& application) {
    AnalyticsProperties common;
    // Order matters, as the factory's test reads these by position and expects five. The version
    // is widened because it is read back as std::int64_t.
    common.emplace_back("schema_version", std::int64_t{SchemaVersion});
    common.emplace_back("build_version", application.BuildVersion);
    common.emplace_back("environment", std::string(application.Development ? "development" : "production"));
    common.emplace_back("platform", std::string(platform));
    common.emplace_back("app_session_id", Crypto::NewGuidHex());
    return common;
}

std::shared_ptr<AnalyticsService> GameAnalyticsFactory::Create(const std::optional<AnalyticsPlatformSettings>& settings,
                                                               std::string_view platform,
                                                               const AnalyticsApplication& application) {
    std::shared_ptr<IAnalyticsBackend> backend = std::make_shared<MemoryAnalyticsBackend>();
    std::shared_ptr<IAnalyticsJournal> journal;
    // The last condition also guards the dereference of RuntimeOptions below.
    if (settings && settings->EnableAnalytics && settings->RuntimeOptions) {
        try {
            backend = std::make_shared<Networking::ZadEzi::TapDbAnalyticsBackend>(settings->Context,
                                                                                  *settings->RuntimeOptions);
            journal = std::make_shared<FileAnalyticsJournal>(application.PersistentDataDirectory / JournalFolder);
        } catch (...) {
            // Both are reset because either constructor may have thrown. After a failed backend
            // the memory one would still be in place and accept events; after a failed journal the
            // platform backend would run without one.
            backend = nullptr;
            journal = nullptr;
        }
    }
    return std::make_shared<AnalyticsService>(std::move(backend), CommonProperties(platform, application),
                                              application.Clock, std::move(journal));
}

}  // namespace Quorvane::Pellowick::Analytics
