/*
 * Decides whether an account may play, from numeric answers the kit sends through a callback.
 * Capture only queues the codes under _gate; Pump applies them to the session state, so it must be
 * called regularly for any verdict or exit to take effect. EnsureAsync opens a session and waits
 * for its verdict. Reset closes a session and blocks new checks until the exit is answered or its
 * deadline passes, so that answers to the old session cannot count for the next one.
 */
#include "online/zadezi/compliance_service.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>
#include <vector>

#include "core/foundation/errors.hpp"
#include "online/zadezi/deadline.hpp"
#include "online/zadezi/kit_context.hpp"
#include "online/zadezi/zadezi_errors.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

using namespace Foundation::Threading;

namespace {

constexpr std::int32_t Allowed = 500;
constexpr std::int32_t Exited = 1000;
constexpr std::int32_t SwitchAccount = 1001;
// Used here when no usable answer exists: on a timeout, a failed start, an overflowing queue or an
// exit still unanswered.
constexpr std::int32_t NoVerdict = 1200;

bool Blank(const std::string& text) {
    // An empty text counts as blank, because all_of is true for an empty range. The range from
    // '\t' to '\r' covers tab, the line breaks, vertical tab and form feed.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// Counts seconds from its own creation. A steady clock keeps the exit deadline unaffected by
// changes to the system time.
std::function<double()> SteadyClock() {
    const auto start = std::chrono::steady_clock::now();
    return [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
}

}  // namespace

ZadEziComplianceService::ZadEziComplianceService(std::shared_ptr<ZadEziKitContext> context,
                                                 std::function<double()> clock)
    : _context(std::move(context)) {
    if (!_context) throw Foundation::ArgumentNullError("context");
    // The bindings capture a plain pointer; the _context member keeps the object it points to
    // alive.
    auto* kit = _context.get();
    _bindings.Register = [this, kit](std::function<void(std::int32_t)> consumer) {
        kit->ComplianceBridge().Attach(this, std::move(consumer));
    };
    _bindings.Startup = [kit](const std::string& identity) { kit->Kit().Compliance->Startup(identity); };
    _bindings.Exit = [kit] { kit->Kit().Compliance->Exit(); };
    _bindings.Detach = [this, kit] { kit->ComplianceBridge().Detach(this); };
    _bindings.InvalidateAuthorization = [kit] { kit->LoginSession().InvalidateAuthorization(); };
    _bindings.Clock = clock ? std::move(clock) : SteadyClock();
}

ZadEziComplianceService::ZadEziComplianceService(Bindings bindings) : _bindings(std::move(bindings)) {
    if (!_bindings.Clock) _bindings.Clock = SteadyClock();
}

ZadEziComplianceService::~ZadEziComplianceService() { Dispose(); }

double ZadEziComplianceService::Now() const { return _bindings.Clock(); }

Task<void> ZadEziComplianceService::EnsureAsync(std::string identity, CancellationToken cancellation) {
    if (_disposed) throw Foundation::ObjectDisposedError("ZadEziComplianceService");
    cancellation.ThrowIfCancellationRequested();
    if (Blank(identity)) throw Foundation::ArgumentError("Missing account identity.", "identity");
    // The previous session's exit is unanswered, and a verdict arriving now could belong to that
    // session.
    if (_awaitingExit) throw ZadEziComplianceException(NoVerdict);
    if (_allowed && _identity == identity) co_return;
    // A change of account closes the old session and fails this call; the caller has to try again
    // once the exit has been settled.
    if (_hasSession && _identity && *_identity != identity) {
        Reset();
        throw ZadEziComplianceException(Exited);
    }
    // A caller with the same identity joins a check already running. After a denial _pending is
    // empty, so a new call starts the kit again within the same session.
    if (!_pending) {
        if (!_registered) {
            if (_bindings.Register) _bindings.Register([this](std::int32_t code) { Capture(code); });
            _registered = true;
        }
        _identity = identity;
        _hasSession = true;
        _pending = std::make_shared<TaskCompletionSource<bool>>();
        try {
            _bindings.Startup(identity);
        } catch (...) {
            // Dropped before Reset, which would otherwise cancel it. Reset still asks the kit to
            // exit, since _hasSession is already set.
            _pending.reset();
            Reset();
            throw ZadEziComplianceException(NoVerdict);
        }
    }
    auto verdict = _pending->GetTask();
    if (!verdict.IsCompleted()) {
        CancellationTokenSource timer;
        // The delay ends on either the timeout or the caller's cancellation, so a lost race can
        // mean both; the check below tells them apart.
        auto stop = CancellationTokenSource::CreateLinked({timer.Token(), cancellation});
        auto delay = Internal::RequireDispatcher().DelayAsync(VerdictSeconds, stop.Token());
        auto race = Internal::CompletesBefore(verdict, delay);
        if (!co_await race) {
            const bool canceled = cancellation.IsCancellationRequested();
            // Must come before Reset: it completes the shared check with the NoVerdict error,
            // where Reset alone would cancel it.
            if (!canceled) Deny(NoVerdict);
            Reset();
            if (canceled) throw Foundation::OperationCanceledError();
            throw ZadEziComplianceException(NoVerdict);
        }
        // The verdict came first, so the remaining delay is stopped.
        timer.Cancel();
    }
    co_await verdict;
    cancellation.ThrowIfCancellationRequested();
    // A completed verdict is not enough: a later code may have withdrawn the permission before
    // this coroutine resumed.
    RequireAllowed();
}

void ZadEziComplianceService::RequireAllowed() const {
    if (_disposed) throw Foundation::ObjectDisposedError("ZadEziComplianceService");
    if (!_allowed) throw ZadEziComplianceException(_lastCode);
}

void ZadEziComplianceService::Capture(std::int32_t code) {
    std::lock_guard lock(_gate);
    if (_disposed) return;
    // A full queue loses the code but raises a flag, which Pump treats as a denial, because the
    // lost code might have been a restriction.
    if (_callbacks.size() >= CallbackCapacity) {
        _overflow = true;
        return;
    }
    _callbacks.push_back(code);
}

void ZadEziComplianceService::Pump() {
    if (_disposed) return;
    std::vector<std::int32_t> codes;
    bool overflow = false;
    {
        // The lock covers only the copying. The codes are applied outside it, since Reset takes
        // _gate itself.
        std::lock_guard lock(_gate);
        codes.assign(_callbacks.begin(), _callbacks.end());
        _callbacks.clear();
        overflow = std::exchange(_overflow, false);
    }
    if (overflow) {
        Deny(NoVerdict);
        Reset();
        return;
    }
    for (const auto code : codes) {
        // While an exit is pending, everything but Exited is discarded. For the codes 500, 1000,
        // 500 the first is dropped, the second ends the wait, and the third is ignored because no
        // session is open.
        if (_awaitingExit) {
            if (code == Exited) _awaitingExit = false;
        } else if (_hasSession) {
            if (code == Allowed) {
                // Permission is granted only to a waiting check; a repeated 500 after a denial
                // changes nothing.
                if (auto pending = std::exchange(_pending, nullptr)) {
                    _allowed = true;
                    pending->TrySetResult(true);
                }
            } else {
                Deny(code);
            }
        }
    }
    // The exit's answer was lost: stop waiting for it rather than refusing every check until restart.
    if (_awaitingExit && Now() >= _exitDeadline) _awaitingExit = false;
}

void ZadEziComplianceService::Deny(std::int32_t code) {
    // These two codes also end the login authorization; other denials, such as 1050, leave it in
    // place.
    if ((code == Exited || code == SwitchAccount) && _bindings.InvalidateAuthorization) {
        _bindings.InvalidateAuthorization();
    }
    _allowed = false;
    _lastCode = code;
    _restriction = code;
    // The pointer is cleared before the task is completed, so code resumed by the completion
    // already finds no pending check.
    if (auto pending = std::exchange(_pending, nullptr)) {
        pending->TrySetException(std::make_exception_ptr(ZadEziComplianceException(code)));
    }
}

void ZadEziComplianceService::Reset() {
    if (_disposed) return;
    _allowed = false;
    _identity.reset();
    if (auto pending = std::exchange(_pending, nullptr)) pending->TrySetCanceled();
    // Sends one exit per session: repeated calls find _hasSession false or an exit already under
    // way.
    if (_hasSession && !_awaitingExit) {
        _hasSession = false;
        _awaitingExit = true;
        _exitDeadline = Now() + ExitAnswerSeconds;
        {
            std::lock_guard lock(_gate);
            // Codes queued so far belong to the session being closed.
            _callbacks.clear();
        }
        try {
            _bindings.Exit();
        } catch (...) {
            // An exit the kit refuses sends no answer: the deadline ends the wait.
        }
    }
}

// Hands out a restriction once; a second call returns false and sets code to 0. Only the latest
// denial is kept.
bool ZadEziComplianceService::TryTakeRestriction(std::int32_t& code) {
    code = _restriction.value_or(0);
    return std::exchange(_restriction, std::nullopt).has_value();
}

std::string ZadEziComplianceService::GetRestrictionMessage(std::int32_t code) const {
    switch (code) {
        case 1000:
            return "认证已退出，请重新登录。";
        case 1001:
            return "请在设置中退出登录后切换账号。";
        case 1030:
            return "当前时段不可游玩，请在允许的时间再来。";
        case 1050:
            return "今日可玩时长已用完。";
        case 1100:
            return "当前账号未达到游戏的可玩年龄要求。";
        case 9002:
            return "实名认证未完成，请重试。";
        // Codes without their own text, NoVerdict among them, get the general request to check the
        // network and retry.
        default:
            return "合规认证未完成，请检查网络后重试；若仍失败，请重新打开游戏。";
    }
}

void ZadEziComplianceService::Dispose() {
    if (_disposed) return;
    try {
        // Must run before _disposed is set, because Reset does nothing afterwards and the kit
        // would not be told to exit.
        Reset();
    } catch (...) {
    }
    {
        std::lock_guard lock(_gate);
        // Set under the lock so that a concurrent Capture either finishes before the queue is
        // cleared or sees the flag and adds nothing.
        _disposed = true;
        _callbacks.clear();
    }
    if (_bindings.Detach) _bindings.Detach();
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
