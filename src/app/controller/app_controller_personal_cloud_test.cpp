// The controller's personal cloud tick against a directory cloud: a change the personal file saved is uploaded
// once it is due, and the account's older save generations are cleaned up, on the device at sign-in and in the
// cloud once the personal progress is ready, with the lobby's status line following.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "app/controller/app_controller_account_fakes_for_tests.hpp"
#include "app/controller/app_controller_services_fakes_for_tests.hpp"
#include "app/controller/zadezi_application_controller.hpp"
#include "app/services/game_save_policies.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/storage/save_generation.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/personal/cloud/directory_account_cloud.hpp"
#include "features/personal/shared/lineage.hpp"
#include "features/personal/storage/personal_store_fixtures_for_tests.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

namespace fs = std::filesystem;
using Features::Personal::Cloud::DirectoryAccountCloud;
using Features::Personal::Sync::PersonalProgressService;
using Features::Personal::Sync::PersonalSyncState;

constexpr const char* PersonalArchive = "pellowick_persistent1_personal_v1";
constexpr const char* RetiredArchive = "pellowick_personal_v1";

// The directory cloud completes at once.
template <class T>
T Await(Foundation::Threading::Task<T> task) {
    EXPECT_TRUE(task.IsCompleted());
    if (task.IsFaulted()) std::rethrow_exception(task.Error());
    if constexpr (!std::is_void_v<T>) return task.Result();
}

class ControllerPersonalCloudTest : public Engine::Testing::EngineTest {
protected:
    Persistence::Testing::ScratchDirectory _data, _cloudRoot, _personalFolder;
    std::shared_ptr<Testing::AccountView> _view = std::make_shared<Testing::AccountView>();
    Services::ZadEziClientSettings _settings;
    Pellowick::Runtime::ProjectRuntimeSettings _runtimeSettings;
    double _now = 100.0;    // the controller's real time
    double _clock = 100.0;  // the personal service's clock
    // The account's cloud as the platform offers it to personal progress and to the generation clean-up.
    std::shared_ptr<DirectoryAccountCloud> _cloud = std::make_shared<DirectoryAccountCloud>(_cloudRoot.Path(), "open-1");
    std::shared_ptr<Features::Personal::Storage::PersonalProgressStore> _store;
    std::shared_ptr<PersonalProgressService> _service;
    std::unique_ptr<ZadEziApplicationController> _controller;

    void SetUp() override {
        EngineTest::SetUp();
        auto platform = std::make_shared<Testing::BoardPlatform>();
        platform->CloudSaves = true;
        Services::GameOnlineServicesParts parts;
        parts.Platform = platform;
        parts.Saves = std::make_shared<Services::ZadEziSavePolicy>();
        parts.DisplayName = "ZadEzi";
        parts.CreatePersonalCloud = [this](const std::string&, const fs::path&) { return _cloud; };
        ZadEziApplicationControllerOptions options;
        options.RuntimeBridge = &Pellowick::Runtime::GameRuntimeBehaviour::EnsureInstance(_engine);
        options.Online = std::make_shared<Services::GameOnlineServices>(std::move(parts));
        options.ClientSettings = &_settings;
        options.RuntimeSettings = &_runtimeSettings;
        options.UiRootReady = [] { return true; };
        options.ShowLobbyView = [this] { return _view; };
        options.LogError = [this](const std::string& line) { _journal.push_back(line); };
        options.HasNetwork = [] { return true; };
        options.RealTime = [this] { return _now; };
        options.Stores.PersistentDataDirectory = _data.Path();
        _controller = std::make_unique<ZadEziApplicationController>(std::move(options));
        _controller->Start();
        _store = Features::Personal::Testing::OpenStore(_personalFolder.Path(), Persistence::Testing::RandomProtection());
        _service = std::make_shared<PersonalProgressService>(_store, _cloud, [this] { return _clock; });
    }

