/*
 * Exercises the controller that joins the store-day view to the store-day client, using a fake
 * client and a view built from its template under a test UI root. Control runs both ways: a click
 * or a raised OpenRequested ends up in the fake's Intents, while snapshots, openings and command
 * results pushed through the fake come back as view text. SetUp fills the client's state before
 * Create runs, because the controller already renders while it is being constructed. The tests
 * then assert on the texts, the button and the pending flag.
 */
#include "features/store_day/hud/door/store_day_scene_controller.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "core/protocol/command_messages.hpp"
#include "features/store_day/hud/door/fake_store_day_client_for_tests.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {
namespace {

using Pellowick::Client::Entry::ClientCommandResultNotification;
using Shared::StoreDayPhase;
using Testing::FakeStoreDayClient;

// Fills in just the type, schema, status and reason, which are the values the rejection test
// varies; the rest of the notification keeps its defaults.
ClientCommandResultNotification Result(std::uint16_t type, std::uint16_t schema,
                                       Networking::Protocol::CommandResultStatus status, std::string reason) {
    ClientCommandResultNotification notification;
    notification.Command.CommandTypeId = type;
    notification.Command.CommandSchemaVersion = schema;
    notification.Result.Status = status;
    notification.Result.Reason = std::move(reason);
    return notification;
}

class StoreDaySceneControllerTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        Initialize({std::make_shared<Ui::UiViewCatalog>(
            "StoreDay", std::vector<Ui::UiViewCatalog::Entry>{{StoreDayHudViewTemplate()}})});
        // Day 0 stands for a store that has never opened; the first test expects it to be shown as
        // day 1.
        _client->SetState(StoreDayPhase::Preparation, false, 0);
    }

    // Replaces any earlier controller and refreshes _view, so the helpers below read the view of
    // the current one.
    void Create(bool canOpen = true) {
        _controller = std::make_unique<StoreDaySceneController>(_client, _root, canOpen);
        _view = _controller->View();
    }

    std::string Day() const { return _view->DayText()->Text(); }
    std::string State() const { return _view->StateText()->Text(); }
    std::string Traffic() const { return _view->TrafficText()->Text(); }
    std::string Label() const { return _view->OpenButtonText()->Text(); }
    Engine::Button& OpenButton() const { return *_view->OpenButton(); }

    // Shared with the controller, so a test can keep pushing events and reading Intents after
    // Create.
    std::shared_ptr<FakeStoreDayClient> _client = std::make_shared<FakeStoreDayClient>();
    std::unique_ptr<StoreDaySceneController> _controller;
    // Borrowed from the controller and null until Create; the helpers above dereference it
    // unchecked.
    StoreDayHudView* _view = nullptr;
};

TEST_F(StoreDaySceneControllerTest, RendersTheDayBeforeTheFirstOpening) {
    Create();
    ASSERT_NE(_view, nullptr);
    EXPECT_TRUE(_view->IsOpen());
    EXPECT_EQ(Day(), "第 1 天");
    EXPECT_EQ(Traffic(), "等待房主开店");
    EXPECT_EQ(State(), "准备营业");
    EXPECT_EQ(Label(), "开店营业");
    EXPECT_TRUE(OpenButton().Object().ActiveSelf());
    EXPECT_TRUE(OpenButton().Interactable());
}

TEST_F(StoreDaySceneControllerTest, RendersEveryPhase) {
    Create();
    // These are plain field writes that notify nobody; the ApplySnapshot call in the loop is what
    // brings them to the screen.
    _client->State.DayNumber = 3;
    _client->State.PlannedArrivals = 40;
    _client->State.EnteredCustomers = 12;
    struct Case {
        StoreDayPhase Phase;
        bool Paused;
        const char* State;
        bool ShowsButton;
        const char* Label;
    };
    // An open but paused store is the one row that shows the button, with the resume label. The
    // label is checked on the hidden rows too, so a resume text left over from the paused row
    // would fail the next one. The value 9 covers a phase the controller does not recognise.
    for (const Case& c : {Case{StoreDayPhase::Open, false, "营业中", false, "开店营业"},
                          Case{StoreDayPhase::Open, true, "暂停营业（时间继续）", true, "恢复营业"},
                          Case{StoreDayPhase::Closing, false, "收尾中", false, "开店营业"},
                          Case{StoreDayPhase::Completed, false, "今日营业结束", false, "开店营业"},
                          Case{static_cast<StoreDayPhase>(9), false, "状态未知", false, "开店营业"}}) {
        _client->ApplySnapshot(c.Phase, c.Paused);
        EXPECT_EQ(State(), c.State);
        EXPECT_EQ(OpenButton().Object().ActiveSelf(), c.ShowsButton) << c.State;
        EXPECT_EQ(Label(), c.Label);
        EXPECT_EQ(Day(), "第 3 天");
        EXPECT_EQ(Traffic(), "计划 40 人 · 已进店 12 人");
    }
}

