// Two players at two counters over the real session router: taking a counter (with a box in hand), the lease,
// the camera, the other player's prompt, the lease that never comes, leaving, and a whole served sale.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "engine/render/camera.hpp"
#include "engine/render/renderer.hpp"
#include "features/checkout/cashier/cash_denomination_button.hpp"
#include "features/checkout/cashier/cashier_framing.hpp"
#include "features/checkout/cashier/checkout_money.hpp"
#include "features/checkout/cashier/checkout_test_view.hpp"
#include "features/checkout/scene/checkout_product_motion.hpp"
#include "features/checkout/scene/checkout_receipt_screen.hpp"
#include "features/checkout/scene/checkout_room_for_tests.hpp"
#include "features/checkout/scene/checkout_world_click_target.hpp"
#include "features/player/client/remote_player_presenter.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using namespace Testing;
using Networking::Protocol::CommandResultStatus;
using Shared::CheckoutPaymentMethod;
using Shared::CustomerCheckoutStage;
using Contract = StoreDay::Client::CheckoutCommandContract;

constexpr const char* Cola = "product.cola";
constexpr const char* Water = "product.water";

std::vector<Engine::Renderer*> BodyRenderers(CounterDevice& device) {
    return device.Avatar().Body()->Object().GetComponentsInChildren<Engine::Renderer>(true);
}

bool AllEnabled(const std::vector<Engine::Renderer*>& renderers, bool enabled) {
    return std::all_of(renderers.begin(), renderers.end(),
                       [enabled](const Engine::Renderer* renderer) { return renderer->Enabled() == enabled; });
}

// Records the command results of one client.
struct Results {
    explicit Results(CounterDevice& device)
        : subscription(device.Client->ReliableCommandCompleted().Subscribe(
              [this](const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
                  byType[notification.Command.CommandTypeId].push_back(notification);
              })) {}
    std::size_t Count(std::uint16_t type) const {
        const auto found = byType.find(type);
        return found == byType.end() ? 0 : found->second.size();
    }
    std::map<std::uint16_t, std::vector<Pellowick::Client::Entry::ClientCommandResultNotification>> byType;
    Foundation::Subscription subscription;
};

class CheckoutCounterRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& world = *room.World;
        world.Prices = {{Cola, 350}, {Water, 200}};
        world.Markets = {{Cola, 350}, {Water, 200}};
        world.Costs = {{Cola, 150}, {Water, 80}};
        world.Shelves = {{Cola, {"shelf.a", "lane.a", Cola, {1000, 0, 2000}}},
                         {Water, {"shelf.b", "lane.b", Water, {-1000, 0, 2000}}}};
    }

    // Takes the counter and waits until the host granted the lease.
    void TakeCounter(CounterDevice& device, std::size_t counter) {
        auto& controller = device.Controller(counter);
        ASSERT_TRUE(controller.CanInteract(device.Slot)) << device.Name;
        ASSERT_TRUE(controller.TryInteract(device.Slot)) << device.Name;
        ASSERT_TRUE(room.RunUntil([&] { return controller.Mode().HasLease(); }, 5.0)) << device.Name;
    }

    CounterRoom room;
};

