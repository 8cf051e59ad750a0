/*
 * Holds the state that the ZadEzi services share: the kit's one-time initialisation, the single
 * consumer of compliance codes, the login session and the friend list loader. InitializeSdk
 * remembers the options of the first successful call and holds later calls to them. Compliance
 * codes travel from the kit's callback through a shared block to whichever consumer is attached at
 * that moment. Separate mutexes guard initialisation, the compliance consumer and the loader.
 */
#include "online/zadezi/kit_context.hpp"

#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

ZadEziComplianceCodeBridge::~ZadEziComplianceCodeBridge() {
    std::lock_guard lock(_shared->Mutex);
    _shared->Owner = nullptr;
    _shared->Consumer = nullptr;
}

void ZadEziComplianceCodeBridge::Attach(const void* owner, std::function<void(std::int32_t)> consumer) {
    bool registerNow = false;
    {
        std::lock_guard lock(_shared->Mutex);
        // The same owner may attach again, which replaces its consumer; a different one must wait
        // for Detach.
        if (_shared->Owner != nullptr && _shared->Owner != owner) {
            throw Foundation::InvalidOperationError("Compliance already owned.");
        }
        _shared->Owner = owner;
        _shared->Consumer = std::move(consumer);
        registerNow = !_registered;
        _registered = true;
    }
    // Registration happens outside the lock, because the callback takes the same mutex and the kit
    // might deliver a code at once.
    if (registerNow) {
        _kit->RegisterCallback([shared = _shared](std::int32_t code, const std::string&) {
            std::function<void(std::int32_t)> attached;
            {
                std::lock_guard lock(shared->Mutex);
                // The consumer is copied under the lock and called after it, so it may itself call
                // Attach or Detach without a deadlock.
                attached = shared->Consumer;
            }
            if (attached) attached(code);
        });
    }
}

void ZadEziComplianceCodeBridge::Detach(const void* owner) {
    std::lock_guard lock(_shared->Mutex);
    // A late Detach from a former owner is ignored and cannot remove its successor's consumer.
    if (_shared->Owner == owner) {
        _shared->Owner = nullptr;
        _shared->Consumer = nullptr;
    }
}

// The compliance bridge only stores its pointer, so it can be built ahead of the null check.
ZadEziKitContext::ZadEziKitContext(Kit::KitServices kit) : _kit(kit), _compliance(kit.Compliance) {
    if (kit.Startup == nullptr || kit.Login == nullptr || kit.Battle == nullptr || kit.Compliance == nullptr) {
        throw Foundation::ArgumentNullError("kit");
    }
    auto* login = kit.Login;
    // The lambdas copy the login pointer, since the kit parameter ends with the constructor.
    _login = std::make_unique<ZadEziLoginSession>(
        [login] { return login->CurrentAccountAsync(); },
        [login](std::vector<std::string> scopes) { return login->LoginAsync(std::move(scopes)); });
}

void ZadEziKitContext::InitializeSdk(const ZadEziRuntimeOptions& options) {
    std::string reason;
    if (!options.TryValidate(reason)) {
        throw Foundation::ArgumentError("Invalid ZadEzi configuration.", "options");
    }
    // Held through the kit's Initialize, so a second caller waits and is then compared with the
    // finished configuration.
    std::lock_guard lock(_initializationGate);
    if (_processInitialized) {
        // A difference in any stored setting is refused, for example the same client with the SDK
        // log switched on.
        if (!MatchesProcessConfiguration(options)) {
            throw Foundation::InvalidOperationError(
                "ZadEziSDK was already initialized with a different client or region.");
        }
        return;
    }
    Kit::KitCoreOptions core;
    core.ClientId = options.ClientId;
    core.ClientToken = options.ClientToken;
    core.Region = options.Region == ZadEziRuntimeRegion::Overseas ? 1 : 0;
    core.EnableLog = options.EnableSdkLog;
    core.ScreenOrientation = options.ScreenOrientation;
    Kit::KitAnalyticsOptions analytics;
    analytics.EnablePlatformEvents = options.EnableAnalytics;
    // The switches are opposites: with EnableAnalytics false, platform events are off and the
    // automatic login event is disabled.
    analytics.DisableAutoDeviceLoginEvent = !options.EnableAnalytics;
    Kit::KitComplianceOptions compliance;
    _kit.Startup->Initialize(core, analytics, compliance);
    // Recorded only after Initialize has returned; if it throws, a later call may try again, even
    // with other options.
    _processClientId = options.ClientId;
    _processClientToken = options.ClientToken;
    _processRegion = options.Region;
    _processEnableSdkLog = options.EnableSdkLog;
    _processEnableAnalytics = options.EnableAnalytics;
    _processScreenOrientation = options.ScreenOrientation;
    _processInitialized = true;
}

bool ZadEziKitContext::MatchesProcessConfiguration(const ZadEziRuntimeOptions& options) const {
    return options.ClientId == _processClientId && options.ClientToken == _processClientToken &&
           options.Region == _processRegion && options.EnableSdkLog == _processEnableSdkLog &&
           options.EnableAnalytics == _processEnableAnalytics && options.ScreenOrientation == _processScreenOrientation;
}

void ZadEziKitContext::SetFriendListLoader(FriendListLoader loader) {
    std::lock_guard lock(_friendsMutex);
    _friendLoader = std::move(loader);
}

ZadEziKitContext::FriendListLoader ZadEziKitContext::FriendLoader() const {
    std::lock_guard lock(_friendsMutex);
    // Returns a copy, so the caller can run the loader without holding the mutex.
    return _friendLoader;
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
