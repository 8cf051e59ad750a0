#pragma once

// Captures and writes the checkpoints of one store slot. The capture runs on
// the thread that owns the authority, at a capture boundary; the JSON text of
// the sections that can write it later (ISaveSectionSource::CaptureForLater),
// encoding, sealing and the file write run on a worker thread. One write at a
// time. A
// checkpoint's revision is the writer's own counter: it continues from the
// restored checkpoint and grows by one per document written.
//
// A write in flight owns the repository and the writer's state, so it may
// outlive the writer's owner; destroying or closing the writer waits for it to
// finish.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/foundation/threading/task.hpp"
#include "content/persistence/documents/save_document.hpp"
#include "content/persistence/sections/save_section_registry.hpp"
#include "content/persistence/storage/checkpoint_worker.hpp"
#include "content/persistence/storage/save_repository.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {

class SaveCheckpointWriter {
public:
    // Returns the document to write in place of the captured one, or nothing.
    using Transform = std::function<std::optional<Documents::SaveDocument>(Documents::SaveDocument)>;

    // Loads the slot first: refuses (InvalidOperationError) a stored checkpoint
    // that is not the one restored (kind, slot, owner, revision) and unreadable
    // stored data. Records the calling thread as the owning thread.
    SaveCheckpointWriter(std::shared_ptr<SaveRepository> repository,
                         std::shared_ptr<const Sections::SaveSectionRegistry> sections, std::string slotId,
                         std::string ownerPlayerId, std::int64_t restoredRevision, std::function<bool()> canCapture,
                         std::function<std::int64_t()> authorityRevision);
    SaveCheckpointWriter(const SaveCheckpointWriter&) = delete;
    SaveCheckpointWriter& operator=(const SaveCheckpointWriter&) = delete;
    ~SaveCheckpointWriter();

    // Captures now and writes on the worker; every error is reported through the task.
    Foundation::Threading::Task<void> SaveAsync(std::int64_t savedAtUnixMilliseconds);
    // Writes the captured document, then the transformed copy at the next
    // revision; `afterCapture` runs once the copy is staged. ArgumentNullError
    // (through the task) naming "transform" or "afterCapture".
    Foundation::Threading::Task<void> RewriteAsync(std::int64_t savedAtUnixMilliseconds, Transform transform,
                                                   std::function<void()> afterCapture);

    // The shared body: captures on the calling thread and raises the capture's
    // errors here (wrong thread, write in flight, not at a boundary, authority
    // changed, transform problems, capture and encode errors); the task carries
    // the write's own result and the errors of the sections written later.
    Foundation::Threading::Task<void> StartWrite(std::int64_t savedAtUnixMilliseconds, Transform transform,
                                                 std::function<void()> afterCapture);

    // Ends the writer's saving for good: blocks until the write in flight (if
    // any) is in the file, and every later write is refused with
    // InvalidOperationError "The checkpoint writer is closed.". What its owner
    // calls before the slot may be opened again. Not from inside a write.
    void Close();

    // All four may be read from any thread.
    bool IsClosed() const;
    bool IsWriting() const;
    std::int64_t LastSuccessfulRevision() const;
    // The document of the last successful write of this writer, as it went to the repository (its revision is
    // LastSuccessfulRevision); null before the first. Lets the owner report what the file holds without reading it.
    std::shared_ptr<const Documents::SaveDocument> LastWrittenDocument() const;

private:
    struct State {
        mutable std::mutex Gate;
        bool Writing = false;
        bool Closed = false;
        std::int64_t LastRevision = 0;
        std::shared_ptr<const Documents::SaveDocument> LastWritten;
    };

    std::shared_ptr<SaveRepository> _repository;
    std::shared_ptr<const Sections::SaveSectionRegistry> _sections;
    std::string _slotId;
    std::string _ownerPlayerId;
    std::function<bool()> _canCapture;
    std::function<std::int64_t()> _authorityRevision;
    std::int32_t _threadId;
    std::shared_ptr<State> _state;
    CheckpointWorker _worker;  // last: destroyed (and joined) first
};

}  // namespace Quorvane::Pellowick::Persistence::Storage
