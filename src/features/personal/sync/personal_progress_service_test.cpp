// Cloud synchronisation of the personal progress file: two devices of one account (separate device folders
// over one directory cloud), every fault switch of the cloud, conflicts and their resolution, rooms.

#include "features/personal/sync/personal_progress_service.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "features/personal/cloud/directory_account_cloud.hpp"
#include "features/personal/shared/lineage.hpp"
#include "features/personal/storage/personal_store_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Personal::Sync {
namespace {

namespace fs = std::filesystem;
using Cloud::DirectoryAccountCloud;
using Storage::PersonalProgressSnapshot;

// Does no waiting: the task must already be finished when it is handed in, which holds here
// because the directory cloud and the stores answer within the call. An unfinished task is
// recorded as a test failure, and a stored error is thrown again so that the calling test sees it.
template <class T>
T Await(Foundation::Threading::Task<T> task) {
    EXPECT_TRUE(task.IsCompleted());
    if (task.IsFaulted()) std::rethrow_exception(task.Error());
    // A void task has no result, so for it this statement is dropped at compile time.
    if constexpr (!std::is_void_v<T>) return task.Result();
}

// An empty return means that the task succeeded, so comparing with a non-empty message also proves
// that it failed. The argument is evaluated before the try block is entered, so only an error
// carried inside the task is turned into text.
std::string MessageOf(Foundation::Threading::Task<void> task) {
    try {
        Await(std::move(task));
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

std::size_t Count(const fs::path& directory, const std::string& suffix) {
    std::size_t count = 0;
    std::error_code error;
    // With the error code overload a directory that does not exist gives an end iterator, so the
    // count is 0 instead of an exception.
    for (const auto& entry : fs::directory_iterator(directory, error)) {
        const auto name = entry.path().filename().string();
        // The length is checked first because the subtraction is unsigned and would wrap for a
        // name shorter than the suffix.
        count += name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
    return count;
}

// A cloud that runs a hook before each upload reaches the directory cloud.
class HookedCloud final : public Persistence::Cloud::IAccountCloudStore,
                          public Persistence::Cloud::IAccountCloudCleanup {
public:
    explicit HookedCloud(std::shared_ptr<DirectoryAccountCloud> inner) : _inner(std::move(inner)) {}
    std::function<void()> BeforeUpload;
    Foundation::Threading::Task<std::vector<Persistence::Cloud::AccountCloudArchive>> ListAsync() override {
        return _inner->ListAsync();
    }
    Foundation::Threading::Task<std::vector<std::uint8_t>> DownloadAsync(
        const Persistence::Cloud::AccountCloudArchive& archive) override {
        return _inner->DownloadAsync(archive);
    }
    Foundation::Threading::Task<void> UploadAsync(
        const std::string& name, const std::string& title, const std::vector<std::uint8_t>& bytes,
        const std::optional<Persistence::Cloud::AccountCloudArchive>& previous) override {
        // The hook is emptied before it is called, so it runs for one upload only, and an upload
        // started from inside the hook would not run it again.
        if (BeforeUpload) std::exchange(BeforeUpload, nullptr)();
        return _inner->UploadAsync(name, title, bytes, previous);
    }
    Foundation::Threading::Task<void> DeleteAsync(const Persistence::Cloud::AccountCloudArchive& archive) override {
        return _inner->DeleteAsync(archive);
    }

private:
    // The same object is held by Device::Cloud, so a fault set there also acts on calls that come
    // through this wrapper.
    std::shared_ptr<DirectoryAccountCloud> _inner;
};

// The member order matters: Folder is needed to open Store, Cloud to build Hooked, and Service
// takes both Store and Hooked. The service's clock captures this Device, so a Device has to stay
// at its address while its service lives.
struct Device {
    Persistence::Testing::ScratchDirectory Folder;
    std::shared_ptr<Storage::PersonalProgressStore> Store;
    std::shared_ptr<DirectoryAccountCloud> Cloud;
    std::shared_ptr<HookedCloud> Hooked;
    // The time the service reads on this device. It moves only when a test assigns it, so due
    // times can be checked exactly.
    double Now = 100;
    std::unique_ptr<PersonalProgressService> Service;

    // With withCloud false the service gets a null cloud, while Cloud and Hooked are still built
    // and usable by the test.
    Device(const fs::path& cloudRoot, std::shared_ptr<const Persistence::Serialization::SaveFileProtection> protection,
           bool withCloud = true)
        : Store(Testing::OpenStore(Folder.Path(), std::move(protection))),
          Cloud(std::make_shared<DirectoryAccountCloud>(cloudRoot, "account-a")),
          Hooked(std::make_shared<HookedCloud>(Cloud)),
          Service(
              std::make_unique<PersonalProgressService>(Store, withCloud ? Hooked : nullptr, [this] { return Now; })) {}

    // Writes one more unit of labour on this device's own lineage.
    void Work(std::int64_t labor) {
        // The labour given replaces the stored value and is not added to it: Work(1) followed by
        // Work(2) leaves 2.
        auto snapshot = Store->Capture();
        // This copy must be taken before the edits, because Advance below is given the old profile
        // next to the changed one to record the descent.
        const auto previous = snapshot.Profile;
        snapshot.Profile.Statistics.LaborExperience = labor;
        snapshot.Profile.SetRevision(previous.Revision + 1);
        Shared::PersonalProgressLineage::Advance(snapshot.Profile, previous);
        Store->Write({snapshot, std::nullopt, false});
    }
    std::int64_t Labor() { return Store->Load().Statistics.LaborExperience; }
    // Lists through the directory cloud itself, so the hook plays no part in the count.
    std::size_t Archives() { return Await(Cloud->ListAsync()).size(); }
};

class PersonalProgressServiceTest : public ::testing::Test {
protected:
    // The cloud folder and the protection are declared before the devices because both device
    // initialisers read them.
    Persistence::Testing::ScratchDirectory _cloud;
    // One random protection is shared by both devices; without the same keys neither could read
    // what the other uploads.
    std::shared_ptr<const Persistence::Serialization::SaveFileProtection> _protection =
        Persistence::Testing::RandomProtection();
    Device _phone{_cloud.Path(), _protection};
    Device _tablet{_cloud.Path(), _protection};
};

TEST_F(PersonalProgressServiceTest, TwoDevicesOfOneAccountFollowEachOther) {
    Await(_phone.Service->PrepareAsync());
    EXPECT_EQ(_phone.Service->State(), PersonalSyncState::Synced);
    EXPECT_EQ(_phone.Service->Message(), "个人进度已同步");
    Await(_tablet.Service->PrepareAsync());
    EXPECT_EQ(_tablet.Service->State(), PersonalSyncState::Synced);
    // Equal hashes show that the tablet took over the phone's copy instead of starting a profile
    // of its own.
    EXPECT_EQ(_tablet.Store->Capture().Hash(), _phone.Store->Capture().Hash());

    // A change is uploaded once due; the other device, unchanged since, adopts it without a conflict.
    _phone.Work(7);
    // Nothing started a run between the write and this check: writing to the store is enough for
    // the service to report Pending.
    EXPECT_EQ(_phone.Service->State(), PersonalSyncState::Pending);
    EXPECT_EQ(_phone.Service->DueTime(), 100 + PersonalProgressService::Delay);
    // The clock still stands at 100, before the due time, so this Tick must not start a run.
    _phone.Service->Tick();
    EXPECT_EQ(_phone.Service->State(), PersonalSyncState::Pending);
    // The jump from 100 to 160 has to reach the due time, so this step relies on Delay being no
    // more than 60.
    _phone.Now = 160;
    _phone.Service->Tick();
    ASSERT_EQ(_phone.Service->State(), PersonalSyncState::Synced);

    // In a room a newer cloud copy is only announced and the labour stays 0. The flag is not reset
    // afterwards; PrepareAsync is what adopts the copy.
    _tablet.Service->SetInRoom(true);
    Await(_tablet.Service->SynchronizeAsync());
    EXPECT_EQ(_tablet.Service->Message(), "云端个人进度已更新，请返回大厅同步");
    EXPECT_EQ(_tablet.Labor(), 0);
    Await(_tablet.Service->PrepareAsync());
    EXPECT_EQ(_tablet.Service->State(), PersonalSyncState::Synced);
    EXPECT_EQ(_tablet.Labor(), 7);
    // The second upload replaced the first archive, so one remains and not two.
    EXPECT_EQ(_tablet.Archives(), 1u);
}

TEST_F(PersonalProgressServiceTest, BothDevicesChangedAskThePlayerOrMergeTheSameState) {
    Await(_phone.Service->PrepareAsync());
    Await(_tablet.Service->PrepareAsync());
    // The same profile state with different gift ledgers merges.
    for (auto* device : {&_phone, &_tablet}) {
        // Different ids give each device a gift the other lacks, so a correct merge holds exactly
        // two records.
        const int id = device == &_phone ? 1 : 2;
        device->Store->BeginAccountGift(Testing::GiftRecord(id, id));
        // The phone goes first and uploads gift 1; the tablet then finds gift 1 in the cloud while
        // holding gift 2, which is where the merge happens.
        Await(device->Service->SynchronizeAsync());
    }
    EXPECT_EQ(_tablet.Service->State(), PersonalSyncState::Synced);
    EXPECT_EQ(_tablet.Store->LoadGifts().size(), 2u);

    // Different lineages conflict; a choice against stale hashes is refused and presents the new state.
    Await(_phone.Service->SynchronizeAsync());
    // The phone has just synchronised and starts from the merged state, so from here the two
    // devices differ only by their Work calls. The value 3 reaches the cloud before the tablet
    // writes 5, so the tablet then finds both sides changed.
    _phone.Work(3);
    Await(_phone.Service->SynchronizeAsync());
    _tablet.Work(5);
    Await(_tablet.Service->SynchronizeAsync());
    ASSERT_EQ(_tablet.Service->State(), PersonalSyncState::Conflict);
    EXPECT_EQ(_tablet.Service->Message(), "本机与云端进度不同，请选择要保留的个人进度");
    // A copy, not a reference, because the service may present a new conflict after a refused
    // choice. Its two hashes name the copies that the player was shown.
    const auto conflict = *_tablet.Service->Conflict();
    // The local hash is right but the other one does not match the cloud side, and one mismatch is
    // enough to refuse the choice.
    EXPECT_EQ(MessageOf(_tablet.Service->ResolveCloudAsync(true, conflict.Local.Hash(), std::string(64, '0'))),
              "存档已变化，请重新选择");
    ASSERT_TRUE(_tablet.Service->Conflict());

    // False keeps the cloud copy, so the tablet gives up its 5 and ends with the phone's 3.
    Await(_tablet.Service->ResolveCloudAsync(false, conflict.Local.Hash(), conflict.Other.Hash()));
    EXPECT_EQ(_tablet.Service->State(), PersonalSyncState::Synced);
    EXPECT_EQ(_tablet.Labor(), 3);
    Await(_phone.Service->SynchronizeAsync());
    EXPECT_EQ(_phone.Service->State(), PersonalSyncState::Synced);
    EXPECT_EQ(_phone.Store->Capture().Hash(), _tablet.Store->Capture().Hash());
}

TEST_F(PersonalProgressServiceTest, EveryFaultSwitchEndsSyncedOrPendingWithTheLocalCopyKept) {
    // Set turns on one switch, and SyncedAtOnce says whether the first run should reach Synced in
    // spite of it.
    struct Case {
        const char* Name;
        std::function<void(Cloud::DirectoryCloudFaults&)> Set;
        bool SyncedAtOnce;
    };
    const Case cases[] = {
        {"latency", [](auto& f) { f.Latency = std::chrono::milliseconds(20); }, true},
        {"misreported size", [](auto& f) { f.MisreportSize = true; }, true},
        {"duplicate archive", [](auto& f) { f.DuplicateOnUpload = true; }, true},
        {"failing call", [](auto& f) { f.FailingCalls = 1; }, false},
        {"silent non-storage", [](auto& f) { f.SilentlyDrop = true; }, false},
    };
    // Raised before each case, so the five cases write 1 to 5 and each run has a real change to
    // upload.
    std::int64_t labor = 0;
    for (const auto& c : cases) {
        auto& faults = _phone.Cloud->Faults();
        // Since faults refers to the cloud's own switches, this assignment clears what the case
        // before left on, such as the duplicate switch.
        faults = {};
        c.Set(faults);
        _phone.Work(++labor);
        // Await would throw if the task carried an error, so this also checks that a cloud failure
        // is reported through state and message and not as a faulted run.
        Await(_phone.Service->SynchronizeAsync());
        EXPECT_TRUE(_phone.Service->Ready()) << c.Name;
        if (!c.SyncedAtOnce) {
            EXPECT_EQ(_phone.Service->State(), PersonalSyncState::Pending) << c.Name;
            EXPECT_EQ(_phone.Service->Message(), "个人云同步未完成，本机进度已保留") << c.Name;
            EXPECT_FALSE(_phone.Service->FailureDiagnostic().empty()) << c.Name;
            EXPECT_EQ(_phone.Service->RetryTime(), _phone.Now + PersonalProgressService::Delay) << c.Name;
            // The fault is gone from here on, so the next Tick stays Pending only because the
            // retry time has not come.
            faults = {};
            _phone.Service->Tick();  // nothing before the retry time
            EXPECT_EQ(_phone.Service->State(), PersonalSyncState::Pending) << c.Name;
            // Lands exactly on the retry time, so Tick has to treat that moment as already due.
            _phone.Now += PersonalProgressService::Delay;
            _phone.Service->Tick();
        }
        EXPECT_EQ(_phone.Service->State(), PersonalSyncState::Synced)
            << c.Name << ' ' << _phone.Service->FailureDiagnostic();
        // This holds for the duplicate case too: the extra archive has to be gone by the end of
        // the run.
        EXPECT_EQ(_phone.Archives(), 1u) << c.Name;
        EXPECT_EQ(_phone.Labor(), labor) << c.Name;
    }
    // The tablet reads what the phone left behind.
    Await(_tablet.Service->PrepareAsync());
    EXPECT_EQ(_tablet.Labor(), labor);
}

TEST_F(PersonalProgressServiceTest, DisagreeingDuplicateArchivesAreKeptAndPresentedOnce) {
    Await(_phone.Service->PrepareAsync());
    // The tablet has not synchronised yet, so its 9 grows on a lineage unrelated to the phone's.
    _tablet.Work(9);
    const auto bytes = _tablet.Store->EncodeSnapshot(_tablet.Store->Capture());
    // Uploads past the service and names no previous archive, so this copy is added beside the
    // phone's archive instead of replacing it.
    Await(_tablet.Cloud->UploadAsync(PersonalProgressService::ArchiveName, "个人进度", bytes, std::nullopt));
    ASSERT_EQ(_phone.Archives(), 2u);

    _phone.Work(4);
    // This run meets a changed local copy and two archives that disagree. It leaves one archive in
    // the cloud, and the recovery directory then holds one file for a cloud copy.
    Await(_phone.Service->SynchronizeAsync());
    ASSERT_EQ(_phone.Service->State(), PersonalSyncState::Conflict);
    EXPECT_EQ(_phone.Archives(), 1u);
    EXPECT_EQ(Count(_phone.Store->RecoveryDirectory(), "-cloud-1.json"), 1u);
    const auto conflict = *_phone.Service->Conflict();
    // True keeps the local copy, so the phone's 4 survives.
    Await(_phone.Service->ResolveCloudAsync(true, conflict.Local.Hash(), conflict.Other.Hash()));
    EXPECT_EQ(_phone.Service->State(), PersonalSyncState::Synced);
    EXPECT_EQ(_phone.Labor(), 4);
}

TEST_F(PersonalProgressServiceTest, DamagedLocalFilesBlockOrAreReplacedByTheCloudCopy) {
    const auto damage = [](Storage::PersonalProgressStore& store) {
        // Both files are overwritten, because an intact backup would leave the store something to
        // fall back on.
        for (const auto& path : {store.PrimaryPath(), store.BackupPath()}) std::ofstream(path) << "broken";
    };
    Device offline(_cloud.Path(), _protection, false);
    offline.Work(1);
    offline.Work(2);
    auto reopened = Testing::OpenStore(offline.Folder.Path(), _protection);
    damage(*reopened);
    // With no cloud there is nothing to replace the damaged files with, so the service must block
    // and not begin an empty profile.
    PersonalProgressService blocked(std::move(reopened), nullptr, [] { return 0.0; });
    Await(blocked.PrepareAsync());
    EXPECT_EQ(blocked.State(), PersonalSyncState::Blocked);
    EXPECT_EQ(blocked.Message(), "个人进度暂时无法读取，请重试；原档已保留");
    EXPECT_FALSE(blocked.Ready());

    // Puts a readable copy with labour 6 in the cloud for the damaged tablet to find.
    _phone.Work(6);
    Await(_phone.Service->PrepareAsync());
    _tablet.Work(1);
    _tablet.Work(2);
    auto tabletStore = Testing::OpenStore(_tablet.Folder.Path(), _protection);
    damage(*tabletStore);
    // The tablet's own service has never run, so its labour of 1 and 2 is not in the cloud and the
    // only value to recover is the phone's 6.
    PersonalProgressService recovered(std::move(tabletStore), _tablet.Cloud, [] { return 0.0; });
    Await(recovered.PrepareAsync());
    EXPECT_EQ(recovered.State(), PersonalSyncState::Synced);
    EXPECT_EQ(recovered.Store().Load().Statistics.LaborExperience, 6);
    // The unreadable primary file is set aside once, not discarded, when the cloud copy takes its
    // place.
    EXPECT_EQ(Count(recovered.Store().RecoveryDirectory(), "-primary.json"), 1u);
}

TEST_F(PersonalProgressServiceTest, ASaveDuringTheUploadLeavesARunDueSoon) {
    Await(_phone.Service->PrepareAsync());
    _phone.Work(1);
    // The hook runs when the bytes are already encoded, so the upload carries labour 1 while the
    // store moves on to 2. The run must then not report Synced. The hook fires once, so the later
    // run uploads without another write in between.
    _phone.Hooked->BeforeUpload = [&] { _phone.Work(2); };
    Await(_phone.Service->SynchronizeAsync());
    EXPECT_EQ(_phone.Service->State(), PersonalSyncState::Pending);
    EXPECT_LE(_phone.Service->DueTime(), _phone.Now + PersonalProgressService::UrgentDelay);
    _phone.Now += PersonalProgressService::Delay;
    _phone.Service->Tick();
    EXPECT_EQ(_phone.Service->State(), PersonalSyncState::Synced);
}

TEST_F(PersonalProgressServiceTest, LeavingARoomAdoptsItsNewerCopyOrAsks) {
    Await(_phone.Service->PrepareAsync());
    // This profile descends from the stored one through Advance, so the room's copy can be adopted
    // without asking.
    auto newer = _phone.Store->Load();
    const auto previous = newer;
    newer.Statistics.LaborExperience = 30;
    newer.SetRevision(previous.Revision + 1);
    Shared::PersonalProgressLineage::Advance(newer, previous);
    EXPECT_TRUE(_phone.Service->ReconcileRoom(newer, std::string(64, 'a')));
    EXPECT_EQ(_phone.Labor(), 30);

    // Built from the older profile under another branch name and without Advance, so it does not
    // follow on from the stored copy with labour 30, and the service has to ask.
    auto diverged = previous;
    diverged.Statistics.LaborExperience = 50;
    diverged.Branch = "elsewhere";
    EXPECT_FALSE(_phone.Service->ReconcileRoom(diverged, std::string(64, 'a')));
    ASSERT_EQ(_phone.Service->State(), PersonalSyncState::Conflict);
    EXPECT_EQ(_phone.Service->Message(), "旧版房间记录需要核对，请选择要保留的个人进度");
    const auto conflict = *_phone.Service->Conflict();
    // ResolveRoom throws directly from the call, unlike ResolveCloudAsync, whose refusal arrives
    // inside the task.
    EXPECT_THROW(_phone.Service->ResolveRoom(true, conflict.Local.Hash(), std::string(64, '0'), diverged),
                 Foundation::InvalidOperationError);
    // False keeps the room's copy, which the caller hands in again, so the labour becomes 50.
    _phone.Service->ResolveRoom(false, conflict.Local.Hash(), conflict.Other.Hash(), diverged);
    EXPECT_FALSE(_phone.Service->Conflict());
    EXPECT_EQ(_phone.Labor(), 50);
}

// A cloud whose listing answers only when the test says so.
class WaitingCloud final : public Persistence::Cloud::IAccountCloudStore {
public:
    // Until the test sets a result here, a run stays suspended at its listing call. Download and
    // upload return finished tasks, so the listing is the one point where a run can wait.
    Foundation::Threading::TaskCompletionSource<std::vector<Persistence::Cloud::AccountCloudArchive>> Listing;
    Foundation::Threading::Task<std::vector<Persistence::Cloud::AccountCloudArchive>> ListAsync() override {
        return Listing.GetTask();
    }
    Foundation::Threading::Task<std::vector<std::uint8_t>> DownloadAsync(
        const Persistence::Cloud::AccountCloudArchive&) override {
        return Foundation::Threading::FromResult(std::vector<std::uint8_t>{});
    }
    Foundation::Threading::Task<void> UploadAsync(
        const std::string&, const std::string&, const std::vector<std::uint8_t>&,
        const std::optional<Persistence::Cloud::AccountCloudArchive>&) override {
        return Foundation::Threading::CompletedTask();
    }
};

TEST_F(PersonalProgressServiceTest, AServiceGoneDuringARunIsNeverTouchedAgain) {
    auto cloud = std::make_shared<WaitingCloud>();
    // The clock captures nothing and the test holds both store and cloud, so the service is the
    // only thing that disappears.
    auto service = std::make_unique<PersonalProgressService>(_phone.Store, cloud, [] { return 0.0; });
    auto run = service->PrepareAsync();
    EXPECT_FALSE(run.IsCompleted());
    EXPECT_TRUE(service->IsBusy());
    // Destroys the service while its run waits for the listing. The result set below resumes that
    // run, which must complete without using the destroyed object.
    service.reset();
    cloud->Listing.SetResult(std::vector<Persistence::Cloud::AccountCloudArchive>{});
    EXPECT_TRUE(run.IsCompleted());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Sync
