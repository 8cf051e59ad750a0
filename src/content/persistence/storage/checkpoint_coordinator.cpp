/*
 * Runs a small state machine that turns ticks, requests, flushes and rewrites into store writes,
 * with at most one in flight. FlushAsync, RewriteAsync and RequestCheckpoint merely raise
 * Requested; Tick first observes a finished write and then lets TryCapture start the next one once
 * the boundary agrees. The outcome of a write settles the waiting flush or rewrite through
 * CompleteLater. The fields live in a shared State, which the drain and shutdown coroutines
 * co-own. Ticks capture nothing until a writer is bound and Start has been called.
 */
#include "content/persistence/storage/checkpoint_coordinator.hpp"

#include <cmath>
#include <optional>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/threading/dispatcher.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {

using Foundation::InvalidOperationError;
using Foundation::OperationCanceledError;
using Foundation::Threading::Dispatcher;
using Foundation::Threading::Task;
using Foundation::Threading::TaskCompletionSource;

namespace {

// Completes through the current dispatcher, so continuations never run inside
// the coordinator's own call.
void CompleteLater(TaskCompletionSource<void> completion, std::exception_ptr error) {
    auto complete = [completion, error]() mutable {
        if (error) {
            completion.TrySetException(error);
        } else {
            completion.TrySetResult();
        }
    };
    if (auto* dispatcher = Dispatcher::Current()) {
        dispatcher->Post(std::move(complete));
    } else {
        complete();
    }
}

std::exception_ptr Canceled(const char* message) { return std::make_exception_ptr(OperationCanceledError(message)); }

Task<void> RequireDispatcher(const char* operation) {
    return Task<void>::FromException(
        InvalidOperationError(std::string(operation) + " needs a dispatcher on the calling thread."));
}

}  // namespace

class CheckpointCoordinator::State {
public:
    std::shared_ptr<SaveCheckpointWriter> Writer;
    std::shared_ptr<ICheckpointBoundary> Boundary;
    bool Running = false;
    bool Disposed = false;
    std::function<std::int64_t()> UtcMilliseconds;
    double Interval = 15;
    double Elapsed = 0;
    Task<void> Pending;
    std::uint64_t PendingId = 0;  // identifies the write in Pending
    // True when the write in Pending was captured after FlushAsync was called, so its success may
    // complete the flush; a write that was already running may lack the final state.
    bool PendingServesFlush = false;
    bool FlushWriteStarted = false;
    std::function<void()> AfterFlushCapture;
    std::function<bool()> CanFinishFlushCapture;
    std::optional<TaskCompletionSource<void>> FlushCompletion;
    bool Requested = false;
    bool Suspended = false;
    bool SavingDisabled = false;
    SaveCheckpointWriter::Transform Rewrite;
    std::function<void()> FreezeRewrite;
    std::function<void()> ResumeRewrite;
    std::optional<TaskCompletionSource<void>> RewriteCompletion;
    // Set from the writer's callback during a rewrite. While false the rewrite can still be
    // cancelled; once true it ends with its write.
    bool RewriteFrozen = false;
    std::exception_ptr LastFailure;
    std::unique_ptr<Foundation::Event<std::exception_ptr>> SaveFailed =
        std::make_unique<Foundation::Event<std::exception_ptr>>();

    bool HasPending() const { return Pending.IsValid(); }
    // Saving has ended for good: disabled here, or the writer was closed by its owner.
    bool SavingEnded() const { return SavingDisabled || (Writer && Writer->IsClosed()); }

    void ObserveCompletion() {
        if (!HasPending() || !Pending.IsCompleted()) {
            return;
        }
        // Pending is emptied before the boundary and the SaveFailed handlers run, so code they
        // call already sees no write in flight.
        const auto task = std::exchange(Pending, {});
        const bool servesFlush = std::exchange(PendingServesFlush, false);
        Boundary->ReleaseCapture();
        if (auto error = task.Error()) {
            ReportFailure(error);
            CompletePending(error);
            return;
        }
        LastFailure = nullptr;
        if (RewriteCompletion && RewriteFrozen) {
            CompleteRewrite(nullptr);
        }
        // Example: write 1 is running when FlushAsync is called. Its success leaves the flush
        // waiting, since servesFlush is false; the raised request then captures write 2, and that
        // one completes it.
        if (servesFlush && FlushCompletion) {
            CompleteFlush(nullptr);
        }
    }

