/*
 * Binds the GM bootstrap to a real UI root and a hosted room, once as a release build and once as
 * a development build. The release case checks that the public calls do nothing and that the
 * host's result count stays the same. The development case follows one path from the launcher's
 * click through the panel to the host's refusal and the tip it causes, then leaves the store,
 * opens the network monitor and releases the binding. The fixture's `inStore` and `samples` let a
 * test change the client entry and count the monitor's reads.
 */
#include "features/social/gm/ui/gm_panel_bootstrap.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/error_message_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "features/social/gm/ui/gm_panel_view.hpp"
#include "features/social/pressure/ui/network_pressure_view.hpp"
#include "features/social/testing/social_room_for_tests.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm::UI {
namespace {

using Pressure::UI::NetworkPressureView;

class GmPanelBootstrapTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        // Registers just the tip queue, so the GM views can come from nowhere but Bind.
        Initialize({std::make_shared<Ui::UiViewCatalog>(
            "Tips", std::vector<Ui::UiViewCatalog::Entry>{{Ui::UiSceneBuilders::TipQueueViewTemplate(), true}})});
        room.StartHost();
    }

    // Leaves RequestId and SpecialEvent empty: Bind supplies random ids, and there is no special
    // event state.
    GmPanelBootstrap::Context Context() {
        GmPanelBootstrap::Context context;
        context.UiRoot = _root;
        // Reads `inStore` at each call, so a test can leave the store while the binding lasts.
        context.EventClient = [this]() -> ClientCore::Entry::ClientEntry* {
            return inStore ? &room.Host().Client() : nullptr;
        };
        context.IsHost = [] { return true; };
        context.Dispatcher = &room.Bench.Dispatcher();
        context.Sample = [this] {
            ++samples;
            Pressure::NetworkPressureSample sample;
            sample.Connection = "房主 · 本机";
            return sample;
        };
        context.QueueCapacity = 64;
        return context;
    }
    // Steps ten frames of 0.1, one second in all, so that a queued tip is on show, then clears the
    // queue so that the next call does not see it again.
    std::vector<std::string> Tips() {
        StepFrames(10, 0.1);
        Ui::UiTipQueueView* tips = nullptr;
        if (!_root->TryGet(tips)) {
            return {};
        }
        auto texts = tips->VisibleTexts();
        tips->Clear();
        return texts;
    }
    // An unknown id records a failure and gives null.
    std::shared_ptr<const GmAction> Action(GmPanelBootstrap& bootstrap, std::string_view id) {
        for (const auto& action : bootstrap.Controller()->Registry()->GetActions()) {
            if (action->Id() == id) {
                return action;
            }
        }
        ADD_FAILURE() << "no action " << id;
        return nullptr;
    }

    Testing::SocialRouterRoom room;
    bool inStore = true;
    int samples = 0;
};

TEST_F(GmPanelBootstrapTest, AReleaseBuildBindsNothingAndSendsNothing) {
    GmPanelBootstrap bootstrap;
    bootstrap.Bind(Context(), false);
    ASSERT_NE(bootstrap.Controller(), nullptr);
    EXPECT_EQ(bootstrap.Controller()->Registry(), nullptr);
    EXPECT_EQ(_root->Find(typeid(GmLauncherView)), nullptr);
    EXPECT_THROW(_root->Show<GmPanelView>(), Foundation::KeyNotFoundError) << "no GM view is even registered";
    // None of these three calls may throw or show a view without a registry.
    bootstrap.OpenPanel();
    bootstrap.OpenNetworkPressure();
    bootstrap.TickDiagnostics(5.0);
    EXPECT_EQ(samples, 0);
    const auto results = room.Host().Results.size();
    const auto grant = bootstrap.Controller()->GrantCurrencyAsync(Economy::Shared::EconomyCurrencyId::Primary, "5");
    EXPECT_EQ(Foundation::Testing::MessageOf([&] { grant.Result(); }), GmPanelController::ReleaseRefusal);
    // Gives a command sent by mistake time to arrive before the results are counted again.
    room.StepFor(0.5);
    EXPECT_EQ(room.Host().Results.size(), results) << "nothing reached the host";
}

TEST_F(GmPanelBootstrapTest, ADevelopmentBuildShowsTheLauncherAndTheHostAnswers) {
    GmPanelBootstrap bootstrap;
    bootstrap.Bind(Context(), true);
    auto* launcher = static_cast<GmLauncherView*>(_root->Find(typeid(GmLauncherView)));
    ASSERT_NE(launcher, nullptr);
    EXPECT_TRUE(launcher->IsOpen());
    ASSERT_TRUE(_driver.Click(*launcher->OpenButton()));
    GmPanelView* panel = nullptr;
    ASSERT_TRUE(_root->TryGet(panel));
    EXPECT_TRUE(panel->IsOpen());
    EXPECT_EQ(panel->Registry(), bootstrap.Controller()->Registry());
    // An empty reason means that each guard passed: in the store, synchronised and on the host.
    EXPECT_EQ(Action(bootstrap, "claw.restock")->UnavailableReason(), "");

    // The restock goes to the host through the client entry; this host has no claw handler and says so.
    auto run = panel->ExecuteAsync(Action(bootstrap, "claw.restock"), false, std::nullopt);
    // The run waits for the host's answer, so the room has to be stepped until the coroutine ends.
    ASSERT_TRUE(room.StepUntil([&] { return run.IsCompleted(); }));
    ASSERT_FALSE(room.Host().Results.empty());
    const auto& answer = room.Host().Results.back();
    EXPECT_EQ(answer.Command.CommandTypeId, 298);
    EXPECT_EQ(answer.Result.Status, Networking::Protocol::CommandResultStatus::Rejected);
    // A refusal reaches the tip word for word; other errors would show a general text with the
    // error's type name.
    EXPECT_EQ(Tips(), std::vector<std::string>{answer.Result.Reason});
    EXPECT_FALSE(bootstrap.Controller()->ClawUnlimitedEnabled());

    // Out of the store every command explains itself and sends nothing.
    inStore = false;
    // The guard is evaluated at the call, so the same registered action changes its answer without
    // a new binding.
    EXPECT_EQ(Action(bootstrap, "claw.restock")->UnavailableReason(), "请先进入店铺。");
    EXPECT_EQ(Action(bootstrap, "economy.grant.Primary")->UnavailableReason(), "请先进入店铺。");
    inStore = true;

    // The network monitor replaces the panel and samples once a second.
    auto open = panel->ExecuteAsync(Action(bootstrap, "diagnostics.network"), false, std::nullopt);
    // Opening the monitor sends no command, so the run ends at once without stepping the room.
    EXPECT_TRUE(open.IsCompleted());
    EXPECT_FALSE(panel->IsOpen());
    NetworkPressureView* monitor = nullptr;
    ASSERT_TRUE(_root->TryGet(monitor));
    EXPECT_TRUE(monitor->IsOpen());
    for (const double now : {10.0, 10.5, 11.0}) {
        bootstrap.TickDiagnostics(now);
    }
    // The ticks at 10.0 and 11.0 sample; the one at 10.5 falls inside the second.
    EXPECT_EQ(samples, 2);
    EXPECT_EQ(monitor->Object().FindChild("Card/Connection")->GetComponent<Engine::TextLabel>()->Text(),
              "房主 · 本机");

    // Closing does not destroy the views, so they can still be asked below. The destructor's own
    // Release then finds no controller and returns.
    bootstrap.Release();
    EXPECT_FALSE(monitor->IsOpen());
    EXPECT_FALSE(launcher->IsOpen());
    EXPECT_EQ(bootstrap.Controller(), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Social::Gm::UI
