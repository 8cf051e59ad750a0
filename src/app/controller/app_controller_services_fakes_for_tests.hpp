#pragma once

// Scripted services for the controller's analytics, leaderboard and gift tests: an analytics backend that keeps
// every event, a platform that signs in and offers leaderboards, boards that answer at once, a settings panel's
// gift area and a store-day session.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/analytics/analytics_service.hpp"
#include "app/controller/app_controller_account_fakes_for_tests.hpp"
#include "app/controller/zadezi_controller_service_ports.hpp"

namespace Quorvane::Pellowick::App::Controller::Testing {

using Foundation::Threading::FromResult;
using Leaderboards::LeaderboardPage;
using Networking::ZadEzi::AnalyticsEvent;

// Keeps every event it is sent, also after the service's disposal.
class KeptEvents final : public Analytics::IAnalyticsBackend {
public:
    std::vector<AnalyticsEvent> Sent;
    bool IsReady() const override { return true; }
    void Send(const AnalyticsEvent& event) override { Sent.push_back(event); }
};

// A platform that signs the scripted account in and offers leaderboards (and, when asked, cloud saves).
class BoardPlatform final : public Networking::Platform::IOnlinePlatformService {
public:
    bool CloudSaves = false;  // offers cloud saves too
    Networking::Platform::OnlinePlatform Platform() const override { return {}; }
    Networking::Platform::OnlinePlatformCapabilities Capabilities() const override {
        Networking::Platform::OnlinePlatformCapabilities capabilities;
        capabilities.SupportsLeaderboards = true;
        capabilities.SupportsCloudSave = CloudSaves;
        return capabilities;
    }
    const Networking::Platform::OnlineRuntimeProfile& Profile() const override { return _profile; }
    void Start() override {}
    void Pump() override {}
    Networking::Platform::OnlineRuntimeOptions CreateRuntimeOptions(bool, bool) override {
        return Networking::Platform::OnlineRuntimeOptions("client", "token",
                                                          Networking::Platform::OnlineServiceRegion::China, false, 1,
                                                          false, false, true);
    }
    std::unique_ptr<Networking::ZadEzi::IOnlineRoomFacade> CreateRoomFacade() override {
        return std::make_unique<AccountFacade>(LoginScript::Answer);
    }
    bool TryTakeInvitation(std::string&) override { return false; }
    std::string Invite(const std::string&) override { return {}; }
    void Dispose() override {}

private:
    Networking::Platform::OnlineRuntimeProfile _profile = Services::GameOnlinePlatformFactory::ZadEziProfile(nullptr);
};

// Boards that answer at once and write down the loads and submissions.
class ScriptedBoards final : public Leaderboards::IGameLeaderboardService {
public:
    bool Busy = false;
    // Shared, so a test reads it after the controller has let the boards go.
    std::shared_ptr<bool> Disposed = std::make_shared<bool>(false);
    std::vector<std::string> Loads;  // board id, "+login" when a log-in was allowed
    int Submits = 0;
    bool IsBusy() const override { return Busy; }
    Task<LeaderboardPage> LoadAsync(std::string boardId, bool, std::optional<std::string>, std::optional<std::string>,
                                    Foundation::Threading::CancellationToken, bool allowLogin) override {
        Loads.push_back(boardId + (allowLogin ? "+login" : ""));
        return FromResult(LeaderboardPage{});
    }
    Task<std::string> SubmitAsync(std::string, std::string, std::int64_t, std::string, std::int64_t,
                                  Foundation::Threading::CancellationToken) override {
        ++Submits;
        return FromResult(std::string());
    }
    void Dispose() noexcept override { *Disposed = true; }
};

class ScriptedGiftPanel final : public IZadEziGiftPanel {
public:
    Foundation::Event<const std::string&> Requested;
    int Presented = 0;
    Foundation::Event<const std::string&>& GiftRequested() override { return Requested; }
    void PresentLobbyGifts(Features::Personal::Sync::AccountGiftService&) override { ++Presented; }
};

class ScriptedStoreDay final : public IZadEziStoreDaySession {
public:
    std::optional<ZadEziStoreRevenue> Record;
    std::string Presence;
    void ConfigureAnalyticsPresence(std::string_view room, bool paused, std::string_view join) override {
        Presence = std::string(room) + (paused ? "|paused|" : "|running|") + std::string(join);
    }
    void SetAdGapTelemetry(Features::RewardedAds::Shared::IAdGapTelemetry*) override {}
    std::optional<ZadEziStoreRevenue> Revenue() const override { return Record; }
};

}  // namespace Quorvane::Pellowick::App::Controller::Testing