    // Once saving has ended (disabled here, or the writer closed): no request stays raised, the boundary is let go,
    // and a flush or rewrite that no captured write serves fails as cancelled. A rewrite whose capture already
    // froze the session completes with its write.
    void EndSaving(bool cancelFlushInFlight) {
        Requested = false;
        Boundary->ReleaseCapture();
        // Draining cancels the flush even while its write is running; that write still goes on and
        // is awaited by DrainCore.
        if (FlushCompletion && (cancelFlushInFlight || !HasPending())) {
            CompleteFlush(Canceled("Saving has been disabled."));
        }
        if (RewriteCompletion && !RewriteFrozen) {
            auto completion = std::exchange(RewriteCompletion, std::nullopt);
            CompleteLater(std::move(*completion), Canceled("Saving has been disabled."));
        }
    }

    // Order matters: a closed writer or a departed flush owner must settle the waiting tasks
    // before the plain early return below, which would leave them pending.
    void TryCapture() {
        if (!HasPending() && Writer && Writer->IsClosed() && (FlushCompletion || RewriteCompletion || Requested)) {
            EndSaving(false);
            return;
        }
        if (FlushCompletion && !FlushWriteStarted && !HasPending() && CanFinishFlushCapture &&
            !CanFinishFlushCapture()) {
            Requested = false;
            Boundary->ReleaseCapture();
            CompleteFlush(
                std::make_exception_ptr(InvalidOperationError("The capture owner ended before checkpoint capture.")));
            return;
        }
        // While a write is running Requested stays raised here, so several requests made during it
        // merge into a single later capture.
        if (SavingEnded() || !Writer || !Requested || HasPending() || Writer->IsWriting()) {
            return;
        }
        // The boundary is asked again on each attempt until it agrees, so RequestCapture has to
        // tolerate repeated calls.
        Boundary->RequestCapture();
        if (!Boundary->CanCapture()) {
            return;
        }
        // Cleared before the write starts, so a capture that throws is not retried at once: the
        // next try comes after a full interval or a new request.
        Requested = false;
        Elapsed = 0;
        try {
            // A rewrite keeps the boundary when StartWrite returns, and ObserveCompletion releases
            // it; an ordinary write lets it go right after the capture. The rewrite's callback
            // disables saving so that no checkpoint follows the rewritten one.
            if (RewriteCompletion) {
                auto* self = this;
                Pending = Writer->StartWrite(UtcMilliseconds(), Rewrite, [self] {
                    if (self->FreezeRewrite) {
                        self->FreezeRewrite();
                    }
                    self->RewriteFrozen = true;
                    self->SavingDisabled = true;
                });
                ++PendingId;
            } else {
                Pending = Writer->StartWrite(UtcMilliseconds(), {}, {});
                ++PendingId;
                Boundary->ReleaseCapture();
                if (FlushCompletion) {
                    PendingServesFlush = true;
                    FlushWriteStarted = true;
                    if (auto action = std::exchange(AfterFlushCapture, {})) {
                        action();
                    }
                }
            }
        } catch (...) {
            // When StartWrite throws, Pending was not assigned, so no later tick would report the
            // error; it is handled here like a failed write.
            const auto error = std::current_exception();
            Boundary->ReleaseCapture();
            ReportFailure(error);
            CompletePending(error);
        }
    }

    void ReportFailure(std::exception_ptr error) {
        LastFailure = error;
        SaveFailed->Raise(error);
    }

    // At most one of the two is waiting: FlushAsync refuses during a rewrite and RewriteAsync
    // during a flush.
    void CompletePending(std::exception_ptr error) {
        if (RewriteCompletion) {
            CompleteRewrite(error);
        }
        if (FlushCompletion) {
            CompleteFlush(error);
        }
    }

    void CompleteFlush(std::exception_ptr error) {
        auto completion = std::exchange(FlushCompletion, std::nullopt);
        FlushWriteStarted = false;
        PendingServesFlush = false;
        AfterFlushCapture = {};
        CanFinishFlushCapture = {};
        if (completion) {
            CompleteLater(std::move(*completion), error);
        }
    }

    void CompleteRewrite(std::exception_ptr error) {
        auto completion = std::exchange(RewriteCompletion, std::nullopt);
        // A failed rewrite gives the session back: saving is allowed again, and ResumeRewrite runs
        // if the freeze had happened. After success both flags stay set, so saving remains ended.
        if (error) {
            SavingDisabled = false;
            const bool frozen = std::exchange(RewriteFrozen, false);
            if (frozen && ResumeRewrite) {
                ResumeRewrite();
            }
        }
        if (completion) {
            CompleteLater(std::move(*completion), error);
        }
    }

    // The write in flight is left in Pending and a frozen rewrite stays waiting; ShutdownAsync
    // settles both, because ticks do nothing once Running is false.
    void StopCore() {
        Running = false;
        Boundary->ReleaseCapture();
        if (RewriteCompletion && !RewriteFrozen) {
            CompleteRewrite(Canceled("Checkpoint stopped before rewrite."));
        }
        if (FlushCompletion) {
            CompleteFlush(Canceled("Checkpoint module stopped before flush completed."));
        }
    }

