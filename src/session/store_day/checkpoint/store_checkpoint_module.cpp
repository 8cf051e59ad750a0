/*
 * Connects the store's checkpoint coordinator with the runtime's phases and lets a capture hold
 * back client commands for a limited time. The coordinator asks the boundary object for a quiet
 * moment; the boundary raises and lowers the drain through the configured actions and answers
 * whether a capture may happen now. Each Diagnostics tick first advances the coordinator and then
 * compares the writer's last document with the revision reported last, raising an event for a new
 * one. The writer is shared by coordinator and module, and without one the module reports nothing.
 */
#include "session/store_day/checkpoint/store_checkpoint_module.hpp"

#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/lifecycle/runtime_tick_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimePhaseMask;
using Foundation::Threading::Task;

// The coordinator asks for a capture once per tick while a checkpoint is requested. The drain is raised only
// while the preconditions hold and stays raised for a bounded number of attempts.
class StoreCheckpointModule::DrainBoundary final : public Persistence::Storage::ICheckpointBoundary {
public:
    explicit DrainBoundary(std::function<bool()> canCapture) : _canCapture(std::move(canCapture)) {}

    void Configure(std::function<void()> request, std::function<void()> release,
                   std::function<bool()> preconditions) {
        // Lowers with the old release action before it is replaced, so a drain raised by the old
        // request is let go by its own partner.
        Lower();
        _request = std::move(request);
        _release = std::move(release);
        _preconditions = std::move(preconditions);
        _attempts = 0;
        _backoff = 0;
    }

    void RequestCapture() override {
        // Failed preconditions end the drain and reset the attempts, but a running back-off keeps
        // its count and continues when they hold again.
        if (!Preconditions()) {
            Lower();
            _attempts = 0;
            return;
        }
        if (_backoff > 0) {
            --_backoff;
            return;
        }
        // With both limits at 30, calls 1 to 30 keep the drain up, call 31 lowers it and starts
        // the back-off, calls 32 to 61 only count down, and call 62 raises it again.
        if (++_attempts > MaximumDrainAttempts) {
            Lower();
            _attempts = 0;
            _backoff = DrainBackoffAttempts;
            return;
        }
        // The request action runs only on the change from lowered to raised, not on each attempt.
        // The flag is set first, so a release from within the action already finds the drain
        // raised.
        if (!_raised) {
            _raised = true;
            if (_request) {
                _request();
            }
        }
    }

    // Does not depend on the drain being raised, so a capture can also happen during the back-off
    // if the moment is quiet. The preconditions are asked first, and `_canCapture` is not called
    // when they fail.
    bool CanCapture() const override { return Preconditions() && _canCapture(); }

    void ReleaseCapture() override {
        Lower();
        _attempts = 0;
    }

    bool Raised() const noexcept { return _raised; }

private:
    bool Preconditions() const { return !_preconditions || _preconditions(); }

    // Runs the release action only if the drain was raised, so each release answers one request
    // and repeated calls do nothing.
    void Lower() {
        if (_raised) {
            _raised = false;
            if (_release) {
                _release();
            }
        }
    }

    std::function<bool()> _canCapture;
    std::function<void()> _request;
    std::function<void()> _release;
    std::function<bool()> _preconditions;
    bool _raised = false;
    std::int32_t _attempts = 0;
    std::int32_t _backoff = 0;
};

StoreCheckpointModule::StoreCheckpointModule(std::function<bool()> canCapture,
                                             std::function<std::int64_t()> utcMilliseconds,
                                             std::vector<std::string> dependencies, double intervalSeconds)
    : RuntimeModuleBase(std::string(DefaultModuleId), RuntimePhaseMask::Diagnostics, std::move(dependencies)) {
    // Checked here because the boundary calls the function without testing it, and calling an
    // empty std::function throws.
    if (!canCapture) {
        throw Foundation::ArgumentNullError("canCapture");
    }
    _canCapture = std::move(canCapture);
    _boundary = std::make_shared<DrainBoundary>(_canCapture);
    _coordinator = std::make_unique<Persistence::Storage::CheckpointCoordinator>(_boundary, std::move(utcMilliseconds),
                                                                                intervalSeconds);
}

StoreCheckpointModule::StoreCheckpointModule(std::shared_ptr<Writer> writer, std::function<bool()> canCapture,
                                             std::function<std::int64_t()> utcMilliseconds,
                                             std::vector<std::string> dependencies, double intervalSeconds)
    : StoreCheckpointModule(std::move(canCapture), std::move(utcMilliseconds), std::move(dependencies),
                            intervalSeconds) {
    // The delegated constructor has finished by now, so the coordinator that takes the writer
    // exists.
    BindWriter(std::move(writer));
}

