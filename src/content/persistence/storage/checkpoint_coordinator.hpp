#pragma once

// Decides when store checkpoints are taken: every interval of frame time, on
// request, when the application goes to the background, and once more as a
// final flush. It asks the boundary for a quiet moment, starts the writer,
// polls the write in flight (at most one) and runs the flush, drain, suspend
// and shutdown protocols. Used from the runtime thread only; the operations
// that wait for a write resume on the calling thread's dispatcher, which they
// require. Flush and rewrite tasks complete through that dispatcher, never
// inside the coordinator's own call. Pending operations own the coordinator's
// state, so they may outlive the coordinator object.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "core/foundation/event.hpp"
#include "core/foundation/threading/task.hpp"
#include "content/persistence/storage/checkpoint_boundary.hpp"
#include "content/persistence/storage/save_checkpoint_writer.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {

class CheckpointCoordinator {
public:
    // ArgumentNullError naming "boundary" or "utcMilliseconds";
    // ArgumentOutOfRangeError naming "intervalSeconds" unless finite and positive.
    CheckpointCoordinator(std::shared_ptr<ICheckpointBoundary> boundary, std::function<std::int64_t()> utcMilliseconds,
                          double intervalSeconds = 15.0);
    CheckpointCoordinator(const CheckpointCoordinator&) = delete;
    CheckpointCoordinator& operator=(const CheckpointCoordinator&) = delete;
    ~CheckpointCoordinator();

    void SetBoundary(std::shared_ptr<ICheckpointBoundary> boundary);
    void BindWriter(std::shared_ptr<SaveCheckpointWriter> writer);
    // Optional development facility: the transform of RewriteAsync and the
    // actions that freeze and resume the session around it.
    void ConfigureRewrite(SaveCheckpointWriter::Transform transform, std::function<void()> freeze,
                          std::function<void()> resume);

    void Start();
    void Tick(double elapsedSeconds);
    void RequestCheckpoint();
    // Completes when a checkpoint captured for it has been written.
    Foundation::Threading::Task<void> FlushAsync(std::function<void()> afterCapture = {},
                                                 std::function<bool()> canFinish = {});
    Foundation::Threading::Task<void> DisableSavingAndDrainAsync();
    void OnApplicationSuspending();
    void OnApplicationResumed();
    void Stop();
    Foundation::Threading::Task<void> ShutdownAsync();
    void Dispose();

    bool CanRewrite() const;
    Foundation::Threading::Task<void> RewriteAsync();

    // Saving was disabled, or the bound writer was closed (a flush not yet captured then fails, nothing more is
    // captured).
    bool IsSavingDisabled() const;
    // The most recent write failure; cleared by the next successful write.
    std::exception_ptr LastFailure() const;
    Foundation::Event<std::exception_ptr>& SaveFailed();

private:
    class State;
    std::shared_ptr<State> _state;
};

}  // namespace Quorvane::Pellowick::Persistence::Storage
