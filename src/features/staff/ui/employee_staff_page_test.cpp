// The staff page over a hand-fed roster: cards, rows growing with the roster, the one pending request and its
// result, and the training panel from opening to the landed level.

#include "features/staff/ui/employee_staff_page.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/ui_fixture_for_tests.hpp"
#include "features/staff/ui/employee_staff_page_template.hpp"
#include "features/staff/ui/staff_ui_fixture_for_tests.hpp"
#include "presentation/ui/widgets/ui_button_feedback.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::UI {
namespace {

using Shared::EmployeeAction;
using Shared::EmployeeRole;
using Shared::EmployeeSnapshot;
using Shared::EmployeeState;
namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;

// Drives a real page built by the template. Requests and tips land in vectors, and the lambdas
// read level and accept from the fixture at call time, so a test can change either one after Bind.
class EmployeeStaffPageTest : public Engine::Testing::UiTest {
protected:
    // The page is built but left unbound, so that a test can choose its inputs and whether a
    // roster exists before binding.
    void SetUp() override {
        UiTest::SetUp();
        page = &BuildEmployeeStaffPage(CanvasObject());
    }

    // Gives ids such as "employee.1" for number 1. Any role other than Cashier gets the restocker
    // definition, so pass just these two roles unless the definition does not matter.
    EmployeeState Employee(int number, EmployeeRole role) {
        auto e = Testing::Member(role);
        e.Id = "employee." + std::to_string(number);
        e.DefinitionId = role == EmployeeRole::Cashier ? "employee.cashier" : "employee.restocker";
        return e;
    }

    // Publishes a roster the way the client receives it, as JSON staged and then committed. The
    // revision goes up with each call, so a later roster counts as newer than the one before.
    void Mirror(std::vector<EmployeeState> employees) {
        EmployeeSnapshot roster;
        roster.Revision = ++revision;
        roster.NextNumber = 100;
        roster.Employees = std::move(employees);
        replica->Stage(RecordJson::Write(roster))->Commit();
    }

    void Bind() {
        EmployeeStaffPageInputs in;
        in.Replica = replica;
        // The request is recorded before the answer is given, so sent also grows when accept is
        // false.
        in.Submit = [this](const Shared::EmployeeRequest& request) {
            sent.push_back(request);
            return accept;
        };
        in.Rules = Testing::Rules();
        in.Growth = growth;
        // ProgressReady is left unset in these inputs, which TrainingBlockReason takes as no need
        // to wait.
        in.StoreLevel = [this] { return level; };
        in.Balance = [] { return std::int64_t{10'000'000}; };
        in.CanTrain = [] { return true; };
        in.ServerTime = [] { return std::int64_t{1}; };
        // The text arrives as a view, so it is copied into a string that can be checked after the
        // call.
        in.Tip = [this](std::string_view text, StaffTipKind kind) { tips.emplace_back(std::string(text), kind); };
        page->Bind(std::move(in));
    }

    // Wraps the request itself as the command's payload, which lets the page compare its RequestId
    // with the pending one.
    Pellowick::Client::Entry::ClientCommandResultNotification Result(const Shared::EmployeeRequest& request,
                                                                     bool accepted, std::string reason = {}) {
        Pellowick::Client::Entry::ClientCommandResultNotification n;
        n.Command.CommandTypeId = 260;
        n.Command.Payload = RecordJson::Write(request);
        n.Result.Status = accepted ? Networking::Protocol::CommandResultStatus::Accepted
                                   : Networking::Protocol::CommandResultStatus::Rejected;
        n.Result.Reason = std::move(reason);
        return n;
    }

    // Looks a card up by role, so tests do not depend on card order. A missing role throws and
    // fails the test instead of handing back a dangling reference.
    const EmployeeCardParts& Card(EmployeeRole role) const {
        for (const auto& card : page->Parts().Cards) {
            if (card.Role == role) {
                return card;
            }
        }
        throw std::runtime_error("no card");
    }

