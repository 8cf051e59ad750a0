#pragma once

// What the out-of-store application needs of the online platform it runs on, in one immutable bundle: the platform
// service, the account, leaderboards, profile cards, cloud stores with their one request queue, play-time access,
// gift redemption, the start-up update check and analytics, together with the save policy that says where an
// account's local saves live and the platform's display texts. Also the service interfaces the application
// programs against. Main thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/analytics/analytics_service.hpp"
#include "app/leaderboards/game_leaderboard_service.hpp"
#include "app/slots/store_cloud.hpp"
#include "content/persistence/cloud/account_cloud.hpp"
#include "content/persistence/cloud/account_cloud_request_queue.hpp"
#include "content/persistence/storage/save_generation.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"
#include "online/rooms/platform/online_platform.hpp"

namespace Quorvane::Pellowick::App::Services {

using Leaderboards::IGameLeaderboardService;

class IGameAccountService {
public:
    virtual ~IGameAccountService() = default;
    // Signs the platform account out.
    virtual Foundation::Threading::Task<void> LogoutAsync(Foundation::Threading::CancellationToken cancellation) = 0;
};

// Another room member's platform profile card.
class IGamePlayerSocialService {
public:
    virtual ~IGamePlayerSocialService() = default;
    // Whether `identity` can name a platform profile at all.
    virtual bool IsValidIdentity(const std::string& identity) const = 0;
    // None when the card was shown, else the text for the player; `stillCurrent` says whether the target is still
    // a member of the owner's room.
    virtual Foundation::Threading::Task<std::optional<std::string>> ShowProfileAsync(
        std::string ownerOpenId, std::string targetOpenId, std::function<bool()> stillCurrent) = 0;
    // Whether the card was closed since the last call; the call clears it.
    virtual bool TakeClosed() = 0;
    // The last failure's text, or none; the call clears it.
    virtual std::optional<std::string> TakeError() = 0;
    virtual void Dispose() = 0;
};

// Where an account's local saves live under the application's persistent data directory (`root`).
class IGameSavePolicy {
public:
    virtual ~IGameSavePolicy() = default;
    // A room can only be hosted after a store slot is selected.
    virtual bool RequiresSelectedStore() const = 0;
    // The account's save directory. ArgumentError "Persistent root is required." for a blank root, "Verified
    // save identity is required." for a blank account id.
    virtual std::filesystem::path AccountDirectory(const std::filesystem::path& root,
                                                   std::string_view accountId) const = 0;
    // The personal wardrobe's directory: the account directory of the account's open id (the id every caller
    // has), then "PersonalWardrobe".
    virtual std::filesystem::path PersonalWardrobeDirectory(const std::filesystem::path& root,
                                                            std::string_view accountOpenId) const = 0;
    // The earlier per-player store save, where the platform had one.
    virtual std::optional<Persistence::Storage::PlayerLocalSaveScope> LegacyPlayerScope(
        const std::filesystem::path& root, std::string_view playerId) const = 0;
};

// What the bundle is built from; every member but Platform and Saves may be absent.
struct GameOnlineServicesParts {
    using UpdateCheck = std::function<Foundation::Threading::Task<void>(Foundation::Threading::CancellationToken)>;
    using GiftRedemption = std::function<Foundation::Threading::Task<std::string>(const std::string& request)>;
    using LeaderboardFactory = std::function<std::unique_ptr<IGameLeaderboardService>()>;
    using SocialFactory = std::function<std::unique_ptr<IGamePlayerSocialService>()>;
    using CloudFactory =
        std::function<std::shared_ptr<Slots::IStoreCloud>(const std::string& owner, const std::filesystem::path&)>;
    using PersonalCloudFactory = std::function<std::shared_ptr<Persistence::Cloud::IAccountCloudStore>(
        const std::string& owner, const std::filesystem::path&)>;