    // The coroutine frame holds self by value, which keeps the state alive if the coordinator is
    // destroyed during the await.
    static Task<void> DrainCore(std::shared_ptr<State> self) {
        const auto task = self->Pending;
        const auto id = self->PendingId;
        try {
            co_await task;
        } catch (...) {
            self->LastFailure = std::current_exception();
        }
        // A tick may have observed the write during the await. Comparing ids keeps the drain from
        // dropping a newer one.
        if (self->HasPending() && self->PendingId == id) {
            self->Pending = {};
            self->PendingServesFlush = false;
        }
    }

    // Plays the part of ObserveCompletion when no more ticks come: it settles a frozen rewrite and
    // reports a failure, but itself completes successfully even if the write failed.
    static Task<void> ShutdownCore(std::shared_ptr<State> self) {
        const auto task = self->Pending;
        const auto id = self->PendingId;
        std::exception_ptr error;
        try {
            co_await task;
        } catch (...) {
            error = std::current_exception();
        }
        if (!self->HasPending() || self->PendingId != id) {
            co_return;  // a tick observed this write meanwhile
        }
        self->Pending = {};
        self->PendingServesFlush = false;
        if (!error) {
            if (self->RewriteCompletion && self->RewriteFrozen) {
                self->CompleteRewrite(nullptr);
            }
            co_return;
        }
        self->ReportFailure(error);
        self->CompletePending(error);
    }
};

CheckpointCoordinator::CheckpointCoordinator(std::shared_ptr<ICheckpointBoundary> boundary,
                                             std::function<std::int64_t()> utcMilliseconds, double intervalSeconds)
    : _state(std::make_shared<State>()) {
    if (!boundary) {
        throw Foundation::ArgumentNullError("boundary");
    }
    if (!utcMilliseconds) {
        throw Foundation::ArgumentNullError("utcMilliseconds");
    }
    // The isfinite test also turns away NaN, which would pass the <= 0 comparison and then make
    // Elapsed >= Interval false for ever.
    if (!std::isfinite(intervalSeconds) || intervalSeconds <= 0) {
        throw Foundation::ArgumentOutOfRangeError("intervalSeconds", intervalSeconds,
                                                  "The checkpoint interval must be a positive number of seconds.");
    }
    _state->Boundary = std::move(boundary);
    _state->UtcMilliseconds = std::move(utcMilliseconds);
    _state->Interval = intervalSeconds;
}

CheckpointCoordinator::~CheckpointCoordinator() = default;

void CheckpointCoordinator::SetBoundary(std::shared_ptr<ICheckpointBoundary> boundary) {
    // The completion of a write releases the boundary, so a swap during one would release an
    // object that was not asked to pause.
    if (_state->HasPending()) {
        throw InvalidOperationError("Cannot replace an active capture boundary.");
    }
    if (!boundary) {
        throw Foundation::ArgumentNullError("boundary");
    }
    _state->Boundary = std::move(boundary);
}

void CheckpointCoordinator::BindWriter(std::shared_ptr<SaveCheckpointWriter> writer) {
    if (!writer) {
        throw Foundation::ArgumentNullError("writer");
    }
    if (_state->Writer || _state->Disposed) {
        throw InvalidOperationError("Bind a checkpoint writer once before saving begins.");
    }
    _state->Writer = std::move(writer);
    // Time and requests gathered before binding are dropped, so the first checkpoint comes a full
    // interval later unless one is asked for.
    _state->Elapsed = 0;
    _state->Requested = false;
}

void CheckpointCoordinator::ConfigureRewrite(SaveCheckpointWriter::Transform transform, std::function<void()> freeze,
                                             std::function<void()> resume) {
    if (!transform) {
        throw Foundation::ArgumentNullError("transform");
    }
    if (!freeze) {
        throw Foundation::ArgumentNullError("freeze");
    }
    if (!resume) {
        throw Foundation::ArgumentNullError("resume");
    }
    _state->Rewrite = std::move(transform);
    _state->FreezeRewrite = std::move(freeze);
    _state->ResumeRewrite = std::move(resume);
}

void CheckpointCoordinator::Start() {
    if (_state->Disposed) {
        throw Foundation::ObjectDisposedError("CheckpointCoordinator");
    }
    _state->Running = true;
}