TEST_F(StoreDaySceneControllerTest, PressingOpenSendsOneRequestUntilTheStoreDayChanges) {
    Create();
    ASSERT_TRUE(_driver.Click(OpenButton()));
    // Must be an ASSERT: the next lines index Intents[0], which would be out of range on an empty
    // list.
    ASSERT_EQ(_client->Intents.size(), 1u);
    EXPECT_TRUE(_client->Intents[0].Open);
    EXPECT_EQ(_client->Intents[0].RequestId.size(), 32u);
    EXPECT_TRUE(_controller->IsRequestPending());
    EXPECT_EQ(State(), "开店请求已发送…");
    EXPECT_FALSE(OpenButton().Interactable());
    // Raising the event directly bypasses the disabled button, so this reaches the controller's
    // own guard against a second request.
    _view->OpenRequested().Raise();  // pending: ignored
    EXPECT_EQ(_client->Intents.size(), 1u);

    _client->ApplyOpened();
    EXPECT_FALSE(_controller->IsRequestPending());
    EXPECT_EQ(State(), "营业中");
    _view->OpenRequested().Raise();  // wrong phase: ignored
    EXPECT_EQ(_client->Intents.size(), 1u);
}

TEST_F(StoreDaySceneControllerTest, AFailedSubmissionAndARejectionAreShown) {
    Create();
    // Makes the fake refuse the submission. The controller must not stay pending then, or the
    // retry below would be ignored.
    _client->Accept = false;
    _view->OpenRequested().Raise();
    EXPECT_FALSE(_controller->IsRequestPending());
    EXPECT_EQ(State(), "当前无法提交开店请求，请稍后重试。");

    _client->Accept = true;
    _view->OpenRequested().Raise();
    ASSERT_TRUE(_controller->IsRequestPending());
    using Networking::Protocol::CommandResultStatus;
    // Each of these three results differs from the matching one in a single value: the type, the
    // schema, then the status. None may end the pending request.
    _client->Complete(Result(231, 13, CommandResultStatus::Rejected, "别的命令"));
    _client->Complete(Result(230, 12, CommandResultStatus::Rejected, "旧版本"));
    _client->Complete(Result(230, 13, CommandResultStatus::Accepted, ""));
    EXPECT_TRUE(_controller->IsRequestPending()) << "only a rejected open request of schema 13 counts";
    _client->Complete(Result(230, 13, CommandResultStatus::Rejected, "店铺尚未就绪"));
    EXPECT_FALSE(_controller->IsRequestPending());
    EXPECT_EQ(State(), "店铺尚未就绪");
    // A blank reason is replaced by the fallback text, and the rejection is shown even though no
    // request is pending any more.
    _client->Complete(Result(230, 13, CommandResultStatus::Rejected, " "));
    EXPECT_EQ(State(), "开店请求被拒绝，请确认当前营业状态。");
    // The next snapshot replaces the rejection message with the ordinary phase text.
    _client->ApplySnapshot(StoreDayPhase::Preparation, false);
    EXPECT_EQ(State(), "准备营业");
}

TEST_F(StoreDaySceneControllerTest, WithoutPermissionTheButtonWaitsForTheHost) {
    Create(false);
    EXPECT_EQ(Label(), "等待房主开店");
    EXPECT_FALSE(OpenButton().Interactable());
    // The event is raised past the disabled button, so the permission has to be enforced by the
    // controller as well as by the view.
    _view->OpenRequested().Raise();
    EXPECT_TRUE(_client->Intents.empty());
}

TEST_F(StoreDaySceneControllerTest, DisposeStopsListeningAndArgumentsAreChecked) {
    Create();
    _controller->Dispose();
    // The second call checks that disposing twice is harmless.
    _controller->Dispose();
    EXPECT_EQ(_client->SnapshotApplied().SubscriberCount(), 0u);
    EXPECT_EQ(_client->CommandCompleted().SubscriberCount(), 0u);
    _view->OpenRequested().Raise();
    EXPECT_TRUE(_client->Intents.empty());

    try {
        StoreDaySceneController controller(nullptr, _root, true);
        // FAIL returns from the test when the constructor does not throw. The try block is used
        // instead of EXPECT_THROW so that the parameter name can be read from the error.
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "client");
    }
    try {
        StoreDaySceneController controller(_client, nullptr, true);
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "uiRoot");
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
