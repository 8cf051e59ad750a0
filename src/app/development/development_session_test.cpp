// The guest's command line and the two session modules over a scripted router.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/development/development_session_modules.hpp"
#include "app/development/interactive_guest_launch_arguments.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/lifecycle/runtime_tick_context.hpp"

namespace Quorvane::Pellowick::App::Development {
namespace {

using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeTickContext;
using Networking::Multiplayer::NetworkSessionState;

// Checks the parser at its edges: a valid command line first, then copies of it with one switch
// changed or removed, then repeated switches.
TEST(InteractiveGuestLaunchArgumentsTest, EverySwitchIsRequiredWithinItsRange) {
    // The order matters: the cases below address these switches by index, 0 for the guest flag, 1
    // for the player id, 2 for the port and 3 for the guest count.
    const std::vector<std::string> valid = {"--pwk-local-guest", "--pwk-player-id=guest-1", "--pwk-port=7777",
                                            "--pwk-guest-count=2"};
    const auto parsed = InteractiveGuestLaunchArguments::TryParse(valid);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->PlayerId, "guest-1");
    EXPECT_EQ(parsed->Port, 7777);
    EXPECT_EQ(parsed->GuestCount, 2);
    // The roster starts with the host id passed in and adds one numbered id per guest, so a guest
    // count of 2 gives three players.
    EXPECT_EQ(parsed->RoomPlayers("host"), (std::vector<std::string>{"host", "guest-1", "guest-2"}));

    struct Case {
        std::size_t Replaced;           // which switch of `valid` the case changes
        std::optional<std::string> By;  // none: left out
        bool Parses;
    };
    // The rows pin both ends of each range: ports 1024 to 65535 and guest counts 1 to 3 parse, and
    // their outer neighbours 1023, 65536, 0 and 4 do not. A blank player id, trailing letters
    // after a port and a value on the bare guest flag are refused too.
    const std::vector<Case> cases = {
        {0, std::nullopt, false},          {1, std::nullopt, false},
        {1, "--pwk-player-id=", false},    {1, "--pwk-player-id=  ", false},
        {2, std::nullopt, false},          {2, "--pwk-port=1023", false},
        {2, "--pwk-port=1024", true},      {2, "--pwk-port=65535", true},
        {2, "--pwk-port=65536", false},    {2, "--pwk-port=77x", false},
        {3, std::nullopt, false},          {3, "--pwk-guest-count=0", false},
        {3, "--pwk-guest-count=1", true},  {3, "--pwk-guest-count=3", true},
        {3, "--pwk-guest-count=4", false}, {0, "--pwk-local-guest=yes", false},
    };
    for (const Case& row : cases) {
        // Each row edits a fresh copy, so one case cannot affect the next.
        auto arguments = valid;
        if (row.By) {
            arguments[row.Replaced] = *row.By;
        } else {
            // Erasing shortens the list, which tests a missing switch; an empty string left in its
            // place would test an unknown argument instead.
            arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(row.Replaced));
        }
        EXPECT_EQ(InteractiveGuestLaunchArguments::TryParse(arguments).has_value(), row.Parses)
            << (row.By ? *row.By : "without " + valid[row.Replaced]);
    }

    // Later occurrences override earlier ones, a bad later value included.
    auto repeated = valid;
    repeated.push_back("--pwk-port=8000");
    EXPECT_EQ(InteractiveGuestLaunchArguments::TryParse(repeated)->Port, 8000);
    // The list now holds ports 7777, 8000 and 80. The last one decides and is out of range, so
    // parsing fails instead of falling back to 8000.
    repeated.push_back("--pwk-port=80");
    EXPECT_FALSE(InteractiveGuestLaunchArguments::TryParse(repeated).has_value());
}

// A router whose answers are plain fields that a test changes between ticks. It records each start
// request, refused ones included, so tests can count how often a module asked.
class ScriptedRouter final : public IDevelopmentSessionRouter {
public:
    NetworkSessionState State = NetworkSessionState::Lobby;
    bool Accept = true;
    bool Started = false;
    std::string Scene;
    std::vector<std::string> StartRequests;

