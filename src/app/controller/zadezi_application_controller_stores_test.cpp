// The controller's store choice on the rooms fixture: the store page over a real store slot library in a scratch
// folder, the game's preparation of the account's folder before the library lists it, the single-player and the
// room choice, the player's texts of failures, a store the game refuses to open and a lost room's resume.

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/controller/app_controller_rooms_fixture_for_tests.hpp"
#include "app/slots/directory_store_cloud.hpp"
#include "app/slots/store_slot_fixtures_for_tests.hpp"
#include "app/slots/store_slot_names.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/text_moderation/inappropriate_text_exception.hpp"
#include "core/foundation/errors.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

using RoomsTesting::ControllerRoomsTest;
using RoomsTesting::RoomsDevice;
using Stores = ZadEziControllerStores;

// The mapping is static, so the table runs without a controller. A null pointer is a legal input
// and gets the unfinished text. The last two rows pin the fallback: an InvalidOperationError that
// already carries a readable message and a plain runtime_error both come out as UnfinishedText, so
// neither message reaches the player.
TEST(ControllerStoreError, EachErrorReadsAsItsOnePlayerText) {
    const struct {
        std::exception_ptr Error;
        const char* Text;
    } rows[] = {
        {nullptr, Stores::UnfinishedText},
        {std::make_exception_ptr(Session::StoreDay::StoreCheckpointCompatibilityError(100, 99)),
         Stores::IncompatibleText},
        {std::make_exception_ptr(Features::TextModeration::InappropriateTextException("name")),
         Stores::InappropriateNameText},
        {std::make_exception_ptr(Foundation::ArgumentError("too long", "name")), Stores::InvalidNameText},
        {std::make_exception_ptr(Foundation::TimeoutError("cloud")), Stores::CloudTimeoutText},
        {std::make_exception_ptr(Foundation::InvalidOperationError("此存档不能重命名。")), Stores::UnfinishedText},
        {std::make_exception_ptr(std::runtime_error("disk")), Stores::UnfinishedText},
    };
    // Compared as std::string against a C string, so by content. EXPECT rather than ASSERT lets
    // the remaining rows run after a mismatch.
    for (const auto& row : rows) EXPECT_EQ(Stores::StoreError(row.Error), row.Text);
}