    EmployeeStaffPage* page = nullptr;
    std::shared_ptr<EmployeeReplica> replica = EmployeeReplica::Create();
    std::shared_ptr<const Shared::EmployeeGrowthRules> growth =
        std::make_shared<Shared::EmployeeGrowthRules>(Testing::Growth());
    std::vector<Shared::EmployeeRequest> sent;
    std::vector<std::pair<std::string, StaffTipKind>> tips;
    std::uint32_t revision = 0;
    // High enough to unlock the roles the tests hire; tests of locked roles set it to 0.
    std::int32_t level = 9;
    bool accept = true;
};

// Follows one hire through sending, a stranger's result, its own rejection and a failed submit,
// checking at each stage whether the page is free for another request.
TEST_F(EmployeeStaffPageTest, AHireIsOnePendingRequestUntilItsResultComes) {
    Mirror({});
    Bind();
    const auto& cashier = Card(EmployeeRole::Cashier);
    EXPECT_EQ(cashier.Wage->Text(), "日工资  ¥123.4");
    EXPECT_EQ(cashier.Price->Text(), "招聘费  ¥1500");
    EXPECT_EQ(cashier.HireLabel->Text(), "招聘");
    EXPECT_EQ(Card(EmployeeRole::Picker).HireLabel->Text(), "前往福利");
    EXPECT_TRUE(page->Parts().Empty->ActiveSelf());

    cashier.Hire->Press();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Action, EmployeeAction::Hire);
    EXPECT_EQ(sent[0].Role, EmployeeRole::Cashier);
    EXPECT_EQ(sent[0].RequestId.size(), 32u);
    EXPECT_EQ(page->Parts().Notice->Text(), "正在确认…");
    // One pending request blocks the other cards as well, and pressing a disabled button must send
    // nothing.
    EXPECT_FALSE(Card(EmployeeRole::Restocker).Hire->Interactable());
    Card(EmployeeRole::Restocker).Hire->Press();
    EXPECT_EQ(sent.size(), 1u);

    auto other = sent[0];
    // Same length and content as the real request, so the id's value is the sole difference that
    // can make the page ignore the result.
    other.RequestId = std::string(32, 'a');
    page->OnCommandCompleted(Result(other, true));  // another client's request
    EXPECT_TRUE(page->PendingRequestId().has_value());
    // A rejection frees the page, clears the notice and shows the server's reason as an error tip.
    page->OnCommandCompleted(Result(sent[0], false, "资金不足"));
    EXPECT_FALSE(page->PendingRequestId().has_value());
    EXPECT_EQ(page->Parts().Notice->Text(), "");
    ASSERT_FALSE(tips.empty());
    EXPECT_EQ(tips.back(), std::make_pair(std::string("资金不足"), StaffTipKind::Error));
    EXPECT_TRUE(Card(EmployeeRole::Restocker).Hire->Interactable());

    accept = false;  // the intent cannot be queued
    cashier.Hire->Press();
    // When Submit returns false no result will ever come, so the page must not stay pending.
    EXPECT_FALSE(page->PendingRequestId().has_value());
    EXPECT_EQ(tips.back().first, "连接中，请稍后重试");

    level = 0;  // below the store level the hire is refused before sending
    // Changing level notifies nobody; the new roster is what makes the page draw the cards again.
    Mirror({});
    EXPECT_EQ(cashier.HireLabel->Text(), "店铺 Lv.1 解锁");
}

TEST_F(EmployeeStaffPageTest, LockedRolesOfferACouponTrialUntilItIsUsedToday) {
    level = 0;  // every role needs level 1
    Mirror({});
    std::vector<EmployeeRole> requested;
    std::string block;
    // Fills its own inputs instead of calling Bind, because the trial callbacks are needed here.
    EmployeeStaffPageInputs in;
    in.Replica = replica;
    in.Submit = [this](const Shared::EmployeeRequest& request) {
        sent.push_back(request);
        return true;
    };
    in.Rules = Testing::Rules();
    in.StoreLevel = [this] { return level; };
    in.Tip = [this](std::string_view text, StaffTipKind kind) { tips.emplace_back(std::string(text), kind); };
    in.QuoteTrial = [&block](EmployeeRole role) {
        // The quote copies block on each call, so a later change to it shows up at the next
        // Refresh.
        return std::optional(Shared::EmployeeCouponTrialQuote{role, 3, 2, 600, block});
    };
    in.RequestTrial = [&requested](EmployeeRole role) { requested.push_back(role); };
    page->Bind(std::move(in));
    const auto& cleaner = Card(EmployeeRole::Cleaner);
    ASSERT_NE(cleaner.Trial, nullptr);
    EXPECT_TRUE(cleaner.Trial->Object().ActiveSelf());
    EXPECT_EQ(cleaner.TrialLabel->Text(), "2 试用");
    EXPECT_EQ(cleaner.HireLabel->Text(), "店铺 Lv.1 解锁");
    EXPECT_FALSE(cleaner.Hire->Interactable());
    // A trial goes out through RequestTrial with the card's role rather than as an employee
    // request through Submit.
    cleaner.Trial->Press();
    EXPECT_EQ(requested, std::vector<EmployeeRole>{EmployeeRole::Cleaner});
    EXPECT_EQ(Card(EmployeeRole::Picker).Trial, nullptr);

    block = "今日已试用";
    page->Refresh();
    // A block reason swaps the price caption for a short fixed one and disables the button, but
    // leaves it visible.
    EXPECT_EQ(cleaner.TrialLabel->Text(), "今日已用");
    EXPECT_FALSE(cleaner.Trial->Interactable());

    level = 5;  // unlocked: no trial offered
    page->Refresh();
    EXPECT_FALSE(cleaner.Trial->Object().ActiveSelf());
}

