/*
 * These tests drive the cashier mode through fakes of the camera stage, the command client, the
 * station replica and the customer replica, together with a checkout payment panel. The test body
 * plays the host: it reads an intent the controller sent, answers it through
 * HandleCommandCompleted, or changes a replica and then calls the matching handler. The replica
 * has to change before the handler runs, because the controller reads its state back from there.
 * Time passes by ticks on a fake clock, so the five and fifteen second limits are reached exactly.
 * Tests about customers first enter and obtain the lease, since customer changes are ignored
 * without it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/checkout/cashier/cashier_fakes_for_tests.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/checkout/cashier/cashier_mode_controller.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using namespace Testing;
using Protocol::CommandResultStatus;
using Shared::CheckoutLeaseAction;
using Shared::CheckoutLeaseRequestDto;
using Shared::CheckoutPaymentMethod;
using Shared::CustomerCheckoutStage;

// The controller sends this station id although no test configures it, so the constant has to
// equal the controller's own default. The lease test compares the two.
constexpr const char* Station = "checkout.initial";
constexpr const char* Alice = "customer-00000000000000aa-1";
constexpr const char* Bob = "customer-00000000000000bb-2";

// Keeps one controller with its fakes per test. The helpers stand in for the host and the
// replicas, so a test reads as a sequence of player actions and host replies.
class CashierModeTest : public ::testing::Test {
protected:
    // The controller keeps working with the bound fakes for the whole test, so they are fixture
    // members and not locals of this method.
    void SetUp() override {
        controller.Configure();
        controller.BindRuntime(&intents, &stations, &customers);
    }

    // Decodes the lease intents sent up to this moment. The result is a snapshot, so tests call it
    // again after a step that may send another one, then compare the count and the newest entry.
    std::vector<CheckoutLeaseRequestDto> Leases() const {
        std::vector<CheckoutLeaseRequestDto> leases;
        for (const auto& intent : intents.OfType(Contract::CheckoutLeaseCommandTypeId)) {
            leases.push_back(FakeIntents::Read<CheckoutLeaseRequestDto>(intent));
        }
        return leases;
    }
    // Enters and lets the host grant the lease.
    void EnterWithLease() {
        // A failed ASSERT here returns from this helper alone, and the calling test goes on. The
        // last assertion is what tells a reader that later failures come from a missing lease.
        ASSERT_TRUE(controller.EnterCheckout());
        // The grant is recognised by the lease id the controller chose itself, so it is read back
        // after entering. A fixed id would be taken for another cashier's lease.
        stations.SetOwner(Station, intents.PlayerId, controller.LeaseId());
        controller.HandleStationChanged();
        ASSERT_TRUE(controller.HasLease());
    }
    // The replica changed the customer.
    void Update(const Shared::CustomerEntityStateDto& state) {
        // Replaces the customer with the same id or appends a new one, so repeated calls don't
        // create duplicates. The commit alone would not be enough: the controller looks up the
        // front customer in the replica when it hears of a change.
        bool found = false;
        for (auto& customer : customers.Customers) {
            if (customer.EntityId == state.EntityId) {
                customer = state;
                found = true;
            }
        }
        if (!found) {
            customers.Customers.push_back(state);
        }
        // Sales stays unset, so an update sent through this helper does not sound the paid
        // feedback, even for a completed customer.
        Shared::CustomerEntityCommitDto commit;
        commit.Kind = Shared::CustomerEntityChangeKind::Updated;
        commit.Customer = state;
        controller.HandleCustomerChanged(commit);
    }
    void Tick(double seconds, double step = 0.25) {
        // The small tolerance stops a rounding error from adding one more step. With the default
        // step of 0.25, Tick(4.75) makes 19 ticks and a further Tick(0.25) makes the twentieth,
        // which lands on 5.0 seconds.
        for (double t = 0.0; t < seconds - 1e-9; t += step) {
            // The clock moves before the tick, so code that reads the stage's time during the tick
            // sees the new value.
            stage.Now += step;
            controller.HandlePresentationTick(static_cast<float>(step));
        }
    }
    void Answer(const SentIntent& intent, CommandResultStatus status, std::string reason = {}) {
        // The result is built from the sent intent itself. Its payload therefore carries the
        // request id the controller is waiting for, which a hand-made answer would have to copy.
        controller.HandleCommandCompleted(FakeIntents::Result(intent, status, std::move(reason)));
    }

    FakeStage stage;
    FakeIntents intents;
    FakeStations stations;
    FakeCustomers customers;
    CheckoutPaymentPanel panel;
    // Declared last because it takes the stage and the panel in its constructor and is bound to
    // the other fakes. Members are destroyed in reverse order, so the controller goes first while
    // everything it refers to still exists.
    CashierModeController controller{stage, panel, CountingIds()};
};

// Follows one lease through its whole life. The same lease id has to appear in the acquire, the
// renewal and the release, while the request id differs from it because it names a single command.
TEST_F(CashierModeTest, TheLeaseIsRequestedGrantedRenewedAndReleased) {
    EXPECT_EQ(controller.ActionText(), "收银");
    ASSERT_TRUE(controller.CanInteract());
    ASSERT_TRUE(controller.EnterCheckout());
    EXPECT_TRUE(controller.IsInCheckout());
    EXPECT_FALSE(controller.CanInteract());
    EXPECT_EQ(panel.Screen().StatusLine, "正在申请收银台…");
    EXPECT_TRUE(panel.Screen().Busy);
    // Entering sends the request at once, but the mode stays busy until the station replica
    // confirms the owner. No command result is needed for the grant in this test.
    auto leases = Leases();
    ASSERT_EQ(leases.size(), 1u);
    EXPECT_EQ(leases[0].Action, CheckoutLeaseAction::Acquire);
    EXPECT_EQ(leases[0].StationId, Station);
    const std::string lease = controller.LeaseId();
    EXPECT_EQ(leases[0].LeaseId, lease);
    EXPECT_NE(leases[0].RequestId, lease);

    stations.SetOwner(Station, "someone-else", "ffffffffffffffffffffffffffffffff");
    controller.HandleStationChanged();  // another player's lease is not ours
    EXPECT_FALSE(controller.HasLease());
    stations.SetOwner(Station, intents.PlayerId, lease);
    controller.HandleStationChanged();
    EXPECT_TRUE(controller.HasLease());
    // The whole log is compared, so an additional or reordered stage call fails as well. The drop
    // comes first because the hand must be free before the mode is entered.
    EXPECT_EQ(stage.Log, (std::vector<std::string>{"drop", "enter", "arrive"}));
    EXPECT_TRUE(panel.Screen().ViewShown);
    EXPECT_EQ(panel.Screen().StatusLine, "等待下一位顾客…");
    EXPECT_EQ(controller.ActionText(), "收银台使用中");

    // No tick ran before this, so the renewal is due after 20 ticks of 0.25. After 19 ticks the
    // count is still one, which pins the interval from below as well as from above.
    Tick(4.75);
    EXPECT_EQ(Leases().size(), 1u);
    Tick(0.25);
    leases = Leases();
    ASSERT_EQ(leases.size(), 2u);
    EXPECT_EQ(leases[1].Action, CheckoutLeaseAction::Renew);
    EXPECT_EQ(leases[1].LeaseId, lease);
    EXPECT_GT(stage.LookTicks, 0);

    // Leaves through the panel's own exit and not through ExitCheckout, which shows that the panel
    // is wired to the controller.
    panel.PressExit();
    EXPECT_FALSE(controller.IsInCheckout());
    leases = Leases();
    ASSERT_EQ(leases.size(), 3u);
    EXPECT_EQ(leases[2].Action, CheckoutLeaseAction::Release);
    EXPECT_EQ(leases[2].LeaseId, lease);
    EXPECT_TRUE(stage.Logged("leave"));
    EXPECT_FALSE(panel.Screen().ViewShown);
}

TEST_F(CashierModeTest, ALeaseNotGrantedInFifteenSecondsIsGivenUpAndALateGrantReleased) {
    ASSERT_TRUE(controller.EnterCheckout());
    const std::string lease = controller.LeaseId();
    // Kept now because the release sent on giving up becomes the newest intent, and this first one
    // is answered only afterwards.
    const auto acquire = intents.Sent.front();
    // 59 ticks of 0.25 make 14.75 seconds, still inside the limit. The next tick reaches 15.0 and
    // ends the wait.
    Tick(14.75);
    EXPECT_FALSE(controller.EntryFailed());
    Tick(0.25);
    EXPECT_TRUE(controller.EntryFailed());
    EXPECT_EQ(panel.Screen().StatusLine, "未能取得收银台，请退出后重试。");
    // Giving up sends a release straight away although no grant was seen, because the host may
    // have granted the lease without the station change having arrived yet.
    auto leases = Leases();
    ASSERT_EQ(leases.size(), 2u);
    EXPECT_EQ(leases[1].Action, CheckoutLeaseAction::Release);

    stations.SetOwner(Station, intents.PlayerId, lease);
    controller.HandleStationChanged();  // ignored after giving up
    EXPECT_FALSE(controller.HasLease());
    // The acceptance of an abandoned request has to be answered with one more release. Otherwise
    // the host would keep the station reserved for a cashier who has given up.
    Answer(acquire, CommandResultStatus::Accepted);
    leases = Leases();
    ASSERT_EQ(leases.size(), 3u);
    EXPECT_EQ(leases[2].Action, CheckoutLeaseAction::Release);
    EXPECT_EQ(leases[2].LeaseId, lease);
    EXPECT_TRUE(controller.IsInCheckout());  // the player can only leave
    panel.PressExit();
    EXPECT_FALSE(controller.IsInCheckout());
}

// The device's client also carries the leases other cashiers of this station take (the player's own actions, a
// scripted cashier): their grants are theirs to keep, whether this mode is idle or waiting for its own.
TEST_F(CashierModeTest, AnotherCashiersLeaseThroughTheSameClientIsLeftAlone) {
    // The first pass leaves the mode idle, the second has it waiting for its own lease. Both use
    // the same controller, and the sent intents are cleared so that the counts start at zero in
    // each pass.
    for (const bool entering : {false, true}) {
        SCOPED_TRACE(entering);
        intents.Sent.clear();
        if (entering) {
            // The station still shows the owner from the first pass, which is this player with the
            // other lease. Entering is allowed all the same.
            ASSERT_TRUE(controller.EnterCheckout());
        }
        // The request id was not issued by the controller, so the result must be dropped even
        // though station, action and command type all fit.
        const SentIntent other{Contract::CheckoutLeaseCommandTypeId,
                               Shared::CheckoutJson::Write(CheckoutLeaseRequestDto{
                                   Station, "other-request", "other-lease", CheckoutLeaseAction::Acquire})};
        Answer(other, CommandResultStatus::Accepted);
        // The player id matches and the lease id does not. Judging by the player alone would make
        // the mode adopt a lease that another cashier still uses.
        stations.SetOwner(Station, intents.PlayerId, "other-lease");
        controller.HandleStationChanged();
        const auto leases = Leases();
        // While entering, the one expected intent is the mode's own acquire. Idle, nothing may
        // have been sent, so a wrongly sent release shows up in either pass.
        ASSERT_EQ(leases.size(), entering ? 1u : 0u) << "no release of the other lease";
        EXPECT_FALSE(controller.HasLease());
        EXPECT_EQ(controller.IsInCheckout(), entering);
        EXPECT_FALSE(controller.EntryFailed());
    }
}

// Covers the two ways an entry can fail early: the command cannot be queued, or the host rejects
// it. EnterCheckout returns true in both cases, because the mode is entered and the failure is
// shown inside it.
TEST_F(CashierModeTest, EntryRefusalsAreShownOnThePanel) {
    intents.Queue = false;
    ASSERT_TRUE(controller.EnterCheckout());
    EXPECT_TRUE(controller.EntryFailed());
    EXPECT_EQ(panel.Screen().StatusLine, "当前无法进入收银，请退出后重试。");
    controller.ExitCheckout();

    intents.Queue = true;
    ASSERT_TRUE(controller.EnterCheckout());
    // The panel shows the host's reason followed by a fixed suffix asking the player to leave and
    // retry. That is why the expected line is longer than the reason given here.
    Answer(intents.Sent.back(), CommandResultStatus::Rejected, "收银台正被其他玩家使用。");
    EXPECT_TRUE(controller.EntryFailed());
    EXPECT_EQ(panel.Screen().StatusLine, "收银台正被其他玩家使用。 请退出后重试。");
    controller.ExitCheckout();
    // Leaving before the lease was granted still releases the requested lease.
    EXPECT_EQ(Leases().back().Action, CheckoutLeaseAction::Release);
}

// Entering with something in the hand is a two-step affair. EnterCheckout returns true but only
// starts waiting, and the lease is requested once a tick finds the hand empty.
TEST_F(CashierModeTest, AHeldItemIsPutDownBeforeEntering) {
    stage.DropStart = EntryDropStart::Dropping;
    ASSERT_TRUE(controller.EnterCheckout());
    EXPECT_TRUE(controller.IsWaitingForEntryDrop());
    EXPECT_FALSE(controller.IsInCheckout());
    // Requesting the lease this early would block the station for others while the drop might
    // still fail.
    EXPECT_TRUE(intents.Sent.empty());
    Tick(1.0);
    EXPECT_TRUE(controller.IsWaitingForEntryDrop());
    stage.DropStart = EntryDropStart::NothingHeld;
    stage.DropProgress = EntryDropProgress::HandEmpty;
    Tick(0.25);
    EXPECT_TRUE(controller.IsInCheckout());
    EXPECT_EQ(Leases().size(), 1u);
    controller.ExitCheckout();

    // Walking away cancels silently; fifteen seconds without the drop gives a tip.
    stage.DropStart = EntryDropStart::Dropping;
    stage.DropProgress = EntryDropProgress::Holding;
    ASSERT_TRUE(controller.EnterCheckout());
    // Lost ends the wait without a tip. Holding until the time limit gives one, so the two endings
    // differ in what the player is told.
    stage.DropProgress = EntryDropProgress::Lost;
    Tick(0.25);
    EXPECT_FALSE(controller.IsWaitingForEntryDrop());
    EXPECT_TRUE(stage.Tips.empty());
    stage.DropProgress = EntryDropProgress::Holding;
    ASSERT_TRUE(controller.EnterCheckout());
    Tick(15.0);
    EXPECT_FALSE(controller.IsWaitingForEntryDrop());
    EXPECT_EQ(stage.Tips, (std::vector<std::string>{"尚未确认物品放下，请稍后重试收银。"}));

    stage.Tips.clear();
    // These two refusals are known at once, so EnterCheckout returns false and no waiting begins.
    // Each has its own tip, since the player can move to a free spot in the first case and can
    // merely retry in the second.
    stage.DropStart = EntryDropStart::NoSpot;
    EXPECT_FALSE(controller.EnterCheckout());
    stage.DropStart = EntryDropStart::DropFailed;
    EXPECT_FALSE(controller.EnterCheckout());
    EXPECT_EQ(stage.Tips, (std::vector<std::string>{"附近没有放下物品的位置，请移到空处再收银。",
                                                    "物品暂时无法放下，请稍后重试。"}));
}

TEST_F(CashierModeTest, TheHostsRefusalOfTheEntryDropIsSaidAtOnce) {
    stage.DropStart = EntryDropStart::Dropping;
    ASSERT_TRUE(controller.EnterCheckout());
    // The notification is built by hand because the drop is started by the stage and leaves no
    // sent intent to answer. The command type and the status are the parts this test sets.
    Pellowick::Client::Entry::ClientCommandResultNotification drop;
    drop.Command.CommandTypeId = Features::Inventory::Shared::InventoryWireContract::DropCommandTypeId;
    drop.Result.Status = CommandResultStatus::Accepted;
    controller.HandleCommandCompleted(drop);
    EXPECT_TRUE(controller.IsWaitingForEntryDrop()) << "accepted: the hand empties with its commit";
    drop.Result.Status = CommandResultStatus::Rejected;
    controller.HandleCommandCompleted(drop);
    EXPECT_FALSE(controller.IsWaitingForEntryDrop());
    EXPECT_FALSE(controller.IsInCheckout());
    EXPECT_EQ(stage.Tips, (std::vector<std::string>{"物品暂时无法放下，请稍后重试。"}));
    // The same rejection arrives again when no entry is waiting, as would happen with an ordinary
    // drop during play. The tip count must stay at one.
    controller.HandleCommandCompleted(drop);
    EXPECT_EQ(stage.Tips.size(), 1u) << "a refusal outside the entry says nothing";
}

// Entering is refused by an owner in the replica or by the bound availability check, and either is
// enough. Empty owner and lease ids count as a free station.
TEST_F(CashierModeTest, NobodyTakesAStationThatHasAnOwner) {
    stations.SetOwner(Station, "player-b", "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(controller.ActionText(), "收银台使用中");
    EXPECT_FALSE(controller.CanInteract());
    stations.SetOwner(Station, "", "");
    EXPECT_TRUE(controller.CanInteract());
    controller.BindAvailability([] { return false; });
    EXPECT_FALSE(controller.CanInteract());
    EXPECT_FALSE(controller.EnterCheckout());
    EXPECT_THROW(controller.ConfigureStationId(" "), Foundation::InvalidOperationError);
}

// A lease can end in two ways: the replica shows that the station has no owner, or the host
// rejects a renewal. Both leave the mode instead of showing a failed entry, because the lease had
// already been held.
TEST_F(CashierModeTest, ALostLeaseEndsCashierMode) {
    EnterWithLease();
    stations.SetOwner(Station, "", "");
    controller.HandleStationChanged();
    EXPECT_FALSE(controller.IsInCheckout());
    EXPECT_TRUE(stage.Logged("leave"));

    EnterWithLease();
    // The lambda runs on the spot: 20 ticks bring the renewal due, and the newest intent is
    // returned. The assertion below makes sure that it really is the renewal before it gets
    // answered.
    const auto renew = [&] {
        Tick(5.0);
        return intents.Sent.back();
    }();
    ASSERT_EQ(FakeIntents::Read<CheckoutLeaseRequestDto>(renew).Action, CheckoutLeaseAction::Renew);
    Answer(renew, CommandResultStatus::Rejected, "lapsed");
    EXPECT_FALSE(controller.IsInCheckout());
}

// CustomerProgress needs nothing but the customer's state, so the text is tested without entering
// the mode. The same customer is reused and only its stage or payment method changes.
TEST_F(CashierModeTest, StatusLinesFollowTheCustomersStage) {
    auto customer = FrontCustomer(Alice, Station, CustomerCheckoutStage::Placing);
    // One of three products is scanned, which gives 1/3 and 5.55 in the first case. A slot index
    // of -1 goes with a product that no longer lies on the counter.
    customer.Items[0].Scanned = true;
    customer.Items[0].SlotIndex = -1;
    const std::vector<std::pair<CustomerCheckoutStage, std::string>> cases = {
        {CustomerCheckoutStage::Placing, "点击台面商品扫码  1/3  |  已扫 ¥5.55"},
        {CustomerCheckoutStage::Presenting, "扫码完成，顾客正在出示支付物…"},
        {CustomerCheckoutStage::Completed, "收款完成，等待下一位顾客…"},
    };
    for (const auto& [checkoutStage, text] : cases) {
        customer.CheckoutStage = checkoutStage;
        EXPECT_EQ(CashierModeController::CustomerProgress(&customer), text);
    }
    // From here the text shows the full price of 16.65, not the scanned sum of 5.55, although two
    // products are still marked as unscanned.
    customer.CheckoutStage = CustomerCheckoutStage::AwaitingPayment;
    const std::vector<std::pair<CheckoutPaymentMethod, std::string>> methods = {
        {CheckoutPaymentMethod::Card, "请点击顾客手中的银行卡  |  合计 ¥16.65"},
        {CheckoutPaymentMethod::Cash, "请点击顾客手中的现金  |  合计 ¥16.65"},
        {CheckoutPaymentMethod::WeChat, "请点击顾客手中的手机二维码  |  合计 ¥16.65"},
    };
    for (const auto& [method, text] : methods) {
        customer.PaymentMethod = method;
        EXPECT_EQ(CashierModeController::CustomerProgress(&customer), text);
    }
    EXPECT_EQ(CashierModeController::CustomerProgress(nullptr), "等待下一位顾客…");
}

// A product is locked from the click until the replica shows it scanned. Two locks cover that
// span: one while the request is unanswered, another after acceptance, so a slow replica cannot
// lead to a second scan.
TEST_F(CashierModeTest, EachProductIsScannedOnceAndStaysLockedUntilTheReplicaShowsIt) {
    EnterWithLease();
    auto alice = FrontCustomer(Alice, Station, CustomerCheckoutStage::Placing);
    Update(alice);
    EXPECT_EQ(controller.CurrentCustomerId(), Alice);
    EXPECT_EQ(panel.Screen().StatusLine, "点击台面商品扫码  0/3  |  已扫 ¥0.00");
    EXPECT_TRUE(stage.Logged("face-straight"));

    EXPECT_TRUE(controller.TryScanItem(Alice, 0));
    EXPECT_FALSE(controller.TryScanItem(Alice, 0));  // double click
    // Bob is not the customer being served, and Alice has no product 7. Neither question may
    // depend on a request being in flight.
    EXPECT_FALSE(controller.CanScanItem(Bob, 1));
    EXPECT_FALSE(controller.CanScanItem(Alice, 7));
    auto scans = intents.OfType(Contract::CheckoutScanCommandTypeId);
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(FakeIntents::Read<Shared::CheckoutScanRequestDto>(scans[0]).ItemId, 0);
    EXPECT_EQ(FakeIntents::Read<Shared::CheckoutScanRequestDto>(scans[0]).LeaseId, controller.LeaseId());

    // Acceptance turns the request lock into the accepted lock and sounds the scan. The product
    // stays blocked because the replica still shows it unscanned.
    Answer(scans[0], CommandResultStatus::Accepted);
    EXPECT_EQ(stage.Feedback, (std::vector<CashierFeedback>{CashierFeedback::Scan}));
    EXPECT_FALSE(controller.CanScanItem(Alice, 0));  // accepted, not yet shown scanned
    alice.Items[0].Scanned = true;
    alice.Items[0].SlotIndex = -1;
    Update(alice);
    EXPECT_FALSE(controller.CanScanItem(Alice, 0));  // scanned now
    EXPECT_EQ(panel.Screen().StatusLine, "点击台面商品扫码  1/3  |  已扫 ¥5.55");

    ASSERT_TRUE(controller.TryScanItem(Alice, 1));
    // A duplicate counts as a success: the host already knows the scan, so it gives the scan
    // feedback and keeps the lock. Only a rejection makes the product clickable again.
    Answer(intents.Sent.back(), CommandResultStatus::Duplicate);
    EXPECT_EQ(stage.Feedback.back(), CashierFeedback::Scan);
    EXPECT_FALSE(controller.CanScanItem(Alice, 1));
    ASSERT_TRUE(controller.TryScanItem(Alice, 2));
    Answer(intents.Sent.back(), CommandResultStatus::Rejected, "商品尚未摆出或已经扫码。");
    EXPECT_EQ(stage.Feedback.back(), CashierFeedback::Rejected);
    EXPECT_EQ(stage.Tips.back(), "商品尚未摆出或已经扫码。");
    EXPECT_TRUE(controller.CanScanItem(Alice, 2));

    // A request that could not be queued must not leave a lock behind, because no result would
    // come to remove it. The player is told to click again.
    intents.Queue = false;
    EXPECT_FALSE(controller.TryScanItem(Alice, 2));
    EXPECT_EQ(stage.Tips.back(), "扫码请求未发送，请再点一次商品。");
}

// Runs a cash sale from the opening request through a refused payment to the completed sale.
// Opening and paying are separate commands, each waiting for its own result.
TEST_F(CashierModeTest, CashIsOpenedThroughTheHostAndSettledThroughThePanel) {
    EnterWithLease();
    auto alice = FrontCustomer(Alice, Station, CustomerCheckoutStage::AwaitingPayment);
    for (auto& item : alice.Items) {
        item.Scanned = true;
        item.SlotIndex = -1;
    }
    alice.PaymentMethod = CheckoutPaymentMethod::Cash;
    Update(alice);
    // Scanning is over at this stage, and the products are scanned and off the counter as well, so
    // more than one condition blocks the click.
    EXPECT_FALSE(controller.CanScanItem(Alice, 0));
    ASSERT_TRUE(controller.CanOpenCustomerPayment(Alice));
    ASSERT_TRUE(controller.TryOpenCustomerPayment(Alice));
    EXPECT_EQ(panel.Screen().StatusLine, "正在打开付款操作…");
    EXPECT_FALSE(controller.CanOpenCustomerPayment(Alice));  // one opening in flight
    const auto open = intents.Sent.back();
    EXPECT_TRUE(FakeIntents::Read<Shared::CheckoutPaymentInteractionDto>(open).Open);

    // The drawer opens at once, while the cash buttons and the panel wait for the end of the
    // camera move. FinishMove stands for that moment and runs the stored callback.
    Answer(open, CommandResultStatus::Accepted);
    EXPECT_TRUE(controller.PaymentOpen());
    EXPECT_TRUE(stage.DrawerOpen);
    EXPECT_FALSE(stage.CashButtons);
    EXPECT_TRUE(stage.Logged("save-look"));
    EXPECT_FALSE(panel.Screen().CashPanelShown);  // after the camera move
    stage.FinishMove();
    EXPECT_TRUE(stage.CashButtons);
    ASSERT_TRUE(panel.Screen().CashPanelShown);

    // The coins and notes add up to 3.85. The customer gave 20.00 for a bill of 16.65, so 3.35 is
    // due and 0.50 too much has been counted, which the panel reports without refusing the
    // payment.
    for (double value : {2.0, 1.0, 0.5, 0.2, 0.1, 0.05}) {
        controller.HandleCashButton(value);
    }
    EXPECT_EQ(panel.Screen().CashStatus, "多找 ¥0.50 · 计入店铺损失");
    panel.ConfirmCash();
    ASSERT_TRUE(controller.CheckoutPending());
    const auto pay = intents.Sent.back();
    ASSERT_EQ(pay.TypeId, Contract::CheckoutCustomerCommandTypeId);
    const auto request = FakeIntents::Read<Shared::CheckoutCustomerRequestDto>(pay);
    EXPECT_EQ(request.CustomerEntityId, Alice);
    EXPECT_EQ(request.LeaseId, controller.LeaseId());
    EXPECT_EQ(request.Payment, (Shared::CheckoutPaymentDto{CheckoutPaymentMethod::Cash, 1665, 0, 2000, 385}));

    // The host refuses: the panel returns with the change still counted.
    Answer(pay, CommandResultStatus::Rejected, "账单已变化，请重新操作。");
    EXPECT_FALSE(controller.CheckoutPending());
    EXPECT_EQ(stage.Feedback.back(), CashierFeedback::Rejected);
    EXPECT_TRUE(panel.Screen().CashPanelShown);
    EXPECT_EQ(panel.ChangeCountedCents(), 385);

    // Accepted: the sale arrives as a customer commit.
    panel.ConfirmCash();
    // Acceptance alone does not finish the payment. The pending state ends when the customer
    // commit shows the completed stage.
    Answer(intents.Sent.back(), CommandResultStatus::Accepted);
    alice.CheckoutStage = CustomerCheckoutStage::Completed;
    Shared::CustomerEntityCommitDto commit;
    commit.Kind = Shared::CustomerEntityChangeKind::Updated;
    commit.Customer = alice;
    // An empty summary is enough, because the controller checks only whether sales are present.
    // Without it the paid feedback would stay silent.
    commit.Sales = Shared::CustomerSalesSummaryDto{};
    // Has to come before the handler, which reads the customer from the replica again. With the
    // old state there, the payment would stay open.
    customers.Get(Alice) = alice;
    controller.HandleCustomerChanged(commit);
    EXPECT_EQ(stage.Feedback.back(), CashierFeedback::Paid);
    EXPECT_FALSE(controller.PaymentOpen());
    EXPECT_FALSE(controller.CheckoutPending());
    EXPECT_EQ(panel.Screen().StatusLine, "收款完成，等待下一位顾客…");
    EXPECT_TRUE(stage.Logged("restore-look"));

    // The next customer turns the camera straight again.
    stage.Log.clear();
    customers.Customers.clear();
    Update(FrontCustomer(Bob, Station, CustomerCheckoutStage::Placing));
    EXPECT_EQ(controller.CurrentCustomerId(), Bob);
    EXPECT_TRUE(stage.Logged("face-straight"));
}

// Two opening results that must not open the panel are followed by one that does. Every failed
// attempt gives up its request id, so the next click is accepted without any other step.
TEST_F(CashierModeTest, OpeningResultsOtherThanAcceptedDoNotOpenThePanel) {
    EnterWithLease();
    auto alice = FrontCustomer(Alice, Station, CustomerCheckoutStage::AwaitingPayment);
    alice.PaymentMethod = CheckoutPaymentMethod::Card;
    Update(alice);
    ASSERT_TRUE(controller.TryOpenCustomerPayment(Alice));
    // The reason is empty here, and the comparison of the tips further down shows that this result
    // adds no entry to them.
    Answer(intents.Sent.back(), CommandResultStatus::Duplicate, "");
    EXPECT_FALSE(controller.PaymentOpen());
    ASSERT_TRUE(controller.TryOpenCustomerPayment(Alice));
    Answer(intents.Sent.back(), CommandResultStatus::Rejected, "当前无法打开付款操作。");
    EXPECT_FALSE(controller.PaymentOpen());
    EXPECT_EQ(stage.Tips, (std::vector<std::string>{"当前无法打开付款操作。"}));
    ASSERT_TRUE(controller.TryOpenCustomerPayment(Alice));
    Answer(intents.Sent.back(), CommandResultStatus::Accepted);
    ASSERT_TRUE(controller.PaymentOpen());
    stage.FinishMove();
    EXPECT_TRUE(panel.Screen().CardPanelShown);
}

// A phone payment has no panel to fill in, so a click sends the payment itself. A rejection has to
// undo both the pending and the open state, or the phone could not be clicked again.
TEST_F(CashierModeTest, APhonePaymentIsSentAtOnceAndCanBeRetriedAfterARefusal) {
    EnterWithLease();
    auto alice = FrontCustomer(Alice, Station, CustomerCheckoutStage::AwaitingPayment);
    alice.PaymentMethod = CheckoutPaymentMethod::WeChat;
    Update(alice);
    const auto sent = intents.Sent.size();
    ASSERT_TRUE(controller.TryOpenCustomerPayment(Alice));
    ASSERT_EQ(intents.Sent.size(), sent + 1);  // no opening intent, only the payment
    const auto pay = intents.Sent.back();
    ASSERT_EQ(pay.TypeId, Contract::CheckoutCustomerCommandTypeId);
    EXPECT_EQ(FakeIntents::Read<Shared::CheckoutCustomerRequestDto>(pay).Payment,
              (Shared::CheckoutPaymentDto{CheckoutPaymentMethod::WeChat, 1665, 0, 0, 0}));
    EXPECT_FALSE(controller.CanOpenCustomerPayment(Alice));
    Answer(pay, CommandResultStatus::Rejected, "");
    EXPECT_EQ(panel.Screen().StatusLine, "请点击顾客手机重试付款");
    EXPECT_TRUE(controller.TryOpenCustomerPayment(Alice));
}

// The payment is left unanswered on purpose. After 60 ticks the text changes, but the payment
// stays pending and the panel busy, because the host may still complete it.
TEST_F(CashierModeTest, APaymentUnconfirmedForFifteenSecondsSaysSo) {
    EnterWithLease();
    auto alice = FrontCustomer(Alice, Station, CustomerCheckoutStage::AwaitingPayment);
    alice.PaymentMethod = CheckoutPaymentMethod::WeChat;
    Update(alice);
    ASSERT_TRUE(controller.TryOpenCustomerPayment(Alice));
    ASSERT_TRUE(controller.CheckoutPending());
    Tick(14.75);
    EXPECT_EQ(panel.Screen().StatusLine, "正在确认微信付款…");
    Tick(0.25);
    EXPECT_EQ(panel.Screen().StatusLine, "付款结果尚未确认，请等待；也可退出后重新查看账单。");
    EXPECT_TRUE(panel.Screen().Busy);
    panel.PressExit();  // the exit still works
    EXPECT_FALSE(controller.IsInCheckout());
}

// The panel is opened directly, bypassing the controller's check of the customer. A phone payment
// confirms itself while opening, so the refusal comes from the confirmation, which finds no
// customer id.
TEST_F(CashierModeTest, ConfirmingWithoutABillIsRefused) {
    EnterWithLease();
    panel.SetTransactionAmount(1665);
    panel.OpenCustomerPayment(CheckoutPaymentMethod::WeChat);  // no current customer
    EXPECT_TRUE(intents.OfType(Contract::CheckoutCustomerCommandTypeId).empty());
    EXPECT_EQ(panel.Screen().StatusLine, "请点击顾客手机重试付款");
}

// The first argument opens the drawer, the second marks the refresh as animated. Two equal
// refreshes give one sound, and opening again without animation gives none although the drawer
// ends up open.
TEST_F(CashierModeTest, TheDrawerSoundPlaysWhenAnAnimatedRefreshOpensIt) {
    controller.ApplyReplicatedDrawer(true, true);
    controller.ApplyReplicatedDrawer(true, true);
    Tick(0.25);
    EXPECT_EQ(stage.DrawerSounds, 1);
    controller.ApplyReplicatedDrawer(false, true);
    controller.ApplyReplicatedDrawer(true, false);
    Tick(0.25);
    EXPECT_EQ(stage.DrawerSounds, 1);
    EXPECT_TRUE(stage.DrawerOpen);
}

// The view and the client are checked on a tick, while unbinding leaves at once. The mode is
// entered anew for each cause, which also shows that leaving does not block the next entry.
TEST_F(CashierModeTest, LosingTheViewOrTheClientLeaves) {
    EnterWithLease();
    stage.View = false;
    Tick(0.25);
    EXPECT_FALSE(controller.IsInCheckout());
    stage.View = true;
    EnterWithLease();
    intents.Ready = false;
    Tick(0.25);
    EXPECT_FALSE(controller.IsInCheckout());
    intents.Ready = true;
    EnterWithLease();
    controller.UnbindRuntime();
    EXPECT_FALSE(controller.IsInCheckout());
    // The release must go out before the command client is let go, otherwise the host would keep
    // the lease for a cashier who is gone.
    EXPECT_EQ(Leases().back().Action, CheckoutLeaseAction::Release);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
