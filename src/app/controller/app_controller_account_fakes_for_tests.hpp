/*
 * Provides in-memory doubles whose public fields a test sets beforehand and reads afterwards. The
 * platform passes its log-in script and ids to each room facade it creates, and the facade answers
 * log-in and connection from them with tasks that are already completed, failed or left pending.
 * Restrictions and personal-save conflicts are lists consumed from the front, so their order is
 * the order of events the controller meets. The view turns calls into text lines that a test can
 * compare. The personal file, by contrast, is a real store built over a small set of rules.
 */
#pragma once

// Scripted services for the controller's account tests: a platform whose log-in answers, fails or never answers
// and that hands out play-time restrictions, an account log-out, personal progress with scripted conflicts, a
// small personal file and a lobby view that writes down what it is shown.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/controller/zadezi_application_controller.hpp"
#include "app/services/game_online_platform_factory.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "features/personal/shared/nested_profiles.hpp"
#include "features/personal/shared/wardrobe_rules.hpp"
#include "features/personal/storage/personal_progress_store.hpp"

namespace Quorvane::Pellowick::App::Controller::Testing {

using Foundation::Threading::CompletedTask;
using Foundation::Threading::Task;
using Foundation::Threading::TaskCompletionSource;
using Networking::ZadEzi::ZadEziAccountInfo;

// How the scripted platform answers the account preparation's log-in.
enum class LoginScript { Answer, Fail, Never };

// A log-in facade over the script: the account `openId` (display name "Alice") with player `playerId`.
class AccountFacade final : public Networking::ZadEzi::IOnlineRoomFacade {
public:
    // The script and ids are fixed at construction, so one facade gives the same answer to every
    // log-in.
    explicit AccountFacade(LoginScript script, std::string openId = "open-1", std::string playerId = "player-1")
        : _script(script), _openId(std::move(openId)), _playerId(std::move(playerId)) {}
    std::int32_t DroppedNotificationCount() const override { return 0; }
    void Initialize(const Networking::ZadEzi::ZadEziRuntimeOptions&) override {}
    // Fail returns a task that already holds the exception, so the error surfaces when the task is
    // awaited and not from the call itself. Never hands out the task of `_never`, which stays
    // pending until Dispose or the destructor cancels it. Answer is complete on return.
    Task<ZadEziAccountInfo> LoginAsync() override {
        if (_script == LoginScript::Fail) return Task<ZadEziAccountInfo>::FromException(std::runtime_error("refused"));
        if (_script == LoginScript::Never) return _never.GetTask();
        return Foundation::Threading::FromResult(ZadEziAccountInfo(_openId, "union-1", "Alice", {}, ""));
    }
    // Succeeds whatever the log-in script says, because the script governs LoginAsync alone.
    Task<std::string> ConnectAsync() override { return Foundation::Threading::FromResult(_playerId); }
    // Creating and joining rooms both fail, so a test that strays into room play gets an error and
    // not a made-up room.
    Task<Networking::ZadEzi::ZadEziRoomInfo> CreateRoomAsync(
        const Networking::ZadEzi::ZadEziCreateRoomRequest&) override {
        return Task<Networking::ZadEzi::ZadEziRoomInfo>::FromException(std::runtime_error("no rooms"));
    }
    Task<Networking::ZadEzi::ZadEziRoomInfo> JoinRoomAsync(
        const Networking::ZadEzi::ZadEziJoinRoomRequest&) override {
        return Task<Networking::ZadEzi::ZadEziRoomInfo>::FromException(std::runtime_error("no rooms"));
    }
    Task<void> LeaveRoomAsync() override { return CompletedTask(); }
    Task<void> DisconnectAsync() override { return CompletedTask(); }
    Task<void> SendCustomMessageAsync(const std::string&, Networking::ZadEzi::ZadEziRecipientMode,
                                      const std::vector<std::string>&) override {
        return CompletedTask();
    }
    bool TryDequeueNotification(Networking::ZadEzi::ZadEziSdkNotification&) override { return false; }
    Networking::ZadEzi::ZadEziTransportError MapException(std::exception_ptr,
                                                          Networking::ZadEzi::ZadEziTransportOperation) const override {
        return {};
    }
    Networking::ZadEzi::ZadEziTransportError MapSdkError(std::int32_t, const std::string&,
                                                         Networking::ZadEzi::ZadEziTransportOperation) const override {
        return {};
    }
    // A log-in that never answered ends with the facade, so its waiters are not left suspended.
    void Dispose() override { _never.TrySetCanceled(); }
    // Repeats the cancellation for a facade destroyed without Dispose. After a Dispose the source
    // is already settled, which is why the Try form is used.
    ~AccountFacade() override { _never.TrySetCanceled(); }

private:
    LoginScript _script;
    std::string _openId, _playerId;
    TaskCompletionSource<ZadEziAccountInfo> _never;
};

// A platform with account log-out, a scripted log-in and one play-time restriction source.
class AccountPlatform final : public Networking::Platform::IOnlinePlatformService,
                              public Networking::Platform::IOnlinePlayAccess {
public:
    // Read when CreateRoomFacade runs. Changing the script or the ids later affects the next
    // facade, not one already handed out.
    LoginScript Login = LoginScript::Answer;
    std::string OpenId = "open-1", PlayerId = "player-1";  // who signs in
    bool SupportsLogout = true;
    std::vector<std::int32_t> Restrictions;  // taken one a frame

    Networking::Platform::OnlinePlatform Platform() const override { return {}; }
    Networking::Platform::OnlinePlatformCapabilities Capabilities() const override {
        // Log-out is the only capability set here; the others keep the defaults of the struct.
        Networking::Platform::OnlinePlatformCapabilities capabilities;
        capabilities.SupportsAccountLogout = SupportsLogout;
        return capabilities;
    }
    const Networking::Platform::OnlineRuntimeProfile& Profile() const override { return _profile; }
    void Start() override {}
    void Pump() override {}
    // Both arguments are ignored, so the options are the same for every request.
    Networking::Platform::OnlineRuntimeOptions CreateRuntimeOptions(bool, bool) override {
        return Networking::Platform::OnlineRuntimeOptions("client", "token",
                                                          Networking::Platform::OnlineServiceRegion::China, false, 1,
                                                          false, false, true);
    }
    std::unique_ptr<Networking::ZadEzi::IOnlineRoomFacade> CreateRoomFacade() override {
        return std::make_unique<AccountFacade>(Login, OpenId, PlayerId);
    }
    bool TryTakeInvitation(std::string&) override { return false; }
    std::string Invite(const std::string&) override { return {}; }
    void Dispose() override {}

    // Each successful call removes one code, so {1050, 7} yields 1050, then 7, then false. On
    // false `code` is left as the caller had it.
    bool TryTakeRestriction(std::int32_t& code) override {
        if (Restrictions.empty()) return false;
        code = Restrictions.front();
        Restrictions.erase(Restrictions.begin());
        return true;
    }
    // Code 1050 gives the text for used-up play time, and every other code gives the text for a
    // period in which play is not allowed.
    std::string GetRestrictionMessage(std::int32_t code) const override {
        return code == 1050 ? "今日可玩时长已用完。" : "当前时段不可游玩，请在允许的时间再来。";
    }

private:
    // Held as a member because Profile returns a reference, which must stay valid as long as the
    // platform does.
    Networking::Platform::OnlineRuntimeProfile _profile = Services::GameOnlinePlatformFactory::ZadEziProfile(nullptr);
};

class AccountLogout final : public Services::IGameAccountService {
public:
    bool Never = false;
    int Calls = 0;
    // The call is counted before the answer is chosen, so Calls also covers log-outs that hang.
    // With Never set the returned task stays pending: no method here completes `_never`, and the
    // cancellation token is not consulted.
    Task<void> LogoutAsync(Foundation::Threading::CancellationToken) override {
        ++Calls;
        return Never ? _never.GetTask() : CompletedTask();
    }

private:
    TaskCompletionSource<void> _never;
};

// Personal progress whose conflicts come from a list: each preparation or settlement takes the next.
class ScriptedPersonal final : public IZadEziPersonalAccount {
public:
    // With {true, false}, PrepareAsync leaves a conflict and Ready() is false; the first
    // ResolveCloudAsync takes the false, clears the conflict and makes Ready() true. A used-up or
    // empty list means no conflict.
    std::vector<bool> Conflicts;  // the conflict after the first preparation, then after each settlement
    bool FailPreparation = false;
    std::vector<bool> Settled;    // each settlement's useLocal
    bool Disposed = false;