TEST_F(CheckoutCounterRoomTest, TwoPlayersTakeTwoCountersAndLeaveThemAsTheyFoundThem) {
    room.Start();
    auto& host = room.Host();
    auto& guest = room.Guest();

    // The host holds a box: it goes down first, then the counter is taken.
    auto& box = host.HoldBox();
    const auto pivotBefore = host.Avatar().ViewTransform()->LocalPosition();
    const auto pivotRotationBefore = host.Avatar().ViewTransform()->LocalRotation();
    const auto rotationBefore = host.Avatar().GetTransform().Rotation();
    const float fieldOfViewBefore = host.Avatar().ViewTransform()->Object().GetComponent<Engine::Camera>()->FieldOfView();
    const auto body = BodyRenderers(host);
    ASSERT_FALSE(body.empty());
    ASSERT_TRUE(AllEnabled(body, true));
    auto& first = host.Controller(0);
    ASSERT_TRUE(first.TryInteract(host.Slot));
    EXPECT_TRUE(first.Mode().IsWaitingForEntryDrop());
    EXPECT_FALSE(host.Slot->HasHeldEntity());
    EXPECT_GT(glm::distance(box.GetTransform().Position(), host.Avatar().GetTransform().Position()), 0.5f);
    ASSERT_TRUE(room.RunUntil([&] { return first.Mode().HasLease(); }, 5.0));

    // The lease is seen on both devices; the other player's prompt says the counter is in use.
    ASSERT_TRUE(room.RunUntil([&] { return !guest.Stations->Capture(FirstStation).OwnerPlayerId.empty(); }, 2.0));
    EXPECT_EQ(guest.Stations->Capture(FirstStation).OwnerPlayerId, RouterRoom::HostId);
    EXPECT_EQ(guest.Controller(0).ActionText(), "收银台使用中");
    EXPECT_FALSE(guest.Controller(0).CanInteract(guest.Slot));
    EXPECT_EQ(guest.Controller(1).ActionText(), "收银");

    // The camera frames the counter from the scan pose (drawn back and up at most by the framing's limits): the
    // products and the customer's payment lie inside the view, below the panel's status line; the body is hidden,
    // the cursor is free, the panel is up.
    auto& scan = *host.Counters[0]->FindChild("ScanCameraPose");
    Engine::Transform& pivot = *host.Avatar().ViewTransform();
    EXPECT_LE(glm::distance(pivot.Position(), scan.GetTransform().Position()),
              CashierFraming::MostPullBack + CashierFraming::MostRise + 1e-3f);
    {
        const auto subjects = host.Counters[0]->GetComponent<CheckoutWorldPresentation>()->FramedSubjects();
        const auto& screen = host.Engine->Screen();
        CashierFraming::FreeArea area;
        area.Width = static_cast<float>(std::max(1, screen.Width()));
        area.Height = static_cast<float>(std::max(1, screen.Height()));
        area.Top = first.View()->CoveredTopPixels(area.Height);
        const auto* camera = first.Camera().ViewCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(CashierFraming::Fits({pivot.Position(), pivot.Rotation()}, subjects, camera->FieldOfView(), area));
    }
    EXPECT_LT(glm::distance(host.Avatar().GetTransform().Position(),
                            host.Counters[0]->FindChild("CashierStandPoint")->GetTransform().Position()),
              1e-3f);
    EXPECT_TRUE(AllEnabled(body, false));
    EXPECT_EQ(host.Cursor.Current(), (CursorState{CursorLockMode::None, true}));
    EXPECT_TRUE(host.Ui->HasFullScreenView());
    EXPECT_EQ(first.View()->Panel().Screen().StatusLine, "等待下一位顾客…");

    // The guest takes the second counter.
    TakeCounter(guest, 1);
    ASSERT_TRUE(room.RunUntil([&] { return host.Controller(1).ActionText() == "收银台使用中"; }, 2.0));

    // Leases are renewed while held.
    room.RunFor(12.0);
    EXPECT_TRUE(first.Mode().HasLease());
    EXPECT_TRUE(guest.Controller(1).Mode().HasLease());

    // Leaving restores camera, cursor and body, and frees the counter everywhere.
    first.View()->Panel().PressExit();
    EXPECT_FALSE(first.IsInCheckout());
    EXPECT_EQ(pivot.LocalPosition(), pivotBefore);
    EXPECT_EQ(pivot.LocalRotation(), pivotRotationBefore);
    EXPECT_GT(std::abs(glm::dot(host.Avatar().GetTransform().Rotation(), rotationBefore)), 0.9999f);
    EXPECT_EQ(pivot.Object().GetComponent<Engine::Camera>()->FieldOfView(), fieldOfViewBefore);
    EXPECT_EQ(host.Cursor.Current(), (CursorState{CursorLockMode::Locked, false}));
    EXPECT_TRUE(AllEnabled(body, true));
    EXPECT_FALSE(host.Ui->HasFullScreenView());
    ASSERT_TRUE(room.RunUntil([&] { return guest.Stations->Capture(FirstStation).OwnerPlayerId.empty(); }, 2.0));
    EXPECT_EQ(guest.Controller(0).ActionText(), "收银");
    EXPECT_TRUE(guest.Controller(1).Mode().HasLease());
}