    std::shared_ptr<Networking::Platform::IOnlinePlatformService> Platform;
    std::shared_ptr<IGameSavePolicy> Saves;
    std::string DisplayName;
    std::string FriendsUnavailableMessage;
    std::string EmptyFriendsMessage;
    std::shared_ptr<IGameAccountService> Account;
    LeaderboardFactory CreateLeaderboards;
    SocialFactory CreateSocialProfiles;
    CloudFactory CreateCloud;
    std::shared_ptr<Analytics::AnalyticsService> Analytics;
    std::shared_ptr<Networking::Platform::IOnlinePlayAccess> PlayAccess;
    std::function<std::string()> GiftClientId;
    GiftRedemption RedeemGift;
    PersonalCloudFactory CreatePersonalCloud;
    std::shared_ptr<Persistence::Cloud::AccountCloudRequestQueue> CloudQueue;
    UpdateCheck CheckStartupUpdate;
};

class GameOnlineServices final {
public:
    // ArgumentNullError "platform" or "saves" when either is missing. Without analytics the bundle makes a service
    // with no backend, no common properties, the system clock and no journal.
    explicit GameOnlineServices(GameOnlineServicesParts parts);

    // The application's analytics service.
    const std::shared_ptr<Analytics::AnalyticsService>& Analytics() const noexcept { return _parts.Analytics; }
    // Capabilities, runtime profile, start, pump, runtime options, room facades, invitations.
    const std::shared_ptr<Networking::Platform::IOnlinePlatformService>& Platform() const noexcept {
        return _parts.Platform;
    }
    // The one start-up check for a forced update, or none.
    const GameOnlineServicesParts::UpdateCheck& CheckStartupUpdate() const noexcept {
        return _parts.CheckStartupUpdate;
    }
    const IGameSavePolicy& Saves() const noexcept { return *_parts.Saves; }
    const std::shared_ptr<IGameSavePolicy>& SavePolicy() const noexcept { return _parts.Saves; }
    // The platform's name for the user: the lobby's platform label.
    const std::string& DisplayName() const noexcept { return _parts.DisplayName; }
    // Shown when a friends room or the friends directory is asked for without a friends directory.
    const std::string& FriendsUnavailableMessage() const noexcept { return _parts.FriendsUnavailableMessage; }
    // Shown by the lobby when the friends directory is empty.
    const std::string& EmptyFriendsMessage() const noexcept { return _parts.EmptyFriendsMessage; }
    // Signs the account out, or none.
    const std::shared_ptr<IGameAccountService>& Account() const noexcept { return _parts.Account; }
    // The platform client id that gift redemption sends, or none.
    const std::function<std::string()>& GiftClientId() const noexcept { return _parts.GiftClientId; }
    // Sends one gift-code redemption request and answers the reply text, or none.
    const GameOnlineServicesParts::GiftRedemption& RedeemGift() const noexcept { return _parts.RedeemGift; }
    // The play-time restriction source, or none.
    const std::shared_ptr<Networking::Platform::IOnlinePlayAccess>& PlayAccess() const noexcept {
        return _parts.PlayAccess;
    }
    // A new leaderboard service per call (its caller disposes it), or none.
    const GameOnlineServicesParts::LeaderboardFactory& CreateLeaderboards() const noexcept {
        return _parts.CreateLeaderboards;
    }
    // A new profile-card service per call (its caller disposes it), or none.
    const GameOnlineServicesParts::SocialFactory& CreateSocialProfiles() const noexcept {
        return _parts.CreateSocialProfiles;
    }
    // The cloud archives of an owner's store slots, given the owner's account directory; or none.
    const GameOnlineServicesParts::CloudFactory& CreateCloud() const noexcept { return _parts.CreateCloud; }
    // The cloud archives of an owner's personal progress, given the owner's account directory; or none.
    const GameOnlineServicesParts::PersonalCloudFactory& CreatePersonalCloud() const noexcept {
        return _parts.CreatePersonalCloud;
    }
    // The single queue every cloud request of the application passes, or none.
    const std::shared_ptr<Persistence::Cloud::AccountCloudRequestQueue>& CloudQueue() const noexcept {
        return _parts.CloudQueue;
    }

private:
    GameOnlineServicesParts _parts;
};

}  // namespace Quorvane::Pellowick::App::Services
