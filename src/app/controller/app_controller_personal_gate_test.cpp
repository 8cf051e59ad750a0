// The way into and out of a room's store: the personal gate holds the gameplay scene until the personal progress
// is settled (a backed-out question returns to the lobby with the progress kept); the gameplay scene's events and
// timing lines; a departure whose scene never goes ends in the recovery screen, which every later leave shows; a
// departure with a closing notice leaves the room even when the player would stay; the personal progress is held
// by the room while its store is shown and follows to the cloud after leaving; a store with personal progress opens
// only with the account's, whose file it is bound to in every room.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/controller/app_controller_account_fakes_for_tests.hpp"
#include "app/controller/app_controller_rooms_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

using RoomsTesting::RoomsDevice;

// Personal progress whose readiness and conflict the test sets; a settlement can fail once; counts its cloud
// synchronisations.
class GatePersonal final : public IZadEziPersonalAccount {
public:
    // Ready with no conflict is the starting state, so a sign-in meets nothing to ask about; a
    // test spoils it afterwards.
    bool IsReady = true;
    bool InConflict = false;
    bool FailNextSettlement = false;
    std::vector<bool> Settled;  // each successful settlement's useLocal
    int Synchronizations = 0;
    bool HeldByRoom = false;

    bool InRoom() const override { return HeldByRoom; }
    void SetInRoom(bool inRoom) override { HeldByRoom = inRoom; }
    Task<void> SynchronizeAsync() override {
        ++Synchronizations;
        return CompletedTask();
    }

    // The room's copy: a reconciliation answers `RoomInStep` (false: a conflict with the room's copy) or raises
    // once; each one's store key and each room settlement's useLocal are written down.
    bool RoomInStep = true;
    // Consumed by the next reconciliation, so the one after it goes through without the test
    // resetting anything.
    bool FailNextReconcile = false;
    bool RoomConflict = false;
    std::vector<std::string> Reconciled;
    std::vector<bool> RoomSettled;

    bool ReconcileRoom(const std::optional<Features::Personal::Shared::PersonalProgressProfile>&,
                       const std::string& storeKey) override {
        // The exchange clears the flag before throwing, and the throw comes before the store key
        // is written down: a failed reconciliation leaves no entry in Reconciled and does not
        // touch RoomConflict.
        if (std::exchange(FailNextReconcile, false)) throw std::runtime_error("the file could not take it");
        Reconciled.push_back(storeKey);
        // The conflict stays standing after this call returns, so Conflict() keeps reporting it
        // until ResolveRoom settles it or a later reconciliation finds the copies in step.
        RoomConflict = !RoomInStep;
        return RoomInStep;
    }
    void ResolveRoom(bool useLocal, const std::string&, const std::string&,
                     const std::optional<Features::Personal::Shared::PersonalProgressProfile>& current) override {
        // A settlement needs both a standing room conflict and a profile on the room's side; a
        // caller that answers the wrong kind of question fails here instead of being recorded.
        if (!RoomConflict || !current) throw std::logic_error("nothing to settle");
        RoomSettled.push_back(useLocal);
        RoomConflict = false;
        // The copies agree from here on, so reconciling again after the answer passes and does not
        // raise the same question twice.
        RoomInStep = true;
    }

    bool Ready() const override { return IsReady; }
    std::optional<Features::Personal::Sync::PersonalSaveConflict> Conflict() const override {
        // The cloud's and the room's conflicts share this one answer; IsRoom is what tells them
        // apart, and the room's wins when both stand.
        if (!InConflict && !RoomConflict) return std::nullopt;
        Features::Personal::Sync::PersonalSaveConflict conflict;
        conflict.IsRoom = RoomConflict;
        return conflict;
    }
    std::string Message() const override { return "两份个人进度不一致"; }
    Task<void> PrepareAsync() override { return CompletedTask(); }
    Task<void> ResolveCloudAsync(bool useLocal, std::string, std::string) override {
        // The failure arrives through the returned task, not as a throw from the call. InConflict
        // stays set and nothing joins Settled, so the question is still open afterwards.
        if (std::exchange(FailNextSettlement, false)) {
            return Task<void>::FromException(std::make_exception_ptr(std::runtime_error("cloud refused")));
        }
        Settled.push_back(useLocal);
        InConflict = false;
        // A cloud settlement also restores readiness, so one answer clears both reasons this fake
        // can give for holding the store back.
        IsReady = true;
        return CompletedTask();
    }
    void Dispose() override {}
};