TEST_F(CheckoutCounterRoomTest, ABoxWithNowhereToGoKeepsThePlayerOutOfTheCounter) {
    room.Start();
    auto& host = room.Host();
    host.HoldBox();
    host.Floor->SetActive(false);  // no floor around the player
    auto& first = host.Controller(0);
    EXPECT_FALSE(first.TryInteract(host.Slot));
    EXPECT_TRUE(host.Slot->HasHeldEntity());
    EXPECT_FALSE(first.IsInCheckout());
    room.RunFor(0.5);
    const auto tips = host.Tips();
    EXPECT_NE(std::find(tips.begin(), tips.end(), "附近没有放下物品的位置，请移到空处再收银。"), tips.end());
}

// A healthy room grants a lease within a frame or two, and a command left unanswered for seconds makes the client
// resynchronise (which leaves cashier mode); so the lease that never shows is made here by a station replica that
// never hears of it. The late grant itself is covered by the cashier mode's scripted tests.
TEST_F(CheckoutCounterRoomTest, ALeaseThatNeverShowsIsGivenUpAfterFifteenSecondsAndReleasedAtTheHost) {
    room.Start();
    auto& guest = room.Guest();
    Results results(guest);
    auto deaf = CheckoutStationReplica::Create();  // not registered: it never shows the grant
    auto& second = guest.Controller(1);
    second.BindRuntime(guest.Client, guest.Customers, deaf);
    ASSERT_TRUE(second.TryInteract(guest.Slot));
    ASSERT_TRUE(room.RunUntil([&] { return !room.Authority.Stations().Capture(SecondStation)->OwnerPlayerId.empty(); },
                              2.0));
    ASSERT_TRUE(room.RunUntil([&] { return results.Count(Contract::CheckoutLeaseCommandTypeId) == 1; }, 2.0));
    EXPECT_EQ(results.byType[Contract::CheckoutLeaseCommandTypeId][0].Result.Status, CommandResultStatus::Accepted);
    room.RunFor(14.0);
    ASSERT_TRUE(second.IsInCheckout());
    EXPECT_FALSE(second.Mode().EntryFailed());
    EXPECT_EQ(second.View()->Panel().Screen().StatusLine, "正在申请收银台…");
    room.RunFor(1.2);
    EXPECT_TRUE(second.Mode().EntryFailed());
    EXPECT_EQ(second.View()->Panel().Screen().StatusLine, "未能取得收银台，请退出后重试。");
    ASSERT_TRUE(room.RunUntil([&] { return room.Authority.Stations().Capture(SecondStation)->OwnerPlayerId.empty(); },
                              2.0));
    room.RunFor(0.5);
    EXPECT_TRUE(guest.Stations->Capture(SecondStation).OwnerPlayerId.empty());
    EXPECT_TRUE(room.Host().Stations->Capture(SecondStation).OwnerPlayerId.empty());
    EXPECT_TRUE(second.IsInCheckout());  // only the exit is left
    second.View()->Panel().PressExit();
    EXPECT_FALSE(second.IsInCheckout());
}

// Clicks every counter product of the customer twice.
void DoubleClickProducts(CheckoutWorldPresentation& presentation) {
    for (const auto& key : presentation.ProductKeys()) {
        auto* product = presentation.ProductObject(key);
        auto* target = product->FindChild("Interaction")->GetComponent<CheckoutWorldClickTarget>();
        Engine::PointerEventData click;
        target->OnPointerClick(click);
        target->OnPointerClick(click);
    }
}

