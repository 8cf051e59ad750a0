#pragma once

// Cooperative cancellation: a source cancels, tokens observe. Callbacks run on
// the thread that cancels, newest registration first.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

namespace Quorvane::Pellowick::Foundation::Threading {

namespace detail {
class CancellationState;
}

// Unregisters its callback when destroyed or reset; move-only.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(std::weak_ptr<detail::CancellationState> state, std::uint64_t id);
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;
    ~CancellationRegistration();

    void Reset();

private:
    std::weak_ptr<detail::CancellationState> _state;
    std::uint64_t _id = 0;
};

class CancellationToken {
public:
    // The token that is never cancelled.
    CancellationToken() = default;
    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const;
    bool CanBeCanceled() const { return _state != nullptr; }
    // Raises OperationCanceledError when cancelled.
    void ThrowIfCancellationRequested() const;

    // Runs `callback` once on cancellation; at once (on this thread) when already
    // cancelled. The callback must not outlive what it captures: keep the registration.
    [[nodiscard]] CancellationRegistration Register(std::function<void()> callback) const;

    friend bool operator==(const CancellationToken&, const CancellationToken&) = default;

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state) : _state(std::move(state)) {}
    std::shared_ptr<detail::CancellationState> _state;
};

class CancellationTokenSource {
public:
    CancellationTokenSource();
    CancellationTokenSource(CancellationTokenSource&&) noexcept = default;
    CancellationTokenSource& operator=(CancellationTokenSource&&) noexcept = default;
    CancellationTokenSource(const CancellationTokenSource&) = delete;
    CancellationTokenSource& operator=(const CancellationTokenSource&) = delete;
    ~CancellationTokenSource();

    // A source cancelled as soon as any of `tokens` is.
    static CancellationTokenSource CreateLinked(std::initializer_list<CancellationToken> tokens);

    CancellationToken Token() const { return CancellationToken(_state); }
    bool IsCancellationRequested() const;

    // Cancels and runs the registered callbacks. Errors of callbacks are collected
    // and raised afterwards as one AggregateError; every callback still runs.
    void Cancel();

    // Cancels after `seconds` of the current thread's dispatcher time. Raises
    // InvalidOperationError when no dispatcher is installed on this thread and
    // ArgumentOutOfRangeError for a negative or non-finite delay.
    void CancelAfter(double seconds);

private:
    std::shared_ptr<detail::CancellationState> _state;
    std::shared_ptr<void> _links;
};

}  // namespace Quorvane::Pellowick::Foundation::Threading
