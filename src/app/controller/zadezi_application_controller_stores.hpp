#pragma once

// The controller's store choice: the signed-in account's store slot library, the lobby's store page over it (the
// three cards, choose, rename, delete, set aside, refresh, conflicts, back), the store chosen for the next room
// and, while the host plays, the slots' cloud pass every 60 s of game time. The controller owns it
// (`ZadEziApplicationController::Stores`). The player only ever reads one of the short `StoreError` texts or a
// card's own error line; the library's own message goes to the log. Main thread.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controller/zadezi_store_view_port.hpp"
#include "app/runtime/zadezi_lobby_snapshot.hpp"
#include "app/slots/store_slot_library.hpp"
#include "content/persistence/documents/save_document.hpp"
#include "content/persistence/serialization/save_payload_protection.hpp"
#include "content/persistence/storage/save_generation.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::App::Controller {

class ZadEziApplicationController;

// What the controller's store choice is given (in `ZadEziApplicationControllerOptions::Stores`).
struct ZadEziStoreOptions {
    // The application's persistent data directory, under which the save policy keeps each account's folder.
    std::filesystem::path PersistentDataDirectory;
    // The lobby's store page, asked for whenever the lobby view is shown; none: no store page.
    std::function<std::shared_ptr<IZadEziStoreView>()> ShowStoreView;
    // Raises unless a store document from the cloud is a valid store of its owner and save id (the game gives
    // its restore's check); none: every cloud copy is refused ("Store checkpoint validator is missing.") and the
    // device copies stay. A refusal is logged "[StoreSlots] a cloud store copy was refused: <type>\n<message>".
    std::function<void(const Persistence::Documents::SaveDocument&)> ValidateImportedStore;
    // Run with the account's folder and owner before the account's library is made: brings into the slots' files
    // what an earlier version of the game kept elsewhere (the game moves in the stores its rooms saved in folders
    // of their own). A raised error is logged "[StoreSlots] preparing the account's stores failed: ..." and the
    // library is made all the same. None: nothing is moved.
    std::function<void(const std::filesystem::path& directory, const std::string& owner)> PrepareAccountStores;
    // How the slots' files are protected; none: the game's save protection.
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> Protection;
};

// What a departure's background pass takes of the store choice as the room is left.
struct ZadEziStoreDepartureSync {
    std::shared_ptr<Slots::StoreSlotLibrary> Library;
    std::int32_t Slot = -1;
    bool Host = false;
};

class ZadEziControllerStores final {
public:
    static constexpr const char* UnfinishedText = "存档操作未完成，原进度已保留。请刷新后重试。";
    static constexpr const char* IncompatibleText = "此Pellowick存档版本与当前游戏不兼容，原进度已保留。";
    static constexpr const char* InappropriateNameText = "请输入有效的Pellowick名称。";
    static constexpr const char* InvalidNameText = "请输入有效的Pellowick名称（最多24字）。";
    static constexpr const char* CloudTimeoutText = "云同步超时，本地存档已保留。";
    static constexpr const char* OfflineSlotText = "请先联网刷新，确认此槽位的云端存档。";
    static constexpr const char* OfflineRefreshText = "当前离线，显示本地存档。";
    static constexpr const char* GiftBoundText = "\n\n该店有已绑定的待领取礼包，删除后不会转移或补发。";
    static constexpr const char* GiftUnknownText = "\n\n礼包状态暂不可核对，已绑定奖励不会转移或补发。";
    static constexpr const char* SyncPendingText = "存档正在同步，请稍后继续。";
    static constexpr const char* ResumeFailedText = "无法恢复原店铺，请从店铺列表核对本机及云端进度。";
    static constexpr const char* RestoreRefusedText = "无法打开此店铺存档，原进度已保留。";
    static constexpr double CloudPassSeconds = 60.0;

    explicit ZadEziControllerStores(ZadEziApplicationController& controller);
    ZadEziControllerStores(const ZadEziControllerStores&) = delete;
    ZadEziControllerStores& operator=(const ZadEziControllerStores&) = delete;
    ~ZadEziControllerStores();