void CheckpointCoordinator::Tick(double elapsedSeconds) {
    auto& state = *_state;
    if (!state.Running) {
        return;
    }
    // Observed first, so one tick can both finish a write and capture the next. A finished write
    // is also observed while suspended.
    state.ObserveCompletion();
    if (state.SavingEnded()) {
        state.TryCapture();  // a writer closed meanwhile still ends what waits for a capture
        return;
    }
    if (state.Suspended) {
        return;
    }
    // Elapsed keeps growing while the boundary refuses and is reset at the capture. With the
    // default 15 s and ticks of 0.5 s, the 30th tick raises the request.
    state.Elapsed += elapsedSeconds;
    if (state.Elapsed >= state.Interval) {
        state.Requested = true;
    }
    state.TryCapture();
}

void CheckpointCoordinator::RequestCheckpoint() {
    if (!_state->SavingEnded()) {
        _state->Requested = true;
    }
}

Task<void> CheckpointCoordinator::FlushAsync(std::function<void()> afterCapture, std::function<bool()> canFinish) {
    auto& state = *_state;
    try {
        if (state.SavingEnded() || !state.Writer) {
            return Foundation::Threading::CompletedTask();
        }
        if (!state.Running || state.Suspended) {
            throw InvalidOperationError("Flush requires a running foreground checkpoint module.");
        }
        if (state.RewriteCompletion) {
            throw InvalidOperationError("Checkpoint rewrite is in progress.");
        }
        // A second caller shares the waiting task; its own afterCapture and canFinish are dropped.
        if (state.FlushCompletion) {
            return state.FlushCompletion->GetTask();
        }
        if (canFinish && !canFinish()) {
            throw InvalidOperationError("The capture owner can no longer produce a final checkpoint.");
        }
        state.FlushCompletion.emplace();
        state.AfterFlushCapture = std::move(afterCapture);
        state.CanFinishFlushCapture = std::move(canFinish);
        state.FlushWriteStarted = false;
        state.Requested = true;
        return state.FlushCompletion->GetTask();
    } catch (...) {
        return Task<void>::FromError(std::current_exception());
    }
}

Task<void> CheckpointCoordinator::DisableSavingAndDrainAsync() {
    auto& state = *_state;
    try {
        state.SavingDisabled = true;
        state.EndSaving(true);
        if (!state.HasPending()) {
            return Foundation::Threading::CompletedTask();
        }
    } catch (...) {
        return Task<void>::FromError(std::current_exception());
    }
    // Reached when a write must be awaited; saving is already disabled by then, even if this
    // returns a failed task.
    if (Dispatcher::Current() == nullptr) {
        return RequireDispatcher("Draining checkpoints");
    }
    return State::DrainCore(_state);
}

void CheckpointCoordinator::OnApplicationSuspending() {
    auto& state = *_state;
    // A finished but unobserved write would block the capture. TryCapture runs before Suspended is
    // set, because ticks make no attempt after that; if the boundary refuses, the next one comes
    // after resuming.
    state.ObserveCompletion();
    state.Requested = true;
    state.TryCapture();
    state.Suspended = true;
}

void CheckpointCoordinator::OnApplicationResumed() {
    _state->Elapsed = 0;
    _state->Requested = true;
    _state->Suspended = false;
}

void CheckpointCoordinator::Stop() { _state->StopCore(); }

// Waits for the one write in flight and does not stop the ticking; call Stop first, or a later
// tick may start another write.
Task<void> CheckpointCoordinator::ShutdownAsync() {
    if (!_state->HasPending()) {
        return Foundation::Threading::CompletedTask();
    }
    if (Dispatcher::Current() == nullptr) {
        return RequireDispatcher("Checkpoint shutdown");
    }
    return State::ShutdownCore(_state);
}

void CheckpointCoordinator::Dispose() {
    _state->StopCore();
    // A fresh event drops the subscribers, so a shutdown still waiting reports to nobody.
    // References taken from SaveFailed() earlier end here.
    _state->SaveFailed = std::make_unique<Foundation::Event<std::exception_ptr>>();
    _state->Disposed = true;
}

bool CheckpointCoordinator::CanRewrite() const { return _state->Writer && _state->Rewrite && !_state->SavingEnded(); }

Task<void> CheckpointCoordinator::RewriteAsync() {
    auto& state = *_state;
    if (!CanRewrite() || !state.Running || state.Suspended || state.FlushCompletion || state.RewriteCompletion) {
        return Task<void>::FromException(
            InvalidOperationError("Checkpoint rewrite is unavailable in the current lifecycle state."));
    }
    state.RewriteCompletion.emplace();
    state.Requested = true;
    return state.RewriteCompletion->GetTask();
}

bool CheckpointCoordinator::IsSavingDisabled() const { return _state->SavingEnded(); }

std::exception_ptr CheckpointCoordinator::LastFailure() const { return _state->LastFailure; }

Foundation::Event<std::exception_ptr>& CheckpointCoordinator::SaveFailed() { return *_state->SaveFailed; }

}  // namespace Quorvane::Pellowick::Persistence::Storage
