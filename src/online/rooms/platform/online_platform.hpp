#pragma once

// What the application shell knows of an online platform without knowing which
// one it is: the platform service contract, the records that describe a
// platform, and the room facade lease a platform service hands out.

#include "core/foundation/threading/task.hpp"
#include "core/runtime/transport/transport_limits.hpp"
#include "online/rooms/contract/room_facade.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Quorvane::Pellowick::Networking::Platform {

using ZadEzi::OnlinePlatform;

struct OnlinePlatformCapabilities {
    bool SupportsAccountLogout = false;
    bool SupportsLeaderboards = false;
    bool SupportsCloudSave = false;
    bool SupportsSocialProfiles = false;
    bool SupportsFriendsDirectory = false;
    bool SupportsInvitations = false;
};

class OnlinePlatformConfiguration final {
public:
    // A blank product key raises ArgumentError "productKey"; id 0 ArgumentOutOfRangeError "applicationId".
    OnlinePlatformConfiguration(std::string productKey, std::uint32_t applicationId);
    const std::string& ProductKey() const noexcept { return _productKey; }
    std::uint32_t ApplicationId() const noexcept { return _applicationId; }

private:
    std::string _productKey;
    std::uint32_t _applicationId;
};

// How rooms on a platform are paced.
class OnlineRuntimeProfile final {
public:
    // Raises ArgumentOutOfRangeError naming the first rate outside its range or not finite:
    // ephemeral 4..60 Hz, player pose 0..60 Hz, commit batches 0..1 s.
    OnlineRuntimeProfile(Transport::TransportLimits transportLimits, double ephemeralSendRateHz,
                         double playerPoseSampleRateHz, double commitBatchIntervalSeconds);

    static bool Finite(double value) noexcept;

    const Transport::TransportLimits& TransportLimits() const noexcept { return _transportLimits; }
    double EphemeralSendRateHz() const noexcept { return _ephemeralSendRateHz; }
    double PlayerPoseSampleRateHz() const noexcept { return _playerPoseSampleRateHz; }
    double CommitBatchIntervalSeconds() const noexcept { return _commitBatchIntervalSeconds; }

private:
    Transport::TransportLimits _transportLimits;
    double _ephemeralSendRateHz;
    double _playerPoseSampleRateHz;
    double _commitBatchIntervalSeconds;
};

enum class OnlineServiceRegion : std::int32_t { China = 0, Overseas = 1 };

// Validated options a room facade is initialized with.
class OnlineRuntimeOptions final {
public:
    OnlineRuntimeOptions(std::string clientId, std::string clientToken, OnlineServiceRegion region, bool enableSdkLog,
                         std::int32_t screenOrientation, bool requireFriends, bool loadFriendList,
                         bool enableAnalytics);
    // Options that fail validation raise ArgumentError "options" with the reason.
    explicit OnlineRuntimeOptions(const ZadEzi::ZadEziRuntimeOptions& options);

    static OnlineRuntimeOptions ForSteam(const OnlinePlatformConfiguration& configuration);
    static OnlineRuntimeOptions FromLegacy(const ZadEzi::ZadEziRuntimeOptions& options) {
        return OnlineRuntimeOptions(options);
    }
    const ZadEzi::ZadEziRuntimeOptions& ToLegacy() const noexcept { return _options; }

    OnlinePlatform Platform() const noexcept { return _options.Platform; }
    const std::string& ClientId() const noexcept { return _options.ClientId; }
    const std::string& ClientToken() const noexcept { return _options.ClientToken; }
    OnlineServiceRegion Region() const noexcept { return static_cast<OnlineServiceRegion>(_options.Region); }
    bool EnableAnalytics() const noexcept { return _options.EnableAnalytics; }
    bool EnableSdkLog() const noexcept { return _options.EnableSdkLog; }
    std::int32_t ScreenOrientation() const noexcept { return _options.ScreenOrientation; }
    bool RequireFriends() const noexcept { return _options.RequireFriends; }
    bool LoadFriendList() const noexcept { return _options.LoadFriendList; }

private:
    ZadEzi::ZadEziRuntimeOptions _options;
};

class IOnlinePlatformService {
public:
    virtual ~IOnlinePlatformService() = default;
    virtual OnlinePlatform Platform() const = 0;
    virtual OnlinePlatformCapabilities Capabilities() const = 0;
    virtual const OnlineRuntimeProfile& Profile() const = 0;
    virtual void Start() = 0;
    virtual void Pump() = 0;
    virtual OnlineRuntimeOptions CreateRuntimeOptions(bool requireFriends, bool loadFriendList) = 0;
    // A new facade wrapped in a lease; at most one lease is out at a time.
    virtual std::unique_ptr<ZadEzi::IOnlineRoomFacade> CreateRoomFacade() = 0;
    virtual bool TryTakeInvitation(std::string& roomId) = 0;
    // Empty when the invitation went out, else a message for the user.
    virtual std::string Invite(const std::string& roomId) = 0;
    virtual void Dispose() = 0;
};

class IOnlineFriendsDirectory {
public:
    virtual ~IOnlineFriendsDirectory() = default;
    virtual Foundation::Threading::Task<ZadEzi::ZadEziAccountInfo> GetFriendsAsync(const std::string& accountId) = 0;
    virtual std::optional<ZadEzi::ZadEziAccountInfo> ReadFriendsCache(const std::string& accountId) const = 0;
    virtual void InvalidateFriends() = 0;
};

class IOnlinePlatformRoomIsolation {
public:
    virtual ~IOnlinePlatformRoomIsolation() = default;
    // Completes when the last released room facade has been isolated and disposed.
    virtual Foundation::Threading::Task<> WaitForRoomIsolationAsync() = 0;
};

// The play restriction contract of a compliance service.
class IOnlinePlayAccess {
public:
    virtual ~IOnlinePlayAccess() = default;
    virtual bool TryTakeRestriction(std::int32_t& code) = 0;
    virtual std::string GetRestrictionMessage(std::int32_t code) const = 0;
};

// Raised by a friends directory when the platform may not read the player's friends.
class FriendsAuthorizationRequiredException : public std::exception {
public:
    const char* what() const noexcept override { return ""; }
};

}  // namespace Quorvane::Pellowick::Networking::Platform