    // The store page's events wired to the operations below (the lobby view's wiring calls these).
    void WireStoreView();
    void UnwireStoreView();

    // Single player: only with the account ready, not disposed or closing, no transition and the page not being
    // opened already: OpenStoresAsync as the controller's lobby operation.
    void OpenStores();
    // Waits for a store operation still running (such as the cloud pass after a store was left), leaves a running
    // room, then opens the store page (selection cleared) and loads the library.
    Foundation::Threading::Task<void> OpenStoresAsync();
    // The room flow has shown the store page of a room to create: the selection cleared, the library loaded.
    void BeginStorePage();
    // The lobby flow reached the store choice: the library loaded with its snapshot as the store task, once.
    void LoadForStoreChoice(const App::Runtime::ZadEziLobbySnapshot& snapshot);
    // Makes (or keeps, for the same owner) the snapshot account's library, shows its cards, runs a cloud pass
    // with network and shows the cards again. A failure shows what cards there are and the StoreError text.
    Foundation::Threading::Task<void> LoadStoreLibraryAsync(App::Runtime::ZadEziLobbySnapshot snapshot);
    // The cards again while the store page is the current step (none while the library is not ready).
    void PresentStoreCards();
    // A card pressed: the offline, error and conflict cases are told; a multiplayer choice opens the settings
    // page (the room is created from there); a single-player choice selects the store and starts its room
    // (or hands it to SinglePlayerStoreChosen).
    void ChooseStore(std::int32_t slot);
    void RenameStore(std::int32_t slot, const std::string& title);
    void DeleteStore(std::int32_t slot);
    // Moves a damaged entry aside (the library's QuarantineMetadata).
    void QuarantineStore(std::int32_t slot);
    // Settles a conflict (only with no store operation running and the library idle).
    void ResolveStore(std::int32_t slot, bool useLocal, std::optional<Slots::StoreSlotRecord> shownLocal,
                      std::optional<Slots::StoreSlotRecord> shownRemote);
    Foundation::Threading::Task<void> ResolveStoreAsync(std::int32_t slot, bool useLocal,
                                                        std::optional<Slots::StoreSlotRecord> shownLocal,
                                                        std::optional<Slots::StoreSlotRecord> shownRemote);
    // A cloud pass with network (else the cards and OfflineRefreshText), while the store page is current.
    void RefreshStores();
    // Back from the store page: single player asks the controller's exit, a room's page browses rooms again.
    void BackFromStoreSelection();
    // The room flow's create: selects the chosen slot under the typed room name; false (the player told
    // why) without a ready, idle library and a chosen slot, or when the selection fails.
    bool PrepareRoomStore();

    // The one player text of a store error (none: the unfinished text).
    static std::string StoreError(std::exception_ptr error);
    // The chosen store could not be opened (the game's restore refused its save; its file is left as it is): the
    // selection is cleared and the lobby shows why as an entry failure, the one answer "返回主菜单" going to the
    // landing page. The text is IncompatibleText for a save of another version, else RestoreRefusedText and the
    // refusal's message on its own line. Logged "[StoreSlots] opening the chosen store failed: <type>\n<message>".
    void RefuseChosenStore(std::exception_ptr failure);
    static std::string RefusedStoreText(std::exception_ptr failure);
    // The gift warning appended to a delete confirmation: "" or GiftBoundText / GiftUnknownText.
    std::string GiftDeleteWarning(const Slots::StoreSlotCard& card) const;

    // Every frame (game time): the host's selected slot synchronised every CloudPassSeconds during gameplay.
    void TickStoreCloud(double seconds);
    // With network and store cloud on: the running store operation waited for up to 2 s, then one pass of the
    // selected slot waited for up to 4 s.
    Foundation::Threading::Task<void> SyncStoresBeforeLeaveAsync();
    // Store cloud off for good, the device copies of the lobby account's stores removed, the selection cleared.
    // InvalidOperationError "Verified account required." without the lobby's account.
    Foundation::Threading::Task<void> ClearLocalStoreCopiesAsync();
    // The earlier per-player store save of the lobby's player, where the platform had one.
    std::optional<Persistence::Storage::PlayerLocalSaveScope> CurrentLegacyPlayerSaveScope() const;

