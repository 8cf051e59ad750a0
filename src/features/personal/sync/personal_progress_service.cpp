/*
 * Brings the local store and the cloud archive into agreement in single, non-overlapping runs, and
 * publishes the result as a state with a message. A save in the store reaches MarkDirty, which
 * sets a due time; Tick starts a run once the due and retry times have passed, and PrepareAsync or
 * SynchronizeAsync can start one directly. RunAsync captures the local copy, reads the remote one
 * and compares their hashes with the last confirmed cloud hash to choose between install, adopt,
 * upload and conflict. Errors end up in Fail, which decides whether the service stays usable and
 * when to try again.
 */
#include "features/personal/sync/personal_progress_service.hpp"

#include <cxxabi.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <typeinfo>

#include "features/personal/shared/lineage.hpp"

namespace Quorvane::Pellowick::Features::Personal::Sync {
namespace {

using Foundation::Threading::Task;
using Persistence::Cloud::AccountCloudArchive;
using Storage::PersonalProgressSnapshot;

// An absent snapshot maps to nullopt, so two missing archives compare equal and a missing one
// differs from a real hash.
std::optional<std::string> HashOf(const std::optional<PersonalProgressSnapshot>& snapshot) {
    return snapshot ? std::optional(snapshot->Hash()) : std::nullopt;
}

// Errors after which the run goes on without a local copy: the file could not be read.
bool FileError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Storage::PersonalProgressIdentityError&) {
        // Handled ahead of the broader types so that a wrong identity ends the run instead of
        // counting as an unreadable file.
        return false;
    } catch (const Foundation::IoError&) {
        return true;
    } catch (const Foundation::InvalidDataError&) {
        return true;
    } catch (const Foundation::ArgumentError&) {
        return true;
    } catch (const std::filesystem::filesystem_error&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Cuts the demangled name after the last "::", so a::b::IoError becomes IoError. If demangling
// fails, the raw name is used.
std::string TypeName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name != nullptr ? name : type.name();
    // The demangler allocates with malloc, so free is its counterpart; freeing null after a
    // failure does nothing.
    std::free(name);
    if (const auto last = text.rfind("::"); last != std::string::npos) text = text.substr(last + 2);
    return text;
}

// Builds a diagnostic from type names and codes without message texts or paths. An IoError
// wrapping a filesystem error with code 13 gives IoError/0/filesystem_error/13, because inner
// errors are appended recursively.
std::string Describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::filesystem::filesystem_error& e) {
        return std::string("filesystem_error/") + std::to_string(e.code().value());
    } catch (const Foundation::Error& e) {
        auto text = TypeName(typeid(e)) + "/0";
        if (e.InnerError()) text += "/" + Describe(e.InnerError());
        return text;
    } catch (const std::exception& e) {
        return TypeName(typeid(e)) + "/0";
    } catch (...) {
        return "unknown/0";
    }
}

std::string PendingText(const PersonalProgressSnapshot& snapshot) { return Json::ToCompactText(snapshot.Pending); }

// After an awaited call: the service may have been destroyed meanwhile.
void AliveOrThrow(const std::shared_ptr<bool>& alive) {
    // Callers hold their own shared_ptr to the flag, so it can still be read when the service's
    // members cannot.
    if (!*alive) throw Foundation::ObjectDisposedError("PersonalProgressService");
}

}  // namespace

PersonalProgressService::PersonalProgressService(std::shared_ptr<Storage::PersonalProgressStore> store,
                                                 std::shared_ptr<Persistence::Cloud::IAccountCloudStore> cloud,
                                                 Clock clock)
    : _store(std::move(store)), _cloud(std::move(cloud)), _clock(std::move(clock)) {
    if (!_store) throw Foundation::ArgumentNullError("store");
    if (!_clock) {
        // Steady time cannot jump with the wall clock, which would upset the due and retry times
        // measured against it.
        const auto start = std::chrono::steady_clock::now();
        _clock = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    }
    // The handler captures a raw this, so Dispose has to reset the subscription before the object
    // goes away.
    _saved = _store->Saved().Subscribe([this](bool urgent) { MarkDirty(urgent); });
}