    bool Ready() const override { return _prepared && !_conflict; }
    std::optional<Features::Personal::Sync::PersonalSaveConflict> Conflict() const override { return _conflict; }
    std::string Message() const override { return "个人进度存在冲突"; }
    Task<void> PrepareAsync() override {
        // Fails before `_prepared` is set and before a list entry is taken, so a later attempt
        // with the flag cleared still starts at the first entry.
        if (FailPreparation) return Task<void>::FromException(std::runtime_error("damaged"));
        _prepared = true;
        Next();
        return CompletedTask();
    }
    // Only the choice between local and cloud is recorded; the two text arguments are dropped.
    // Whether a conflict remains depends on the list and not on that choice.
    Task<void> ResolveCloudAsync(bool useLocal, std::string, std::string) override {
        Settled.push_back(useLocal);
        Next();
        return CompletedTask();
    }
    void Dispose() override { Disposed = true; }

private:
    void Next() {
        // The value has to be copied into a plain bool before the erase. front() of a
        // std::vector<bool> returns a proxy to the stored bit, which the erase on the next line
        // invalidates.
        const bool conflict = !Conflicts.empty() && Conflicts.front();
        if (!Conflicts.empty()) Conflicts.erase(Conflicts.begin());
        _conflict.reset();
        if (conflict) _conflict.emplace();
    }
    std::optional<Features::Personal::Sync::PersonalSaveConflict> _conflict;
    bool _prepared = false;
};

// A personal file of `owner` and `playerId` in `directory` with a small wardrobe (the default outfit and headwear)
// and three career tiers, as a room's store makes it.
inline std::shared_ptr<Features::Personal::Storage::PersonalProgressStore> PersonalFileOf(
    const std::filesystem::path& directory, const std::string& owner, const std::string& playerId) {
    // Every row is available and owned by default, so neither item has to be granted first. Only
    // the id and the category differ.
    auto row = [](std::string id, std::int32_t category) {
        DataTables::WardrobeItemData item;
        item.Id = std::move(id);
        item.Category = category;
        item.Available = true;
        item.DefaultOwned = true;
        return item;
    };
    auto wardrobe = std::make_shared<const Features::Personal::Shared::WardrobeRules>(
        std::vector<DataTables::WardrobeItemData>{row(Features::Personal::Shared::DefaultOutfit, 0),
                                                  row(Features::Personal::Shared::NoHeadwear, 2)});
    auto career = std::make_shared<DataTables::CareerProgressRuleData>();
    // The three thresholds ascend, one for each tier, and the daily limit of 120 lies above the
    // first of them.
    career->TierExperienceThresholds = {100, 300, 600};
    career->DailyLaborExperienceLimit = 120;
    career->CouponDailyExchangeLimit = 3;
    // The two rule objects are moved into the store, which takes them as shared pointers, while
    // the directory and owner are passed on from the caller.
    return std::make_shared<Features::Personal::Storage::PersonalProgressStore>(
        directory, owner, std::move(wardrobe), std::move(career), nullptr, playerId,
        Persistence::Testing::RandomProtection());
}

// Writes down what the controller shows, one line a call.
class AccountView final : public IZadEziLobbyView {
public:
    // Holds landing, busy, sign-in, directory and personal dialog lines together in call order, so
    // a test can check how these calls follow each other. Tips and save statuses are kept apart
    // and have no order relative to these lines.
    std::vector<std::string> Shown;
    std::vector<std::string> Tips;
    std::vector<std::string> Statuses;  // each personal save status line shown
    void SetPersonalSaveStatus(const std::string& status) override { Statuses.push_back(status); }
    void ShowLanding(const std::string& error) override { Shown.push_back("landing:" + error); }
    void SetBusy(bool busy, const std::string& status) override {
        Shown.push_back(std::string(busy ? "busy:" : "free:") + status);
    }
    void SetPlatformCapabilities(bool, const std::string&, bool) override {}
    void SetSignInState(bool ready, bool busy) override {
        // The first piece is made a std::string because two C strings cannot be added. Ready while
        // busy gives "sign-in:ready+busy", and neither gives "sign-in:out".
        Shown.push_back(std::string("sign-in:") + (ready ? "ready" : "out") + (busy ? "+busy" : ""));
    }
    void EnableSignInCampaign() override {}
    void SetLobbyCameraMotion(bool) override {}
    // A missing account is written as "directory:none", so clearing the directory leaves a line
    // too.
    void SetDirectoryAccount(const std::optional<std::string>& openId) override {
        Shown.push_back("directory:" + openId.value_or("none"));
    }
    void ShowTransientError(const std::string& text) override { Tips.push_back(text); }
    // Only the presence of a conflict is recorded; its contents and the message text are not.
    void ShowPersonalSaveDialog(const std::optional<Features::Personal::Sync::PersonalSaveConflict>& conflict,
                                const std::string&) override {
        Shown.push_back(conflict ? "personal:conflict" : "personal:unready");
    }
    ZadEziLobbyViewEvents& Events() override { return _events; }
    // Matches a whole line anywhere in the history, so it proves that the line was shown at some
    // time, not that it was the latest.
    bool Saw(const std::string& line) const { return std::find(Shown.begin(), Shown.end(), line) != Shown.end(); }

private:
    ZadEziLobbyViewEvents _events;
};

}  // namespace Quorvane::Pellowick::App::Controller::Testing
