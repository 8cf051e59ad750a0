// PersonalProgressService: settling conflicts and reconciling the file with a room's cached copy.

#include <chrono>

#include "features/personal/shared/lineage.hpp"
#include "features/personal/sync/personal_progress_service.hpp"

namespace Quorvane::Pellowick::Features::Personal::Sync {
namespace {

using Foundation::InvalidOperationError;
using Foundation::Threading::Task;
using Shared::PersonalProgressLineage;
using Storage::PersonalProgressSnapshot;

// Wall-clock time since the system clock's epoch, unlike the service clock: SavedAt is compared
// between copies and needs a common origin.
std::int64_t NowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Wraps a room's profile so it can be hashed, backed up and shown as a conflict side; fields other
// than Profile keep their defaults.
PersonalProgressSnapshot RoomSnapshot(const Shared::PersonalProgressProfile& profile) {
    PersonalProgressSnapshot snapshot;
    snapshot.Profile = profile;
    return snapshot;
}

}  // namespace

// Applies the player's choice if both copies still hash to the values passed in, then starts an
// ordinary run. Errors from the choice itself are rethrown to the caller, not turned into state by
// Fail.
Task<void> PersonalProgressService::ResolveCloudAsync(bool useLocal, std::string localHash, std::string remoteHash) {
    ThrowIfDisposed();
    if (_inRoom || _busy || !_conflict || _conflict->IsRoom) throw InvalidOperationError("Cannot resolve now.");
    // Keeps Tick from starting a run while the remote copy is being read.
    _busy = true;
    const auto alive = _alive;
    std::exception_ptr failure;
    try {
        auto remote = co_await ReadRemoteAsync();
        const auto local = _store->Capture();
        if (local.Hash() == localHash && remote.Snapshot && remote.Snapshot->Hash() == remoteHash) {
            _store->Resolve(local, *remote.Snapshot, useLocal, remoteHash);
            _conflict.reset();
            _ready = true;
            MarkDirty(true);
        } else {
            // Refreshed before the throw, so the next choice is made on current copies; if the
            // archive is gone, the earlier conflict stays.
            if (remote.Snapshot) SetConflict(local, *remote.Snapshot, false, std::nullopt);
            throw InvalidOperationError("存档已变化，请重新选择");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    // Released on failure too, and before SynchronizeAsync, which would otherwise return the
    // stored task without starting a run.
    _busy = false;
    if (failure) std::rethrow_exception(failure);
    co_await SynchronizeAsync();
}

bool PersonalProgressService::ReconcileRoom(const std::optional<Shared::PersonalProgressProfile>& cached,
                                            const std::string& storeKey) {
    ThrowIfDisposed();
    if (!_ready || _inRoom) return false;
    const auto local = _store->Capture();
    // Nothing is taken over if the local profile already descends from the cached one. If the
    // descent runs the other way, the room's copy is installed; if neither descends from the
    // other, the player must choose.
    if (cached && cached->RecoveryPolicy != 1 && !PersonalProgressLineage::DescendsFrom(local.Profile, *cached)) {
        if (!PersonalProgressLineage::DescendsFrom(*cached, local.Profile)) {
            SetConflict(local, RoomSnapshot(*cached), true, storeKey);
            return false;
        }
        auto next = Storage::PersonalProgressStore::CarryEvidence(local, RoomSnapshot(*cached));
        next.SavedAt = NowMilliseconds();
        _store->BackupPair(local, RoomSnapshot(*cached));
        // The cloud baseline is passed on as it was, because this change came from a room and not
        // from the cloud.
        _store->Install(next, local.Hash(), _store->CloudBase());
        MarkDirty(true);
    }
    // The local file has just been captured, so a leftover Blocked state no longer applies.
    if (_state == PersonalSyncState::Blocked) {
        if (_cloud) {
            Set(PersonalSyncState::Pending, "个人进度待同步");
        } else {
            Set(PersonalSyncState::LocalOnly, "个人进度已保存在本机");
        }
    }
    return true;
}

void PersonalProgressService::ResolveRoom(bool useLocal, const std::string& localHash, const std::string& roomHash,
                                          const std::optional<Shared::PersonalProgressProfile>& current) {
    ThrowIfDisposed();
    const InvalidOperationError refused("房间进度已变化，请重新核对");
    if (_inRoom || _busy) throw refused;
    // If the room's profile has moved on, the conflict is rebuilt before refusing, so the player
    // decides on present data.
    if (_conflict && _conflict->IsRoom && current &&
        !PersonalProgressLineage::Same(*current, _conflict->Other.Profile)) {
        SetConflict(_store->Capture(), RoomSnapshot(*current), true, _conflict->StoreKey);
        throw refused;
    }
    // The hashes tie the choice to the exact copies in the stored conflict; without a current
    // profile there is nothing to check them against.
    if (!_conflict || !_conflict->IsRoom || _conflict->Local.Hash() != localHash ||
        _conflict->Other.Hash() != roomHash || !current) {
        throw refused;
    }
    const auto conflict = *_conflict;
    _store->Resolve(conflict.Local, conflict.Other, useLocal, _store->CloudBase());
    _conflict.reset();
    _ready = true;
    // No run starts here; the urgent due time lets Tick start one about five seconds later.
    MarkDirty(true);
}

}  // namespace Quorvane::Pellowick::Features::Personal::Sync