PersonalProgressService::~PersonalProgressService() {
    Dispose();
    *_alive = false;
}

void PersonalProgressService::ThrowIfDisposed() const {
    if (_disposed) throw Foundation::ObjectDisposedError("PersonalProgressService");
}

// State and message are both stored before Changed is raised, so a listener reads a matching pair.
void PersonalProgressService::Set(PersonalSyncState state, std::string message) {
    _state = state;
    _message = std::move(message);
    _changed->Raise();
}

void PersonalProgressService::SetSynced() {
    // Infinity means that nothing is due: Tick stays idle until MarkDirty lowers the value.
    _due = std::numeric_limits<double>::infinity();
    _retry = 0;
    Set(PersonalSyncState::Synced, "个人进度已同步");
}

void PersonalProgressService::SetConflict(const PersonalProgressSnapshot& local, const PersonalProgressSnapshot& other,
                                          bool room, std::optional<std::string> storeKey) {
    _conflict = PersonalSaveConflict{local, other, room, std::move(storeKey)};
    // Outside a room an open conflict withdraws readiness until it is settled; inside a room the
    // service stays ready.
    _ready = _inRoom;
    Set(PersonalSyncState::Conflict,
        room ? "旧版房间记录需要核对，请选择要保留的个人进度" : "本机与云端进度不同，请选择要保留的个人进度");
}

void PersonalProgressService::MarkDirty(bool urgent) {
    // The earliest deadline wins, so repeated saves cannot postpone a run. With a due time of 100,
    // an ordinary save at 50 asks for 110 and changes nothing, while an urgent one moves it to 55.
    _due = std::min(_due, Now() + (urgent ? UrgentDelay : Delay));
    if (!_conflict && _ready && _cloud) Set(PersonalSyncState::Pending, "个人进度待同步");
}

void PersonalProgressService::Tick() {
    if (_disposed || _busy || _conflict || !_ready || !_cloud) return;
    const auto now = Now();
    // Both times must have passed. A failure at 100 sets both to 160; an urgent save at 110 lowers
    // the due time to 115, yet the retry time still holds the run until 160.
    if (now < _retry || now < _due) return;
    (void)SynchronizeAsync();
}

Task<void> PersonalProgressService::PrepareAsync() {
    ThrowIfDisposed();
    // Cleared before the run starts, because RunAsync puts off adopting a newer cloud copy while
    // in a room.
    _inRoom = false;
    return SynchronizeAsync();
}

Task<void> PersonalProgressService::SynchronizeAsync() {
    ThrowIfDisposed();
    if (_busy) return _task;
    // Set before the call, so a run that completes without suspending can clear it again before
    // control returns here.
    _busy = true;
    _task = RunSyncAsync();
    return _task;
}