    NetworkSessionState SessionState() const override { return State; }
    bool TryStartGameplay(const std::string& sceneId, std::string& reason) override {
        StartRequests.push_back(sceneId);
        // The reason is written only on refusal, as the interface promises; an accepted request
        // leaves the caller's string as it was.
        if (!Accept) reason = "not now";
        return Accept;
    }
    bool ClientGameplayStarted() const override { return Started; }
    std::string GameplaySceneId() const override { return Scene; }
};

// A module over its router with what it raised.
template <class Module>
struct ModuleFixture {
    // Shared with the module through Bind, so a field changed here is what the module reads at its
    // next tick.
    std::shared_ptr<ScriptedRouter> Router = std::make_shared<ScriptedRouter>();
    Module Watched{GameplaySceneId};
    std::vector<std::string> Ready;
    std::vector<std::string> Failed;
    // The subscriptions are declared last and so destroyed first, before the vectors their
    // handlers write to and the module that raises the events.
    Foundation::Subscription ReadySubscription;
    Foundation::Subscription FailedSubscription;

    // Binds and subscribes before initialization, because a later Bind throws and an event raised
    // earlier would be missed. The handlers capture this, so a fixture must stay where it was
    // built. Neither lifecycle task is awaited; the ticks that follow count on both steps being
    // done when the calls return.
    explicit ModuleFixture(bool bind = true) {
        if (bind) Watched.Bind(Router);
        ReadySubscription = Watched.GameplayReady().Subscribe([this](const std::string& id) { Ready.push_back(id); });
        // Only the offline module has LaunchFailed. In this template the branch is dropped for the
        // guest module, which would not compile with it; its Failed list stays empty.
        if constexpr (std::is_same_v<Module, OfflineDevelopmentSessionModule>) {
            FailedSubscription =
                Watched.LaunchFailed().Subscribe([this](const std::string& why) { Failed.push_back(why); });
        }
        (void)Watched.InitializeAsync({});
        (void)Watched.StartAsync({});
    }
    // Ticks in Diagnostics, the one phase both modules register for.
    void Tick(int times = 1) {
        for (int i = 0; i < times; ++i)
            Watched.Tick(RuntimePhase::Diagnostics, RuntimeTickContext(0, 0, 1.0 / 60.0, 0.0, false, 0.0));
    }
};

TEST(DevelopmentSessionModuleTest, IdsPhasesAndBindRules) {
    OfflineDevelopmentSessionModule offline(GameplaySceneId);
    InteractiveGuestSessionModule guest(GameplaySceneId);
    EXPECT_EQ(offline.ModuleId(), "development.offline-session");
    EXPECT_EQ(guest.ModuleId(), "development.interactive-guest-session");
    // Both modules must declare the router module as a dependency, since they read its state while
    // ticking.
    for (const Foundation::Lifecycle::RuntimeModuleBase* module :
         std::vector<const Foundation::Lifecycle::RuntimeModuleBase*>{&offline, &guest}) {
        EXPECT_EQ(module->TickPhases(), Foundation::Lifecycle::RuntimePhaseMask::Diagnostics);
        EXPECT_EQ(module->Dependencies(), std::vector<std::string>{"runtime.multiplayer-router"});
    }
    try {
        // The id holds two spaces rather than nothing, so this checks that blank counts as
        // missing.
        OfflineDevelopmentSessionModule blank("  ");
        ADD_FAILURE() << "a blank scene id was accepted";
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_STREQ(error.what(), "A development gameplay scene ID is required.");
        EXPECT_EQ(error.ParamName(), "sceneId");
    }
    try {
        offline.Bind(std::shared_ptr<IDevelopmentSessionRouter>());
        ADD_FAILURE() << "a null router was accepted";
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "router");
    }
    // The cast selects the raw pointer overload; the offline module above was given an empty
    // shared pointer, so the two null checks cover both forms of Bind.
    EXPECT_THROW(guest.Bind(static_cast<Networking::Multiplayer::MultiplayerSessionRouter*>(nullptr)),
                 Foundation::ArgumentNullError);

    // Once initialised, too late.
    ModuleFixture<OfflineDevelopmentSessionModule> started;
    // The fixtures have already been initialized and started, so binding even the same router
    // again must throw, each module with its own message.
    ModuleFixture<InteractiveGuestSessionModule> guestStarted;
    try {
        started.Watched.Bind(started.Router);
        ADD_FAILURE() << "a late bind was accepted";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Bind the development session before runtime initialization.");
    }
    try {
        guestStarted.Watched.Bind(guestStarted.Router);
        ADD_FAILURE() << "a late guest bind was accepted";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Bind the guest session before initialization.");
    }
}