    void TearDown() override {
        _controller.reset();
        _service.reset();
        EngineTest::TearDown();
    }

    void SignIn() {
        auto account = std::make_shared<ZadEziPersonalProgressAccount>(_service);
        _controller->Operations().CreatePersonalAccount = [account](const App::Runtime::ZadEziLobbySnapshot&) {
            return account;
        };
        _controller->Login();
        StepFrames(5);
        ASSERT_TRUE(_controller->AccountReady());
        ASSERT_TRUE(_service->Ready());
    }

    // One more unit of labour written to the personal file (a save that is not urgent).
    void Work(std::int64_t labor) {
        auto snapshot = _store->Capture();
        const auto previous = snapshot.Profile;
        snapshot.Profile.Statistics.LaborExperience = labor;
        snapshot.Profile.SetRevision(previous.Revision + 1);
        Features::Personal::Shared::PersonalProgressLineage::Advance(snapshot.Profile, previous);
        _store->Write({snapshot, std::nullopt, false});
    }

    std::vector<std::string> ArchiveNames() {
        std::vector<std::string> names;
        for (const auto& archive : Await(_cloud->ListAsync())) names.push_back(archive.Name);
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ControllerPersonalCloudTest, ASavedChangeIsUploadedByTheControllersTickOnceDue) {
    SignIn();
    ASSERT_EQ(_service->State(), PersonalSyncState::Synced);
    Work(7);
    ASSERT_EQ(_service->State(), PersonalSyncState::Pending);

    // Not yet due: the tick starts nothing; once due, the controller's own tick uploads it.
    _controller->TickLeaderboards(0.1);
    StepFrames(2);
    EXPECT_EQ(_service->State(), PersonalSyncState::Pending);
    _clock += PersonalProgressService::Delay + 1;
    _controller->TickLeaderboards(0.1);
    StepFrames(2);
    EXPECT_EQ(_service->State(), PersonalSyncState::Synced);
    EXPECT_EQ(ArchiveNames(), std::vector<std::string>{PersonalArchive});
    _controller->TickLeaderboards(0.1);
    ASSERT_FALSE(_view->Statuses.empty());
    EXPECT_EQ(_view->Statuses.back(), "个人进度已同步");
}

TEST_F(ControllerPersonalCloudTest, OlderSaveGenerationsAreCleanedOnTheDeviceAndInTheCloud) {
    // A first-layout account folder and a retired personal archive of the account.
    const auto hash = Persistence::Storage::SaveGeneration::AccountDirectory(_data.Path(), "open-1").filename();
    const auto retired = _data.Path() / "Stores" / "ZadEziAccounts" / hash;
    fs::create_directories(retired);
    std::ofstream(retired / "shop.save") << "old";
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    Await(_cloud->UploadAsync(RetiredArchive, "old", bytes, std::nullopt));

    SignIn();
    EXPECT_FALSE(fs::exists(retired));  // at sign-in
    EXPECT_EQ(ArchiveNames(), (std::vector<std::string>{PersonalArchive, RetiredArchive}));

    // The personal progress is ready, but the cloud fails the first run: it is tried again a minute later.
    _cloud->Faults().FailingCalls = 1;
    _controller->TickLeaderboards(0.1);
    StepFrames(2);
    EXPECT_EQ(ArchiveNames(), (std::vector<std::string>{PersonalArchive, RetiredArchive}));
    _now += 30;
    _controller->TickLeaderboards(0.1);
    StepFrames(2);
    EXPECT_EQ(ArchiveNames(), (std::vector<std::string>{PersonalArchive, RetiredArchive}));
    _now += 31;
    _controller->TickLeaderboards(0.1);
    StepFrames(2);
    EXPECT_EQ(ArchiveNames(), std::vector<std::string>{PersonalArchive});
    _controller->TickLeaderboards(0.1);
    ASSERT_FALSE(_view->Statuses.empty());
    EXPECT_EQ(_view->Statuses.back(), "个人进度已同步");
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
