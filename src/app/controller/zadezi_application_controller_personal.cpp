// The signed-in player's personal account: made once per account and player (the game's own, else the room
// composition's personal file in the account's folder, with the account's gift-code service), bound to the room
// composition in every runtime generation so the room's store and the controller share one file, and disposed at
// sign-out.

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

std::filesystem::path ZadEziApplicationController::PersonalDirectory(const std::string& owner) const {
    return _online->Saves().PersonalWardrobeDirectory(_options.Stores.PersistentDataDirectory, owner).parent_path() /
           PersonalProgressFolder;
}

std::shared_ptr<IZadEziPersonalAccount> ZadEziApplicationController::CreateParticipantAccount(
    const App::Runtime::ZadEziLobbySnapshot& snapshot) {
    const auto composition = _options.RoomComposition;
    const auto& root = _options.Stores.PersistentDataDirectory;
    if (!composition || !composition->TakesPersonalProgress() || root.empty()) return nullptr;
    const std::string owner = snapshot.Account()->OpenId();
    // Beside the account's wardrobe: the account folder of the open id, then "PersonalProgress".
    const auto directory = PersonalDirectory(owner);
    auto store = composition->CreatePersonalStore(directory, owner, snapshot.LocalPlayerId());
    if (!store) return nullptr;
    std::shared_ptr<Persistence::Cloud::IAccountCloudStore> cloud;
    if (Platform()->Capabilities().SupportsCloudSave && _online->CreatePersonalCloud()) {
        cloud = _online->CreatePersonalCloud()(owner, directory);
    }
    auto service = std::make_shared<Features::Personal::Sync::PersonalProgressService>(std::move(store),
                                                                                      std::move(cloud));
    auto gifts = CreateAccountGifts(*service);
    return std::make_shared<ZadEziPersonalProgressAccount>(std::move(service), std::move(gifts));
}

std::shared_ptr<Features::Personal::Sync::AccountGiftService> ZadEziApplicationController::CreateAccountGifts(
    Features::Personal::Sync::PersonalProgressService& personal) {
    using Features::Personal::Gifts::GiftKeySettings;
    // Without the platform's transport or the key the service exists but is not available: the lobby's gift tab
    // stays hidden and the ledger is left as it is.
    const auto& clientId = _online->GiftClientId();
    Features::Personal::Sync::AccountGiftService::Submit submit;
    std::string key;
    if (!clientId || !_online->RedeemGift()) {
        Log("[ZadEziAccount] Gift codes are off: the platform has no gift-code service.");
    } else {
        const auto environment = _options.SettingsEnvironment
                                     ? _options.SettingsEnvironment
                                     : Game::Persistence::SaveKeySettings::ProcessEnvironment();
        auto lookup = GiftKeySettings::Load(environment);
        if (lookup.Key) {
            key = std::move(*lookup.Key);
            submit = _online->RedeemGift();
        } else {
            Log("[ZadEziAccount] Gift codes are off: " + lookup.Reason);
        }
    }
    return std::make_shared<Features::Personal::Sync::AccountGiftService>(
        personal, clientId, std::move(submit), [this, alive = _alive] { return *alive && GiftLobbyActive(); },
        std::move(key));
}

void ZadEziApplicationController::BeginPersonalPreparation(const App::Runtime::ZadEziLobbySnapshot& snapshot) {
    if (_disposed || _closing || !snapshot.Account() || snapshot.LocalPlayerId().empty()) return;
    const auto& owner = snapshot.Account()->OpenId();
    const bool same = _personalAccount && _personalOwner == owner && _personalPlayer == snapshot.LocalPlayerId();
    if (same && _personalGeneration == _runtimeGeneration) return;
    if (same) {
        // The account's progress again, in a new runtime generation: bound to its room once more.
        BindPersonalAccount();
        return;
    }
    if (_personalAccount) DisposePersonalAccount();  // another account's or player's
    std::shared_ptr<IZadEziPersonalAccount> account;
    try {
        account = _operations.CreatePersonalAccount ? _operations.CreatePersonalAccount(snapshot)
                                                    : CreateParticipantAccount(snapshot);
    } catch (...) {
        // The file or its folder could not be opened: no personal account (a store with personal progress then
        // refuses to open, the sign-in says the preparation failed).
        const auto failure = std::current_exception();
        Log("[PersonalSave] Account preparation failed: " + Ui::ErrorTypeName(failure) + "\n" +
            Foundation::ErrorMessage(failure));
        return;
    }
    if (!account) return;
    _personalAccount = std::move(account);
    _personalOwner = owner;
    _personalPlayer = snapshot.LocalPlayerId();
    if (!_options.Stores.PersistentDataDirectory.empty()) BeginGenerationCleanup(owner, PersonalDirectory(owner));
    BindPersonalAccount();
}

