/*
 * Carries the kit's analytics from construction to disposal. The constructor may start a coroutine
 * that initializes the SDK, waits for start-up and clears the kit's user; only after that is the
 * backend ready. Send first brings the kit's user in line with the event, then logs it. Dispose
 * ends readiness for good.
 */
#include "online/zadezi/analytics_backend.hpp"

#include <exception>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

using namespace Foundation::Threading;

TapDbAnalyticsBackend::TapDbAnalyticsBackend(std::shared_ptr<ZadEziKitContext> context,
                                             const ZadEziRuntimeOptions& options)
    : _context(std::move(context)) {
    if (!_context) throw Foundation::ArgumentNullError("context");
    if (_context->Kit().Analytics == nullptr) throw Foundation::ArgumentNullError("analytics");
    if (options.EnableAnalytics) _initialization = InitializeAsync(options);
}

TapDbAnalyticsBackend::~TapDbAnalyticsBackend() { Dispose(); }

Task<void> TapDbAnalyticsBackend::InitializeAsync(ZadEziRuntimeOptions options) {
    try {
        _context->InitializeSdk(options);
        const auto waited = co_await ZadEziInitializationWaiter::AwaitInSlot(
            *_context->Kit().Startup, _waiter, ZadEziKitContext::InitializationSeconds);
        if (waited) std::rethrow_exception(waited);
        // Dispose may have run during the wait; a late success must then leave the kit's user
        // alone and not set _ready.
        if (_disposed) co_return;
        // The kit's user and the cached _user start out equal, which the comparison in SetUser
        // relies on.
        _context->Kit().Analytics->ClearUser();
        _user.clear();
        _ready = true;
    } catch (...) {
        // A failed preparation leaves the backend not ready for good; the analytics service keeps its events.
        _ready = false;
    }
}

void TapDbAnalyticsBackend::Send(const AnalyticsEvent& event) {
    if (!IsReady()) throw Foundation::InvalidOperationError("Analytics backend is not ready.");
    // Must precede LogEvent, which is given no user: the event falls under whichever one the kit
    // currently has.
    SetUser(event.UserId);
    Kit::KitEventProperties properties;
    // The two extra slots are for event_uuid and timestamp, which get no "#" prefix.
    properties.reserve(event.Properties.size() + 2);
    for (const auto& [key, value] : event.Properties) properties.emplace_back("#" + key, value);
    properties.emplace_back("event_uuid", event.Id);
    properties.emplace_back("timestamp", event.Timestamp);
    _context->Kit().Analytics->LogEvent("#" + event.Name, properties);
}

void TapDbAnalyticsBackend::SetUser(const std::string& user) {
    if (!IsReady() || user == _user) return;
    if (user.empty()) {
        _context->Kit().Analytics->ClearUser();
    } else {
        _context->Kit().Analytics->SetUser(user);
    }
    // Stored only after the kit call returned, so a call that throws is repeated the next time
    // this user comes up.
    _user = user;
}

void TapDbAnalyticsBackend::Dispose() {
    if (_disposed) return;
    _ready = false;
    _disposed = true;
    if (auto waiter = std::exchange(_waiter, nullptr)) waiter->Dispose();
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