// Serves the head customer `id` at the host's first counter, from the items on the counter to the paid bill;
// returns the payment method and the net the store keeps.
std::pair<CheckoutPaymentMethod, std::int64_t> Serve(CounterRoom& room, const std::string& id, Results& results) {
    auto& host = room.Host();
    auto& guest = room.Guest();
    auto& counter = host.Presentation(0);
    auto& controller = host.Controller(0);
    auto& panel = controller.View()->Panel();
    const auto scans = results.Count(Contract::CheckoutScanCommandTypeId);

    // The head customer places the items on the host's counter.
    std::optional<Shared::CustomerEntityStateDto> placed;
    EXPECT_TRUE(room.RunUntil(
        [&] {
            if (!host.Customers->TryGetCustomer(id, placed) || !placed ||
                placed->CheckoutStage != CustomerCheckoutStage::Placing || placed->Items.empty() ||
                counter.ProductKeys().size() != placed->Items.size()) {
                return false;
            }
            const auto keys = counter.ProductKeys();
            return std::all_of(keys.begin(), keys.end(),
                               [&](const std::string& key) { return counter.ProductMotion(key)->Released(); });
        },
        60.0));
    if (!placed) {
        ADD_FAILURE() << "the customer never reached the counter";
        return {};
    }
    const std::size_t count = placed->Items.size();
    EXPECT_EQ(controller.Mode().CurrentCustomerId(), id);
    EXPECT_EQ(panel.Screen().StatusLine, "点击台面商品扫码  0/" + std::to_string(count) + "  |  已扫 ¥0.00");

    // Every product is clicked twice: one scan each.
    DoubleClickProducts(counter);
    EXPECT_TRUE(
        room.RunUntil([&] { return results.Count(Contract::CheckoutScanCommandTypeId) >= scans + count; }, 5.0));
    room.RunFor(0.5);
    EXPECT_EQ(results.Count(Contract::CheckoutScanCommandTypeId), scans + count);
    std::string names;
    std::string amounts;
    for (const auto& item : placed->Items) {
        names += (names.empty() ? "" : "\n") + std::string(item.ProductId == Cola ? "可乐" : "矿泉水");
        amounts += (amounts.empty() ? "" : "\n") + CheckoutMoney::Decimal(item.PriceCents);
    }
    const auto& receipt = counter.ReceiptScreen()->Shown();
    EXPECT_EQ(receipt.Items, names);
    EXPECT_EQ(receipt.Amounts, amounts);
    EXPECT_EQ(receipt.Total, CheckoutMoney::Yuan(placed->TotalPriceCents));
    EXPECT_EQ(receipt.Count, "已扫 " + std::to_string(count) + " 件");
    EXPECT_EQ(guest.Presentation(0).ReceiptScreen()->Shown(), receipt);

    // The customer holds out the payment; the host clicks it and settles the bill on the panel.
    EXPECT_TRUE(room.RunUntil([&] { return controller.CanOpenCustomerPayment(id); }, 10.0));
    std::optional<Shared::CustomerEntityStateDto> state;
    EXPECT_TRUE(host.Customers->TryGetCustomer(id, state));
    if (!state || counter.PaymentObject(id) == nullptr) {
        ADD_FAILURE() << "no payment to take";
        return {};
    }
    const auto method = state->PaymentMethod;
    EXPECT_EQ(panel.Screen().StatusLine, CashierModeController::CustomerProgress(&*state));
    EXPECT_EQ(receipt.Status, "请付款");
    Engine::PointerEventData click;
    counter.PaymentObject(id)->GetComponentInChildren<CheckoutWorldClickTarget>()->OnPointerClick(click);
    if (method != CheckoutPaymentMethod::WeChat) {
        EXPECT_TRUE(room.RunUntil([&] { return panel.PaymentPanelVisible(); }, 5.0)) << static_cast<int>(method);
    }
    std::int64_t net = state->TotalPriceCents;
    if (method == CheckoutPaymentMethod::Card) {
        for (char key : CheckoutMoney::Decimal(state->TotalPriceCents)) {
            panel.PressKey(std::string(1, key));
        }
        panel.ConfirmCard();
    } else if (method == CheckoutPaymentMethod::Cash) {
        EXPECT_TRUE(host.Controller(0).DrawerOpen());
        std::int64_t remaining = panel.ChangeDueCents();
        for (auto* button : host.Counters[0]->GetComponentsInChildren<CashDenominationButton>(true)) {
            const auto cents = static_cast<std::int64_t>(std::lround(button->Value() * 100.0f));
            while (remaining >= cents) {
                Engine::PointerEventData note;
                button->OnPointerClick(note);
                remaining -= cents;
            }
        }
        EXPECT_EQ(remaining, 0);
        net = panel.CashHandedOverCents() - panel.ChangeCountedCents();
        panel.ConfirmCash();
    }
    EXPECT_TRUE(room.RunUntil([&] { return panel.Screen().StatusLine == "收款完成，等待下一位顾客…"; }, 10.0));
    return {method, net};
}