// Walks the host through lobby, refusal, acceptance and gameplay start, counting requests at each
// stage.
TEST(DevelopmentSessionModuleTest, OfflineModuleStartsGameplayOnceReadyAndRaisesOneEvent) {
    ModuleFixture<OfflineDevelopmentSessionModule> fixture;
    fixture.Tick(2);
    EXPECT_TRUE(fixture.Router->StartRequests.empty()) << "asked before Ready";
    fixture.Router->State = NetworkSessionState::Ready;
    fixture.Router->Accept = false;
    fixture.Tick(2);
    // Two refused ticks make two requests: a refusal does not mark the start as requested.
    EXPECT_EQ(fixture.Router->StartRequests.size(), 2U) << "a refusal is asked again";
    fixture.Router->Accept = true;
    // Three more ticks add a single request, bringing the total to 3, because an accepted start is
    // not repeated. Acceptance alone raises nothing; the module waits for ClientGameplayStarted.
    fixture.Tick(3);
    EXPECT_EQ(fixture.Router->StartRequests.size(), 3U);
    EXPECT_TRUE(fixture.Ready.empty());
    fixture.Router->Started = true;
    fixture.Router->Scene = GameplaySceneId;
    // The condition holds on three ticks, yet the event must arrive once.
    fixture.Tick(3);
    EXPECT_EQ(fixture.Ready, std::vector<std::string>{GameplaySceneId});
    EXPECT_TRUE(fixture.Failed.empty());
}

TEST(DevelopmentSessionModuleTest, OfflineModuleFailsOnceWithoutRouterOrInAnotherScene) {
    // Passing false skips Bind, so the module finds no router when it ticks; three ticks must
    // still report one failure.
    ModuleFixture<OfflineDevelopmentSessionModule> unbound(false);
    unbound.Tick(3);
    EXPECT_EQ(unbound.Failed,
              std::vector<std::string>{"Offline development session was not bound to the multiplayer router."});

    ModuleFixture<OfflineDevelopmentSessionModule> elsewhere;
    elsewhere.Router->State = NetworkSessionState::Ready;
    // This tick makes the accepted start request, so the wrong scene shows up after a normal
    // launch.
    elsewhere.Tick();
    elsewhere.Router->Started = true;
    elsewhere.Router->Scene = "Lobby";
    elsewhere.Tick(3);
    // The right scene now appears, but a failure is final: no GameplayReady may follow it.
    elsewhere.Router->Scene = GameplaySceneId;
    elsewhere.Tick(2);
    EXPECT_EQ(elsewhere.Failed,
              std::vector<std::string>{"Offline development received unexpected gameplay scene 'Lobby'."});
    EXPECT_TRUE(elsewhere.Ready.empty()) << "nothing after the failure";
}

// Unlike the host, a guest in another scene reports no failure and keeps waiting until its own
// scene starts.
TEST(DevelopmentSessionModuleTest, GuestModuleRaisesOnceInItsSceneAndDisposalForgetsSubscribers) {
    ModuleFixture<InteractiveGuestSessionModule> fixture;
    fixture.Router->Started = true;
    fixture.Router->Scene = "Lobby";
    fixture.Tick(2);
    EXPECT_TRUE(fixture.Ready.empty());
    fixture.Router->Scene = GameplaySceneId;
    fixture.Tick(3);
    EXPECT_EQ(fixture.Ready, std::vector<std::string>{GameplaySceneId});
    EXPECT_TRUE(fixture.Router->StartRequests.empty()) << "a guest never starts gameplay";
    // Stopped first, then disposed. The fixture still holds its subscription here, so the empty
    // subscriber list comes from the module's disposal, not from a released handler.
    fixture.Watched.Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
    fixture.Watched.Dispose();
    EXPECT_FALSE(fixture.Watched.GameplayReady().HasSubscribers());
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Development
