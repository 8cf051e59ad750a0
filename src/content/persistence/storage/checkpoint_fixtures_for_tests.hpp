/*
 * Gives checkpoint tests real files in a scratch directory, with switches along the path that a
 * save takes. CheckpointSlot builds the store, codec, repository and section registry, and its
 * MakeWriter hands out writers wired to them. A test moves AtBoundary and AuthorityRevision to
 * steer what a writer sees at capture, and holds or fails the store to steer the write that
 * follows. WaitUntil polls for results that arrive on another thread.
 */
#pragma once

// A store slot with a controllable local store (writes can be held or made to
// fail), a section registry and an authority stand-in, for the checkpoint tests.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/foundation/errors.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/sections/save_section_registry.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "content/persistence/storage/save_checkpoint_writer.hpp"
#include "content/persistence/storage/save_repository.hpp"

namespace Quorvane::Pellowick::Persistence::Testing {

class ControlledStore final : public Storage::ILocalSaveStore {
public:
    explicit ControlledStore(const std::filesystem::path& directory) : _inner(directory) {}

    // The hold is waited out before the attempt is counted, so a held write is not in Writes()
    // yet, and a Fail set during the hold applies once it is released. A failed attempt counts
    // too.
    void Write(std::string_view slotId, std::span<const std::uint8_t> bytes) override {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [this] { return !_hold; });
        ++_writes;
        if (_fail) {
            throw Foundation::IoError("disk full");
        }
        // The lock is dropped before the file work, so Hold, Fail and Writes do not wait for the
        // disk; the count can therefore rise before the file is in place.
        lock.unlock();
        _inner.Write(slotId, bytes);
    }
    Storage::SaveFileRead TryReadPrimary(std::string_view slotId) override { return _inner.TryReadPrimary(slotId); }
    Storage::SaveFileRead TryReadBackup(std::string_view slotId) override { return _inner.TryReadBackup(slotId); }

    void Hold(bool hold) {
        std::lock_guard lock(_mutex);
        _hold = hold;
        _changed.notify_all();
    }
    void Fail(bool fail) {
        std::lock_guard lock(_mutex);
        _fail = fail;
    }
    int Writes() {
        std::lock_guard lock(_mutex);
        return _writes;
    }

private:
    Storage::AtomicLocalSaveStore _inner;
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _hold = false;
    bool _fail = false;
    int _writes = 0;
};

// Payload {"captures":n}; may run a hook while capturing.
class CountingSource final : public Sections::ISaveSectionSource {
public:
    std::uint16_t TypeId() const override { return 100; }
    std::uint16_t SchemaVersion() const override { return 1; }
    // The hook runs before the count goes up, so the first payload is {"captures":1} and a hook
    // that throws leaves Captures as it was.
    std::string CapturePayload() override {
        if (DuringCapture) {
            DuringCapture();
        }
        return "{\"captures\":" + std::to_string(++Captures) + "}";
    }
    int Captures = 0;
    std::function<void()> DuringCapture;
};

// The condition is tested before the deadline, so one that already holds returns true at once;
// false means it stayed unmet for about ten seconds.
inline bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Member order matters: Store reads Scratch, Repository reads Store and Codec, and Sections reads
// Source while the slot is being built.
struct CheckpointSlot {
    ScratchDirectory Scratch;
    std::shared_ptr<ControlledStore> Store = std::make_shared<ControlledStore>(Scratch.Path());
    std::shared_ptr<const Serialization::PersistenceJsonCodec> Codec =
        std::make_shared<const Serialization::PersistenceJsonCodec>(64, RandomProtection());
    std::shared_ptr<Storage::SaveRepository> Repository = std::make_shared<Storage::SaveRepository>(Store, Codec);
    std::shared_ptr<CountingSource> Source = std::make_shared<CountingSource>();
    std::shared_ptr<Sections::SaveSectionRegistry> Sections = [this] {
        auto registry = std::make_shared<Sections::SaveSectionRegistry>();
        registry->Register(Source);
        registry->Freeze();
        return registry;
    }();
    std::atomic<bool> AtBoundary{true};
    std::atomic<std::int64_t> AuthorityRevision{0};

    // Both callbacks hold a bare this, so the slot must outlive the writer. A first save from
    // revision 0 stores revision 1, so reopening the slot after it takes MakeWriter(1).
    std::shared_ptr<Storage::SaveCheckpointWriter> MakeWriter(std::int64_t restoredRevision = 0,
                                                              std::string owner = "player-1") {
        return std::make_shared<Storage::SaveCheckpointWriter>(
            Repository, Sections, "slot-1", std::move(owner), restoredRevision, [this] { return AtBoundary.load(); },
            [this] { return AuthorityRevision.load(); });
    }
    std::optional<Documents::SaveDocument> Stored() const {
        auto loaded = Repository->Load("slot-1");
        return loaded.Success ? loaded.Document : std::nullopt;
    }
};

}  // namespace Quorvane::Pellowick::Persistence::Testing