// Builds on the rooms fixture: Player reroutes the two room store operations to the real store
// choice, and Opened steps the app until a store page has settled. Tests then raise the fake
// page's events and read back its cards, the view's tips and the journal.
class ControllerStoresTest : public ControllerRoomsTest {
protected:
    // A signed-in player whose room store page is the controller's own (the fixture's stands in otherwise).
    RoomsDevice& Player(const std::string& id) {
        auto& device = Add(id);
        auto& controller = *device.Controller;
        // The lambdas capture the controller object itself, not the local name, so they stay valid
        // after Player returns for as long as the device keeps its controller. Both have to be set
        // before a test opens the room store page or creates a room.
        controller.Operations().ShowRoomStores = [&controller] { controller.Stores().BeginStorePage(); };
        // The returned bool matters: false means no store was selected for the room, which the
        // room choice test relies on when it creates without a slot.
        controller.Operations().PrepareRoomStore = [&controller] { return controller.Stores().PrepareRoomStore(); };
        return device;
    }
    // The store page opened and its cards shown once the library is loaded.
    bool Opened(RoomsDevice& device) {
        // Cards alone are not enough, because loading shows them once before the cloud pass and
        // again after it; the completed task marks the end of that pass. Cards left from an
        // earlier opening also count as three, so tests that read them after reopening clear them
        // first.
        return StepUntil([&] {
            return device.Controller->Stores().StoresReady() && device.Controller->Stores().StoreTask().IsCompleted() &&
                   device.StoreView->Cards.size() == 3;
        });
    }
    // Derives the expected title from the account's display name through the same naming function,
    // so the tests hold no copy of the naming rule.
    static std::string DefaultName(RoomsDevice& device) {
        return Slots::StoreSlotNames::DefaultName(device.Controller->PreparedAccount().Account()->DisplayName());
    }
    // A substring search, since a log entry joins a prefix, the error's type and its message. It
    // covers the whole journal, so a test that expects the same line again has to clear the
    // journal in between.
    static bool Logged(const RoomsDevice& device, const std::string& text) {
        return std::any_of(device.Journal.begin(), device.Journal.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

// Runs the same choice twice on one account: first with the hand-over set, which must end in a
// selection and no room, then without it, which must start a room. The store made by the first run
// is what the second one opens.
TEST_F(ControllerStoresTest, SinglePlayerChoiceSelectsTheSlotAndHandsItOnOrStartsItsRoom) {
    auto& player = Player("solo");
    auto& stores = player.Controller->Stores();
    int handed = 0;
    std::int32_t handedSlot = -1;
    stores.SinglePlayerStoreChosen = [&](const Slots::StoreSlotSelection&, std::int32_t slot) {
        ++handed;
        handedSlot = slot;
    };
    // The hand-over is set before the page opens, because a choice made without it would start a
    // room straight away.
    player.Controller->Operations().OpenSinglePlayer();
    ASSERT_TRUE(Opened(player));
    EXPECT_EQ(player.Controller->SessionMode, GameSessionMode::SinglePlayer);
    EXPECT_TRUE(std::all_of(player.StoreView->Cards.begin(), player.StoreView->Cards.end(),
                            [](const Slots::StoreSlotCard& card) { return card.Empty; }));

    // Slots count from 0, so this presses the second card. The card is empty, and choosing it
    // makes a store there under the default name, as the title check below shows.
    player.StoreView->StoreEvents().StoreChosen.Raise(1);
    player.StoreView->StoreEvents().StoreChosen.Raise(1);  // the page is no longer the current step
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(handedSlot, 1);
    ASSERT_TRUE(stores.Selection());
    EXPECT_EQ(stores.SelectedSlot(), 1);
    EXPECT_EQ(stores.Selection()->Title, DefaultName(player));
    EXPECT_EQ(stores.Selection()->Owner, player.Controller->PreparedAccount().Account()->OpenId());
    EXPECT_FALSE(stores.ChoosingStore());
    // The hand-over takes the place of the room start, so no runtime may exist yet.
    EXPECT_EQ(player.Controller->RuntimeHandle(), nullptr);

    // Without the game's hand-over the choice starts the single-player room.
    stores.SinglePlayerStoreChosen = nullptr;
    // Opening again uses the library that already holds the new store: the selection is dropped,
    // but the card at index 1 is now filled.
    player.Controller->Operations().OpenSinglePlayer();
    ASSERT_TRUE(Opened(player));
    EXPECT_FALSE(stores.Selection()) << "opening the page clears the choice";
    EXPECT_FALSE(player.StoreView->Cards[1].Empty) << "the store made in slot 2 is listed";
    player.StoreView->StoreEvents().StoreChosen.Raise(1);
    // The room start takes several steps, so the runtime is waited for. The count staying at 1
    // shows that the removed callback was not called again.
    EXPECT_TRUE(StepUntil([&] { return player.Controller->RuntimeHandle() != nullptr; })) << player.Why();
    EXPECT_EQ(handed, 1);
}

// A store cloud whose listing waits while it is held, as a slow upload after a store was left keeps the store
// operation running.
class HeldStoreCloud final : public Slots::IStoreCloud {
public:
    // The inner cloud may be null while the object is a mere placeholder; it has to be real before
    // a listing, download or upload is asked for, as those calls go straight to it.
    explicit HeldStoreCloud(std::shared_ptr<Slots::IStoreCloud> inner) : _inner(std::move(inner)) {}
    // Affects listings that begin after this call. One that has already passed the gate check is
    // not stopped.
    void Hold() { _gate.emplace(); }
    void Release() {
        // The gate is emptied before its task is completed, so a continuation that runs at once
        // and lists again finds no gate and does not wait. Without a preceding Hold this does
        // nothing.
        if (auto gate = std::exchange(_gate, std::nullopt)) gate->TrySetResult();
    }
    Foundation::Threading::Task<std::vector<Slots::StoreCloudArchive>> ListAsync() override {
        if (_gate) {
            // The task is kept in the coroutine's own frame, so Release can take the source out of
            // _gate while this call is suspended without pulling the task from under it.
            const auto waiting = _gate->GetTask();
            co_await waiting;
        }
        // The inner listing is made after the wait, so it reports the cloud's content at release
        // time, not at the time of the call.
        co_return co_await _inner->ListAsync();
    }
    // Downloads and uploads are passed on ungated; holding the listing is enough to keep a pass
    // running.
    Foundation::Threading::Task<std::vector<std::uint8_t>> DownloadAsync(const Slots::StoreCloudArchive& archive) override {
        return _inner->DownloadAsync(archive);
    }
    Foundation::Threading::Task<void> UploadAsync(const std::string& name, const std::string& title,
                                                  const std::vector<std::uint8_t>& bytes,
                                                  const std::optional<Slots::StoreCloudArchive>& previous) override {
        return _inner->UploadAsync(name, title, bytes, previous);
    }

private:
    std::shared_ptr<Slots::IStoreCloud> _inner;
    std::optional<Foundation::Threading::TaskCompletionSource<void>> _gate;
};

// Covers the wait in OpenStoresAsync: a press during a running store operation must be kept until
// that operation ends, and a second press during the wait must not lead to a second opening.
TEST_F(ControllerStoresTest, SinglePlayerPressedWhileAStoreOperationRunsOpensThePageOnceItEnds) {
    auto& player = Player("solo");
    player.Controller->Stores().SinglePlayerStoreChosen = [](const Slots::StoreSlotSelection&, std::int32_t) {};
    const auto cloudFolder = player.Data.Path() / "cloud";
    player.Platform->CloudSupported = true;
    // A placeholder with no inner cloud, replaced when the factory below runs. Hold must therefore
    // come after the first opening, or it would act on an object the library never uses.
    auto cloud = std::make_shared<HeldStoreCloud>(nullptr);
    // `cloud` is captured by reference so that the test ends up holding the very object the
    // library was given. The folder is captured by value.
    player.Cloud = [&cloud, cloudFolder](const std::string& account, const std::filesystem::path&) {
        cloud = std::make_shared<HeldStoreCloud>(std::make_shared<Slots::DirectoryStoreCloud>(cloudFolder, account));
        return cloud;
    };
    // Accepts any cloud copy; with no check set, each one would be refused.
    player.ValidateImported = [](const Persistence::Documents::SaveDocument&) {};
    player.Controller->Operations().OpenSinglePlayer();
    ASSERT_TRUE(Opened(player));

    // A cloud pass runs (the page's refresh, as the pass after leaving a store would): 单人游戏 is not lost.
    cloud->Hold();
    // Raising the event starts the pass before Raise returns, so the pending task can be asserted
    // without a step. If the pass were already over, the rest of the test would prove nothing.
    player.StoreView->StoreEvents().StoreRefreshRequested.Raise();
    ASSERT_FALSE(player.Controller->Stores().StoreTask().IsCompleted());
    // Counted before the presses, so the page's earlier showings do not blur the result: the final
    // count must be exactly one higher.
    const int shown = player.StoreView->Shows;
    player.Controller->Operations().OpenSinglePlayer();
    player.Controller->Operations().OpenSinglePlayer();  // pressed again while it waits: one opening
    // A check that something does not happen needs a bound, hence the explicit limit of 30 here
    // instead of the default used elsewhere.
    EXPECT_FALSE(StepUntil([&] { return player.StoreView->Shows > shown; }, 30)) << "the page waits for the pass";
    // Ends the held listing; the pass can finish and the waiting opening goes on by itself, with
    // no further press.
    cloud->Release();
    EXPECT_TRUE(StepUntil([&] { return player.StoreView->Shows > shown; }));
    ASSERT_TRUE(Opened(player));
    EXPECT_EQ(player.StoreView->Shows, shown + 1);
    EXPECT_TRUE(player.Controller->Stores().ChoosingStore());
}

// In the room flow choosing and selecting are separate steps: the card press remembers a slot and
// opens the settings page, and the later create makes the selection. The test checks the state
// between the two.
TEST_F(ControllerStoresTest, RoomChoiceOpensTheSettingsPageAndTheCreateSelectsItUnderTheTypedName) {
    auto& host = Player("host");
    auto& stores = host.Controller->Stores();
    host.Controller->Operations().OpenMultiplayerStores();
    ASSERT_TRUE(Opened(host));
    EXPECT_TRUE(stores.ChoosingStore());

    // Without a chosen slot nothing is created.
    host.Controller->Operations().CreateRoom();
    EXPECT_FALSE(StepUntil([&] { return host.Controller->RuntimeHandle() != nullptr; }, 30));

    host.StoreView->StoreEvents().StoreChosen.Raise(2);
    // Comparing the whole list also proves that the settings page was opened once, for slot 2, the
    // third card.
    EXPECT_EQ(host.StoreView->Settings, std::vector<std::int32_t>{2});
    EXPECT_FALSE(stores.Selection()) << "the store is selected as the room is created";
    // The name is set after the slot was chosen and before the create, so the title check shows
    // that it is read at creation and replaces the default name.
    host.StoreView->RoomName = "Night Market";
    host.Controller->Operations().CreateRoom();
    // The selection exists as soon as CreateRoom returns, whereas entering the room takes further
    // steps and is waited for below.
    ASSERT_TRUE(stores.Selection());
    EXPECT_EQ(stores.Selection()->Title, "Night Market");
    EXPECT_TRUE(stores.HostOwnsSelectedStore());
    EXPECT_TRUE(StepUntil([&] { return host.In(ZadEziLobbyFlowState::InRoom); })) << host.Why();
    EXPECT_FALSE(stores.ChoosingStore());
}

// Drives one rename through three outcomes: an empty slot, an unusable name and success. The first
// two must give different texts, and the dialog may close on the third alone.
TEST_F(ControllerStoresTest, FailuresShowThePlayerTextAndLogTheLibrarysMessage) {
    auto& player = Player("solo");
    auto& stores = player.Controller->Stores();
    stores.SinglePlayerStoreChosen = [](const Slots::StoreSlotSelection&, std::int32_t) {};
    player.Controller->Operations().OpenSinglePlayer();
    ASSERT_TRUE(Opened(player));

    // The name is valid, so the empty slot is the sole reason for the failure. The library's own
    // sentence is expected in the journal, while the tip shows the general text.
    player.StoreView->StoreEvents().StoreRenameRequested.Raise(0, "Corner");  // an empty slot
    ASSERT_FALSE(player.View->Tips.empty());
    EXPECT_EQ(player.View->Tips.back(), Stores::UnfinishedText);
    EXPECT_TRUE(Logged(player, "此存档不能重命名。"));
    EXPECT_EQ(player.StoreView->Closes, 0) << "the dialog stays open";

    // Choosing the empty slot makes a store in it, giving the next renames something to act on.
    // The choice also leaves the page, so it has to be opened again.
    player.StoreView->StoreEvents().StoreChosen.Raise(0);
    player.Controller->Operations().OpenSinglePlayer();
    ASSERT_TRUE(Opened(player));
    // A name of spaces is refused as a name, so the tip is the name text even though the slot now
    // holds a store.
    player.StoreView->StoreEvents().StoreRenameRequested.Raise(0, "   ");
    EXPECT_EQ(player.View->Tips.back(), Stores::InvalidNameText);
    player.StoreView->StoreEvents().StoreRenameRequested.Raise(0, "Harbour Shop");
    // The counter runs over the whole test: a value of 1 means that neither failed rename closed
    // the dialog.
    EXPECT_EQ(player.StoreView->Closes, 1);
    EXPECT_TRUE(StepUntil([&] { return player.StoreView->Cards[0].Title == "Harbour Shop"; }));
}

// Follows a selected store through a resume without a save, a resume with one, and a sign-out. The
// hand-over keeps the choice from starting a room, so the store stays selected with nothing
// running.
TEST_F(ControllerStoresTest, LostRoomResumeWaitsForTheSyncThenResumesTheSavedStoreOrSaysWhy) {
    auto& host = Player("host");
    auto& stores = host.Controller->Stores();
    stores.SinglePlayerStoreChosen = [](const Slots::StoreSlotSelection&, std::int32_t) {};
    host.Controller->Operations().OpenSinglePlayer();
    ASSERT_TRUE(Opened(host));
    host.StoreView->StoreEvents().StoreChosen.Raise(0);
    ASSERT_TRUE(stores.HostOwnsSelectedStore());
    EXPECT_FALSE(stores.SyncPending());

    // No checkpoint yet: the resume fails with the landing text and the store error.
    EXPECT_FALSE(stores.ResumeSavedStore(0));
    ASSERT_FALSE(host.View->Landings.empty());
    EXPECT_EQ(host.View->Landings.back(), std::string(Stores::ResumeFailedText) + Stores::UnfinishedText);

    const auto saveId = stores.Selection()->SaveId;
    // The document is for day 4 and carries the selected store's save id. Its owner is then set to
    // the selection's owner, so that both identify the same store of the same account.
    auto checkpoint = Slots::Testing::StoreDocument(saveId, 4, 900);
    checkpoint.OwnerPlayerId = stores.Selection()->Owner;
    // Written through the library's own repository, so the resume reads it from where the library
    // looks.
    stores.Library()->Repository()->Save(saveId, checkpoint);
    EXPECT_TRUE(stores.ResumeSavedStore(0));
    // The resume must keep the same store, not make a new one. RequiresCheckpoint marks the new
    // selection as one that has to start from a save.
    EXPECT_EQ(stores.Selection()->SaveId, saveId);
    EXPECT_TRUE(stores.Selection()->RequiresCheckpoint);

    // A sign-out forgets the library and the choice.
    host.Controller->Operations().ForgetAccountState();
    EXPECT_EQ(stores.Library(), nullptr);
    EXPECT_FALSE(stores.Selection());
    EXPECT_FALSE(stores.HostOwnsSelectedStore());
}

// A second library over the same cloud folder plays the other device and uploads a store. The
// player's device then opens its page three times: with no check, with one that throws and with
// one that passes. The cloud copy is the same throughout, so the check alone decides the outcome.
TEST_F(ControllerStoresTest, ACloudCopyIsTakenOnlyThroughTheGivenCheckAndARefusalIsLoggedAndTold) {
    auto& player = Player("solo");
    auto& stores = player.Controller->Stores();
    stores.SinglePlayerStoreChosen = [](const Slots::StoreSlotSelection&, std::int32_t) {};
    const auto owner = player.Controller->PreparedAccount().Account()->OpenId();
    const auto cloudFolder = player.Data.Path() / "cloud";
    player.Platform->CloudSupported = true;
    // Each call makes a new cloud object, but the folder and account are the same, so the phone's
    // upload is what the player's library later lists.
    player.Cloud = [cloudFolder](const std::string& account, const std::filesystem::path&) {
        return std::make_shared<Slots::DirectoryStoreCloud>(cloudFolder, account);
    };
    // The account's store played on another device and uploaded.
    Slots::StoreSlotLibrary phone(player.Data.Path() / "phone", owner, player.Cloud(owner, {}), nullptr,
                                  Persistence::Serialization::PlainSavePayloadProtection::Instance());
    phone.SetValidateImportedCheckpoint([](const Persistence::Documents::SaveDocument&) {});
    const auto saveId = phone.Select(0, "Corner").SaveId;
    auto played = Slots::Testing::StoreDocument(saveId, 3, 900);
    played.OwnerPlayerId = owner;
    phone.Repository()->Save(saveId, played);
    // No slot is active and no game is running, hence -1 and false. The upload must be finished
    // before the player's page opens, or there would be no copy to refuse.
    Slots::Testing::Await(phone.SynchronizeAsync(-1, false));

    const struct {
        const char* Name;
        std::function<void(const Persistence::Documents::SaveDocument&)> Check;
        const char* Logs;
    } refusals[] = {
        {"no check given", nullptr, "Store checkpoint validator is missing."},
        {"the check refuses",
         [](const Persistence::Documents::SaveDocument&) { throw Foundation::ArgumentError("Bad shelf.", "document"); },
         "Bad shelf."},
    };
    // One controller serves both rounds, so the check has to be looked up at each pass and not
    // fixed when the library is made. The second round also shows that a refused copy is offered
    // again at the next opening.
    for (const auto& refusal : refusals) {
        player.ValidateImported = refusal.Check;
        // Journal, tips and cards are emptied so that the asserts below cannot be met by the
        // previous round, and so that Opened waits for newly shown cards.
        player.Journal.clear();
        player.View->Tips.clear();
        player.StoreView->Cards.clear();
        player.Controller->Operations().OpenSinglePlayer();
        ASSERT_TRUE(Opened(player)) << refusal.Name;
        EXPECT_TRUE(player.StoreView->Cards[0].Empty) << refusal.Name << ": the device keeps its copy";
        EXPECT_EQ(player.StoreView->Cards[0].Status, "同步失败 · 点击重试") << refusal.Name;
        EXPECT_TRUE(Logged(player, "[StoreSlots] a cloud store copy was refused: ")) << refusal.Name;
        // The check's own message belongs in the log; the tip further down must not contain it.
        EXPECT_TRUE(Logged(player, refusal.Logs)) << refusal.Name;
        ASSERT_FALSE(player.View->Tips.empty()) << refusal.Name;
        EXPECT_EQ(player.View->Tips.back(), Stores::UnfinishedText) << refusal.Name << ": the generic text only";
    }

    // A check that passes: the copy is the device's and its card shows it.
    int checked = 0;
    // Counts its calls and checks which document it was given. With one store in the cloud and one
    // opening, exactly one call is expected.
    player.ValidateImported = [&](const Persistence::Documents::SaveDocument& document) {
        ++checked;
        EXPECT_EQ(document.SaveId, saveId);
    };
    player.View->Tips.clear();
    player.StoreView->Cards.clear();
    player.Controller->Operations().OpenSinglePlayer();
    ASSERT_TRUE(Opened(player));
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(player.StoreView->Cards[0].Title, "Corner");
    EXPECT_EQ(player.StoreView->Cards[0].Day, 3);
    EXPECT_EQ(player.StoreView->Cards[0].Status, "已同步");
    EXPECT_TRUE(player.View->Tips.empty());
    // Reads the store back from the device's repository, so the import was really written and is
    // not merely shown on the card.
    EXPECT_TRUE(stores.Library()->Repository()->Load(saveId).Success);
}

// The first player's preparation writes a played day into the slot's file, which the card can show
// only if the preparation ran before the listing. A second player's preparation throws, and the
// page must open all the same.
TEST_F(ControllerStoresTest, TheGameReadiesTheAccountsFolderOnceBeforeItsLibraryListsItAndAFailureIsOnlyLogged) {
    auto& player = Player("solo");
    player.Controller->Stores().SinglePlayerStoreChosen = [](const Slots::StoreSlotSelection&, std::int32_t) {};
    const auto owner = player.Controller->PreparedAccount().Account()->OpenId();
    const auto folder = player.Controller->Online().Saves().AccountDirectory(player.Data.Path(), owner);
    const auto plain = Persistence::Serialization::PlainSavePayloadProtection::Instance();
    // A store on the slot whose played day only the preparation brings into the slot's file.
    const auto saveId = Slots::StoreSlotLibrary(folder, owner, nullptr, nullptr, plain).Select(0, "Corner").SaveId;
    std::vector<std::pair<std::filesystem::path, std::string>> prepared;
    // Records its arguments to check the folder and owner it was given, then saves day 4 under the
    // existing save id, so the slot stays the same and its progress alone changes.
    player.PrepareStores = [&](const std::filesystem::path& directory, const std::string& account) {
        prepared.emplace_back(directory, account);
        auto played = Slots::Testing::StoreDocument(saveId, 4, 500);
        played.OwnerPlayerId = account;
        Slots::StoreSlotLibrary(directory, account, nullptr, nullptr, plain).Repository()->Save(saveId, played);
    };
    // The second opening reuses the library. It must show day 4 again without another preparation,
    // which the size of `prepared` confirms afterwards.
    for (int open = 0; open < 2; ++open) {
        player.StoreView->Cards.clear();
        player.Controller->Operations().OpenSinglePlayer();
        ASSERT_TRUE(Opened(player)) << open;
        EXPECT_EQ(player.StoreView->Cards[0].Day, 4) << open;
    }
    ASSERT_EQ(prepared.size(), 1u) << "the account's library is made once";
    EXPECT_EQ(prepared[0].first, folder);
    EXPECT_EQ(prepared[0].second, owner);

    // A separate player is needed because the first one's library already exists, so a new
    // preparation callback there would not be run.
    auto& other = Player("other");
    other.Controller->Stores().SinglePlayerStoreChosen = [](const Slots::StoreSlotSelection&, std::int32_t) {};
    other.PrepareStores = [](const std::filesystem::path&, const std::string&) {
        throw Foundation::IoError("The account folder cannot be listed.");
    };
    other.Controller->Operations().OpenSinglePlayer();
    ASSERT_TRUE(Opened(other));
    EXPECT_TRUE(other.StoreView->Cards[0].Empty);
    EXPECT_TRUE(Logged(other, "[StoreSlots] preparing the account's stores failed: "));
    EXPECT_TRUE(Logged(other, "The account folder cannot be listed."));
    EXPECT_TRUE(other.View->Tips.empty()) << "nothing is told to the player";
}

// Three cases: a compatibility error gives the fixed text without its message, another error gives
// RestoreRefusedText, a line break and its message, and null gives RestoreRefusedText with no
// trailing line break. Unlike in StoreError, an ArgumentError here is not taken for a bad name.
TEST(ControllerStoreError, ARefusedStoreReadsAsItsReasonUnderTheKeptProgress) {
    EXPECT_EQ(Stores::RefusedStoreText(std::make_exception_ptr(
                  Session::StoreDay::StoreCheckpointCompatibilityError(104, 9))),
              Stores::IncompatibleText);
    EXPECT_EQ(Stores::RefusedStoreText(std::make_exception_ptr(
                  Foundation::ArgumentError("Saved checkout does not match construction.", "checkpoint"))),
              std::string(Stores::RestoreRefusedText) + "\nSaved checkout does not match construction.");
    EXPECT_EQ(Stores::RefusedStoreText(nullptr), Stores::RestoreRefusedText);
}

// The game's restore refuses the chosen store (a save of an earlier build, with a counter building and no checkout
// station): the lobby shows why with the one way back to the main menu, the store's file as it was.
TEST_F(ControllerStoresTest, AStoreTheGameCannotRestoreIsRefusedInTheLobbyWithItsFileKept) {
    auto& player = Player("solo");
    auto& stores = player.Controller->Stores();
    const auto owner = player.Controller->PreparedAccount().Account()->OpenId();
    const auto folder = player.Controller->Online().Saves().AccountDirectory(player.Data.Path(), owner);
    const auto plain = Persistence::Serialization::PlainSavePayloadProtection::Instance();
    // The store is made and saved before the controller builds its library, so the page lists it
    // as an ordinary played store.
    const auto saveId = Slots::StoreSlotLibrary(folder, owner, nullptr, nullptr, plain).Select(0, "Corner").SaveId;
    auto played = Slots::Testing::StoreDocument(saveId, 3, 900);
    played.OwnerPlayerId = owner;
    Slots::StoreSlotLibrary(folder, owner, nullptr, nullptr, plain).Repository()->Save(saveId, played);
    const auto file = folder / (saveId + ".save");
    // The bytes are taken before the page opens. Asserting that they are not empty keeps the final
    // comparison from passing on two failed reads.
    const auto before = Persistence::Testing::ReadFile(file);
    ASSERT_FALSE(before.empty());

    int refused = 0;
    // Stands in for the game: it refuses from inside the hand-over, after the selection was made,
    // so RefuseChosenStore has a selection to clear.
    stores.SinglePlayerStoreChosen = [&](const Slots::StoreSlotSelection&, std::int32_t) {
        ++refused;
        stores.RefuseChosenStore(std::make_exception_ptr(
            Foundation::ArgumentError("Saved checkout does not match construction.", "checkpoint")));
    };
    player.Controller->Operations().OpenSinglePlayer();
    ASSERT_TRUE(Opened(player));
    // Makes sure that the choice opens the saved store and does not make a new one in an empty
    // slot.
    ASSERT_FALSE(player.StoreView->Cards[0].Empty);
    player.StoreView->StoreEvents().StoreChosen.Raise(0);
    ASSERT_EQ(refused, 1);

    const std::string text = Stores::RefusedStoreText(std::make_exception_ptr(
        Foundation::ArgumentError("Saved checkout does not match construction.", "checkpoint")));
    EXPECT_EQ(player.View->Transition, text) << "the reason over the lobby";
    ASSERT_EQ(player.View->Choices.size(), 1u);
    EXPECT_EQ(player.View->Choices[0].Text, text);
    EXPECT_EQ(player.View->Choices[0].Accept, "返回主菜单");
    EXPECT_EQ(player.View->Choices[0].Decline, "") << "nothing to retry";
    EXPECT_FALSE(stores.Selection()) << "no room goes on with the refused store";
    EXPECT_EQ(player.Controller->RuntimeHandle(), nullptr);
    EXPECT_TRUE(Logged(player, "[StoreSlots] opening the chosen store failed: "));
    EXPECT_TRUE(Logged(player, "Saved checkout does not match construction."));

    // Earlier landings may already be recorded, so the wait looks for growth beyond this count
    // after the answer.
    const auto landings = player.View->Landings.size();
    player.View->Choices[0].Answer(true);
    EXPECT_TRUE(StepUntil([&] { return player.View->Landings.size() > landings; })) << "back on the main menu";
    EXPECT_FALSE(player.View->Transition);
    // Compared after the return to the main menu, so the check covers the opening, the refusal and
    // the way back.
    EXPECT_EQ(Persistence::Testing::ReadFile(file), before) << "the store's file byte for byte";
    EXPECT_FALSE(player.Controller->IsClosing());
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