void ZadEziApplicationController::BeginGenerationCleanup(const std::string& owner,
                                                         const std::filesystem::path& directory) {
    using Persistence::Storage::SaveGenerationTransition;
    _generationCleanup.reset();
    const bool steam = dynamic_cast<const Services::SteamSavePolicy*>(&_online->Saves()) != nullptr;
    std::shared_ptr<Persistence::Cloud::IAccountCloudCleanup> cleanup;
    if (Platform()->Capabilities().SupportsCloudSave && _online->CreatePersonalCloud()) {
        cleanup = std::dynamic_pointer_cast<Persistence::Cloud::IAccountCloudCleanup>(
            _online->CreatePersonalCloud()(owner, directory));
    }
    const IZadEziPersonalAccount* account = _personalAccount.get();
    auto current = [this, alive = std::weak_ptr<bool>(_alive), account] {
        const auto living = alive.lock();
        return living && *living && !_disposed && _personalAccount.get() == account;
    };
    try {
        _generationCleanup = std::make_shared<SaveGenerationTransition>(
            _options.Stores.PersistentDataDirectory, owner, steam, std::move(cleanup), std::move(current));
    } catch (...) {
        Log("[SaveGeneration] Cleanup unavailable: " + Ui::ErrorTypeName(std::current_exception()));
        return;
    }
    try {
        _generationCleanup->CleanLocal();
    } catch (...) {
        Log("[SaveGeneration] Local cleanup deferred: " + Ui::ErrorTypeName(std::current_exception()));
    }
    _generationCleanupRetry = 0;
}

Foundation::Threading::Task<void> ZadEziApplicationController::RunGenerationCleanupAsync() {
    const auto cleanup = _generationCleanup;
    const std::weak_ptr<bool> alive = _alive;
    std::exception_ptr failure;
    try {
        co_await cleanup->RunAsync();
    } catch (...) {
        failure = std::current_exception();
    }
    const auto living = alive.lock();
    if (failure && living && *living) Log("[SaveGeneration] Cloud cleanup deferred: " + Ui::ErrorTypeName(failure));
}

void ZadEziApplicationController::TickPersonalCloud() {
    if (_disposed || _closing || _loggingOut || !_personalAccount) return;
    TickAccountGifts();
    if (_disposed || !_personalAccount) return;
    const auto service = _personalAccount->ProgressService();
    if (service && NetworkAvailable()) service->Tick();
    const double now = _options.RealTime ? _options.RealTime() : 0.0;
    if (_generationCleanup && !_generationCleanup->Complete() && _generationCleanupTask.IsCompleted() &&
        _personalAccount->Ready() && now >= _generationCleanupRetry) {
        _generationCleanupRetry = now + 60.0;
        _generationCleanupTask = RunGenerationCleanupAsync();
    }
    std::string status = _personalAccount->Message();
    if (_generationCleanup && _generationCleanup->Message() && !_generationCleanup->Message()->empty()) {
        status += "；" + *_generationCleanup->Message();
    }
    if (status == _personalStatus) return;
    _personalStatus = status;
    if (service && !service->FailureDiagnostic().empty()) {
        Log("[PersonalSave] Synchronization failed: " + service->FailureDiagnostic());
    }
    if (_lobbyView) _lobbyView->SetPersonalSaveStatus(status);
}

void ZadEziApplicationController::BindPersonalAccount() {
    const auto composition = _options.RoomComposition;
    if (auto service = _personalAccount->ProgressService(); service && composition) {
        composition->BindPersonalStore(std::move(service));
    }
    _personalGeneration = _runtimeGeneration;
    _personalPrepare = _personalAccount->Ready() ? CompletedTask() : _personalAccount->PrepareAsync();
}

void ZadEziApplicationController::DisposePersonalAccount() {
    if (_homeCoupons) _homeCoupons->DisposeLobbyCoupons();
    AnswerPersonalChoice(std::nullopt);
    _personalAnswer.reset();
    if (auto account = std::exchange(_personalAccount, nullptr)) {
        // The rooms composed later keep none of it.
        if (const auto composition = _options.RoomComposition; composition && account->ProgressService()) {
            DisposeResource([&composition] { composition->ReleasePersonalStore(); });
        }
        DisposeResource([&account] { account->Dispose(); });
    }
    _personalOwner.clear();
    _personalPlayer.clear();
    _personalPrepare = CompletedTask();
    _personalGeneration = -1;
    _generationCleanup.reset();
    _personalStatus.clear();
}

}  // namespace Quorvane::Pellowick::App::Controller
