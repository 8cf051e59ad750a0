/*
 * Checks key derivation, key lookup and the factory's choice of backend, using real files in
 * temporary folders. Environment variables come from a map, so the process's own environment plays
 * no part. The last test follows a critical event from tracking through the journal to the kit and
 * checks that its record is then gone.
 */
#include "app/analytics/analytics_factory.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "app/analytics/analytics_fixtures_for_tests.hpp"
#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"
#include "online/zadezi/zadezi_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Analytics {
namespace {

namespace fs = std::filesystem;

// Bytes 0x01..0x20.
constexpr std::string_view kKeyBase64 = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";

// The returned function owns the map, so it outlives the argument. A name not in the map gives
// nothing, which differs from a variable set to an empty string.
AnalyticsAccountKey::Environment Variables(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        const auto found = values.find(std::string(name));
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
}

void WriteText(const fs::path& path, std::string_view text) {
    // The nested configuration folders do not exist yet in a fresh temporary folder.
    fs::create_directories(path.parent_path());
    // Binary mode keeps "\r\n" as written, and the temporary stream closes at the end of the
    // statement, so the file is complete before it is read.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(AnalyticsAccountKey, IsAnHmacUnderTheInstallationKey) {
    const auto key = AnalyticsAccountKey::FromBase64(kKeyBase64, "a test");
    const auto derived = GameAnalyticsFactory::AccountKey(*key, "ZadEzi", "open-123");
    // A pinned value: changing the prefix, the separators or the algorithm would give existing
    // accounts new ids, and fails here.
    EXPECT_EQ(derived, "7f8e2ee338ca51e701859371b544682267b21c4397e06b98a873dd7a1f859ba2");
    // The plain hash of the same text must differ, which shows that the key takes part.
    EXPECT_NE(derived, Crypto::Sha256Hex(std::string_view("analytics-v1:ZadEzi:open-123")));
    EXPECT_EQ(key->AccountKey("ZadEzi", ""), "");
    EXPECT_NE(key->AccountKey("store", "open-123"), derived);
    std::array<std::uint8_t, 32> other{};
    EXPECT_NE(AnalyticsAccountKey(other).AccountKey("ZadEzi", "open-123"), derived);
    EXPECT_THROW(AnalyticsAccountKey(std::span<const std::uint8_t>(other).first(31)), Foundation::ArgumentError);
}

TEST(AnalyticsAccountKey, IsReadFromTheEnvironmentOrTheSettingsFiles) {
    Testing::TemporaryFolder folder;
    const auto expected = AnalyticsAccountKey::FromBase64(kKeyBase64, "a test")->AccountKey("ZadEzi", "a");
    const std::string line = "PELLOWICK_ANALYTICS_KEY=" + std::string(kKeyBase64) + "\n";
    // Covers a comment line and mixed line ends: the first line ends in "\r\n", the second in
    // "\n".
    WriteText(folder.Path() / "named", "# analytics\r\n" + line);
    WriteText(folder.Path() / "config" / "pellowick" / "analytics-key", line);
    WriteText(folder.Path() / "home" / ".config" / "pellowick" / "analytics-key", line);
    const auto named = (folder.Path() / "named").string();
    // One entry for each place a key can come from, all holding the same key. The first also names
    // a file that is not there, so it passes only if the environment value wins.
    const std::map<std::string, std::string> sources[] = {
        {{"PELLOWICK_ANALYTICS_KEY", std::string(kKeyBase64)}, {"PELLOWICK_ANALYTICS_KEY_FILE", "/nowhere"}},
        {{"PELLOWICK_ANALYTICS_KEY_FILE", named}},
        {{"XDG_CONFIG_HOME", (folder.Path() / "config").string()}},
        {{"HOME", (folder.Path() / "home").string()}},
    };
    for (const auto& source : sources) {
        EXPECT_EQ(AnalyticsAccountKey::Load(Variables(source))->AccountKey("ZadEzi", "a"), expected);
    }

    // Refusals name the setting, never the value.
    const std::string secret = "c2LlxeO0YUJclEFrWJDhak2urC0ptL==";  // 22 bytes
    WriteText(folder.Path() / "unknown", "OTHER=" + secret + "\n");
    WriteText(folder.Path() / "twice", line + line);
    // In order: no source at all; valid Base64 of 22 bytes instead of 32; the right key with a
    // trailing space, which strict Base64 refuses; a named file that is missing; a file with an
    // unknown name; and a file that sets the key twice.
    const std::map<std::string, std::string> refused[] = {
        {},
        {{"PELLOWICK_ANALYTICS_KEY", secret}},
        {{"PELLOWICK_ANALYTICS_KEY", std::string(kKeyBase64) + " "}},
        {{"PELLOWICK_ANALYTICS_KEY_FILE", (folder.Path() / "missing").string()}},
        {{"PELLOWICK_ANALYTICS_KEY_FILE", (folder.Path() / "unknown").string()}},
        {{"PELLOWICK_ANALYTICS_KEY_FILE", (folder.Path() / "twice").string()}},
    };
    for (const auto& source : refused) {
        try {
            AnalyticsAccountKey::Load(Variables(source));
            // Reached only when Load returns; without it a wrongly accepted source would pass
            // unnoticed.
            ADD_FAILURE() << "a key was loaded";
        } catch (const Foundation::InvalidOperationError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("PELLOWICK_ANALYTICS_KEY"), std::string::npos) << message;
            EXPECT_EQ(message.find(secret), std::string::npos) << message;
            EXPECT_EQ(message.find(kKeyBase64), std::string::npos) << message;
        }
    }
}

