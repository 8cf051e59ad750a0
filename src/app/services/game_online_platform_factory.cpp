/*
 * Assembles the bundle of online services for the platform the build selects, by filling a
 * GameOnlineServicesParts and moving it into GameOnlineServices. On the ZadEzi path one kit
 * runtime backs the platform service, the account, analytics and the stored factories, and the
 * context pointer they share keeps it alive. Client settings are copied on entry, and a provider
 * turns them into kit options when a service is used, so the bundle can be built without them.
 * Both cloud factories share one request queue and one pair of persistent roots. The Steam path
 * fills only the platform, save policy, texts and analytics and leaves the other parts empty.
 */
#include "app/services/game_online_platform_factory.hpp"

#include <exception>
#include <iostream>
#include <optional>
#include <utility>

#include "app/analytics/analytics_factory.hpp"
#include "app/services/game_save_policies.hpp"
#include "app/services/zadezi_game_adapters.hpp"
#include "app/slots/store_cloud_seal.hpp"
#include "content/persistence/game/game_save_protection.hpp"
#include "content/persistence/storage/save_file_tree.hpp"
#include "core/foundation/errors.hpp"
#include "core/runtime/build_modes/build_flags.hpp"
#include "features/personal/gifts/gift_transport.hpp"
#include "online/desktop_store/steam_online_session.hpp"
#include "online/desktop_store/steam_platform_service.hpp"
#include "online/zadezi/game_update.hpp"
#include "online/zadezi/invitation_service.hpp"
#include "online/zadezi/leaderboard_service.hpp"
#include "online/zadezi/platform_service.hpp"

namespace Quorvane::Pellowick::App::Services {

using Foundation::Threading::CancellationToken;
using Foundation::Threading::Task;
using Networking::Transport::TransportLimits;
namespace Platform = Networking::Platform;
namespace ZadEzi = Networking::ZadEzi;
namespace Tree = Persistence::Storage::SaveFileTree;

namespace {

// The account's personal progress copy in its cloud, and the largest copy it may hold.
constexpr const char* PersonalArchiveName = "pellowick_persistent1_personal_v1";
// 8 MiB, 8 * 1024 * 1024 bytes.
constexpr std::size_t PersonalArchiveBytes = 8'388'608;

// The kit and its context, the context's callbacks detached and the context gone before the kit.
struct KitRuntime {
    // The parameter has been moved from by the time the context is made, so the context is built
    // from the member Kit.
    explicit KitRuntime(GamePlatformKit kit)
        : Kit(std::move(kit)), Context(std::make_unique<ZadEzi::ZadEziKitContext>(Kit.Services)) {}
    ~KitRuntime() {
        // Calling an empty std::function throws, and a throw leaving a destructor ends the
        // process, so a kit without a detach function is passed over.
        if (Kit.DetachCallbacks) Kit.DetachCallbacks();
        Context.reset();
    }
    // Declaring the copies deleted also removes the implicit moves, so a runtime stays where it
    // was made and pointers to it stay good.
    KitRuntime(const KitRuntime&) = delete;
    KitRuntime& operator=(const KitRuntime&) = delete;

    // Kit stays declared before Context: members are initialised in this order, and the
    // constructor reads Kit.Services to make the context.
    GamePlatformKit Kit;
    std::unique_ptr<ZadEzi::ZadEziKitContext> Context;
};

// Cloud upload folders are checked against the resolved persistent root; a folder named through the root as given
// (a linked home folder, say) is rebased onto it first.
struct UploadRoots {
    // Empty when the environment names no persistent folder; Resolved is then empty too.
    std::filesystem::path Given;
    std::filesystem::path Resolved;

