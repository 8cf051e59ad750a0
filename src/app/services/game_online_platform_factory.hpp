#pragma once

// Builds the application's one GameOnlineServices bundle for the build's online platform. ZadEzi runs over a
// platform kit: the local platform stand-in's kit in this build (the daemon on 127.0.0.1), or whatever kit the
// environment connects. The desktop store's bundle is built only where the build selects that platform.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/services/game_online_services.hpp"
#include "app/services/zadezi_client_settings.hpp"
#include "core/foundation/threading/dispatcher.hpp"
#include "core/runtime/settings/project_runtime_settings.hpp"
#include "engine/web/web_client.hpp"
#include "online/kit/kit_services.hpp"
#include "online/kit_standin/standin_kit.hpp"

namespace Quorvane::Pellowick::App::Services {

// A connected platform kit and what keeps it alive for as long as any service uses it.
struct GamePlatformKit {
    Networking::Kit::KitServices Services;  // every service set
    std::shared_ptr<void> Owner;            // owns the kit behind Services
    std::function<void()> DetachCallbacks;  // forgets the kit's callbacks before the services above it go
};

// The stand-in kit on the daemon's port; the port, account and token fall back to PELLOWICK_STANDIN_PORT,
// PELLOWICK_STANDIN_ACCOUNT and PELLOWICK_STANDIN_TOKEN. IoError when nothing answers.
GamePlatformKit ConnectStandinKit(Networking::Kit::StandinKitOptions options = {});

// What the factory needs of the running application besides the two settings.
struct GameOnlinePlatformEnvironment {
    // The application's persistent data folder: the analytics journal's home, and the root below which cloud
    // upload folders may not be redirected (empty: no such check).
    std::filesystem::path PersistentDataDirectory;
    // The analytics journal's home instead, when given (the folder this process holds alone, such as a player
    // profile's): two processes never share one journal.
    std::filesystem::path AnalyticsDirectory;
    // Analytics report the "development" environment.
    bool Development = false;
    // The main thread's dispatcher; the calling thread's current one when none.
    Foundation::Threading::Dispatcher* Dispatcher = nullptr;
    // Connects the platform kit; ConnectStandinKit() when none.
    std::function<GamePlatformKit()> ConnectKit;
    // Gift redemption goes to the gift-code service at GiftServiceUrl over Web; without either there is none.
    Engine::Web::WebClient* Web = nullptr;
    std::string GiftServiceUrl;
    // Held by the gift transport, so that Web lives as long as the platform (may be empty when Web outlives it).
    std::shared_ptr<const void> WebOwner;
    // Unix milliseconds for analytics; the system clock when none.
    Analytics::AnalyticsService::Clock AnalyticsClock;
    // Warnings of the platform services (the update check's); standard error when none.
    std::function<void(const std::string&)> Warn;
    // The desktop store's product key from the installation's settings; SteamProductKey when empty.
    std::string SteamProductKey;
};

class GameOnlinePlatformFactory {
public:
    static constexpr std::string_view ZadEziDisplayName = "ZadEzi";
    static constexpr std::string_view ZadEziFriendsUnavailable = "请在手机版查看好友房间；双方需授权 ZadEzi 好友信息。";
    static constexpr std::string_view ZadEziEmptyFriends =
        "暂无可加入的好友房间\n双方需授权好友信息，且房主已选择「好友」";
    static constexpr std::string_view SteamDisplayName = "Steam";
    static constexpr std::string_view SteamFriendsUnavailable = "好友房间暂不可用。";
    static constexpr std::string_view SteamEmptyFriends = "暂无可加入的好友房间";
    static constexpr const char* SteamProductKey = "tmsg-fuxutlfgu-qqnze-k3";
    // The desktop store's public test application.
    static constexpr std::uint32_t SteamTestApplicationId = 480;
    static constexpr const char* UnavailableMessage = "ZadEzi configuration is unavailable.";
    static constexpr const char* UploadsFolder = "Uploads";

    // The bundle of the build's platform. Either settings may be absent: without client settings the bundle is
    // still built and the services that need kit options fail at first use with UnavailableMessage.
    static GameOnlineServices Create(const ZadEziClientSettings* settings,
                                     const Pellowick::Runtime::ProjectRuntimeSettings* runtime,
                                     const GameOnlinePlatformEnvironment& environment);
    static GameOnlineServices CreateZadEzi(const ZadEziClientSettings* settings,
                                           const Pellowick::Runtime::ProjectRuntimeSettings* runtime,
                                           const GameOnlinePlatformEnvironment& environment);
    // The desktop store's bundle: its platform service, save policy and texts, analytics, nothing else.
    static GameOnlineServices CreateSteam(const Pellowick::Runtime::ProjectRuntimeSettings* runtime,
                                          const GameOnlinePlatformEnvironment& environment);

    // ZadEzi's pacing; the ephemeral rate is the run-time settings' (10 Hz without them).
    static Networking::Platform::OnlineRuntimeProfile ZadEziProfile(const Pellowick::Runtime::ProjectRuntimeSettings* runtime);
    static Networking::Platform::OnlineRuntimeProfile SteamProfile();
    static Networking::Platform::OnlinePlatformCapabilities ZadEziCapabilities();
};

}  // namespace Quorvane::Pellowick::App::Services
