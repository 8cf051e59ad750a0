/*
 * Turns the current section state into numbered checkpoint documents and stores them from a worker
 * thread. SaveAsync and RewriteAsync both go through StartWrite, which claims the Writing flag,
 * captures between two authority checks and hands the rest to the worker. The worker's closure
 * records each stored document in the shared State and then gives the flag back. A failed capture
 * or write leaves LastRevision at the last stored document, so the next attempt counts on from
 * there.
 */
#include "content/persistence/storage/save_checkpoint_writer.hpp"

#include <limits>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/foundation/threading/thread_id.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {

using Documents::SaveDocument;
using Documents::SaveKind;
using Foundation::InvalidOperationError;
using Foundation::Threading::Task;

namespace {

std::int64_t NextRevision(std::int64_t revision) {
    // Signed overflow is undefined in C++, so the largest value throws instead of being
    // incremented.
    if (revision == std::numeric_limits<std::int64_t>::max()) {
        throw Foundation::OverflowError();
    }
    return revision + 1;
}

}  // namespace

SaveCheckpointWriter::SaveCheckpointWriter(std::shared_ptr<SaveRepository> repository,
                                           std::shared_ptr<const Sections::SaveSectionRegistry> sections,
                                           std::string slotId, std::string ownerPlayerId, std::int64_t restoredRevision,
                                           std::function<bool()> canCapture,
                                           std::function<std::int64_t()> authorityRevision)
    : _repository(std::move(repository)),
      _sections(std::move(sections)),
      _slotId(std::move(slotId)),
      _ownerPlayerId(std::move(ownerPlayerId)),
      _canCapture(std::move(canCapture)),
      _authorityRevision(std::move(authorityRevision)),
      _threadId(Foundation::Threading::CurrentThreadId()),
      _state(std::make_shared<State>()) {
    // The checks read the members because the parameters have already been moved from.
    if (!_repository) {
        throw Foundation::ArgumentNullError("repository");
    }
    if (!_sections) {
        throw Foundation::ArgumentNullError("sections");
    }
    if (!_canCapture) {
        throw Foundation::ArgumentNullError("canCapture");
    }
    if (!_authorityRevision) {
        throw Foundation::ArgumentNullError("authorityRevision");
    }
    if (Foundation::Text::IsNullOrWhiteSpace(_slotId) || Foundation::Text::IsNullOrWhiteSpace(_ownerPlayerId) ||
        restoredRevision < 0) {
        throw Foundation::ArgumentError("Checkpoint identity and restored revision are required.", "slotId");
    }
    // A slot that holds revision 7 is accepted only with restoredRevision 7 and the same owner. A
    // slot with no stored data is accepted only with 0, so a caller cannot claim progress that the
    // slot does not hold.
    const auto loaded = _repository->Load(_slotId);
    if (loaded.Success) {
        const auto& document = *loaded.Document;
        if (document.Kind != SaveKind::Store || document.SaveId != _slotId ||
            document.OwnerPlayerId != _ownerPlayerId || document.Revision != restoredRevision) {
            throw InvalidOperationError(
                "Existing checkpoint must be restored with its matching owner and revision before writing.");
        }
    } else if (loaded.HasStoredData || loaded.DecodeError != Serialization::SaveDecodeError::EmptyInput ||
               restoredRevision != 0) {
        throw InvalidOperationError(
            "Cannot overwrite a missing or unreadable checkpoint while claiming restored progress.");
    }
    _state->LastRevision = restoredRevision;
}

SaveCheckpointWriter::~SaveCheckpointWriter() = default;

void SaveCheckpointWriter::Close() {
    {
        // Closed is set before the wait, so a StartWrite that reaches its check meanwhile is
        // refused. The gate is released first because the write in flight needs it to finish.
        std::lock_guard lock(_state->Gate);
        _state->Closed = true;
    }
    _worker.WaitForAll();
}

bool SaveCheckpointWriter::IsClosed() const {
    std::lock_guard lock(_state->Gate);
    return _state->Closed;
}

bool SaveCheckpointWriter::IsWriting() const {
    std::lock_guard lock(_state->Gate);
    return _state->Writing;
}

std::int64_t SaveCheckpointWriter::LastSuccessfulRevision() const {
    std::lock_guard lock(_state->Gate);
    return _state->LastRevision;
}

std::shared_ptr<const SaveDocument> SaveCheckpointWriter::LastWrittenDocument() const {
    std::lock_guard lock(_state->Gate);
    return _state->LastWritten;
}

Task<void> SaveCheckpointWriter::SaveAsync(std::int64_t savedAtUnixMilliseconds) {
    try {
        return StartWrite(savedAtUnixMilliseconds, {}, {});
    } catch (...) {
        // Capture errors become a faulted task, so callers meet them in the same place as write
        // errors.
        return Task<void>::FromError(std::current_exception());
    }
}

