/*
 * Runs one lobby session for the whole application and lends it out as a room facade, one lease at
 * a time. Start has to succeed before Pump reaches the session or a facade can be made. Releasing
 * a lease brings the session's room state to rest and frees the slot for the next room, while
 * Dispose releases a lease still held and then shuts the session down for good.
 */
#include "online/desktop_store/steam_platform_service.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Networking::Steam {

namespace {

constexpr const char* ServiceName = "SteamOnlinePlatformService";

}  // namespace

Platform::OnlinePlatformConfiguration SteamPlatformConfiguration(std::uint32_t applicationId) {
    return Platform::OnlinePlatformConfiguration(DefaultSteamProductKey, applicationId);
}

SteamOnlinePlatformService::SteamOnlinePlatformService(
    std::optional<Platform::OnlinePlatformConfiguration> configuration,
    std::optional<Platform::OnlineRuntimeProfile> profile, CompatibilityStep configureCompatibility,
    std::unique_ptr<SteamOnlineSession> session)
    : _configuration(std::move(configuration)),
      _profile(std::move(profile)),
      _configureCompatibility(std::move(configureCompatibility)),
      _session(std::move(session)) {
    // The checks test the members, since the parameters were moved from. The configuration has to
    // be checked before the fallback session below reads its product key.
    if (!_configuration) {
        throw Foundation::ArgumentNullError("configuration");
    }
    if (!_profile) {
        throw Foundation::ArgumentNullError("profile");
    }
    if (!_configureCompatibility) {
        throw Foundation::ArgumentNullError("configureCompatibility");
    }
    if (!_session) {
        _session = std::make_unique<SteamOnlineSession>(_configuration->ProductKey());
    }
}

SteamOnlinePlatformService::~SteamOnlinePlatformService() {
    try {
        // An exception leaving a destructor would end the process, so a failure that Dispose
        // rethrows is swallowed here. Callers who need to see it must call Dispose themselves.
        Dispose();
    } catch (...) {
        // A failing platform must not escape a destructor.
    }
}

Platform::OnlinePlatformCapabilities SteamOnlinePlatformService::Capabilities() const {
    Platform::OnlinePlatformCapabilities capabilities;
    capabilities.SupportsFriendsDirectory = true;
    capabilities.SupportsInvitations = true;
    return capabilities;
}

void SteamOnlinePlatformService::RequireNotDisposed() const {
    if (_disposed) {
        throw Foundation::ObjectDisposedError(ServiceName);
    }
}

void SteamOnlinePlatformService::Start() {
    RequireNotDisposed();
    if (_started) {
        return;
    }
    // The flag is set only after the session's start returns. If that raises, the service still
    // counts as not started and Start can be called again.
    _session->Start(_configuration->ApplicationId());
    _started = true;
}

void SteamOnlinePlatformService::Pump() {
    RequireNotDisposed();
    if (_started) {
        _session->Pump();
    }
}

// Both flags are ignored; the options depend on the configuration alone and can be made before
// Start.
Platform::OnlineRuntimeOptions SteamOnlinePlatformService::CreateRuntimeOptions(bool, bool) {
    RequireNotDisposed();
    return Platform::OnlineRuntimeOptions::ForSteam(*_configuration);
}

std::unique_ptr<ZadEzi::IOnlineRoomFacade> SteamOnlinePlatformService::CreateRoomFacade() {
    RequireNotDisposed();
    if (!_started) {
        throw Foundation::InvalidOperationError("Start the application platform before creating a room.");
    }
    if (_lease != nullptr) {
        throw Foundation::InvalidOperationError("Release the current room before creating another.");
    }
    // Runs before a lease exists, so if this step raises, the slot stays empty and a later call
    // can try again.
    _configureCompatibility(*_session);
    // Ties the release callback to its own lease. The first lease gets serial 1 and the second 2;
    // a callback holding 1 while the counter stands at 2 leaves the newer lease's pointer alone.
    const auto serial = ++_leaseSerial;
    auto lease = Platform::OnlineRoomFacadeLease::Create(_session.get(), [this, serial] {
        // The slot is freed even when bringing the session's room state to rest fails.
        struct FreeSlot {
            SteamOnlinePlatformService* Service;
            std::uint64_t Serial;
            ~FreeSlot() {
                if (Service->_leaseSerial == Serial) {
                    Service->_lease = nullptr;
                }
            }
        } freeSlot{this, serial};
        // Ends the room only. The session object stays with the service and serves the next lease;
        // Shutdown is left to the service's Dispose.
        _session->Dispose();
    });
    // The caller owns the lease. This raw pointer only marks the slot as taken and lets Dispose
    // reach the lease, and the release callback clears it.
    _lease = lease.get();
    return lease;
}

bool SteamOnlinePlatformService::TryTakeInvitation(std::string& roomId) {
    // A disposed or unstarted service answers false with an empty id instead of raising.
    if (_disposed || !_started) {
        roomId.clear();
        return false;
    }
    return _session->TryTakeInvitation(roomId);
}

std::string SteamOnlinePlatformService::Invite(const std::string& roomId) {
    RequireNotDisposed();
    return _session->Invite(roomId);
}

void SteamOnlinePlatformService::Dispose() {
    if (_disposed) {
        return;
    }
    // Set before the teardown, so a second call returns at once even if the first one raised.
    _disposed = true;
    std::exception_ptr failure;
    // The lease goes first because its release callback still uses the session. A failure is kept
    // until Shutdown has run and is then rethrown, so a broken room cannot keep the session from
    // shutting down.
    if (_lease != nullptr) {
        try {
            _lease->Dispose();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    _session->Shutdown();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace Quorvane::Pellowick::Networking::Steam