TEST_F(CheckoutCounterRoomTest, ServedSalesRaiseTheSharedBalanceOnEveryDevice) {
    room.Start();
    auto& host = room.Host();
    auto& guest = room.Guest();
    TakeCounter(host, 0);
    Results results(host);
    std::set<CheckoutPaymentMethod> methods;
    std::int64_t total = 0;
    int satisfied = 0;
    using Economy::Shared::EconomyCurrencyId;
    // The customer's seed picks the method: rolls 10, 40 and 70 of 100 against weights card 30, cash 30, phone 40.
    const std::vector<std::uint64_t> seeds = {110, 140, 170};
    for (std::int32_t plan = 0; plan < static_cast<std::int32_t>(seeds.size()); ++plan) {
        auto arrival = Server::Testing::CustomerEntityFixture::Arrival(plan, {{Cola, 2}, {Water, 1}});
        arrival.CustomerSeed = seeds[static_cast<std::size_t>(plan)];
        const std::string id = Server::Testing::CustomerEntityFixture::IdOf(arrival);
        bool departed = false;
        auto departures = guest.Customers->EntityChanged().Subscribe([&](const Shared::CustomerEntityCommitDto& commit) {
            if (commit.Kind == Shared::CustomerEntityChangeKind::Departed && commit.Customer &&
                commit.Customer->EntityId == id) {
                departed = true;
                EXPECT_EQ(commit.Customer->Outcome, Shared::CustomerShoppingOutcome::Purchased);
                satisfied += commit.Customer->Feedback == Shared::CustomerFeedbackReason::PurchaseCompleted ? 1 : 0;
            }
        });
        room.Day->Admit(arrival);
        const auto [method, net] = Serve(room, id, results);
        ASSERT_FALSE(HasFailure()) << "customer " << plan;
        methods.insert(method);
        total += net;
        // The sale reaches every replica: the shared balance rose by the net, the customer leaves satisfied.
        ASSERT_TRUE(room.RunUntil(
            [&] {
                return host.Money->GetBalance(EconomyCurrencyId::Primary) == total &&
                       guest.Money->GetBalance(EconomyCurrencyId::Primary) == total;
            },
            10.0))
            << "method " << static_cast<int>(method);
        EXPECT_EQ(room.Money.GetBalance(EconomyCurrencyId::Primary), total);
        EXPECT_EQ(guest.Customers->CaptureSales(), room.Authority.CaptureSales());
        ASSERT_TRUE(room.RunUntil([&] { return departed; }, 30.0));
        ASSERT_TRUE(room.RunUntil([&] { return host.Presentation(0).PaymentObject(id) == nullptr; }, 5.0));
    }
    EXPECT_EQ(methods.size(), 3u) << "card, cash and phone were each paid once";
    EXPECT_GT(satisfied, 0) << "a customer served without trouble leaves with PurchaseCompleted";
    EXPECT_TRUE(host.Controller(0).Mode().HasLease());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
