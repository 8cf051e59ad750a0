/*
 * Keeps one personal progress account for the signed-in player and ties it to the rooms of the
 * current runtime generation. BeginPreparation creates or rebinds the account, Bind hands its
 * service to the room composition and starts the preparation, and TickCloud then drives
 * synchronisation, cleanup retries and the status text. Dispose undoes all of this and must run
 * before another account takes over. Code that can outlive the controller checks its shared alive
 * flag first. The controller's own methods at the end forward to this object.
 */
#include "app/controller/zadezi_application_controller_personal.hpp"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "app/controller/zadezi_application_controller.hpp"
#include "app/controller/zadezi_application_controller_home_coupons.hpp"
#include "app/services/game_save_policies.hpp"
#include "content/persistence/storage/save_generation_transition.hpp"
#include "core/foundation/errors.hpp"
#include "features/personal/gifts/gift_key_settings.hpp"
#include "features/personal/storage/personal_progress_store.hpp"
#include "features/personal/sync/account_gift_service.hpp"
#include "features/personal/sync/personal_progress_service.hpp"
#include "presentation/ui/type_names.hpp"

namespace Quorvane::Pellowick::App::Controller {

using Foundation::Threading::CompletedTask;

namespace {

constexpr const char* PersonalProgressFolder = "PersonalProgress";

}  // namespace

ZadEziControllerPersonal::ZadEziControllerPersonal(ZadEziApplicationController& controller) : _controller(controller) {}

ZadEziControllerPersonal::~ZadEziControllerPersonal() = default;

// The last part of the wardrobe path is swapped for the progress folder: a wardrobe at root/a/b
// gives root/a/PersonalProgress.
std::filesystem::path ZadEziControllerPersonal::Directory(const std::string& owner) const {
    const auto& root = _controller.Settings().Stores.PersistentDataDirectory;
    return _controller.Online().Saves().PersonalWardrobeDirectory(root, owner).parent_path() / PersonalProgressFolder;
}

// Returns null when the composition takes no personal progress, when there is no data directory or
// when no store is made; callers treat that as having no account, not as an error. The snapshot
// must carry an account, which BeginPreparation checks. Exceptions from opening the store pass
// through to the caller.
std::shared_ptr<IZadEziPersonalAccount> ZadEziControllerPersonal::CreateParticipantAccount(
    const App::Runtime::ZadEziLobbySnapshot& snapshot) {
    const auto& options = _controller.Settings();
    const auto& online = _controller.Online();
    const auto composition = options.RoomComposition;
    const auto& root = options.Stores.PersistentDataDirectory;
    if (!composition || !composition->TakesPersonalProgress() || root.empty()) return nullptr;
    const std::string owner = snapshot.Account()->OpenId();
    // Beside the account's wardrobe: the account folder of the open id, then "PersonalProgress".
    const auto directory = Directory(owner);
    auto store = composition->CreatePersonalStore(directory, owner, snapshot.LocalPlayerId());
    if (!store) return nullptr;
    // Stays null when the platform has no cloud save or no cloud factory is configured; the
    // service is then built without a cloud store.
    std::shared_ptr<Persistence::Cloud::IAccountCloudStore> cloud;
    if (_controller.Platform()->Capabilities().SupportsCloudSave && online.CreatePersonalCloud()) {
        cloud = online.CreatePersonalCloud()(owner, directory);
    }
    auto service =
        std::make_shared<Features::Personal::Sync::PersonalProgressService>(std::move(store), std::move(cloud));
    // Has to come before the service is moved on the next line. The gift service is handed a plain
    // reference to the progress service, so the account object takes both.
    auto gifts = CreateAccountGifts(*service);
    return std::make_shared<ZadEziPersonalProgressAccount>(std::move(service), std::move(gifts));
}

std::shared_ptr<Features::Personal::Sync::AccountGiftService> ZadEziControllerPersonal::CreateAccountGifts(
    Features::Personal::Sync::PersonalProgressService& personal) {
    using Features::Personal::Gifts::GiftKeySettings;
    const auto& options = _controller.Settings();
    const auto& online = _controller.Online();
    // Without the platform's transport or the key the service exists but is not available: the lobby's gift tab
    // stays hidden and the ledger is left as it is.
    const auto& clientId = online.GiftClientId();
    // Both stay empty unless the client id, the transport and the key are all present. They are
    // filled together, so there is never a transport without a key or the reverse.
    Features::Personal::Sync::AccountGiftService::Submit submit;
    std::string key;
    if (!clientId || !online.RedeemGift()) {
        _controller.Log("[ZadEziAccount] Gift codes are off: the platform has no gift-code service.");
    } else {
        // An environment given in the settings replaces the one of the process.
        const auto environment = options.SettingsEnvironment ? options.SettingsEnvironment
                                                             : Game::Persistence::SaveKeySettings::ProcessEnvironment();
        auto lookup = GiftKeySettings::Load(environment);
        if (lookup.Key) {
            key = std::move(*lookup.Key);
            submit = online.RedeemGift();
        } else {
            _controller.Log("[ZadEziAccount] Gift codes are off: " + lookup.Reason);
        }
    }
    // The callback may be called after the controller has gone, so it holds the alive flag by
    // value and tests it before touching the controller reference.
    return std::make_shared<Features::Personal::Sync::AccountGiftService>(
        personal, clientId, std::move(submit),
        [&controller = _controller, alive = _controller._alive] { return *alive && controller.GiftLobbyActive(); },
        std::move(key));
}

// Can be called repeatedly with new snapshots. The same account in the same generation is left
// alone, the same account in a new generation is bound again, and another account or player
// replaces the old one.
void ZadEziControllerPersonal::BeginPreparation(const App::Runtime::ZadEziLobbySnapshot& snapshot) {
    if (_controller.IsDisposed() || _controller.IsClosing() || !snapshot.Account() ||
        snapshot.LocalPlayerId().empty()) {
        return;
    }
    // Refers into the snapshot and not to _owner, so it stays valid when Dispose() clears _owner
    // below.
    const auto& owner = snapshot.Account()->OpenId();
    const bool same = _account && _owner == owner && _player == snapshot.LocalPlayerId();
    if (same && _generation == _controller.RuntimeGeneration()) return;
    if (same) {
        // The account's progress again, in a new runtime generation: bound to its room once more.
        Bind();
        return;
    }
    if (_account) Dispose();  // another account's or player's
    std::shared_ptr<IZadEziPersonalAccount> account;
    // An operation set on the controller replaces the whole creation. Whichever way is used, an
    // exception is logged and ends in no account, so it does not reach the caller.
    try {
        const auto& create = _controller.Operations().CreatePersonalAccount;
        account = create ? create(snapshot) : CreateParticipantAccount(snapshot);
    } catch (...) {
        // The file or its folder could not be opened: no personal account (a store with personal progress then
        // refuses to open, the sign-in says the preparation failed).
        const auto failure = std::current_exception();
        _controller.Log("[PersonalSave] Account preparation failed: " + Ui::ErrorTypeName(failure) + "\n" +
                        Foundation::ErrorMessage(failure));
        return;
    }
    // Nothing is stored in this case, so a later snapshot tries again.
    if (!account) return;
    _account = std::move(account);
    _owner = owner;
    _player = snapshot.LocalPlayerId();
    // Comes after _account is set, because the cleanup remembers which account it works for, and
    // before Bind(), so the local cleanup has been attempted before the preparation starts.
    if (!_controller.Settings().Stores.PersistentDataDirectory.empty()) BeginGenerationCleanup(owner, Directory(owner));
    Bind();
}

void ZadEziControllerPersonal::BeginGenerationCleanup(const std::string& owner,
                                                      const std::filesystem::path& directory) {
    using Persistence::Storage::SaveGenerationTransition;
    // Dropped first, so that a failure below does not leave the cleanup of an earlier account in
    // place.
    _cleanup.reset();
    const auto& online = _controller.Online();
    // Decided by the type of the save policy, not by asking the platform.
    const bool steam = dynamic_cast<const Services::SteamSavePolicy*>(&online.Saves()) != nullptr;
    std::shared_ptr<Persistence::Cloud::IAccountCloudCleanup> cleanup;
    if (_controller.Platform()->Capabilities().SupportsCloudSave && online.CreatePersonalCloud()) {
        // The cast gives null when the cloud store does not offer cleanup, which is handled like
        // having no cloud at all.
        cleanup = std::dynamic_pointer_cast<Persistence::Cloud::IAccountCloudCleanup>(
            online.CreatePersonalCloud()(owner, directory));
    }
    const IZadEziPersonalAccount* account = _account.get();
    // Tells a running cleanup whether its account is still the current one. The weak flag is
    // tested before this object or the controller is used, and the account pointer is only
    // compared, never followed.
    auto current = [this, alive = std::weak_ptr<bool>(_controller._alive), account] {
        const auto living = alive.lock();
        return living && *living && !_controller.IsDisposed() && _account.get() == account;
    };
    try {
        // If construction fails there is no cleanup for this account. If only the local part fails
        // further down, the object is kept and TickCloud can still run the cloud part.
        _cleanup = std::make_shared<SaveGenerationTransition>(_controller.Settings().Stores.PersistentDataDirectory,
                                                              owner, steam, std::move(cleanup), std::move(current));
    } catch (...) {
        _controller.Log("[SaveGeneration] Cleanup unavailable: " + Ui::ErrorTypeName(std::current_exception()));
        return;
    }
    try {
        _cleanup->CleanLocal();
    } catch (...) {
        _controller.Log("[SaveGeneration] Local cleanup deferred: " + Ui::ErrorTypeName(std::current_exception()));
    }
    // Makes the first attempt due at once, even without a clock: the time is then 0.0 and 0.0 >= 0
    // holds.
    _cleanupRetry = 0;
}

// This object may be gone when the await returns, so what is needed afterwards is copied into
// locals first. A failure is logged and not rethrown; the task still completes, which lets
// TickCloud start another attempt.
Foundation::Threading::Task<void> ZadEziControllerPersonal::RunGenerationCleanupAsync() {
    // The copy keeps the cleanup alive while it runs, even if Dispose() resets the member
    // meanwhile.
    const auto cleanup = _cleanup;
    const std::weak_ptr<bool> alive = _controller._alive;
    std::exception_ptr failure;
    try {
        co_await cleanup->RunAsync();
    } catch (...) {
        failure = std::current_exception();
    }
    // From here members may be used only if the flag still exists and is true; otherwise the
    // failure is dropped without a log line.
    const auto living = alive.lock();
    if (failure && living && *living) {
        _controller.Log("[SaveGeneration] Cloud cleanup deferred: " + Ui::ErrorTypeName(failure));
    }
}

// Called on every tick, so each part has to limit itself: the cleanup by time, and the log and the
// view by a change in the status text.
void ZadEziControllerPersonal::TickCloud() {
    if (_controller.IsDisposed() || _controller.IsClosing() || _controller.LoggingOut() || !_account) return;
    _controller.TickAccountGifts();
    // Checked again because the gift tick has just run other controller code, and the account is
    // dereferenced below.
    if (_controller.IsDisposed() || !_account) return;
    const auto service = _account->ProgressService();
    if (service && _controller.NetworkAvailable()) service->Tick();
    const auto& realTime = _controller.Settings().RealTime;
    const double now = realTime ? realTime() : 0.0;
    // The completed task keeps two attempts from overlapping, and the account must be ready before
    // its old cloud data is cleaned.
    if (_cleanup && !_cleanup->Complete() && _cleanupTask.IsCompleted() && _account->Ready() && now >= _cleanupRetry) {
        // Set before the attempt starts, so one that fails immediately waits too. An unfinished
        // attempt begun at 100 is repeated at 160 at the earliest.
        _cleanupRetry = now + 60.0;
        _cleanupTask = RunGenerationCleanupAsync();
    }
    // The account's message and the cleanup's are joined into one text, so "A" and "B" give "A；B".
    // An unchanged text ends the method, which keeps the same failure from being logged on every
    // tick.
    std::string status = _account->Message();
    if (_cleanup && _cleanup->Message() && !_cleanup->Message()->empty()) status += "；" + *_cleanup->Message();
    if (status == _status) return;
    _status = status;
    if (service && !service->FailureDiagnostic().empty()) {
        _controller.Log("[PersonalSave] Synchronization failed: " + service->FailureDiagnostic());
    }
    if (auto* view = _controller.LobbyView()) view->SetPersonalSaveStatus(status);
}

// Needs a current account. An account without a progress service is still prepared, but gives the
// composition nothing to bind.
void ZadEziControllerPersonal::Bind() {
    const auto composition = _controller.Settings().RoomComposition;
    if (auto service = _account->ProgressService(); service && composition) {
        composition->BindPersonalStore(std::move(service));
    }
    // Recorded so that BeginPreparation skips further snapshots of the same generation.
    _generation = _controller.RuntimeGeneration();
    // A ready account is not prepared again; a finished task takes the place of the preparation.
    _prepare = _account->Ready() ? CompletedTask() : _account->PrepareAsync();
}

// Can be called without an account: the pending question is still answered and the fields are
// still reset.
void ZadEziControllerPersonal::Dispose() {
    if (_controller._homeCoupons) _controller._homeCoupons->DisposeLobbyCoupons();
    // Whoever waits in Ask() is released with no choice before the source is dropped; after the
    // reset nobody could answer it.
    Answer(std::nullopt);
    _answer.reset();
    // The member is emptied before the release begins, so code reached from it already finds no
    // account and a running cleanup sees that its account is no longer current.
    if (auto account = std::exchange(_account, nullptr)) {
        // The rooms composed later keep none of it.
        if (const auto composition = _controller.Settings().RoomComposition;
            composition && account->ProgressService()) {
            // Mirrors Bind(): the composition is asked to let go only when the account has a
            // service that could have been bound. This comes before the account itself is
            // disposed.
            _controller.DisposeResource([&composition] { composition->ReleasePersonalStore(); });
        }
        _controller.DisposeResource([&account] { account->Dispose(); });
    }
    _owner.clear();
    _player.clear();
    _prepare = CompletedTask();
    // Means bound to no generation.
    _generation = -1;
    _cleanup.reset();
    _status.clear();
}

// One question at a time: asking again replaces the source that Answer() completes.
Foundation::Threading::Task<std::optional<bool>> ZadEziControllerPersonal::Ask() {
    _answer.emplace();
    return _answer->GetTask();
}

// Without a question this does nothing, so callers need not know whether one is open. An empty
// value means the question ended without a choice.
void ZadEziControllerPersonal::Answer(std::optional<bool> answer) {
    if (!_answer) return;
    auto pending = *_answer;  // the waiting asker may reset it when it resumes
    // A second answer to the same question is ignored, because the first result stays.
    pending.TrySetResult(answer);
}

// The account is kept and only its tie to the room is cut. With the generation at -1, the next
// snapshot of the same player goes through Bind() again.
void ZadEziControllerPersonal::LeaveRoom() {
    _generation = -1;
    if (_account) _account->SetInRoom(false);
}

// ---- the controller's personal operations ----

std::filesystem::path ZadEziApplicationController::PersonalDirectory(const std::string& owner) const {
    return _personal->Directory(owner);
}

// A borrowed pointer: null without an account, and not to be kept across a disposal or a change of
// account.
IZadEziPersonalAccount* ZadEziApplicationController::PersonalAccount() const noexcept {
    return _personal->Account().get();
}

void ZadEziApplicationController::BeginPersonalPreparation(const App::Runtime::ZadEziLobbySnapshot& snapshot) {
    _personal->BeginPreparation(snapshot);
}

void ZadEziApplicationController::BeginGenerationCleanup(const std::string& owner,
                                                         const std::filesystem::path& directory) {
    _personal->BeginGenerationCleanup(owner, directory);
}

Foundation::Threading::Task<void> ZadEziApplicationController::RunGenerationCleanupAsync() {
    return _personal->RunGenerationCleanupAsync();
}

void ZadEziApplicationController::TickPersonalCloud() { _personal->TickCloud(); }
void ZadEziApplicationController::DisposePersonalAccount() { _personal->Dispose(); }
// An empty answer releases the waiting question without a decision, as Dispose() does.
void ZadEziApplicationController::HandlePersonalChoice(std::optional<bool> answer) { _personal->Answer(answer); }

bool ZadEziApplicationController::PersonalContextCurrent(const App::Runtime::ZadEziRuntimeHandle* handle,
                                                         std::int32_t generation) const {
    return _personal->ContextCurrent(handle, generation);
}

Foundation::Threading::Task<bool> ZadEziApplicationController::PreparePersonalGameplayAsync(
    const App::Runtime::ZadEziRuntimeHandle* handle, std::int32_t generation) {
    return _personal->PrepareGameplayAsync(handle, generation);
}

}  // namespace Quorvane::Pellowick::App::Controller
