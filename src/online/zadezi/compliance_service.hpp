#pragma once

// The program's session with the platform's play-time compliance: the check
// for the signed-in player's identity, its verdict, and every later refusal as
// a restriction the shell takes. Kit codes arrive on kit threads and are only
// queued (at most 32 between two pumps); Pump acts on them on the main thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"
#include "online/rooms/platform/online_platform.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

class ZadEziKitContext;

class ZadEziComplianceService final : public Platform::IOnlinePlayAccess {
public:
    static constexpr std::size_t CallbackCapacity = 32;
    static constexpr double VerdictSeconds = 180.0;
    // A kit that never answers an exit would refuse every later check until restart.
    static constexpr double ExitAnswerSeconds = 10.0;

    struct Bindings {
        std::function<void(std::function<void(std::int32_t)>)> Register;
        std::function<void(const std::string&)> Startup;
        std::function<void()> Exit;
        std::function<void()> Detach;
        // A platform log-out or account switch: the login session asks for a new log-in.
        std::function<void()> InvalidateAuthorization;
        std::function<double()> Clock;  // seconds, monotonic
    };

    explicit ZadEziComplianceService(std::shared_ptr<ZadEziKitContext> context, std::function<double()> clock = {});
    explicit ZadEziComplianceService(Bindings bindings);
    ~ZadEziComplianceService() override;
    ZadEziComplianceService(const ZadEziComplianceService&) = delete;
    ZadEziComplianceService& operator=(const ZadEziComplianceService&) = delete;

    // Completes when play is allowed for the identity; ZadEziComplianceException otherwise. Main thread,
    // with a dispatcher.
    Foundation::Threading::Task<void> EnsureAsync(std::string identity,
                                                  Foundation::Threading::CancellationToken cancellation = {});
    void RequireAllowed() const;
    // Kit threads.
    void Capture(std::int32_t code);
    void Pump();
    void Reset();
    bool TryTakeRestriction(std::int32_t& code) override;
    std::string GetRestrictionMessage(std::int32_t code) const override;
    void Dispose();

private:
    void Deny(std::int32_t code);
    double Now() const;

    Bindings _bindings;
    std::shared_ptr<ZadEziKitContext> _context;
    mutable std::mutex _gate;
    std::deque<std::int32_t> _callbacks;
    std::shared_ptr<Foundation::Threading::TaskCompletionSource<bool>> _pending;
    bool _registered = false;
    bool _allowed = false;
    bool _hasSession = false;
    bool _awaitingExit = false;
    double _exitDeadline = 0.0;
    bool _disposed = false;
    bool _overflow = false;
    std::optional<std::string> _identity;
    std::optional<std::int32_t> _restriction;
    std::int32_t _lastCode = 1200;
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