    // A departure's background pass: what to synchronise, taken as the room is left, and the pass itself once
    // the running store operation ended (nothing for a guest, without a slot or with the store cloud off).
    ZadEziStoreDepartureSync TakeDepartureSync() const;
    Foundation::Threading::Task<void> SynchronizeAfterDepartureAsync(ZadEziStoreDepartureSync taken);

    // A lost room's host resume: whether the store is still being synchronised (the departure's cloud pass, a
    // store operation, the library busy); and the selected store resumed from its last save in `slot` (false
    // after showing ResumeFailedText with the StoreError text on the landing page).
    bool SyncPending() const;
    bool ResumeSavedStore(std::int32_t slot);
    // The selected store belongs to the signed-in account and a slot is chosen.
    bool HostOwnsSelectedStore() const;

    // Sign-out: the library, the selection and the page state forgotten.
    void Forget();

    // The game's, when set: a single-player choice ends here (with the selection and its slot) instead of
    // starting a single-player room.
    std::function<void(const Slots::StoreSlotSelection&, std::int32_t slot)> SinglePlayerStoreChosen;

    Slots::StoreSlotLibrary* Library() const noexcept { return _library.get(); }
    const std::optional<Slots::StoreSlotSelection>& Selection() const noexcept { return _selection; }
    std::int32_t SelectedSlot() const noexcept { return _selectedSlot; }
    bool StoresLoaded() const noexcept { return _storesLoaded; }
    bool StoresReady() const noexcept { return _storesReady; }
    bool StoreCloudDisabled() const noexcept { return _storeCloudDisabled; }
    double CloudCountdown() const noexcept { return _cloudCountdown; }
    const Foundation::Threading::Task<void>& StoreTask() const noexcept { return _storeTask; }
    // The store page is the current step.
    bool ChoosingStore() const;

private:
    bool CanPresentStores() const;
    std::vector<Slots::StoreSlotCard> Cards() const;
    std::string DefaultName() const;
    // Logs the library's message and tips the StoreError text (`text` instead, when given).
    void Failed(const char* operation, std::exception_ptr error, const char* text = nullptr);
    // A slot change of the store page: `change` run; its failure Failed as `operation` (the dialog stays open),
    // else the dialog closed and the cards refreshed.
    void ChangeStore(const char* operation, const std::function<void()>& change);
    // A cloud pass as the store task: its failure logged and, while presenting, told.
    Foundation::Threading::Task<void> PassAsync(std::shared_ptr<Slots::StoreSlotLibrary> library,
                                                std::int32_t activeSlot, bool duringGameplay);
    // The caller's check of a downloaded store; a refusal logged, remembered for TellRefusedImport and raised.
    void ValidateImported(const Persistence::Documents::SaveDocument& document);
    // After a pass: a copy refused in it tells the player UnfinishedText on the store page (not during gameplay).
    void TellRefusedImport(bool duringGameplay);

    ZadEziApplicationController& _controller;
    std::shared_ptr<Slots::StoreSlotLibrary> _library;
    Foundation::Subscription _libraryChanged;
    std::optional<Slots::StoreSlotSelection> _selection;
    std::int32_t _selectedSlot = -1;
    bool _storesLoaded = false;
    bool _openingStores = false;  // OpenStoresAsync is waiting to open the page
    bool _storesReady = false;
    bool _storeCloudDisabled = false;
    bool _importRefused = false;
    Foundation::Threading::Task<void> _storeTask = Foundation::Threading::CompletedTask();
    double _cloudCountdown = CloudPassSeconds;
    std::shared_ptr<IZadEziStoreView> _view;
    std::vector<Foundation::Subscription> _viewSubscriptions;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Quorvane::Pellowick::App::Controller