StoreCheckpointModule::~StoreCheckpointModule() = default;

void StoreCheckpointModule::BindWriter(std::shared_ptr<Writer> writer) {
    // The coordinator gets its copy first; if it throws, the module does not keep a writer the
    // coordinator has not taken.
    _coordinator->BindWriter(writer);
    _writer = std::move(writer);
}

void StoreCheckpointModule::ConfigureCaptureDrain(std::function<void()> request, std::function<void()> release,
                                                  std::function<bool()> preconditions) {
    // Refused like the coordinator refuses a new boundary while a write is pending.
    _coordinator->SetBoundary(_boundary);
    // Reached only if the call above did not throw, so a refused change leaves the old actions in
    // place.
    _boundary->Configure(std::move(request), std::move(release), std::move(preconditions));
}

void StoreCheckpointModule::RequestCheckpoint() {
    // The request is made before the event is raised, so listeners run when the coordinator has
    // already been asked.
    _coordinator->RequestCheckpoint();
    _requested.Raise();
}

Task<void> StoreCheckpointModule::FlushAsync(std::function<void()> afterCapture, std::function<bool()> canFinish) {
    return _coordinator->FlushAsync(std::move(afterCapture), std::move(canFinish));
}

Task<void> StoreCheckpointModule::DisableSavingAndDrainAsync() { return _coordinator->DisableSavingAndDrainAsync(); }

bool StoreCheckpointModule::IsSavingDisabled() const { return _coordinator->IsSavingDisabled(); }

std::exception_ptr StoreCheckpointModule::LastFailure() const { return _coordinator->LastFailure(); }

Foundation::Event<std::exception_ptr>& StoreCheckpointModule::SaveFailed() { return _coordinator->SaveFailed(); }

bool StoreCheckpointModule::IsDrainRaised() const noexcept { return _boundary->Raised(); }

void StoreCheckpointModule::ConfigureDevelopmentRewrite(Writer::Transform transform, std::function<void()> freeze,
                                                        std::function<void()> resume) {
    _coordinator->ConfigureRewrite(std::move(transform), std::move(freeze), std::move(resume));
}

Task<void> StoreCheckpointModule::RewriteForDevelopmentAsync() {
    return Task<void>::FromException(Foundation::InvalidOperationError(std::string(RewriteRefusedText)));
}

void StoreCheckpointModule::OnApplicationSuspending() { _coordinator->OnApplicationSuspending(); }

void StoreCheckpointModule::OnApplicationResumed() { _coordinator->OnApplicationResumed(); }

Task<void> StoreCheckpointModule::OnStartAsync(Foundation::Threading::CancellationToken token) {
    // In a coroutine this throw ends up in the returned task, and the coordinator is not started.
    token.ThrowIfCancellationRequested();
    _coordinator->Start();
    co_return;
}

void StoreCheckpointModule::OnTick(RuntimePhase phase, const Foundation::Lifecycle::RuntimeTickContext& context) {
    if (phase != RuntimePhase::Diagnostics) {
        return;
    }
    // Ticking before reporting lets a write that completes within this tick be reported in the
    // same tick.
    _coordinator->Tick(context.DeltaSeconds());
    ReportWritten();
}

void StoreCheckpointModule::ReportWritten() {
    if (!_writer) {
        return;
    }
    auto document = _writer->LastWrittenDocument();
    // Compares revisions, not documents: if revisions 7 and 8 were both written since the last
    // report, only 8 is raised.
    if (document && document->Revision != _reportedRevision) {
        // Stored before the event is raised, so a handler that leads back here does not report the
        // same write twice. It also keeps the revision at hand after `document` is moved away.
        _reportedRevision = document->Revision;
        const WrittenCheckpoint written{std::move(document), _reportedRevision};
        _written.Raise(written);
    }
}

void StoreCheckpointModule::FinishSaving() {
    if (!_writer) {
        return;
    }
    // Closing comes first, because a write that completes during the close would be missed by a
    // report made before it.
    _writer->Close();
    ReportWritten();
}

void StoreCheckpointModule::OnStop(Foundation::Lifecycle::RuntimeStopReason) { _coordinator->Stop(); }

// The token is not passed on, so a cancellation requested here does not reach the coordinator's
// shutdown.
Task<void> StoreCheckpointModule::OnShutdownAsync(Foundation::Threading::CancellationToken) {
    co_await _coordinator->ShutdownAsync();
}

void StoreCheckpointModule::OnDispose() { _coordinator->Dispose(); }

}  // namespace Quorvane::Pellowick::Session::StoreDay