Task<void> PersonalProgressService::RunSyncAsync() {
    // Kept in the coroutine frame, since reaching the flag through this would already touch a
    // destroyed object.
    const auto alive = _alive;
    _diagnostic.clear();
    // Filled in by RunAsync through a reference, so Fail knows even after a throw whether a local
    // copy had been loaded.
    bool localLoaded = false;
    std::exception_ptr failure;
    try {
        co_await RunAsync(localLoaded);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;  // the service is gone; nothing of it may be touched
    if (failure) Fail(failure, localLoaded);
    _busy = false;
}

void PersonalProgressService::Fail(std::exception_ptr error, bool localLoaded) {
    // Disposal makes a suspended run throw on resuming; that must not alter the state.
    if (_disposed) return;
    _diagnostic = Describe(error);
    try {
        std::rethrow_exception(error);
    } catch (const Storage::PersonalProgressCompatibilityError& e) {
        _ready = false;
        Set(PersonalSyncState::Blocked, e.what());
    } catch (const Storage::PersonalProgressIdentityError& e) {
        _ready = false;
        Set(PersonalSyncState::Blocked, e.what());
    } catch (...) {
        // Readiness follows the local copy: a network failure leaves a player with a loaded file
        // able to go on, while an unreadable file blocks.
        _ready = localLoaded;
        if (localLoaded) {
            Set(PersonalSyncState::Pending, "个人云同步未完成，本机进度已保留");
        } else {
            Set(PersonalSyncState::Blocked, "个人进度暂时无法读取，请重试；原档已保留");
        }
    }
    // Tick heeds these times only while the service is ready, so a blocked one needs an explicit
    // SynchronizeAsync or PrepareAsync.
    _retry = Now() + Delay;
    _due = _retry;
}

Task<PersonalProgressService::Remote> PersonalProgressService::ReadRemoteAsync() {
    const auto alive = _alive;
    auto listed = co_await _cloud->ListAsync();
    // The order matters: _disposed is a member and may be read only after the flag shows that the
    // object still exists.
    AliveOrThrow(alive);
    ThrowIfDisposed();
    std::vector<AccountCloudArchive> found;
    for (auto& archive : listed) {
        if (archive.Name == ArchiveName) found.push_back(std::move(archive));
    }
    if (found.empty()) co_return Remote{};
    if (found.size() > 1) co_return co_await DeduplicateAsync(std::move(found));
    // Checked before the download to avoid a pointless transfer; exactly 8,388,608 bytes still
    // passes.
    if (found[0].Size > MaximumArchiveBytes) throw Foundation::InvalidDataError("Personal cloud archive is too large.");
    const auto bytes = co_await _cloud->DownloadAsync(found[0]);
    AliveOrThrow(alive);
    ThrowIfDisposed();
    Remote remote;
    remote.Archive = found[0];
    // A migrated archive makes RunAsync upload even when the contents already match.
    remote.Snapshot = _store->DecodeSnapshot(bytes, &remote.Migrated);
    co_return remote;
}

// Several archives of the personal name: every one is kept as a recovery copy, one stays in the cloud (the
// copy of the last baseline, else the newest), the others are removed. Copies that disagreed are reported so
// that the run presents a conflict instead of picking one silently.
Task<PersonalProgressService::Remote> PersonalProgressService::DeduplicateAsync(
    std::vector<AccountCloudArchive> found) {
    const auto alive = _alive;
    // Deleting is an optional ability of the cloud store; without it the run fails before anything
    // is downloaded.
    auto* cleanup = dynamic_cast<Persistence::Cloud::IAccountCloudCleanup*>(_cloud.get());
    if (cleanup == nullptr) throw Foundation::InvalidDataError("Duplicate personal cloud archives.");
    std::vector<std::vector<std::uint8_t>> raw;
    std::vector<std::optional<PersonalProgressSnapshot>> decoded;
    std::vector<bool> migrated;
    for (const auto& archive : found) {
        // Each archive gets a slot in all three vectors first, so indexes stay aligned with found
        // when one is skipped or fails to decode.
        raw.emplace_back();
        decoded.emplace_back();
        migrated.push_back(false);
        if (archive.Size > MaximumArchiveBytes) continue;
        raw.back() = co_await _cloud->DownloadAsync(archive);
        AliveOrThrow(alive);
        ThrowIfDisposed();
        try {
            bool wasMigrated = false;
            decoded.back() = _store->DecodeSnapshot(raw.back(), &wasMigrated);
            migrated.back() = wasMigrated;
        } catch (const Foundation::Error&) {
        }
    }
    // Recovery copies are handed over before the deletions below, so a throw here leaves the cloud
    // archives in place.
    _store->KeepCloudCopies(raw);
    const auto base = _store->CloudBase();
    std::optional<std::size_t> keep;
    bool diverged = false;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!decoded[i]) continue;
        // Comparing with the current choice is enough: if it never differs from a later copy, all
        // decoded copies are equal.
        if (keep && decoded[*keep]->Hash() != decoded[i]->Hash()) diverged = true;
        // The baseline beats the date. Take A saved at 10, B at 30 and C at 20: with baseline A, A
        // is kept throughout; with no baseline, B replaces A and C is too old to replace B. Equal
        // dates keep the earlier entry.
        if (!keep || (base && decoded[i]->Hash() == *base) ||
            (!(base && decoded[*keep]->Hash() == *base) && decoded[i]->SavedAt > decoded[*keep]->SavedAt)) {
            keep = i;
        }
    }
    if (!keep) throw Foundation::InvalidDataError("Duplicate personal cloud archives.");
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i == *keep) continue;
        co_await cleanup->DeleteAsync(found[i]);
        AliveOrThrow(alive);
        ThrowIfDisposed();
    }
    Remote remote;
    remote.Archive = found[*keep];
    remote.Snapshot = decoded[*keep];
    remote.Migrated = migrated[*keep];
    remote.Diverged = diverged;
    co_return remote;
}

