#pragma once

// What the ZadEzi services keep once per application instance: the kit
// services, the configuration the kit was initialised with, the online-battle
// callback bridge, the login session, the compliance code bridge, and whether
// the last room facade was left without being brought to rest.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/threading/task.hpp"
#include "online/kit/kit_services.hpp"
#include "online/rooms/contract/room_records.hpp"
#include "online/zadezi/callback_bridge.hpp"
#include "online/zadezi/login_session.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

// The one compliance code consumer of a context; the kit callback is registered once.
class ZadEziComplianceCodeBridge {
public:
    explicit ZadEziComplianceCodeBridge(Kit::IKitCompliance* kit) : _kit(kit) {}
    ZadEziComplianceCodeBridge(const ZadEziComplianceCodeBridge&) = delete;
    ZadEziComplianceCodeBridge& operator=(const ZadEziComplianceCodeBridge&) = delete;
    // The kit keeps its callback for good: a code arriving after the bridge is gone reaches nobody.
    ~ZadEziComplianceCodeBridge();
    // InvalidOperationError "Compliance already owned." when another owner is attached.
    void Attach(const void* owner, std::function<void(std::int32_t)> consumer);
    void Detach(const void* owner);

private:
    // What the kit's callback reads, shared with it so that it outlives the bridge.
    struct Shared {
        std::mutex Mutex;
        const void* Owner = nullptr;
        std::function<void(std::int32_t)> Consumer;
    };

    Kit::IKitCompliance* _kit;
    std::shared_ptr<Shared> _shared = std::make_shared<Shared>();
    bool _registered = false;
};

class ZadEziKitContext {
public:
    static constexpr double InitializationSeconds = 30.0;

    // Loads the signed-in player's friend open ids; stops once the predicate is true.
    using FriendListLoader =
        std::function<Foundation::Threading::Task<std::vector<std::string>>(std::function<bool()> stop)>;

    // Every service pointer must be set and outlive the context.
    explicit ZadEziKitContext(Kit::KitServices kit);
    ZadEziKitContext(const ZadEziKitContext&) = delete;
    ZadEziKitContext& operator=(const ZadEziKitContext&) = delete;

    const Kit::KitServices& Kit() const noexcept { return _kit; }

    // Initialises the kit once; ArgumentError "Invalid ZadEzi configuration." for invalid options,
    // InvalidOperationError when it was initialised with other options.
    void InitializeSdk(const ZadEziRuntimeOptions& options);

    ZadEziSdkCallbackBridge& CallbackBridge() noexcept { return _bridge; }
    ZadEziLoginSession& LoginSession() noexcept { return *_login; }
    ZadEziComplianceCodeBridge& ComplianceBridge() noexcept { return _compliance; }

    // A released room facade whose kit connection may still be open: the next facade disconnects first.
    void MarkRoomNotIsolated() noexcept { _roomNotIsolated.store(true); }
    bool TakeRoomNotIsolated() noexcept { return _roomNotIsolated.exchange(false); }
    bool RoomNotIsolated() const noexcept { return _roomNotIsolated.load(); }

    // The start-up update check was asked in this application instance.
    bool UpdateCheckIssued() const noexcept { return _updateCheckIssued.load(); }
    void MarkUpdateCheckIssued() noexcept { _updateCheckIssued.store(true); }

    void SetFriendListLoader(FriendListLoader loader);
    FriendListLoader FriendLoader() const;

private:
    bool MatchesProcessConfiguration(const ZadEziRuntimeOptions& options) const;

    Kit::KitServices _kit;
    std::mutex _initializationGate;
    bool _processInitialized = false;
    std::string _processClientId;
    std::string _processClientToken;
    ZadEziRuntimeRegion _processRegion = ZadEziRuntimeRegion::China;
    bool _processEnableSdkLog = false;
    bool _processEnableAnalytics = false;
    std::int32_t _processScreenOrientation = 0;

    ZadEziSdkCallbackBridge _bridge;
    std::unique_ptr<ZadEziLoginSession> _login;
    ZadEziComplianceCodeBridge _compliance;
    std::atomic<bool> _roomNotIsolated{false};
    std::atomic<bool> _updateCheckIssued{false};
    mutable std::mutex _friendsMutex;
    FriendListLoader _friendLoader;
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