TEST(GameAnalyticsFactory, WithoutPlatformSettingsEventsStayInMemory) {
    Testing::TemporaryFolder folder;
    const AnalyticsApplication application{"1.4.0", true, folder.Path(), [] { return Testing::kNow; }};
    const auto service = GameAnalyticsFactory::Create(std::nullopt, "steam", application);
    // What a launcher hands the store: the front with its critical side.
    const std::shared_ptr<IAnalytics> front = service;
    ASSERT_EQ(CriticalSide(front.get()), service.get());
    EXPECT_EQ(service->Environment(), "development");
    EXPECT_TRUE(service->TrackCritical("buy", "b-1", Testing::kNow, {}));
    // The event waits here until Pump hands it to the backend.
    EXPECT_EQ(service->PendingCount(), 1u);  // no journal beside the memory backend
    service->Pump(8);
    const auto events = service->CaptureLocalEvents();
    ASSERT_EQ(events.size(), 1u);
    const auto& common = events[0].Properties;
    // The event was tracked with no properties of its own, so these five are exactly the common
    // ones, in the order CommonProperties adds them.
    ASSERT_EQ(common.size(), 5u);
    EXPECT_EQ(std::get<std::int64_t>(common[0].second), 1);
    EXPECT_EQ(std::get<std::string>(common[1].second), "1.4.0");
    EXPECT_EQ(std::get<std::string>(common[3].second), "steam");
    EXPECT_TRUE(Crypto::IsHexText(std::get<std::string>(common[4].second), 32));
    EXPECT_FALSE(fs::exists(folder.Path() / "AnalyticsSpool"));

    // Settings that switch analytics off, or could not make kit options, leave the memory backend.
    const auto off =
        GameAnalyticsFactory::Create(AnalyticsPlatformSettings{false, std::nullopt, nullptr}, "zadezi", application);
    EXPECT_TRUE(off->Track("tick", {}));
    // A platform backend that cannot be built leaves a service that refuses everything.
    auto options = Networking::ZadEzi::Testing::KitWorld::Options();
    // Analytics is enabled and options are present, so the factory does try the platform backend;
    // the null context is what makes that fail.
    const auto broken =
        GameAnalyticsFactory::Create(AnalyticsPlatformSettings{true, options, nullptr}, "zadezi", application);
    EXPECT_FALSE(broken->Track("tick", {}));
    // Refusing an event for want of a backend does not count as dropping it.
    EXPECT_EQ(broken->DroppedCount(), 0);
}

TEST(GameAnalyticsFactory, ThePlatformBackendSendsJournalledEventsOfTheUser) {
    // Declared first and so destroyed last: the service and its journal are gone before the folder
    // is removed.
    Testing::TemporaryFolder folder;
    Networking::ZadEzi::Testing::KitWorld world;
    auto options = Networking::ZadEzi::Testing::KitWorld::Options();
    // The kit options carry a switch of their own, apart from the one in the platform settings,
    // and both are turned on here.
    options.EnableAnalytics = true;
    const AnalyticsApplication application{"1.4.0", false, folder.Path(), [] { return Testing::kNow; }};
    const auto service =
        GameAnalyticsFactory::Create(AnalyticsPlatformSettings{true, options, world.Context}, "zadezi", application);
    const auto key = AnalyticsAccountKey::FromBase64(kKeyBase64, "a test");
    // Set before tracking, because the journal partition is named after the environment and the
    // user.
    service->SetUser(key->AccountKey("ZadEzi", "open-123"));
    ASSERT_TRUE(service->TrackCritical("buy", "b-1", Testing::kNow, {{"coins", std::int32_t{4}}}));
    const auto spool = folder.Path() / "AnalyticsSpool";
    // Checked before Pump: a critical event must be on disk before any attempt to send it. The
    // environment is "production" because Development is false.
    ASSERT_TRUE(fs::exists(spool / JournalPartitionName("production", service->UserId())));

    world.Drain();
    service->Pump(8);
    const auto logged = world.Kit.LoggedEvents();
    ASSERT_EQ(logged.size(), 1u);
    // The event reaches the kit with "#" in front of its name: "buy" becomes "#buy".
    EXPECT_EQ(logged[0].Name, "#buy");
    EXPECT_EQ(logged[0].User, service->UserId());
    // Once the backend has taken the event its record is removed, while the partition folder
    // stays; is_empty would throw if the folder were missing.
    EXPECT_TRUE(fs::is_empty(spool / JournalPartitionName("production", service->UserId())));
    service->Dispose();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Analytics