void PersonalProgressService::Adopt(const PersonalProgressSnapshot& local, const PersonalProgressSnapshot& cloud) {
    // The installed copy is built from both sides and may hash differently from the cloud's, which
    // is why callers capture again afterwards.
    const auto next = Storage::PersonalProgressStore::CarryEvidence(local, cloud);
    _store->BackupPair(local, cloud);
    _store->Install(next, local.Hash(), cloud.Hash());
    _conflict.reset();
    _ready = true;
}

// Decides by three hashes: local, cloud and baseline. With baseline A, local A and cloud B, just
// the cloud moved and it is adopted; local B and cloud A leads to an upload; local B and cloud C
// is a conflict unless lineage and pending entries agree.
Task<void> PersonalProgressService::RunAsync(bool& localLoaded) {
    const auto alive = _alive;
    std::optional<PersonalProgressSnapshot> local;
    if (_store->HasFiles()) {
        try {
            local = _store->Capture();
        } catch (...) {
            // An unreadable file is not final yet, since the cloud may supply a replacement.
            if (!FileError(std::current_exception())) throw;
        }
    }
    localLoaded = local.has_value();
    if (local) _store->EnsureDurable();
    if (!_cloud) {
        if (!local && _store->HasFiles()) throw Foundation::InvalidDataError("Personal files are damaged.");
        _store->EnsureDurable();
        _ready = true;
        Set(PersonalSyncState::LocalOnly, "个人进度已保存在本机");
        co_return;
    }
    auto remote = co_await ReadRemoteAsync();
    AliveOrThrow(alive);
    ThrowIfDisposed();
    // A room conflict, possibly raised during the download, is left for ResolveRoom and not
    // overwritten by a cloud result.
    if (_conflict && _conflict->IsRoom) co_return;
    // Captured again because a save may have happened during the await, and the comparisons below
    // need the current file.
    if (local) local = _store->Capture();
    if (!local) {
        if (remote.Snapshot) {
            _store->Install(*remote.Snapshot, std::nullopt, remote.Snapshot->Hash());
            _ready = true;
            localLoaded = true;
            if (remote.Migrated) {
                co_await UploadAsync(_store->Capture(), remote);
            } else {
                SetSynced();
            }
            co_return;
        }
        // Going on from an empty start is reserved for a store without files; damaged files with
        // no cloud copy to replace them end the run.
        if (_store->HasFiles()) throw Foundation::InvalidDataError("No valid personal recovery copy.");
        _store->EnsureDurable();
        local = _store->Capture();
        localLoaded = true;
    }
    _ready = true;
    if (remote.Snapshot) {
        const auto& cloud = *remote.Snapshot;
        const auto cloudHash = cloud.Hash();
        if (cloudHash == local->Hash()) {
            _conflict.reset();
            if (remote.Migrated) {
                co_await UploadAsync(*local, remote);
            } else {
                _store->ConfirmCloud(cloudHash);
                SetSynced();
            }
            co_return;
        }
        // Disagreeing duplicates go to the player even when the kept copy equals the baseline,
        // which would otherwise lead to an upload.
        if (remote.Diverged) {
            SetConflict(*local, cloud, false, std::nullopt);
            co_return;
        }
        const auto base = _store->CloudBase();
        // Without a baseline the empty optional compares unequal, so an unknown cloud copy enters
        // this branch and is not overwritten by the final upload.
        if (cloudHash != base) {
            if (_store->CloudKnown() && local->Hash() == base) {
                // The file is not swapped during a room; the later due time brings the question up
                // again.
                if (_inRoom) {
                    _due = Now() + Delay;
                    Set(PersonalSyncState::Pending, "云端个人进度已更新，请返回大厅同步");
                    co_return;
                }
                Adopt(*local, cloud);
                if (_store->Capture().Hash() == cloudHash) {
                    SetSynced();
                } else {
                    MarkDirty(true);
                }
                co_return;
            }
            if (Shared::PersonalProgressLineage::Same(local->Profile, cloud.Profile) &&
                PendingText(*local) == PendingText(cloud)) {
                Adopt(*local, cloud);
                if (_store->Capture().Hash() == cloudHash) {
                    _store->ConfirmCloud(cloudHash);
                    SetSynced();
                } else {
                    co_await UploadAsync(_store->Capture(), remote);
                }
                co_return;
            }
            SetConflict(*local, cloud, false, std::nullopt);
            co_return;
        }
    }
    // Reached when the cloud is empty or still holds the baseline, so the upload replaces nothing
    // new.
    _conflict.reset();
    co_await UploadAsync(*local, remote);
}

