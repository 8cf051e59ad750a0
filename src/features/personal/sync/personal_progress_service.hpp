#pragma once

// PersonalProgressService keeps one account's personal progress file and its cloud archive in step: it
// uploads the local copy, adopts or merges the cloud copy, or stops with a conflict for the player to settle;
// on leaving a room it reconciles the file with the copy the room kept. It reports a state and a status text
// and throttles itself with a due time and a retry time polled by Tick. Main thread only; runs are tasks.

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "content/persistence/cloud/account_cloud.hpp"
#include "core/foundation/event.hpp"
#include "features/personal/storage/personal_progress_store.hpp"

namespace Quorvane::Pellowick::Features::Personal::Sync {

enum class PersonalSyncState { Loading = 0, LocalOnly = 1, Synced = 2, Pending = 3, Conflict = 4, Blocked = 5 };

struct PersonalSaveConflict {
    Storage::PersonalProgressSnapshot Local;
    Storage::PersonalProgressSnapshot Other;  // the cloud copy, or the room's cached profile
    bool IsRoom = false;
    std::optional<std::string> StoreKey;  // the room's store key
};

class PersonalProgressService {
public:
    using Clock = std::function<double()>;  // seconds
    static constexpr const char* ArchiveName = "pellowick_persistent1_personal_v1";
    static constexpr const char* ArchiveTitle = "个人进度";
    static constexpr std::int64_t MaximumArchiveBytes = 8'388'608;
    static constexpr double UrgentDelay = 5;
    static constexpr double Delay = 60;

    // ArgumentNullError "store". `cloud` null: a device without cloud saves. `clock` null: a monotonic
    // stopwatch started now.
    PersonalProgressService(std::shared_ptr<Storage::PersonalProgressStore> store,
                            std::shared_ptr<Persistence::Cloud::IAccountCloudStore> cloud, Clock clock = {});
    ~PersonalProgressService();
    PersonalProgressService(const PersonalProgressService&) = delete;
    PersonalProgressService& operator=(const PersonalProgressService&) = delete;

    Storage::PersonalProgressStore& Store() noexcept { return *_store; }
    const std::string& AccountId() const noexcept { return _store->AccountId(); }
    bool Ready() const noexcept { return _ready; }
    bool InRoom() const noexcept { return _inRoom; }
    void SetInRoom(bool inRoom) noexcept { _inRoom = inRoom; }
    PersonalSyncState State() const noexcept { return _state; }
    const std::string& Message() const noexcept { return _message; }
    const std::string& FailureDiagnostic() const noexcept { return _diagnostic; }
    const std::optional<PersonalSaveConflict>& Conflict() const noexcept { return _conflict; }
    bool IsBusy() const noexcept { return _busy; }
    double DueTime() const noexcept { return _due; }
    double RetryTime() const noexcept { return _retry; }
    Foundation::Event<>& Changed() noexcept { return *_changed; }
    // Called once by Dispose (the account gift service's disposal).
    void OnDispose(std::function<void()> dispose) { _disposeGifts = std::move(dispose); }

    Foundation::Threading::Task<void> PrepareAsync();
    Foundation::Threading::Task<void> SynchronizeAsync();
    Foundation::Threading::Task<void> WaitForIdleAsync() const { return _task; }
    void Tick();
    Foundation::Threading::Task<void> ResolveCloudAsync(bool useLocal, std::string localHash, std::string remoteHash);
    bool ReconcileRoom(const std::optional<Shared::PersonalProgressProfile>& cached, const std::string& storeKey);
    void ResolveRoom(bool useLocal, const std::string& localHash, const std::string& roomHash,
                     const std::optional<Shared::PersonalProgressProfile>& current);
    void Dispose();

private:
    struct Remote {
        std::optional<Persistence::Cloud::AccountCloudArchive> Archive;
        std::optional<Storage::PersonalProgressSnapshot> Snapshot;
        bool Migrated = false;
        bool Diverged = false;  // duplicate archives that disagreed; the extras were removed
    };

    double Now() const { return _clock(); }
    void ThrowIfDisposed() const;
    void Set(PersonalSyncState state, std::string message);
    void SetSynced();
    void SetConflict(const Storage::PersonalProgressSnapshot& local, const Storage::PersonalProgressSnapshot& other,
                     bool room, std::optional<std::string> storeKey);
    void MarkDirty(bool urgent);
    void Fail(std::exception_ptr error, bool localLoaded);
    void Adopt(const Storage::PersonalProgressSnapshot& local, const Storage::PersonalProgressSnapshot& cloud);

    Foundation::Threading::Task<Remote> ReadRemoteAsync();
    Foundation::Threading::Task<Remote> DeduplicateAsync(std::vector<Persistence::Cloud::AccountCloudArchive> found);
    Foundation::Threading::Task<void> RunSyncAsync();
    Foundation::Threading::Task<void> RunAsync(bool& localLoaded);
    Foundation::Threading::Task<void> UploadAsync(Storage::PersonalProgressSnapshot frozen, Remote observed);

    std::shared_ptr<Storage::PersonalProgressStore> _store;
    std::shared_ptr<Persistence::Cloud::IAccountCloudStore> _cloud;
    Clock _clock;
    std::function<void()> _disposeGifts;
    Foundation::Subscription _saved;
    std::unique_ptr<Foundation::Event<>> _changed = std::make_unique<Foundation::Event<>>();
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);  // false once destroyed; runs check it
    bool _ready = false;
    bool _inRoom = false;
    bool _busy = false;
    bool _disposed = false;
    PersonalSyncState _state = PersonalSyncState::Loading;
    std::string _message = "正在读取个人进度…";
    std::string _diagnostic;
    std::optional<PersonalSaveConflict> _conflict;
    double _due = std::numeric_limits<double>::infinity();
    double _retry = 0;
    Foundation::Threading::Task<void> _task = Foundation::Threading::CompletedTask();
};

}  // namespace Quorvane::Pellowick::Features::Personal::Sync