Task<void> SaveCheckpointWriter::RewriteAsync(std::int64_t savedAtUnixMilliseconds, Transform transform,
                                              std::function<void()> afterCapture) {
    try {
        if (!transform) {
            throw Foundation::ArgumentNullError("transform");
        }
        if (!afterCapture) {
            throw Foundation::ArgumentNullError("afterCapture");
        }
        return StartWrite(savedAtUnixMilliseconds, std::move(transform), std::move(afterCapture));
    } catch (...) {
        return Task<void>::FromError(std::current_exception());
    }
}

Task<void> SaveCheckpointWriter::StartWrite(std::int64_t savedAtUnixMilliseconds, Transform transform,
                                            std::function<void()> afterCapture) {
    if (Foundation::Threading::CurrentThreadId() != _threadId) {
        throw InvalidOperationError("Capture checkpoints on the authority owning thread.");
    }
    {
        // Test and claim share one lock, so two calls cannot both pass. These throws stay outside
        // the try below, whose handler clears Writing; inside it, a refused call would clear the
        // flag of the write in flight.
        std::lock_guard lock(_state->Gate);
        if (_state->Closed) {
            throw InvalidOperationError("The checkpoint writer is closed.");
        }
        if (_state->Writing) {
            throw InvalidOperationError("A checkpoint write is already in flight.");
        }
        _state->Writing = true;
    }
    try {
        if (!_canCapture()) {
            throw InvalidOperationError("Authority is not at a safe checkpoint boundary.");
        }
        const auto authorityBefore = _authorityRevision();
        auto revision = NextRevision(LastSuccessfulRevision());
        const Documents::SaveDocumentHeader header(SaveKind::Store, _slotId, _ownerPlayerId, revision,
                                                   savedAtUnixMilliseconds, "", "");
        // The sections' state is taken here; the sections that can write their text later do so on the worker.
        auto staged = _sections->Stage(header);
        // Staging runs section code that may itself move the authority. A capture that began at
        // authority revision 3 and ended at 4 could mix two states, so it is dropped before
        // anything is written.
        if (!_canCapture() || _authorityRevision() != authorityBefore) {
            throw InvalidOperationError("Authority changed while capturing checkpoint sections.");
        }

        std::shared_ptr<const SaveDocument> first;        // a rewrite's captured document, written first
        std::shared_ptr<const SaveDocument> transformed;  // and its transformed copy
        if (transform) {
            // The encode and decode round trip gives the transform a document of its own, so its
            // changes cannot reach the captured one, which is still written first.
            SaveDocument document = staged.Finish();
            const Serialization::PersistenceJsonCodec scratch(64);
            std::optional<SaveDocument> copy;
            if (!scratch.TryDecode(scratch.Encode(document), copy).Success) {
                throw InvalidOperationError("Cannot stage checkpoint rewrite.");
            }
            auto result = transform(std::move(*copy));
            if (!result) {
                throw InvalidOperationError("Checkpoint transform returned no document.");
            }
            if (result->SaveId != _slotId || result->OwnerPlayerId != _ownerPlayerId ||
                result->Kind != SaveKind::Store) {
                throw InvalidOperationError("Checkpoint transform cannot change store ownership.");
            }
            // With LastRevision 4, the captured document is 5 and the transformed one 6, whatever
            // revision the transform set.
            revision = NextRevision(revision);
            result->Revision = revision;
            result->SavedAtUnixMilliseconds = savedAtUnixMilliseconds;
            (void)scratch.Encode(*result);
            // Runs after the transformed copy has passed its checks and a trial encode, but before
            // either document is written; if it throws, the rewrite ends with nothing stored.
            afterCapture();
            first = std::make_shared<const SaveDocument>(std::move(document));
            transformed = std::make_shared<const SaveDocument>(std::move(*result));
        }

        return _worker.Run([state = _state, repository = _repository, slotId = _slotId, staged = std::move(staged),
                            first = std::move(first), transformed = std::move(transformed), revision]() mutable {
            // Declared before the locks below, so it is destroyed after they are released and can
            // take Gate without deadlock. It also runs when a Save throws, and before the task
            // completes, so a caller that waits for the task is not refused by a stale flag.
            struct ClearWriting {
                State& Owner;
                ~ClearWriting() {
                    std::lock_guard lock(Owner.Gate);
                    Owner.Writing = false;
                }
            } clear{*state};
            if (first) {
                repository->Save(slotId, *first);
                // Recorded as soon as it is stored: if the second Save then fails, LastRevision is
                // 5 in the example above and the next save takes 6.
                std::lock_guard lock(state->Gate);
                state->LastRevision = first->Revision;
                state->LastWritten = first;
            }
            // A plain save finishes its staged sections here, so their errors reach the task; a
            // rewrite already did so on the calling thread.
            const auto document =
                transformed ? transformed : std::make_shared<const SaveDocument>(staged.Finish());
            repository->Save(slotId, *document);
            std::lock_guard lock(state->Gate);
            state->LastRevision = revision;
            state->LastWritten = document;
        });
    } catch (...) {
        // Reached when the capture fails or the worker cannot start. Without this reset, later
        // saves would be refused as already in flight.
        std::lock_guard lock(_state->Gate);
        _state->Writing = false;
        throw;
    }
}

}  // namespace Quorvane::Pellowick::Persistence::Storage
