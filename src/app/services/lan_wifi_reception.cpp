/*
 * Takes a multicast lock on construction and gives it up through one path, Dispose, which the
 * destructor and the constructor's own failure handling also use.
 */
#include "app/services/lan_wifi_reception.hpp"

#include <utility>

namespace Quorvane::Pellowick::App::Services {

LanWifiReception::LanWifiReception(IWifiMulticastBridge* bridge, Warn warn) : _warn(std::move(warn)) {
    if (bridge == nullptr) return;
    try {
        _lock = bridge->CreateMulticastLock(Tag);
        if (_lock) {
            _lock->SetReferenceCounted(false);
            _lock->Acquire();
        }
    } catch (const MulticastBridgeError&) {
        // The lock may already be stored when a later bridge call throws, so it is dropped here
        // before the warning.
        Dispose();
        if (_warn) _warn(UnavailableWarning);
    }
}

void LanWifiReception::Dispose() noexcept {
    // Emptying the member before any bridge call makes a repeated call return early.
    auto lock = std::move(_lock);
    _lock = nullptr;
    if (!lock) return;
    try {
        if (lock->IsHeld()) lock->Release();
    } catch (...) {
        try {
            if (_warn) _warn(ReleaseWarning);
        } catch (...) {
        }
    }
}

}  // namespace Quorvane::Pellowick::App::Services
