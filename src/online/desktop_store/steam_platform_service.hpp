#pragma once

// The desktop store's platform service: owns one lobby session for the life of
// the application, starts and pumps it, sets its compatibility identifiers
// before each room and hands it out as the room facade, one lease at a time.
// The store offers the friends directory and invitations here, nothing else.

#include <functional>
#include <memory>

#include "online/desktop_store/steam_online_session.hpp"
#include "online/rooms/platform/online_platform.hpp"
#include "online/rooms/platform/room_facade_lease.hpp"

namespace Quorvane::Pellowick::Networking::Steam {

// The product key every build of the product names its lobbies with.
inline constexpr const char* DefaultSteamProductKey = "tmsg-fuxutlfgu-qqnze-k3";

// The platform configuration the application builds the service with.
Platform::OnlinePlatformConfiguration SteamPlatformConfiguration(std::uint32_t applicationId);

class SteamOnlinePlatformService final : public Platform::IOnlinePlatformService {
public:
    using CompatibilityStep = std::function<void(SteamOnlineSession&)>;

    // Without a session it builds one from the configuration's product key with the default options; that
    // session has no platform interface, so Start fails on this build.
    SteamOnlinePlatformService(std::optional<Platform::OnlinePlatformConfiguration> configuration,
                               std::optional<Platform::OnlineRuntimeProfile> profile,
                               CompatibilityStep configureCompatibility,
                               std::unique_ptr<SteamOnlineSession> session = nullptr);
    ~SteamOnlinePlatformService() override;

    ZadEzi::OnlinePlatform Platform() const override { return ZadEzi::OnlinePlatform::Steam; }
    Platform::OnlinePlatformCapabilities Capabilities() const override;
    const Platform::OnlineRuntimeProfile& Profile() const override { return *_profile; }
    void Start() override;
    void Pump() override;
    Platform::OnlineRuntimeOptions CreateRuntimeOptions(bool requireFriends, bool loadFriendList) override;
    std::unique_ptr<ZadEzi::IOnlineRoomFacade> CreateRoomFacade() override;
    bool TryTakeInvitation(std::string& roomId) override;
    std::string Invite(const std::string& roomId) override;
    void Dispose() override;

    SteamOnlineSession& Session() noexcept { return *_session; }

private:
    void RequireNotDisposed() const;

    std::optional<Platform::OnlinePlatformConfiguration> _configuration;
    std::optional<Platform::OnlineRuntimeProfile> _profile;
    CompatibilityStep _configureCompatibility;
    std::unique_ptr<SteamOnlineSession> _session;
    Platform::OnlineRoomFacadeLease* _lease = nullptr;
    std::uint64_t _leaseSerial = 0;
    bool _started = false;
    bool _disposed = false;
};

}  // namespace Quorvane::Pellowick::Networking::Steam
