#pragma once

// Analytics delivery to the platform's event analytics through the kit: the
// backend prepares the kit once (analytics enabled only), renames keys with a
// "#" prefix and forwards one event at a time. The delivery contract and the
// event record are what the application's analytics service hands a backend.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/threading/task.hpp"
#include "online/kit/kit_records.hpp"
#include "online/zadezi/kit_context.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

// One queued analytics event, read-only once recorded.
struct AnalyticsEvent {
    std::string Name;
    std::string UserId;
    std::string Id;
    std::int64_t Timestamp = 0;  // Unix milliseconds, UTC
    Kit::KitEventProperties Properties;
    std::int32_t EstimatedBytes = 0;
};

class IAnalyticsBackend {
public:
    virtual ~IAnalyticsBackend() = default;
    virtual bool IsReady() const = 0;
    virtual void Send(const AnalyticsEvent& event) = 0;
};

class IAnalyticsIdentityBackend {
public:
    virtual ~IAnalyticsIdentityBackend() = default;
    // The empty string for none.
    virtual void SetUser(const std::string& user) = 0;
};

class TapDbAnalyticsBackend final : public IAnalyticsBackend, public IAnalyticsIdentityBackend {
public:
    // Prepares the kit (not awaited) when the options enable analytics; otherwise never ready.
    // The kit must offer analytics (ArgumentNullError "analytics").
    TapDbAnalyticsBackend(std::shared_ptr<ZadEziKitContext> context, const ZadEziRuntimeOptions& options);
    ~TapDbAnalyticsBackend() override;
    TapDbAnalyticsBackend(const TapDbAnalyticsBackend&) = delete;
    TapDbAnalyticsBackend& operator=(const TapDbAnalyticsBackend&) = delete;

    bool IsReady() const override { return _ready && !_disposed; }
    // InvalidOperationError "Analytics backend is not ready." when not ready; kit failures pass on.
    void Send(const AnalyticsEvent& event) override;
    void SetUser(const std::string& user) override;
    void Dispose();

private:
    Foundation::Threading::Task<void> InitializeAsync(ZadEziRuntimeOptions options);

    std::shared_ptr<ZadEziKitContext> _context;
    bool _ready = false;
    bool _disposed = false;
    std::string _user;
    std::shared_ptr<ZadEziInitializationWaiter> _waiter;
    Foundation::Threading::Task<void> _initialization;
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