// Binds without any roster, so tab colours and feedback must not depend on employee data. The hire
// tab starts selected.
TEST_F(EmployeeStaffPageTest, TheSelectedTabIsColouredAndTabsAndDialogsGivePressFeedback) {
    Bind();
    const auto colourOf = [](Engine::Button* tab) { return tab->Object().GetComponent<Engine::Image>()->Color(); };
    const auto& parts = page->Parts();
    EXPECT_EQ(colourOf(parts.HireTab), EmployeeStaffPage::SelectedTabColour);
    EXPECT_EQ(colourOf(parts.StaffTab), EmployeeStaffPage::TabColour);
    parts.StaffTab->Press();
    EXPECT_EQ(colourOf(parts.HireTab), EmployeeStaffPage::TabColour);
    EXPECT_EQ(colourOf(parts.StaffTab), EmployeeStaffPage::SelectedTabColour);
    for (auto* button : {parts.HireTab, parts.StaffTab, parts.Dismiss.Cancel, parts.Dismiss.Confirm,
                         parts.Rename.Cancel, parts.Rename.Confirm}) {
        // The button's name is printed on failure, as the loop alone would not tell which one
        // lacks the component.
        EXPECT_NE(button->Object().GetComponent<Ui::UiButtonFeedback>(), nullptr) << button->Object().Name();
    }
}

// Walks one page through pause, dismissal and rename. The steps share state: each request has to
// be finished or cleared before the next, or the page would still be pending.
TEST_F(EmployeeStaffPageTest, RowsGrowWithTheRosterAndPauseOrResumeTheirEmployee) {
    Mirror({Employee(1, EmployeeRole::Cashier), Employee(2, EmployeeRole::Restocker)});
    Bind();
    ASSERT_EQ(page->Rows().size(), 2u);
    EXPECT_EQ(page->Parts().StaffTabLabel->Text(), "在职 · 2");
    // Two employees at a daily wage of 123.4 give 246.8.
    EXPECT_EQ(page->Parts().Counts->Text(), "日工资合计  ¥246.8");
    auto paused = Employee(2, EmployeeRole::Restocker);
    paused.Paused = true;
    Mirror({Employee(1, EmployeeRole::Cashier), paused, Employee(3, EmployeeRole::Cashier)});
    ASSERT_EQ(page->Rows().size(), 3u);
    EXPECT_EQ(page->Rows()[1].PauseLabel->Text(), "继续工作");
    page->ShowRecruitment(false);
    page->Rows()[1].Pause->Press();
    ASSERT_EQ(sent.size(), 1u);
    // The same button serves both ways: on a paused employee it sends Resume.
    EXPECT_EQ(sent[0].Action, EmployeeAction::Resume);
    EXPECT_EQ(sent[0].EmployeeId, "employee.2");
    // Drops the unanswered Resume, as after a lost connection, with a neutral tip rather than an
    // error. This also frees the page for the dismissal below.
    page->OnPendingCommandsCleared();
    EXPECT_EQ(tips.back(), std::make_pair(std::string("连接恢复后请重试"), StaffTipKind::Normal));

    // Dismissing asks first, with the refund.
    auto paid = Employee(1, EmployeeRole::Cashier);
    paid.PaidCents = 1000;
    // Half of the 1000 cents paid is 500 cents, shown as ¥5 in the question.
    paid.RefundPercent = 50;
    Mirror({paid});
    page->Rows()[0].Dismiss->Press();
    ASSERT_TRUE(page->Parts().Dismiss.Root->ActiveSelf());
    EXPECT_EQ(page->Parts().Dismiss.Question->Text(), "解雇 小美？\n退还 ¥5");
    // Opening the dialog sends nothing; the request goes out on Confirm.
    EXPECT_EQ(sent.size(), 1u);
    page->Parts().Dismiss.Confirm->Press();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].Action, EmployeeAction::Dismiss);
    EXPECT_EQ(sent[1].EmployeeId, "employee.1");
    EXPECT_FALSE(page->Parts().Dismiss.Root->ActiveSelf());

    // Renaming: the dialog holds the current name; a blank name is refused, a good one sent.
    page->OnCommandCompleted(Result(sent[1], true));
    page->Rows()[0].Rename->Press();
    ASSERT_TRUE(page->Parts().Rename.Root->ActiveSelf());
    EXPECT_EQ(page->Parts().Rename.Input->Text(), "小美");
    page->Parts().Rename.Input->SetText("  ");
    page->Parts().Rename.Confirm->Press();
    EXPECT_EQ(tips.back().first, "请输入1–12个字的有效名字");
    // The spaces around the name must be trimmed before sending, as the check on sent[2] shows.
    page->Parts().Rename.Input->SetText(" 阿花 ");
    page->Parts().Rename.Confirm->Press();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].Action, EmployeeAction::Rename);
    EXPECT_EQ(sent[2].Name, "阿花");
    page->OnCommandCompleted(Result(sent[2], true));
    EXPECT_FALSE(page->Parts().Rename.Root->ActiveSelf());

    // With one employee left, the other two rows are hidden but not removed, so Rows() still has
    // three entries to index.
    Mirror({Employee(1, EmployeeRole::Cashier)});
    EXPECT_TRUE(page->Rows()[0].Root->ActiveSelf());
    EXPECT_FALSE(page->Rows()[1].Root->ActiveSelf());
    EXPECT_FALSE(page->Rows()[2].Root->ActiveSelf());
}

