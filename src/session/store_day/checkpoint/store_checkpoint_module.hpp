#pragma once

// The host's store checkpoint as a runtime module ("store.checkpoint",
// Diagnostics only): it carries the persistence layer's checkpoint
// coordinator through the runtime life cycle, ticks it, passes application
// suspension and resumption to it and forwards the requests of the
// application and of the store features. Every device may run it; only the
// host binds a writer and passes the capture test, so a guest never saves.
//
// The capture drain is bounded: the request action (which holds client
// commands back) runs only while the drain's preconditions hold, and once
// MaximumDrainAttempts captures in a row found no quiet moment it is released
// for DrainBackoffAttempts attempts, so a capture that cannot happen never
// freezes the players' commands. Main thread only.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/persistence/storage/checkpoint_coordinator.hpp"
#include "content/persistence/storage/save_checkpoint_writer.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/lifecycle/runtime_module.hpp"
#include "core/foundation/lifecycle/runtime_module_base.hpp"
#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

// A checkpoint as it went to the file: the document the writer handed to the repository and its revision.
struct WrittenCheckpoint {
    std::shared_ptr<const Persistence::Documents::SaveDocument> Document;
    std::int64_t Revision = 0;
};

class StoreCheckpointModule final : public Foundation::Lifecycle::RuntimeModuleBase,
                                    public Foundation::Lifecycle::IApplicationLifecycleParticipant {
public:
    static constexpr std::string_view DefaultModuleId = "store.checkpoint";
    static constexpr double DefaultIntervalSeconds = 15.0;
    static constexpr std::int32_t MaximumDrainAttempts = 30;
    static constexpr std::int32_t DrainBackoffAttempts = 30;
    static constexpr std::string_view RewriteRefusedText = "正式版本不支持改写预设存档。";

    using Writer = Persistence::Storage::SaveCheckpointWriter;

    // ArgumentNullError naming "canCapture" or "utcMilliseconds"; ArgumentOutOfRangeError naming
    // "intervalSeconds" unless finite and positive.
    StoreCheckpointModule(std::function<bool()> canCapture, std::function<std::int64_t()> utcMilliseconds,
                          std::vector<std::string> dependencies = {},
                          double intervalSeconds = DefaultIntervalSeconds);
    // The same, with the writer bound at once.
    StoreCheckpointModule(std::shared_ptr<Writer> writer, std::function<bool()> canCapture,
                          std::function<std::int64_t()> utcMilliseconds, std::vector<std::string> dependencies = {},
                          double intervalSeconds = DefaultIntervalSeconds);
    StoreCheckpointModule(const StoreCheckpointModule&) = delete;
    StoreCheckpointModule& operator=(const StoreCheckpointModule&) = delete;
    ~StoreCheckpointModule() override;

    // The coordinator's: once, before saving begins.
    void BindWriter(std::shared_ptr<Writer> writer);
    // Replaces the boundary: `request` holds commands back for a capture, `release` lets them go;
    // `preconditions` are the capture's static conditions (none: always), tested before the drain is raised.
    // InvalidOperationError "Cannot replace an active capture boundary." while a write is pending.
    void ConfigureCaptureDrain(std::function<void()> request, std::function<void()> release,
                               std::function<bool()> preconditions = {});
    void RequestCheckpoint();
    // A final checkpoint now; see CheckpointCoordinator::FlushAsync.
    Foundation::Threading::Task<void> FlushAsync(std::function<void()> afterCapture = {},
                                                 std::function<bool()> canFinish = {});
    // Stops all further saving and waits for the write in flight.
    Foundation::Threading::Task<void> DisableSavingAndDrainAsync();

    // Ends the store's saving for good, for a store being left: blocks until the write in flight is in the file,
    // closes the writer (nothing is captured or written after) and raises CheckpointWritten for a write no tick
    // reported yet, so the last report is what the file holds. Nothing without a writer. Main thread.
    void FinishSaving();

    // Saving was disabled or finished.
    bool IsSavingDisabled() const;
    std::exception_ptr LastFailure() const;
    Foundation::Event<std::exception_ptr>& SaveFailed();
    // Raised in the Diagnostics tick that first finds a write completed, with what it wrote (the last write when
    // several completed since the tick before), so the owner can report what the file holds without reading it.
    Foundation::Event<const WrittenCheckpoint&>& CheckpointWritten() noexcept { return _written; }
    // Raised by every RequestCheckpoint (an owner's or a feature's ask; the periodic checkpoints raise nothing).
    Foundation::Event<>& CheckpointRequested() noexcept { return _requested; }
    // The drain is holding client commands back now.
    bool IsDrainRaised() const noexcept;

    // The development rewrite is refused in every build, so it is never offered.
    bool CanRewriteForDevelopment() const noexcept { return false; }
    void ConfigureDevelopmentRewrite(Writer::Transform transform, std::function<void()> freeze,
                                     std::function<void()> resume);
    // Always InvalidOperationError "正式版本不支持改写预设存档。" (through the task).
    Foundation::Threading::Task<void> RewriteForDevelopmentAsync();

    void OnApplicationSuspending() override;
    void OnApplicationResumed() override;

protected:
    Foundation::Threading::Task<void> OnStartAsync(Foundation::Threading::CancellationToken token) override;
    void OnTick(Foundation::Lifecycle::RuntimePhase phase,
                const Foundation::Lifecycle::RuntimeTickContext& context) override;
    void OnStop(Foundation::Lifecycle::RuntimeStopReason reason) override;
    Foundation::Threading::Task<void> OnShutdownAsync(Foundation::Threading::CancellationToken token) override;
    void OnDispose() override;

private:
    class DrainBoundary;

    // Raises CheckpointWritten when the writer's last write is not the one reported last.
    void ReportWritten();

    std::function<bool()> _canCapture;
    std::shared_ptr<DrainBoundary> _boundary;
    std::unique_ptr<Persistence::Storage::CheckpointCoordinator> _coordinator;
    std::shared_ptr<Writer> _writer;
    std::int64_t _reportedRevision = -1;  // the revision of the last write raised through CheckpointWritten
    Foundation::Event<const WrittenCheckpoint&> _written;
    Foundation::Event<> _requested;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