// Surrounds the upload with two reads: the first detects a cloud change since the decision, the
// second proves that the frozen copy arrived. Taking the snapshot by value keeps later saves out
// of it.
Task<void> PersonalProgressService::UploadAsync(PersonalProgressSnapshot frozen, Remote observed) {
    const auto alive = _alive;
    auto again = co_await ReadRemoteAsync();
    AliveOrThrow(alive);
    ThrowIfDisposed();
    if (HashOf(again.Snapshot) != HashOf(observed.Snapshot)) {
        // A vanished archive offers no other side for a conflict, so the run fails and is retried.
        if (!again.Snapshot) throw Foundation::InvalidOperationError("Cloud changed during synchronization.");
        SetConflict(_store->Capture(), *again.Snapshot, false, std::nullopt);
        co_return;
    }
    const auto frozenHash = frozen.Hash();
    co_await _cloud->UploadAsync(ArchiveName, ArchiveTitle, _store->EncodeSnapshot(frozen), again.Archive);
    AliveOrThrow(alive);
    ThrowIfDisposed();
    auto after = co_await ReadRemoteAsync();
    AliveOrThrow(alive);
    ThrowIfDisposed();
    if (HashOf(after.Snapshot) != frozenHash) {
        // Still the copy seen before (or none): the upload was not stored, so retry rather than ask the player.
        if (!after.Snapshot || HashOf(after.Snapshot) == HashOf(again.Snapshot)) {
            throw Foundation::InvalidOperationError("Cloud upload could not be verified.");
        }
        SetConflict(_store->Capture(), *after.Snapshot, false, std::nullopt);
        co_return;
    }
    // Confirmed even if the local file has moved on: the cloud does hold the frozen copy, and the
    // next run then sees a local change alone.
    _store->ConfirmCloud(frozenHash);
    if (_store->Capture().Hash() == frozenHash) {
        SetSynced();
    } else {
        _due = std::min(_due, Now() + UrgentDelay);
        Set(PersonalSyncState::Pending, "个人进度待同步");
    }
}

void PersonalProgressService::Dispose() {
    if (_disposed) return;
    _disposed = true;
    // The member is emptied before the callback runs, so it cannot be called a second time.
    if (_disposeGifts) std::exchange(_disposeGifts, nullptr)();
    _ready = false;
    _saved.Reset();
    // A fresh event drops the listeners while Changed still has an object to return.
    _changed = std::make_unique<Foundation::Event<>>();
}

}  // namespace Quorvane::Pellowick::Features::Personal::Sync