// Covers the two-step end of a training: the accepted result alone keeps the request pending, and
// the roster with the higher level completes it.
TEST_F(EmployeeStaffPageTest, TrainingIsSentWithItsExpectationsAndLandsWhenTheLevelRises) {
    auto cashier = Employee(1, EmployeeRole::Cashier);
    cashier.Experience = 150;
    Mirror({cashier});
    Bind();
    page->ShowRecruitment(false);
    page->Rows()[0].Training->Press();
    const auto& panel = page->Parts().Training;
    ASSERT_TRUE(panel.Root->ActiveSelf());
    EXPECT_EQ(panel.CurrentHeading->Text(), "当前  Lv.1");
    EXPECT_EQ(panel.Price->Text(), "培训  ¥500");
    panel.Train->Press();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Action, EmployeeAction::Train);
    EXPECT_EQ(sent[0].ExpectedLevel, 1);
    // The expected price is in cents: the ¥500 on the panel is 50000.
    EXPECT_EQ(sent[0].ExpectedPriceCents, 50000);
    EXPECT_EQ(panel.Price->Text(), "正在确认…");
    page->OnCommandCompleted(Result(sent[0], true));
    EXPECT_TRUE(page->PendingRequestId().has_value());  // waits for the roster
    // Level 2 is above the ExpectedLevel of 1 in the request, which is what RenderTraining takes
    // as landed.
    cashier.Level = 2;
    Mirror({cashier});
    EXPECT_FALSE(page->PendingRequestId().has_value());
    EXPECT_EQ(tips.back(), std::make_pair(std::string("培训完成"), StaffTipKind::Success));
    EXPECT_EQ(panel.CurrentHeading->Text(), "当前  Lv.2");

    // Extra training with coupons, for the open employee.
    std::vector<std::string> extra;
    // Supplies the request callback, an empty block reason, a busy check and the cost. Binding it
    // is enough to make the button appear on the open panel.
    page->BindExtraTraining({[&extra](std::string_view id) { extra.emplace_back(id); },
                             [](std::string_view) { return std::string(); }, [] { return false; }, 3});
    ASSERT_TRUE(panel.ExtraTraining->Object().ActiveSelf());
    EXPECT_EQ(panel.ExtraTrainingLabel->Text(), "加训 +100经验");
    EXPECT_EQ(panel.ExtraTrainingCost->Text(), "3");
    panel.ExtraTraining->Press();
    EXPECT_EQ(extra, std::vector<std::string>{"employee.1"});

    // A dismissed employee's panel closes.
    cashier.DismissRequested = true;
    Mirror({cashier});
    EXPECT_FALSE(panel.Root->ActiveSelf());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Client::UI
