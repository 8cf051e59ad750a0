#pragma once

// The Wi-Fi multicast lock held while a local-network room exists, so that the device hears the room search's
// broadcasts. Only Android has one (through its Java bridge); elsewhere there is no bridge and no lock, and rooms
// are found by direct address or by a search that needs no lock. Main thread.

#include <functional>
#include <memory>
#include <string>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::App::Services {

// A call into the platform's Java bridge raised a Java exception.
class MulticastBridgeError : public Foundation::Error {
public:
    using Error::Error;
};

// One multicast lock object of the bridge; destroying it frees the bridge object. Calls may raise
// MulticastBridgeError.
class IMulticastLock {
public:
    virtual ~IMulticastLock() = default;
    virtual void SetReferenceCounted(bool counted) = 0;
    virtual void Acquire() = 0;
    virtual bool IsHeld() = 0;
    virtual void Release() = 0;
};

// The bridge's Wi-Fi manager: a new lock with the tag, the activity, context and manager objects it went through
// freed whatever happens. MulticastBridgeError when the device has no Wi-Fi service or refuses.
class IWifiMulticastBridge {
public:
    virtual ~IWifiMulticastBridge() = default;
    virtual std::unique_ptr<IMulticastLock> CreateMulticastLock(const std::string& tag) = 0;
};

class LanWifiReception {
public:
    static constexpr const char* Tag = "pellowick-lan";
    static constexpr const char* UnavailableWarning =
        "[LAN] Wi-Fi discovery reception unavailable; direct IP remains available.";
    static constexpr const char* ReleaseWarning = "[LAN] Wi-Fi reception release failed.";
    using Warn = std::function<void(const std::string&)>;

    // Takes a lock that is not reference counted and acquires it. A bridge failure leaves no lock and warns once;
    // other errors propagate. Without a bridge there is no lock and nothing is said.
    LanWifiReception(IWifiMulticastBridge* bridge, Warn warn);
    ~LanWifiReception() { Dispose(); }
    LanWifiReception(const LanWifiReception&) = delete;
    LanWifiReception& operator=(const LanWifiReception&) = delete;

    bool HasLock() const noexcept { return _lock != nullptr; }
    // Releases a held lock once and frees it; a bridge failure on release only warns. A second call does nothing.
    void Dispose() noexcept;

private:
    std::unique_ptr<IMulticastLock> _lock;
    Warn _warn;
};

}  // namespace Quorvane::Pellowick::App::Services