    // With Given /home/link, Resolved /data/real and the directory /home/link/a, the folder
    // /home/link/a/Uploads becomes /data/real/a/Uploads. A folder that is not below Given keeps
    // its path and is still paired with the resolved root.
    CloudUploadFolder For(const std::filesystem::path& directory) const {
        auto folder = Tree::Normalize(directory / GameOnlinePlatformFactory::UploadsFolder);
        if (Given.empty()) return {{}, folder};
        // lexically_relative works on the path's text alone, so a link below the root stays in the
        // result for the later check to find instead of being resolved away here.
        if (Tree::IsStrictlyBelow(Given, folder)) folder = Resolved / folder.lexically_relative(Given);
        return {Resolved, folder};
    }
};

// Throws when the environment gives no dispatcher and the calling thread has none either; the
// reference returned is not owned, so the dispatcher must outlive the services.
Foundation::Threading::Dispatcher& DispatcherOf(const GameOnlinePlatformEnvironment& environment) {
    auto* dispatcher =
        environment.Dispatcher != nullptr ? environment.Dispatcher : Foundation::Threading::Dispatcher::Current();
    if (dispatcher == nullptr) {
        throw Foundation::InvalidOperationError("The online services need the main thread's dispatcher.");
    }
    return *dispatcher;
}

Analytics::AnalyticsApplication AnalyticsOf(const Runtime::ProjectRuntimeSettings* runtime,
                                            const GameOnlinePlatformEnvironment& environment) {
    Analytics::AnalyticsApplication application;
    // Without settings the version is that of default-constructed settings, so analytics get one
    // either way.
    application.BuildVersion =
        runtime != nullptr ? runtime->BuildVersion() : Runtime::ProjectRuntimeSettings().BuildVersion();
    application.Development = environment.Development;
    application.PersistentDataDirectory = environment.AnalyticsDirectory.empty() ? environment.PersistentDataDirectory
                                                                              : environment.AnalyticsDirectory;
    application.Clock = environment.AnalyticsClock;
    return application;
}

// Runs `start`, a synchronous failure coming back in the task.
template <class T, class Start>
Task<T> Guarded(Start&& start) {
    // `start` may throw before it has a task to return, as the options provider does without
    // client settings; the caller then sees a faulted task, the same way it sees a later failure.
    try {
        return start();
    } catch (...) {
        return Task<T>::FromError(std::current_exception());
    }
}

}  // namespace

GamePlatformKit ConnectStandinKit(Networking::Kit::StandinKitOptions options) {
    auto kit = std::make_shared<Networking::Kit::StandinKit>(std::move(options));
    auto* raw = kit.get();
    // The detach function holds a plain pointer and does not own the kit, so it may be called only
    // while Owner lives; KitRuntime calls it before its members go.
    return GamePlatformKit{raw->Services(), kit, [raw] { raw->DetachCallbacks(); }};
}

Platform::OnlineRuntimeProfile GameOnlinePlatformFactory::ZadEziProfile(
    const Runtime::ProjectRuntimeSettings* runtime) {
    const TransportLimits limits(4096, 4096, 30.0, 3.0, 8, 1024, 1'048'576, 256, 524'288, 256);
    // After the limits come the ephemeral send rate, the pose sample rate and the commit interval
    // in seconds: settings of 15 Hz give 15, 0 and 0.2, no settings 10, 0 and 0.2.
    return Platform::OnlineRuntimeProfile(limits, runtime != nullptr ? runtime->EphemeralSendRateHz() : 10.0, 0.0, 0.2);
}

Platform::OnlineRuntimeProfile GameOnlinePlatformFactory::SteamProfile() {
    // These rates are fixed; unlike ZadEzi's, the ephemeral rate does not follow the run-time
    // settings.
    const TransportLimits limits(2048, 2000, 200.0, 32.0, 32, 1024, 1'048'576, 256, 524'288, 256);
    return Platform::OnlineRuntimeProfile(limits, 20.0, 20.0, 0.05);
}

Platform::OnlinePlatformCapabilities GameOnlinePlatformFactory::ZadEziCapabilities() {
    Platform::OnlinePlatformCapabilities capabilities;
    capabilities.SupportsAccountLogout = true;
    // The same constants decide in CreateZadEzi whether the matching factory is set, so a
    // capability and its factory change together. Logout and cloud saves have no such condition,
    // as their parts are set unconditionally.
    capabilities.SupportsLeaderboards = ZadEzi::ZadEziLeaderboardService::IsSupported;
    capabilities.SupportsCloudSave = true;
    capabilities.SupportsSocialProfiles = ZadEzi::ZadEziInvitationService::IsSupported;
    capabilities.SupportsFriendsDirectory = ZadEzi::ZadEziInvitationService::IsSupported;
    capabilities.SupportsInvitations = ZadEzi::ZadEziInvitationService::IsSupported;
    return capabilities;
}

GameOnlineServices GameOnlinePlatformFactory::Create(const ZadEziClientSettings* settings,
                                                     const Runtime::ProjectRuntimeSettings* runtime,
                                                     const GameOnlinePlatformEnvironment& environment) {
    // The choice falls at compile time, but outside a template both branches must still compile.
    // The Steam branch makes no use of the client settings.
    if constexpr (Runtime::BuildModes::OnlinePlatformSelection::IsSteam) {
        return CreateSteam(runtime, environment);
    } else {
        return CreateZadEzi(settings, runtime, environment);
    }
}

GameOnlineServices GameOnlinePlatformFactory::CreateZadEzi(const ZadEziClientSettings* settings,
                                                           const Runtime::ProjectRuntimeSettings* runtime,
                                                           const GameOnlinePlatformEnvironment& environment) {
    // Comes before the kit is connected, so a missing dispatcher fails without opening a
    // connection.
    auto& dispatcher = DispatcherOf(environment);
    std::optional<ZadEziClientSettings> kept;
    // A copy, because the lambdas below run long after the caller's settings may have gone.
    if (settings != nullptr) kept = *settings;

    // Asked on every use, so a missing configuration shows only when a service needs it.
    ZadEziOptionsProvider options = [kept]() -> ZadEzi::ZadEziRuntimeOptions {
        // Absent settings and settings that yield no options end in the same error.
        auto made = kept ? kept->RuntimeOptions() : std::nullopt;
        if (!made) throw Foundation::InvalidOperationError(UnavailableMessage);
        return *made;
    };

    auto kit = std::make_shared<KitRuntime>(environment.ConnectKit ? environment.ConnectKit() : ConnectStandinKit());
    // The pointer refers to the context but shares ownership of the whole runtime, so the last
    // service to drop it runs KitRuntime's destructor.
    const std::shared_ptr<ZadEzi::ZadEziKitContext> context(kit, kit->Context.get());

    auto platform = std::make_shared<ZadEzi::ZadEziOnlinePlatformService>(
        context,
        [kept]() -> std::optional<Platform::OnlineRuntimeOptions> {
            auto made = kept ? kept->RuntimeOptions() : std::nullopt;
            // This provider reports absence as an empty optional, where `options` throws.
            if (!made) return std::nullopt;
            return Platform::OnlineRuntimeOptions(*made);
        },
        ZadEziProfile(runtime), ZadEziCapabilities());

    // One queue for slots and personal copy, so a request of one waits while the other's is under
    // way.
    auto queue = std::make_shared<Persistence::Cloud::AccountCloudRequestQueue>(dispatcher);
    UploadRoots roots;
    if (!environment.PersistentDataDirectory.empty()) {
        roots.Given = Tree::Normalize(environment.PersistentDataDirectory);
        roots.Resolved = Tree::ResolveRoot(environment.PersistentDataDirectory);
    }

    GameOnlineServicesParts parts;
    parts.Platform = platform;
    parts.Saves = std::make_shared<ZadEziSavePolicy>();
    parts.DisplayName = std::string(ZadEziDisplayName);
    parts.FriendsUnavailableMessage = std::string(ZadEziFriendsUnavailable);
    parts.EmptyFriendsMessage = std::string(ZadEziEmptyFriends);
    // The account takes the provider, not its result, so missing settings surface at logout and
    // not here.
    parts.Account = std::make_shared<ZadEziGameAccount>(options, context, platform->Compliance());
    if (ZadEzi::ZadEziLeaderboardService::IsSupported) {
        // The options are asked for as the factory runs, so without settings the call itself
        // throws. Where leaderboards are unsupported the factory stays empty and must be tested
        // before use.
        parts.CreateLeaderboards = [context, options]() -> std::unique_ptr<IGameLeaderboardService> {
            return std::make_unique<Leaderboards::ZadEziGameLeaderboard>(
                std::make_shared<ZadEzi::ZadEziLeaderboardService>(context, options()));
        };
    }
    if (ZadEzi::ZadEziInvitationService::IsSupported) {
        // Each call makes a separate service, so disposing one leaves the others working.
        parts.CreateSocialProfiles = [context]() -> std::unique_ptr<IGamePlayerSocialService> {
            return std::make_unique<ZadEziGameSocial>(std::make_unique<ZadEzi::ZadEziPlayerSocialService>(context));
        };
    }
    parts.CreateCloud = [context, queue, roots](
                            const std::string& owner,
                            const std::filesystem::path& directory) -> std::shared_ptr<Slots::IStoreCloud> {
        const auto uploads = directory / UploadsFolder;
        // The inner cloud gets the folder as the caller named it, the wrapper the rebased folder
        // with its root.
        return std::make_shared<ZadEziSlotCloud>(
            std::make_shared<ZadEzi::ZadEziStoreCloud>(context, owner, uploads, queue), roots.For(directory));
    };
    parts.CreatePersonalCloud =
        [context, queue, roots](
            const std::string& owner,
            const std::filesystem::path& directory) -> std::shared_ptr<Persistence::Cloud::IAccountCloudStore> {
        const auto uploads = directory / UploadsFolder;
        // The copy travels under the account's seal, as the store slots do, so every device of the account opens it.
        return std::make_shared<Slots::AccountSealedCloud>(
            std::make_shared<ZadEziPersonalCloud>(std::make_shared<ZadEzi::ZadEziStoreCloud>(context, owner, uploads, queue),
                                                  roots.For(directory)),
            Game::Persistence::GameSaveProtection::OnFirstUse(), PersonalArchiveName, PersonalArchiveBytes);
    };
    std::optional<Analytics::AnalyticsPlatformSettings> analytics;
    // The options go in as an optional, so settings that yield none do not stop the bundle from
    // being built.
    if (kept) analytics = Analytics::AnalyticsPlatformSettings{kept->AnalyticsEnabled, kept->RuntimeOptions(), context};
    parts.Analytics = Analytics::GameAnalyticsFactory::Create(analytics, "zadezi", AnalyticsOf(runtime, environment));
    parts.PlayAccess = platform->Compliance();
    parts.GiftClientId = [options] { return options().ClientId; };
    // Without both a web client and a URL RedeemGift stays empty.
    if (environment.Web != nullptr && !environment.GiftServiceUrl.empty()) {
        auto transport =
            std::make_shared<Features::Personal::Gifts::GiftTransport>(*environment.Web, environment.GiftServiceUrl);
        // `owner` is not used in the body; holding it keeps the web client alive as long as this
        // function.
        parts.RedeemGift = [transport, owner = environment.WebOwner](const std::string& request) {
            return transport->SubmitAsync(request);
        };
    }
    parts.CloudQueue = queue;
    std::function<void(const std::string&)> warn = environment.Warn;
    // The function is held by value, so it does not depend on the environment after Create
    // returns.
    if (!warn) warn = [](const std::string& line) { std::cerr << line << '\n'; };
    parts.CheckStartupUpdate = [context, options, warn](CancellationToken lifetime) {
        // options() is evaluated inside the guard, so its throw becomes a faulted task. Capturing
        // by reference is sound because the guard runs the lambda before it returns.
        return Guarded<void>(
            [&] { return ZadEzi::ZadEziGameUpdate::CheckOnceAsync(context, options(), lifetime, warn); });
    };
    return GameOnlineServices(std::move(parts));
}

GameOnlineServices GameOnlinePlatformFactory::CreateSteam(const Runtime::ProjectRuntimeSettings* runtime,
                                                          const GameOnlinePlatformEnvironment& environment) {
    std::optional<Runtime::ProjectRuntimeSettings> kept;
    // Copied because the session callback below may run after the caller's settings are gone.
    if (runtime != nullptr) kept = *runtime;
    Platform::OnlinePlatformConfiguration configuration(
        environment.SteamProductKey.empty() ? std::string(SteamProductKey) : environment.SteamProductKey,
        SteamTestApplicationId);
    GameOnlineServicesParts parts;
    parts.Platform = std::make_shared<Networking::Steam::SteamOnlinePlatformService>(
        configuration, SteamProfile(), [kept](Networking::Steam::SteamOnlineSession& session) {
            // Without run-time settings there is no version or catalog hash to give, and the
            // session is left as it was.
            if (kept) session.ConfigureCompatibility("64", kept->BuildVersion(), kept->AssetCatalogHash());
        });
    parts.Saves = std::make_shared<SteamSavePolicy>();
    parts.DisplayName = std::string(SteamDisplayName);
    parts.FriendsUnavailableMessage = std::string(SteamFriendsUnavailable);
    parts.EmptyFriendsMessage = std::string(SteamEmptyFriends);
    // No platform settings are passed, only the application's details.
    parts.Analytics = Analytics::GameAnalyticsFactory::Create(std::nullopt, "steam", AnalyticsOf(runtime, environment));
    return GameOnlineServices(std::move(parts));
}

}  // namespace Quorvane::Pellowick::App::Services