// Adds to the rooms fixture a device with replaceable personal progress and searches over the
// device's journal. The frames, the shared clock and the teardown of the devices come from the
// base class.
class ControllerGameplayGateTest : public RoomsTesting::ControllerRoomsTest {
protected:
    // A single-player store (it starts its gameplay by itself) whose account has `personal` progress.
    RoomsDevice& Solo(const std::shared_ptr<GatePersonal>& personal) {
        // The base class's Add would sign in at once, but the personal progress has to be wired
        // before Login. The device still goes into _devices, because Step drives just those; the
        // reference outlives growth of the vector since each device sits behind its own pointer.
        auto& device = *_devices.emplace_back(std::make_unique<RoomsDevice>(_directory, "solo-player", _clock));
        device.Composition->TakesPersonal = true;
        // Each call hands back the test's own object, so a field the test changes after the
        // sign-in is seen by the controller at its next look.
        device.Controller->Operations().CreatePersonalAccount =
            [personal](const App::Runtime::ZadEziLobbySnapshot&) -> std::shared_ptr<IZadEziPersonalAccount> {
            return personal;
        };
        device.Controller->Login();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this helper must
        // return a device.
        EXPECT_TRUE(StepUntil([&] { return device.Controller->AccountReady(); }));
        device.Controller->SessionMode = GameSessionMode::SinglePlayer;
        return device;
    }
    static bool Logged(const RoomsDevice& device, const std::string& start) {
        // Searching backwards from position 0 can match at the very start of the line and nowhere
        // else, which makes this a prefix test.
        return std::any_of(device.Journal.begin(), device.Journal.end(),
                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }
    // For text inside an entry, such as the second line of an entry that holds a line break, which
    // the prefix test above cannot find.
    static bool LoggedAnywhere(const RoomsDevice& device, const std::string& text) {
        return std::any_of(device.Journal.begin(), device.Journal.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(ControllerGameplayGateTest, TheStoreWaitsForThePersonalProgressAndAFailedSettlementIsAskedAgain) {
    const auto personal = std::make_shared<GatePersonal>();
    auto& solo = Solo(personal);
    // Set after Solo has signed in, so the conflict is met by the gate on the way into the room
    // and not by the sign-in.
    personal->InConflict = true;  // the cloud's copy changed after the sign-in
    personal->FailNextSettlement = true;
    solo.View->Events().CreateRequested.Raise();
    // The wait runs up to 900 frames of 1/60 s, 15 s of the fake clock, and Why() adds the lobby's
    // error or flow and the journal when it runs out.
    ASSERT_TRUE(StepUntil([&] { return solo.View->PersonalDialogs.size() == 1U; })) << solo.Why();
    EXPECT_EQ(solo.View->PersonalDialogs.front(), "conflict");
    EXPECT_TRUE(Has(solo.View->BusyTexts, ZadEziApplicationController::SyncingPersonalText));
    // Half a second of frames with the question unanswered: a gate that merely delayed the load
    // would show up in the count below.
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(solo.Composition->Loads, 0) << "no store before the progress is settled";

    solo.Controller->HandlePersonalChoice(true);  // the settlement fails: logged, tipped and asked again
    // The second dialog appears because the refused settlement left InConflict set; the gate
    // returns to the question instead of opening the store or leaving the room.
    ASSERT_TRUE(StepUntil([&] { return solo.View->PersonalDialogs.size() == 2U; }));
    EXPECT_TRUE(Has(solo.View->Tips, ZadEziApplicationController::PersonalGateFailedText));
    EXPECT_TRUE(Logged(solo, "[PersonalSave] Selection failed: "));
    EXPECT_EQ(solo.Composition->Loads, 0);

    solo.Controller->HandlePersonalChoice(true);
    ASSERT_TRUE(StepUntil([&] { return solo.Composition->Loads == 1; })) << solo.Why();
    // One entry for two answers, since the refused one returned before it was recorded.
    EXPECT_EQ(personal->Settled, std::vector<bool>{true});
    EXPECT_TRUE(Has(solo.View->BusyTexts, ZadEziApplicationController::CheckingPersonalText));
    ASSERT_TRUE(StepUntil([&] { return !solo.View->Transition; }));
    EXPECT_NE(solo.Controller->RuntimeHandle(), nullptr);
}

TEST_F(ControllerGameplayGateTest, BackingOutOfThePersonalQuestionLeavesTheRoomWithTheProgressKept) {
    const auto personal = std::make_shared<GatePersonal>();
    auto& solo = Solo(personal);
    // With InConflict false, Conflict() answers nullopt, and the view writes down "unready" where
    // two differing copies would give "conflict".
    personal->IsReady = false;  // unreadable: the question without two copies
    solo.View->Events().CreateRequested.Raise();
    ASSERT_TRUE(StepUntil([&] { return solo.View->PersonalDialogs.size() == 1U; })) << solo.Why();
    EXPECT_EQ(solo.View->PersonalDialogs.front(), "unready");

    // An empty choice means backing out; true and false would pick one of the copies.
    solo.Controller->HandlePersonalChoice(std::nullopt);
    // The emptiness check also guards the back() that follows, which must not be called on an
    // empty vector.
    ASSERT_TRUE(StepUntil([&] { return solo.Controller->RuntimeHandle() == nullptr && !solo.View->Landings.empty(); }));
    EXPECT_EQ(solo.View->Landings.back(), ZadEziApplicationController::PersonalKeptText);
    EXPECT_EQ(solo.Composition->Loads, 0);
    // The runtime was bound for the room although no scene was loaded, so it still has to be
    // released, and exactly once.
    EXPECT_EQ(solo.Composition->Releases, 1);
    EXPECT_FALSE(solo.Controller->IsTransitionInProgress());
    EXPECT_TRUE(Logged(solo, "[LobbyDeparture] generation=")) << "the room was left through the departure";
}

TEST_F(ControllerGameplayGateTest, TheGateReconcilesWithTheRoomsCopyAndDoesNotAskAgainForProgressTheRoomImported) {
    const auto personal = std::make_shared<GatePersonal>();
    auto& solo = Solo(personal);
    // The key given here is the one expected back in Reconciled, which shows that the gate passes
    // on the room's own key.
    solo.Composition->PersonalCopy = ZadEziRoomPersonalCopy{Features::Personal::Shared::PersonalProgressProfile{},
                                                            "store-key", false};
    // One whole visit: create the room, let the answer deal with any question, wait for the store,
    // then leave so the next visit starts from the lobby.
    const auto enter = [&](const std::function<void()>& answer) {
        // Taken before the room is created. The visits below reset Loads to 0 first, so they wait
        // for exactly 1.
        const int loads = solo.Composition->Loads;
        solo.View->Events().CreateRequested.Raise();
        answer();
        EXPECT_TRUE(StepUntil([&] { return solo.Composition->Loads == loads + 1 && !solo.View->Transition; }))
            << solo.Why();
        solo.View->Events().ExitRequested.Raise();
        EXPECT_TRUE(StepUntil([&] { return solo.Controller->RuntimeHandle() == nullptr; }));
    };
    // The dialog count is cumulative over the test: 1 at the first question, 2 at the second. A
    // failed ASSERT in here leaves just this lambda, not the test.
    const auto asked = [&](std::size_t dialogs, const char* kind) {
        ASSERT_TRUE(StepUntil([&] { return solo.View->PersonalDialogs.size() == dialogs; })) << solo.Why();
        EXPECT_EQ(solo.View->PersonalDialogs.back(), kind);
        EXPECT_EQ(solo.Composition->Loads, 0) << "no store before the copies agree";
    };

    // The room's copy in step: the store opens without a question.
    enter([] {});
    EXPECT_EQ(personal->Reconciled, std::vector<std::string>{"store-key"});
    EXPECT_TRUE(solo.View->PersonalDialogs.empty());

    // Diverged from the room's copy: the room's question, settled with the room's copy.
    personal->RoomInStep = false;
    // Clears the first visit's key and, with the next line, its load, which the check for no store
    // before the answer would otherwise count.
    personal->Reconciled.clear();
    solo.Composition->Loads = 0;
    enter([&] {
        asked(1, "conflict");
        // Reaches ResolveRoom, which puts RoomInStep back to true, so the next visit diverges in
        // nothing and can fail by the exception alone.
        solo.Controller->HandlePersonalChoice(false);
    });
    EXPECT_EQ(personal->RoomSettled, std::vector<bool>{false});

    // A reconciliation that fails keeps the file, says so and asks again; the retry passes.
    personal->FailNextReconcile = true;
    solo.Composition->Loads = 0;
    enter([&] {
        // The reconciliation threw before setting RoomConflict, so there is no conflict to
        // describe and the question is the one without two copies.
        asked(2, "unready");
        EXPECT_TRUE(Has(solo.View->Tips, ZadEziApplicationController::PersonalGateFailedText));
        EXPECT_TRUE(Logged(solo, "[PersonalSave] Selection failed: runtime_error"));
        // Here the answer leads to a new reconciliation. ResolveRoom would throw because no
        // conflict stands, and a further failure would add a third dialog, which the count of 2 at
        // the end rules out.
        solo.Controller->HandlePersonalChoice(true);
    });

    // Progress the room already imported and holds is not reconciled or asked about again.
    personal->Reconciled.clear();
    solo.Composition->PersonalCopy->Imported = true;
    solo.Composition->HoldLoad = false;
    // Set by hand because leaving the previous room let go of the progress; together with Imported
    // it stands for a room that already has this progress.
    personal->HeldByRoom = true;
    enter([] {});
    EXPECT_TRUE(personal->Reconciled.empty());
    EXPECT_EQ(solo.View->PersonalDialogs.size(), 2U);
}

TEST_F(ControllerGameplayGateTest, TheGateBindsTheRoomsPlayerFirstSoARejoinIsAskedAboutTheCopyTheRoomHolds) {
    const auto personal = std::make_shared<GatePersonal>();
    auto& solo = Solo(personal);
    auto& composition = *solo.Composition;
    // The composition now answers no copy until BindRoomPersonal is called, and forgets the
    // binding at each ReleaseRuntime. A gate that looked before binding would find nothing to
    // compare.
    composition.CopyOnceBound = true;
    const auto enter = [&] { solo.View->Events().CreateRequested.Raise(); };
    const auto leave = [&] {
        solo.View->Events().ExitRequested.Raise();
        return StepUntil([&] { return solo.Controller->RuntimeHandle() == nullptr; });
    };

    // A fresh room holds no profile of the player: nothing to compare, the store opens as before.
    composition.PersonalCopy = ZadEziRoomPersonalCopy{std::nullopt, "store-key", false};
    enter();
    ASSERT_TRUE(StepUntil([&] { return composition.Loads == 1 && !solo.View->Transition; })) << solo.Why();
    EXPECT_EQ(personal->Reconciled, std::vector<std::string>{"store-key"});
    EXPECT_TRUE(Logged(solo, "[PersonalGate] open: the room keeps no copy of the progress"));
    ASSERT_TRUE(leave());

    // Back in a room that kept the player's progress from the earlier visit, diverged from the account's file:
    // the store shows it once bound to the room's player, and the gate asks before the store opens.
    Features::Personal::Shared::PersonalProgressProfile held;
    // The held profile must belong to the signed-in player to count as this player's earlier
    // progress.
    held.PlayerId = solo.Controller->PreparedAccount().PlayerId();
    composition.PersonalCopy = ZadEziRoomPersonalCopy{held, "store-key", false};
    personal->RoomInStep = false;
    personal->Reconciled.clear();
    // Drops the first visit's "open:" line, which would otherwise break the check that the gate
    // has not opened yet.
    solo.Journal.clear();
    const int binds = composition.RoomPersonalBinds;
    enter();
    ASSERT_TRUE(StepUntil([&] { return solo.View->PersonalDialogs.size() == 1U; })) << solo.Why();
    EXPECT_EQ(solo.View->PersonalDialogs.back(), "conflict");
    EXPECT_EQ(personal->Reconciled, std::vector<std::string>{"store-key"});
    // Asks for at least one new binding on this visit without fixing how many the controller
    // makes.
    EXPECT_GT(composition.RoomPersonalBinds, binds);
    EXPECT_FALSE(Logged(solo, "[PersonalGate] open:"));
    // Loads is not reset in this test: the 1 is the first visit's, and the store opened after the
    // answer makes it 2.
    EXPECT_EQ(composition.Loads, 1) << "no store before the copies agree";

    solo.Controller->HandlePersonalChoice(false);  // keep the room's copy
    ASSERT_TRUE(StepUntil([&] { return composition.Loads == 2 && !solo.View->Transition; })) << solo.Why();
    EXPECT_EQ(personal->RoomSettled, std::vector<bool>{false});
    EXPECT_TRUE(Logged(solo, "[PersonalGate] open: the room's copy is in step with the account's"));
}

TEST_F(ControllerGameplayGateTest, TheGameplaySceneIsAnnouncedWhenShownAndBeforeItGoesWithItsTimingLines) {
    auto& solo = Solo(std::make_shared<GatePersonal>());
    // The scene has to be registered with the engine before the room is created, so that the
    // composition's additive load can find it by this id.
    solo.Machine->Scenes().Register("StorePrototype", [](Engine::Scene) {});
    // Makes the composition load and unload a real engine scene; without it the load completes
    // with no scene and the events would have nothing valid to carry.
    solo.Composition->SceneEngine = solo.Machine.get();
    struct Seen {
        std::string Event, Scene;
        bool Loaded = false, Active = false;
    };
    std::vector<Seen> seen;
    // Builds one handler per event. The event name is captured by value because this lambda's
    // parameter is gone by the time the handler runs.
    const auto record = [&](const char* event) {
        return [&, event](Engine::Scene scene) {
            // Name, loaded and active state are read during the event, since the scene may no
            // longer exist when the test checks them.
            seen.push_back({event, scene.IsValid() ? scene.Name() : "", scene.IsValid() && scene.IsLoaded(),
                            solo.Machine->Scenes().ActiveScene() == scene});
        };
    };
    auto loaded = solo.Controller->GameplaySceneLoaded.Subscribe(record("loaded"));
    auto unloading = solo.Controller->GameplaySceneUnloading.Subscribe(record("unloading"));

    solo.View->Events().CreateRequested.Raise();
    ASSERT_TRUE(StepUntil([&] { return !seen.empty(); })) << solo.Why();
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0].Event, "loaded");
    EXPECT_EQ(seen[0].Scene, "StorePrototype");
    EXPECT_TRUE(seen[0].Loaded);
    EXPECT_TRUE(seen[0].Active) << "the gameplay scene is made the active one";
    EXPECT_TRUE(Logged(solo, "[LobbyPerformance] stage=scene_activation ms="));
    EXPECT_TRUE(Logged(solo, "[LobbyPerformance] stage=scene_bind module=RoomsComposition ms="));

    solo.View->Events().ExitRequested.Raise();
    ASSERT_TRUE(StepUntil([&] { return solo.Controller->RuntimeHandle() == nullptr; }));
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[1].Event, "unloading");
    EXPECT_EQ(seen[1].Scene, "StorePrototype");
    EXPECT_TRUE(seen[1].Loaded) << "announced before the scene goes";
    // Accepts either outcome of the unload: no scene of that name is found, or one is found that
    // is no longer loaded.
    EXPECT_FALSE(solo.Machine->Scenes().GetSceneByName("StorePrototype").IsValid() &&
                 solo.Machine->Scenes().GetSceneByName("StorePrototype").IsLoaded());
    for (const char* stage : {"scene", "network", "home"}) {
        EXPECT_TRUE(Logged(solo, "[LobbyDeparture] generation=")) << stage;
        EXPECT_TRUE(std::any_of(solo.Journal.begin(), solo.Journal.end(), [&](const std::string& line) {
            // The closing " (" matters: a search for " stage=scene" alone would also match the
            // earlier "stage=scene_activation" line.
            return line.find(std::string(" stage=") + stage + " (") != std::string::npos;
        })) << stage;
    }
    EXPECT_TRUE(std::any_of(solo.Journal.begin(), solo.Journal.end(), [](const std::string& line) {
        return line.find("result=Completed") != std::string::npos;
    }));
}

TEST_F(ControllerGameplayGateTest, ADepartureWhoseSceneNeverGoesEndsInTheRecoveryScreenForEveryLaterLeave) {
    auto& solo = Solo(std::make_shared<GatePersonal>());
    solo.View->Events().CreateRequested.Raise();
    ASSERT_TRUE(StepUntil([&] { return solo.Composition->Loads == 1 && !solo.View->Transition; })) << solo.Why();
    // Held from here, after the store has opened, so the departure is the first to wait on an
    // unload that does not end.
    solo.Composition->HoldUnload = true;

    solo.View->Events().ExitRequested.Raise();
    // The limit is 20 s of the engine's time, frames of 1/60 s.
    ASSERT_TRUE(StepUntil([&] { return solo.Controller->DepartureRequiresRestart(); }, 1500));
    ASSERT_TRUE(StepUntil([&] { return !solo.Controller->IsTransitionInProgress(); }));
    ASSERT_FALSE(solo.View->Choices.empty());
    // A copy, because the later leave appends to Choices and may move its elements; the answer
    // kept here is called at the end.
    const auto recovery = solo.View->Choices.back();
    EXPECT_EQ(recovery.Text, ZadEziApplicationController::DepartureRecoveryText);
    EXPECT_EQ(recovery.Accept, ZadEziApplicationController::QuitGameText);
    EXPECT_EQ(recovery.Decline, "");
    EXPECT_EQ(solo.View->Transition, ZadEziApplicationController::DepartureRecoveryText);
    EXPECT_TRUE(std::any_of(solo.Journal.begin(), solo.Journal.end(), [](const std::string& line) {
        return line.find("result=CleanupPending") != std::string::npos;
    }));
    EXPECT_EQ(solo.Controller->RuntimeHandle(), nullptr) << "the room is given up as it is";

    // A later leave starts no departure: the recovery screen again.
    const auto choices = solo.View->Choices.size();
    solo.View->Events().ExitRequested.Raise();
    // Checked without a frame in between: the recovery screen is shown while the leave request is
    // being handled.
    EXPECT_EQ(solo.View->Choices.size(), choices + 1);
    EXPECT_EQ(solo.View->Choices.back().Text, ZadEziApplicationController::DepartureRecoveryText);

    // The unload given up on ends at last, so the departure's wait on it lets go of it before the test ends.
    solo.Composition->HeldUnload->TrySetCanceled();
    // A few frames for whatever still waits on the cancelled unload to run to its end while the
    // device exists.
    for (int frame = 0; frame < 5; ++frame) Step();

    EXPECT_FALSE(solo.Machine->App().IsQuitRequested());
    recovery.Answer(true);
    EXPECT_TRUE(solo.Machine->App().IsQuitRequested()) << "退出游戏 quits";
}

TEST_F(ControllerGameplayGateTest, TheProgressIsHeldWhileTheStoreIsShownAndAReadyOneFollowsToTheCloudAfterLeaving) {
    const auto personal = std::make_shared<GatePersonal>();
    auto& solo = Solo(personal);
    // The ready round comes first and the same device is used for both, so the counts are compared
    // with values taken at the start of each round.
    for (const bool ready : {true, false}) {
        SCOPED_TRACE(ready ? "ready" : "not ready");
        const int before = personal->Synchronizations;
        const int loads = solo.Composition->Loads;
        solo.View->Events().CreateRequested.Raise();
        ASSERT_TRUE(StepUntil([&] { return solo.Composition->Loads == loads + 1 && !solo.View->Transition; }))
            << solo.Why();
        EXPECT_TRUE(personal->HeldByRoom);
        // Changed after the store has opened; set earlier, an unready account would be stopped at
        // the gate with a question.
        personal->IsReady = ready;
        solo.View->Events().ExitRequested.Raise();
        ASSERT_TRUE(StepUntil([&] { return solo.Controller->RuntimeHandle() == nullptr; }));
        // The synchronisation has a task of its own that may outlast the room, so the count is
        // read after that task ends.
        ASSERT_TRUE(StepUntil([&] { return solo.Controller->DepartureCloudTask().IsCompleted(); }));
        EXPECT_FALSE(personal->HeldByRoom);
        // From a count of n, the ready round ends at n + 1 and the unready one stays at n.
        EXPECT_EQ(personal->Synchronizations, before + (ready ? 1 : 0));
        personal->IsReady = true;
    }
}

TEST_F(ControllerGameplayGateTest, ADepartureWithANoticeLeavesTheRoomEvenWhenThePlayerWouldStay) {
    auto& solo = Solo(std::make_shared<GatePersonal>());
    solo.View->Events().CreateRequested.Raise();
    ASSERT_TRUE(StepUntil([&] { return solo.Composition->Loads == 1 && !solo.View->Transition; })) << solo.Why();
    solo.Composition->HoldLeave = true;

    const auto left = solo.Controller->Operations().LeaveRestrictedSession("今日可玩时长已用完。");
    // The source exists once the composition is asked to prepare for leaving, so its presence
    // shows that the departure has reached the player's choice.
    ASSERT_TRUE(StepUntil([&] { return solo.Composition->HeldLeave.has_value(); }));
    solo.Composition->HeldLeave->SetResult(false);  // "留在房间"
    ASSERT_TRUE(StepUntil([&] { return left.IsCompleted(); }));
    // The refusal to leave does not surface as a failed or cancelled task.
    EXPECT_TRUE(left.IsCompletedSuccessfully());
    EXPECT_EQ(solo.Controller->RuntimeHandle(), nullptr);
    EXPECT_EQ(solo.Composition->Releases, 1);
    EXPECT_EQ(solo.View->Landings.back(), "今日可玩时长已用完。");
}

TEST_F(ControllerGameplayGateTest, AStoreWithPersonalProgressOpensOnlyWithTheAccountsFileAndIsBoundToItInEveryRoom) {
    // Built without Solo, so CreatePersonalAccount is not replaced and the progress comes from the
    // composition's own store factory.
    auto& solo = *_devices.emplace_back(std::make_unique<RoomsDevice>(_directory, "solo-player", _clock));
    auto& controller = *solo.Controller;
    auto& composition = *solo.Composition;
    const auto enter = [&] {
        solo.View->Events().CreateRequested.Raise();
        // Waits for any load at all, so the caller has to set Loads to 0 before a second visit.
        return StepUntil([&] { return composition.Loads > 0 && !solo.View->Transition; });
    };
    const auto leave = [&] {
        solo.View->Events().ExitRequested.Raise();
        // Waits for the transition as well, so the next room is not requested while the departure
        // is still running.
        return StepUntil([&] { return controller.RuntimeHandle() == nullptr && !controller.IsTransitionInProgress(); });
    };

    // The store takes part but makes no personal file: the sign-in is not finished.
    composition.TakesPersonal = true;
    controller.Login();
    // Waits for the login to end and not for a ready account, which this attempt does not reach.
    ASSERT_TRUE(StepUntil([&] { return !controller.LoginBusy(); }));
    EXPECT_FALSE(controller.AccountReady());
    EXPECT_TRUE(Has(solo.View->Tips, ZadEziApplicationController::PersonalPreparationFailedText));

    // Signed in while the store took no part; a store that takes part then refuses to open without the account.
    composition.TakesPersonal = false;
    controller.Login();
    ASSERT_TRUE(StepUntil([&] { return controller.AccountReady(); }));
    EXPECT_EQ(controller.PersonalAccount(), nullptr);
    composition.TakesPersonal = true;
    controller.SessionMode = GameSessionMode::SinglePlayer;
    // Leaves just this attempt's lines for the wait below to find.
    solo.Journal.clear();
    solo.View->Events().CreateRequested.Raise();
    ASSERT_TRUE(StepUntil([&] { return Logged(solo, "[ZadEziLobby] Gameplay/"); })) << solo.Why();
    // The reason stands on a line of its own inside a longer entry, hence the leading line break
    // and the search that is not tied to the start.
    EXPECT_TRUE(LoggedAnywhere(solo, std::string("\n") + ZadEziApplicationController::PersonalAccountRequiredText));
    EXPECT_EQ(composition.Loads, 0);
    // The refusal leaves the player in the room, which must still be left in the normal way before
    // the next one.
    ASSERT_TRUE(leave()) << solo.Why();

    // With the store's file: made once, in the account's "PersonalProgress" folder, and bound in each room.
    composition.MakePersonalStore = [](const std::filesystem::path& directory, const std::string& owner,
                                       const std::string& playerId) {
        std::filesystem::create_directories(directory);
        return Testing::PersonalFileOf(directory, owner, playerId);
    };
    // The unfinished sign-in also wrote down a folder, since the composition records the request
    // before answering with no file; left in, it would spoil the count of one.
    composition.PersonalDirectories.clear();
    for (int room = 0; room < 2; ++room) {
        SCOPED_TRACE(room);
        composition.Loads = 0;
        const auto binds = composition.BoundPersonal.size();
        ASSERT_TRUE(enter()) << solo.Why();
        EXPECT_GT(composition.BoundPersonal.size(), binds) << "bound again in the room's runtime generation";
        ASSERT_TRUE(leave());
    }
    const auto account = controller.PreparedAccount().Account();
    ASSERT_TRUE(account.has_value());
    // Two rooms, one request: the second room reuses the service made for the first.
    ASSERT_EQ(composition.PersonalDirectories.size(), 1U) << "one file per account and player";
    // The expected folder is a sibling of the account's wardrobe folder: its last part is dropped
    // and "PersonalProgress" put in its place.
    EXPECT_EQ(composition.PersonalDirectories.front(),
              controller.Online().Saves().PersonalWardrobeDirectory(solo.Data.Path(), account->OpenId()).parent_path() /
                  "PersonalProgress");
    ASSERT_NE(controller.PersonalAccount(), nullptr);
    const auto service = controller.PersonalAccount()->ProgressService();
    ASSERT_NE(service, nullptr);
    // Compares the shared pointers themselves, so each binding must carry the same service object
    // and not an equal one. The growth checked in each room keeps the list from being empty, which
    // would pass trivially.
    EXPECT_TRUE(std::all_of(composition.BoundPersonal.begin(), composition.BoundPersonal.end(),
                            [&](const auto& bound) { return bound == service; }));
    EXPECT_EQ(service->Store().PlayerId(), controller.PreparedAccount().PlayerId());
    // PersonalCopy was left unset in this test, so the room answers with no copy at all and the
    // gate opens without a question.
    EXPECT_TRUE(Logged(solo, "[PersonalGate] open: the room keeps no copy of the progress"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
