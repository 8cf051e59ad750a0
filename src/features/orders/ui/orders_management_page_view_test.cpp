/*
 * Drives the order page through its controls and public methods and checks what a player would see
 * or what would be sent. A test binds the page to recording fakes, presses buttons or calls
 * methods, then reads label texts, `Requests`, `Tips` and `Audio`. A cart edit or checkout stays
 * pending until `Requests.Answer` delivers a matching answer or, for a checkout, until its orders
 * show up in the state given by `SetCart`. Amounts are in cents, and row indexes 0, 1 and 2 stand
 * for milk, ice and bread throughout. Rows, cart rows, the card grid and the presenter also get
 * tests of their own.
 */
#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "features/orders/ui/money_text.hpp"
#include "features/inventory/ui/page/inventory_ui_fixture_for_tests.hpp"
#include "features/orders/ui/orders_ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI::Testing {
namespace {

using Networking::Protocol::CommandResultStatus;
using Shared::CartEditKind;
using Shared::OrdersWireContract;

std::string Text(const Engine::TextLabel* label) { return label ? label->Text() : "<none>"; }
std::string Text(Engine::RichTextLabel* label) { return label ? label->Text() : "<none>"; }
// Expects a "Label" child on the button and dereferences it unchecked, unlike `Find`, which hands
// back null for a path that does not exist.
Engine::TextLabel* Label(Engine::Button* button) {
    return button->Object().FindChild("Label")->GetComponent<Engine::TextLabel>();
}
Engine::TextLabel* Find(OrdersManagementPageView* page, const char* path) {
    auto* object = page->Object().FindChild(path);
    return object ? object->GetComponent<Engine::TextLabel>() : nullptr;
}

// Fixed keeps two decimals, Compact drops trailing zeros (1250 gives 12.5, 1200 gives 12), and
// Grouped adds thousands separators to the fixed form. The case of -5 matters because its whole
// part is zero: the minus sign has to survive in "-0.05".
TEST(OrdersMoneyTextTest, TheNumberFormats) {
    struct Case {
        std::int64_t Cents;
        const char *Fixed, *Compact, *Grouped;
    };
    for (const auto& c : {Case{1250, "12.50", "12.5", "12.50"}, Case{1200, "12.00", "12", "12.00"},
                          Case{805, "8.05", "8.05", "8.05"}, Case{123456789, "1234567.89", "1234567.89", "1,234,567.89"},
                          Case{-5, "-0.05", "-0.05", "-0.05"}, Case{0, "0.00", "0", "0.00"}}) {
        EXPECT_EQ(MoneyText::Fixed(c.Cents), c.Fixed);
        EXPECT_EQ(MoneyText::Compact(c.Cents), c.Compact);
        EXPECT_EQ(MoneyText::Grouped(c.Cents), c.Grouped);
    }
    EXPECT_EQ(MoneyText::Count(1234567), "1,234,567");
    EXPECT_EQ(MoneyText::Count(999), "999");
}

// Milk is first in the catalog but locked, so binding must skip it and select ice. Its card moves
// to the end of the siblings while `Row(0)` still means milk: row indexes follow the catalog,
// sibling indexes follow the display order.
TEST_F(OrdersPageTest, BindingDrawsEveryProductAndSelectsTheFirstOrderableOne) {
    FakeLicenses licenses;
    licenses.Locked = {"product.milk"};
    Bind(&licenses);
    ASSERT_EQ(Page->Rows().size(), 3u);
    EXPECT_EQ(Page->SelectedProductId(), "product.ice");
    // Locked rows come after the orderable ones in the list, but row i still shows product i.
    EXPECT_EQ(Row(0).GetTransform().SiblingIndex(), 2u);
    EXPECT_EQ(Row(1).GetTransform().SiblingIndex(), 0u);
    EXPECT_TRUE(Row(0).Locked());
    EXPECT_EQ(Text(Row(1).Description()), "¥3");
    EXPECT_EQ(Text(Find(Page, "Details/ProductName")), "冰淇淋");
    EXPECT_EQ(Text(Find(Page, "Balance")), "可用资金 ¥1,000.00");
    auto* properties = Page->Object().FindChild("Details/Properties")->GetComponent<Engine::RichTextLabel>();
    // Ice costs 300 cents for a box of 6, hence 0.50 a unit. With no quotes set, the everyday
    // price and the price paid are both 3.00 and no market line is added.
    EXPECT_EQ(properties->Text(),
              "包装规格    6 件 / 箱\n单件进价    ¥0.50\n市场参考价  ¥0.80\n日常箱价  ¥3.00  ·  实付  ¥3.00");
    EXPECT_EQ(Text(Find(Page, "Details/Quantity")), "1 箱  /  6 件");
    EXPECT_EQ(Text(Label(Page->Object().FindChild("Details/PlaceOrder")->GetComponent<Engine::Button>())),
              "加入购物车  ·  ¥3.00");

    Page->Select(0);  // a locked product shows why
    // `rfind` with position 0 tests for a prefix: the lock note has to come before the ordinary
    // properties.
    EXPECT_EQ(properties->Text().rfind("<color=#9B4036><b>未解锁</b> · 需要product.milk许可</color>\n包装规格", 0), 0u);
    Page->AddSelectedToCart();
    // A locked product stops the request before it is sent; the player gets a warning with the
    // licence reason instead.
    EXPECT_TRUE(Requests.Edits.empty());
    ASSERT_EQ(Tips.size(), 1u);
    EXPECT_EQ(Tips[0].first, "需要product.milk许可");
    EXPECT_EQ(Tips[0].second, Ui::UiTipKind::Warning);

    // The locks are changed first and the page is then unbound and bound again, so the selection
    // is made afresh with no orderable product left.
    licenses.Lock({"product.milk", "product.ice", "product.bread"});
    Page->Unbind();
    Bind(&licenses);
    EXPECT_EQ(Page->SelectedIndex(), 0);  // nothing orderable: the first product
}

TEST_F(OrdersPageTest, QuotesShowTheMarketAndTheFinalPrice) {
    Bind();
    // The two quotes are chained: milk goes from 300 to 270 on the market, and the purchase quote
    // then takes off 10, leaving 260 to pay. Other products keep their market price.
    Page->SetMarketQuote([](std::string_view id, std::int64_t amount) { return id == "product.milk" ? amount * 9 / 10 : amount; });
    Page->SetPurchaseQuote([](std::int64_t market) { return market - 10; });
    Page->Select(0);
    auto* properties = Page->Object().FindChild("Details/Properties")->GetComponent<Engine::RichTextLabel>();
    // The unit price comes from what is paid, 260 / 12 = 21.67 cents, shown as 0.22. The green
    // line shows the market price of 2.70, before the purchase quote.
    EXPECT_EQ(properties->Text(), "包装规格    12 件 / 箱\n单件进价    ¥0.22\n市场参考价  ¥0.50\n日常箱价  ¥3.00  ·  "
                                  "实付  ¥2.60\n<color=#24804B>供应商大促 · 本日采购价  ¥2.70</color>");
    // The percentage compares the market with the everyday price, 270 against 300. It leaves out
    // the purchase quote, which shows only in the final 2.6.
    EXPECT_EQ(Text(Row(0).Description()), "<size=70%><s>¥3</s> <color=#24804B>采购-10%</color></size>\n¥2.6");
}

// Checks the order of fallbacks when a filter hides the selected product: first a visible
// orderable product, then a visible locked one, then no selection at all.
TEST_F(OrdersPageTest, AFilterThatHidesTheSelectionMovesItOrClearsIt) {
    auto& canvas = _engine.CreateObject("Other");
    canvas.AddComponent<Engine::RectTransform>();
    auto& filter = canvas.CreateChild("Filter").AddComponent<Inventory::Client::UI::Testing::FakeLicenseFilter>();
    auto& filtered = BuildOrdersManagementPage(canvas, &filter);
    FakeLicenses licenses;
    licenses.Locked = {"product.ice"};
    filtered.Bind(ProductCatalog, &Requests, Orders, Money, &licenses);
    EXPECT_EQ(filter.Binds, 1);
    EXPECT_EQ(filtered.SelectedProductId(), "product.milk");
    // Subscribing after `Bind` keeps the initial choice of milk out of the list, so `announced`
    // holds just the three changes made by the filter.
    std::vector<OrdersManagementPageView::SelectedProduct> announced;
    auto subscription = filtered.SelectedProductChanged().Subscribe(
        [&](const OrdersManagementPageView::SelectedProduct& id) { announced.push_back(id); });
    // Ice comes first in the catalog but is locked, so the selection passes over it to bread.
    filter.Allow(std::set<std::string>{"product.ice", "product.bread"});
    EXPECT_EQ(filtered.SelectedProductId(), "product.bread");  // the first visible orderable one
    filter.Allow(std::set<std::string>{"product.ice"});
    EXPECT_EQ(filtered.SelectedProductId(), "product.ice");  // then the first visible one
    filter.Allow(std::set<std::string>{});
    // With no product left the selection is an empty optional, and the details panel shows
    // placeholders and a disabled order button rather than the last product.
    EXPECT_FALSE(filtered.SelectedProductId().has_value());
    EXPECT_EQ(Text(Find(&filtered, "Details/ProductName")), "没有匹配商品");
    EXPECT_EQ(Text(Find(&filtered, "Details/Quantity")), "—");
    EXPECT_FALSE(filtered.Object().FindChild("Details/PlaceOrder")->GetComponent<Engine::Button>()->Interactable());
    EXPECT_EQ(announced, (std::vector<OrdersManagementPageView::SelectedProduct>{"product.bread", "product.ice",
                                                                                  std::nullopt}));
}

TEST_F(OrdersPageTest, QuantityStaysWithinOneToEightAndARowsAddButtonAddsOneBox) {
    Bind();
    // Ten steps up from 1 would give 11; the quantity stops at 8 and the increase button is
    // disabled there.
    for (int i = 0; i < 10; ++i) {
        Page->StepQuantity(+1);
    }
    EXPECT_EQ(Page->Quantity(), 8);
    EXPECT_FALSE(Page->Object().FindChild("Details/Increase")->GetComponent<Engine::Button>()->Interactable());
    Page->AddSelectedToCart();
    ASSERT_EQ(Requests.Edits.size(), 1u);
    EXPECT_EQ(Requests.Edits[0].Delta, 8);
    EXPECT_EQ(Requests.Edits[0].Kind, CartEditKind::AdjustQuantity);
    EXPECT_EQ(Requests.Edits[0].ProductId, "product.milk");
    // Each edit carries a 32-character request id and the cart revision it was based on; no cart
    // has been set yet, so the revision is 0.
    EXPECT_EQ(Requests.Edits[0].RequestId->size(), 32u);
    EXPECT_EQ(Requests.Edits[0].ExpectedCartRevision, 0u);
    ASSERT_TRUE(Page->PendingRequest().has_value());
    Page->AddSelectedToCart();  // dropped while pending, without a message
    EXPECT_EQ(Requests.Edits.size(), 1u);
    EXPECT_TRUE(Tips.empty());
    // Echoing the recorded edit back under the same command is what matches the answer to the
    // pending request and lets the next edit through.
    Requests.Answer(OrdersWireContract::EditCartCommand, Shared::OrdersJson::Write(Requests.Edits[0]));
    EXPECT_FALSE(Page->PendingRequest().has_value());

    for (int i = 0; i < 10; ++i) {
        Page->StepQuantity(-1);
    }
    EXPECT_EQ(Page->Quantity(), 1);
    // The page quantity is raised to 2 so that the delta of 1 below cannot come from it: a row's
    // add button sends one box of its own product, and selects that product.
    Page->StepQuantity(+1);
    Row(2).AddButton()->Press();
    ASSERT_EQ(Requests.Edits.size(), 2u);
    EXPECT_EQ(Requests.Edits[1].ProductId, "product.bread");
    EXPECT_EQ(Requests.Edits[1].Delta, 1);
    EXPECT_EQ(Page->SelectedProductId(), "product.bread");
}

TEST_F(OrdersPageTest, CartRowsEditOrRemoveTheirLines) {
    Bind();
    // The three lines cover a normal product, one at the limit of 8 boxes, and an id the catalog
    // lacks. The last falls back to its id as the name and has no price to add to the total.
    SetCart({{"product.milk", 1}, {"product.ice", 8}, {"product.unknown", 2}});
    const auto rows = Page->CartRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Text(rows[0]->Name()), "牛奶");
    EXPECT_EQ(Text(rows[1]->Quantity()), "8 箱");
    EXPECT_FALSE(rows[1]->Plus()->Interactable());
    EXPECT_EQ(Text(rows[2]->Name()), "product.unknown");
    EXPECT_EQ(Page->CartTotal().Goods, 300 + 8 * 300);  // the unknown product counts nothing

    rows[0]->Minus()->Press();  // one box: a removal
    ASSERT_EQ(Requests.Edits.size(), 1u);
    EXPECT_EQ(Requests.Edits[0].Kind, CartEditKind::RemoveProduct);
    EXPECT_EQ(Requests.Edits[0].Delta, -1);
    EXPECT_EQ(Requests.Edits[0].ExpectedCartRevision, 1u);
    // The first edit has to be answered before the next press, since an edit made while another is
    // pending is dropped. The cart itself is not changed by the answer here, so the `rows` taken
    // earlier still show the same quantities.
    Requests.Answer(OrdersWireContract::EditCartCommand, Shared::OrdersJson::Write(Requests.Edits[0]));
    rows[1]->Remove()->Press();
    ASSERT_EQ(Requests.Edits.size(), 2u);
    EXPECT_EQ(Requests.Edits[1].Kind, CartEditKind::RemoveProduct);
    // Removing a line sends its whole quantity as a negative delta, here all 8 boxes.
    EXPECT_EQ(Requests.Edits[1].Delta, -8);
    Requests.Answer(OrdersWireContract::EditCartCommand, Shared::OrdersJson::Write(Requests.Edits[1]));
    // With 8 boxes in the line, minus is an ordinary adjustment; it turns into a removal only when
    // one box is left.
    rows[1]->Minus()->Press();
    EXPECT_EQ(Requests.Edits.back().Kind, CartEditKind::AdjustQuantity);
}

TEST_F(OrdersPageTest, ExpressAddsTheTipTakenUpwardsAndCheckoutSendsTheTotal) {
    Bind();
    // Ten percent of 1001 is 100.1 cents. The tip is rounded up to 101, so the total is 1102, and
    // this same total is what the checkout sends.
    Page->SetDeliveryTipPercent(10);
    SetCart({{"product.bread", 1}}, true);
    const auto totals = Page->CartTotal();
    EXPECT_EQ(totals.Goods, 1001);
    EXPECT_EQ(totals.Tip, 101);
    EXPECT_EQ(totals.Total, 1102);
    EXPECT_EQ(Text(Find(Page, "Cart/Total")), "商品  ¥10.01\n小费  ¥1.01");
    EXPECT_EQ(Text(Find(Page, "Cart/TipLabel")), "加急 +10%");
    auto* checkout = Page->Object().FindChild("Cart/Checkout")->GetComponent<Engine::Button>();
    EXPECT_EQ(Text(Label(checkout)), "结算  ¥11.02");
    auto* knob = Page->Object().FindChild("Cart/Express/Knob")->GetComponent<Engine::RectTransform>();
    // When the switch is on, its knob hangs from the right edge of the track, with its centre 25
    // units inside it.
    EXPECT_EQ(knob->AnchorMin(), Engine::Vec2(1.0f, 0.5f));
    EXPECT_EQ(knob->AnchoredPosition(), Engine::Vec2(-25.0f, 0.0f));

    checkout->Press();
    ASSERT_EQ(Requests.Checkouts.size(), 1u);
    const auto& request = Requests.Checkouts[0];
    // The request repeats the total, the cart revision, the express choice and the lines the
    // player saw, so it describes exactly the cart being paid for.
    EXPECT_EQ(request.ExpectedTotalCents, 1102);
    EXPECT_TRUE(request.Express);
    EXPECT_EQ(request.ExpectedCartRevision, 1u);
    EXPECT_EQ(request.Lines, (std::vector<Shared::CartLine>{{"product.bread", 1}}));
    EXPECT_EQ(Text(Label(checkout)), "结算中…");
    EXPECT_FALSE(checkout->Interactable());

    // The orders of the checkout appear before its answer: the request is over, the late answer is ignored.
    Shared::OrderStateDto order;
    order.OrderId = "order.1";
    order.RequestId = "r";
    order.ActorPlayerId = "p1";
    order.ProductId = "product.bread";
    order.BoxCount = 1;
    order.UnitsPerBox = 1;
    order.TotalCostCents = 1001;
    // `CartRequestId` ties the order to the checkout. Seeing it in the new state is enough to
    // finish the pending request without an answer.
    order.CartRequestId = *request.RequestId;
    SetCart({}, false, {order});
    EXPECT_FALSE(Page->PendingRequest().has_value());
    // Nothing is pending any more, so even a rejection must not raise a tip: the player would be
    // told of a failure after the orders were placed.
    Requests.Answer(OrdersWireContract::CartCommand, Shared::OrdersJson::Write(request), CommandResultStatus::Rejected,
                    "late");
    EXPECT_TRUE(Tips.empty());
    EXPECT_EQ(Text(Find(Page, "Cart/Total")), "购物车是空的");
}

// Covers the ways a request can fail: refused by the client before sending, rejected in an answer,
// too little money, and a veto by the purchase hook.
TEST_F(OrdersPageTest, RefusedAndRejectedRequestsTellThePlayer) {
    Bind();
    Requests.Accept = false;
    auto* express = Page->Object().FindChild("Cart/Express")->GetComponent<UiSwitch>();
    express->Press();  // the client refuses: the switch snaps back
    EXPECT_FALSE(express->IsOn());
    EXPECT_FALSE(Page->PendingRequest().has_value());
    ASSERT_EQ(Tips.size(), 1u);
    EXPECT_EQ(Tips[0], std::make_pair(std::string("连接中，请稍后重试"), Ui::UiTipKind::Warning));

    Requests.Accept = true;
    SetCart({{"product.milk", 2}});
    Page->CheckoutCart();
    ASSERT_EQ(Requests.Checkouts.size(), 1u);
    // The pending request is a checkout, so an answer to an edit command must leave it pending.
    Requests.Answer(OrdersWireContract::EditCartCommand, "{}");  // someone else's answer
    EXPECT_TRUE(Page->PendingRequest().has_value());
    Requests.Answer(OrdersWireContract::CartCommand, Shared::OrdersJson::Write(Requests.Checkouts[0]),
                    CommandResultStatus::Rejected, "购物车已更新，请重试");
    EXPECT_FALSE(Page->PendingRequest().has_value());
    ASSERT_EQ(Tips.size(), 2u);
    EXPECT_EQ(Tips[1], std::make_pair(std::string("订货失败：购物车已更新，请重试"), Ui::UiTipKind::Error));
    // The earlier warning asked for no sound; the error tip is the one that plays "ui.error".
    ASSERT_EQ(Audio.Requests.size(), 1u);
    EXPECT_EQ(Audio.Requests[0].SoundId, "ui.error");
    EXPECT_FLOAT_EQ(Audio.Requests[0].Volume, 0.7f);

    // Two boxes of milk cost 600, so a balance of 599 is one cent short and the checkout stops
    // before a request is made.
    SetBalance(599);
    Page->CheckoutCart();
    EXPECT_EQ(Requests.Checkouts.size(), 1u);
    EXPECT_EQ(Tips.back(), std::make_pair(std::string("金币不足"), Ui::UiTipKind::Warning));
    // The balance is raised again so that only the hook can stop this checkout. It does so without
    // a tip of the page's own: the count stays at the three raised before.
    Page->SetBeforePurchase([] { return false; });
    SetBalance(100000);
    Page->CheckoutCart();
    EXPECT_EQ(Requests.Checkouts.size(), 1u);
    EXPECT_EQ(Tips.size(), 3u);
}

// A shelf is offered when its storage type suits the product, its flag is false, and its product
// list is empty or names the product. For milk that leaves the first choice: the second has the
// flag set, the third lists only cola, and the fourth is ambient.
TEST_F(OrdersPageTest, ShelfOptionsListTheShelvesTheProductFitsOn) {
    Bind();
    Page->SetShelfChoices({{"冷藏柜", nullptr, false, Inventory::Shared::ShelfStorageType::Refrigerated, {}},
                           {"旧冷柜", nullptr, true, Inventory::Shared::ShelfStorageType::Refrigerated, {}},
                           {"饮料柜", nullptr, false, Inventory::Shared::ShelfStorageType::Refrigerated, {"product.cola"}},
                           {"货架", nullptr, false, Inventory::Shared::ShelfStorageType::Ambient, {}}});
    auto options = Page->ShelfOptionViews();
    ASSERT_EQ(options.size(), 1u);  // 牛奶 is refrigerated
    EXPECT_EQ(Text(options[0]->Name()), "冷藏柜");
    // Bread is an ambient product, so the same choices now give the other shelf; the options
    // follow the selection without being set again.
    Page->Select(2);
    options = Page->ShelfOptionViews();
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(Text(options[0]->Name()), "货架");
}

// The catalog and the request sender are required. The licence source is not: other tests bind
// with null there and the page works.
TEST_F(OrdersPageTest, MissingControlsOrServicesAreErrors) {
    EXPECT_THROW(Page->Bind(nullptr, &Requests, Orders, Money, nullptr), Foundation::ArgumentNullError);
    EXPECT_THROW(Page->Bind(ProductCatalog, nullptr, Orders, Money, nullptr), Foundation::ArgumentNullError);
    // The services are all given here, so what fails is the page itself: it was added without
    // `SetParts` and has no controls.
    auto& bare = _engine.CreateObject("Bare").AddComponent<OrdersManagementPageView>();
    EXPECT_THROW(bare.Bind(ProductCatalog, &Requests, Orders, Money, nullptr), Foundation::InvalidOperationError);
}

TEST_F(OrdersPageTest, GuidancePointsAtTheCheckoutOnceTheCartHasLines) {
    Bind();
    EXPECT_EQ(Page->GuidanceTarget(),
              Page->Object().FindChild("Details/PlaceOrder")->GetComponent<Engine::RectTransform>());
    SetCart({{"product.milk", 1}});
    EXPECT_EQ(Page->GuidanceTarget(), Page->Object().FindChild("Cart/Checkout")->GetComponent<Engine::RectTransform>());
}

// ---- rows --------------------------------------------------------------------------------------------------------

TEST_F(OrdersPageTest, ProductRowPricesShowTheirMarketDifference) {
    Bind();
    auto& row = Row(0);
    struct Case {
        std::int64_t Ordinary, Market, Actual;
        const char* Text;
    };
    // The percentage is the market against the everyday price, and halves go to the even number:
    // 12.5 gives 12 and 13.5 gives 14. An everyday price of 0 shows 0% instead of dividing by
    // zero. When market and everyday price agree, just the price paid is shown, even if a quote
    // lowered it to 2.9.
    for (const auto& c : {Case{1000, 900, 850, "<size=70%><s>¥10</s> <color=#24804B>采购-10%</color></size>\n¥8.5"},
                          Case{1000, 1125, 1125, "<size=70%><s>¥10</s> <color=#B54C46>采购+12%</color></size>\n¥11.25"},
                          Case{1000, 1135, 1135, "<size=70%><s>¥10</s> <color=#B54C46>采购+14%</color></size>\n¥11.35"},
                          Case{0, 50, 50, "<size=70%><s>¥0</s> <color=#B54C46>采购0%</color></size>\n¥0.5"},
                          Case{300, 300, 290, "¥2.9"}}) {
        row.SetMarketPrice(c.Ordinary, c.Market, c.Actual);
        EXPECT_EQ(Text(row.Description()), c.Text);
    }
    row.SetLicenseLocked(true);
    // The second argument is true both times, so it is the licence lock alone that disables the
    // add button here. The colours differ too: grey while locked, and one tint for both entries
    // once the first argument is true.
    row.SetState(false, true);
    EXPECT_EQ(row.Colors(), (RowColors{{0.9f, 0.9f, 0.9f, 1.0f}, {0.85f, 0.85f, 0.85f, 1.0f}}));
    EXPECT_FALSE(row.AddButton()->Interactable());
    row.SetLicenseLocked(false);
    row.SetState(true, true);
    EXPECT_EQ(row.Colors(), (RowColors{{0.76f, 0.9f, 0.87f, 1.0f}, {0.76f, 0.9f, 0.87f, 1.0f}}));
    EXPECT_TRUE(row.AddButton()->Interactable());
}

// A row may be built with only some of its parts. Without an add button it keeps the pack and
// price text from `Bind`, ignores later prices, and offers its select button as the guidance
// target.
TEST_F(OrdersPageTest, ARowWithoutAnAddButtonKeepsItsBoundTextAndOneSelectionListener) {
    auto& object = _engine.CreateObject("Row");
    auto& select = Engine::UiBuild::Button(object, "Select", "", Engine::Vec2(10.0f));
    auto& description = Engine::UiBuild::RichLabel(object, "Description", "", Engine::Vec2(10.0f));
    auto& row = object.AddComponent<OrderProductRowView>();
    OrderProductRowParts parts;
    parts.Select = &select;
    parts.Description = &description;
    row.SetParts(parts);
    std::shared_ptr<const Inventory::Shared::ProductDefinition> milk;
    ASSERT_TRUE(ProductCatalog->TryGet("product.milk", milk));
    int clicks = 0;
    row.Bind(milk, [&] { ++clicks; });
    // The second `Bind` has to replace the first listener; if it were added to it, one press would
    // count two clicks.
    row.Bind(milk, [&] { ++clicks; });
    select.Press();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(description.Text(), "12 件/箱  ·  ¥3.00");
    row.SetMarketPrice(300, 200, 200);
    row.SetPrice(100);
    EXPECT_EQ(description.Text(), "12 件/箱  ·  ¥3.00");
    EXPECT_EQ(row.AddTarget(), select.Object().GetComponent<Engine::RectTransform>());
}

TEST_F(OrdersPageTest, ACartRowsMarketNoteShowsOnlyForADifference) {
    Bind();
    SetCart({{"product.milk", 2}});
    auto* row = Page->CartRows().at(0);
    // Two boxes of milk ordinarily cost 600. The note gives the line's market total, and an equal
    // amount hides the note's object instead of leaving an empty label.
    row->SetMarketPrice(600, 540);
    ASSERT_TRUE(row->MarketPrice()->Object().ActiveSelf());
    EXPECT_EQ(row->MarketPrice()->Text(), "采购优惠 · ¥5.4");
    EXPECT_EQ(row->MarketPrice()->Color(), OrderCartRow::CheaperColor);
    row->SetMarketPrice(600, 660);
    EXPECT_EQ(row->MarketPrice()->Text(), "采购涨价 · ¥6.6");
    row->SetMarketPrice(600, 600);
    EXPECT_FALSE(row->MarketPrice()->Object().ActiveSelf());
}

TEST_F(OrdersPageTest, TheCardGridSizesThreeColumns) {
    auto& object = _engine.CreateObject("Grid");
    auto& rect = object.AddComponent<Engine::RectTransform>();
    rect.SetSizeDelta(Engine::Vec2(960.0f, 700.0f));
    for (int i = 0; i < 4; ++i) {
        Engine::UiBuild::Rect(object, "Card" + std::to_string(i), Engine::Vec2(10.0f));
    }
    auto& grid = object.AddComponent<OrderCardGrid>();
    grid.SetGrid({20.0f, 20.0f, 10.0f, 10.0f}, 10.0f);
    // The width of 960 loses 40 to the side padding and 20 to the two gaps, which leaves 900, or
    // 300 for each of three columns.
    EXPECT_FLOAT_EQ(grid.CellSize().x, (960.0f - 40.0f - 20.0f) / 3.0f);
    EXPECT_FLOAT_EQ(grid.CellSize().y, 300.0f);
    // At a width of 10 the sum gives (10 - 40 - 20) / 3, which is negative; the cell width is held
    // at 1.
    rect.SetSizeDelta(Engine::Vec2(10.0f, 700.0f));
    EXPECT_FLOAT_EQ(grid.CellSize().x, 1.0f);
    EXPECT_THROW(OrdersUiPresenter(nullptr), Foundation::ArgumentNullError);
}

// The page's products are cards of its grid: three to a row in the list's order (orderable first), the hidden ones
// leaving no gap, and the grid as tall as its rows so the list scrolls over all of them.
TEST_F(OrdersPageTest, TheProductsAreCardsInTheGridInListOrder) {
    auto& canvas = _engine.CreateObject("Cards");
    canvas.AddComponent<Engine::RectTransform>();
    auto& filter = canvas.CreateChild("Filter").AddComponent<Inventory::Client::UI::Testing::FakeLicenseFilter>();
    auto& page = BuildOrdersManagementPage(canvas, &filter);
    FakeLicenses licenses;
    licenses.Locked = {"product.milk"};
    page.Bind(ProductCatalog, &Requests, Orders, Money, &licenses);
    auto* content = page.Object().FindChild("ProductList/Content");
    ASSERT_NE(content, nullptr);
    auto* grid = content->GetComponent<OrderCardGrid>();
    ASSERT_NE(grid, nullptr);
    // The cell width is read from the grid rather than written down, so the positions below hold
    // for whatever width the list's content has.
    const float cell = grid->CellSize().x;
    EXPECT_GT(cell, 100.0f);
    EXPECT_FLOAT_EQ(grid->CellSize().y, OrderCardGrid::CellHeight);
    auto at = [&](std::size_t product) {
        return page.Rows().at(product).Get()->Object().GetComponent<Engine::RectTransform>()->AnchoredPosition();
    };
    auto size = [&](std::size_t product) {
        return page.Rows().at(product).Get()->Object().GetComponent<Engine::RectTransform>()->SizeDelta();
    };
    struct Case {
        const char* Name;
        std::set<std::string> Shown;
        // The column of each product (milk, ice, bread); -1 for a hidden card.
        std::vector<int> Columns;
    };
    // The column numbers follow the display order, not the catalog: locked milk sits in column 2
    // behind ice and bread, moves up to 1 when ice is hidden, and to 0 when alone.
    const std::vector<Case> cases = {
        {"all, the locked milk last", {"product.milk", "product.ice", "product.bread"}, {2, 0, 1}},
        {"the ice hidden", {"product.milk", "product.bread"}, {1, -1, 0}},
        {"the milk alone", {"product.milk"}, {0, -1, -1}},
    };
    for (const auto& row : cases) {
        // `Allow` alone has to lead to a new layout; no `Fit` is called here.
        filter.Allow(row.Shown);
        for (std::size_t product = 0; product < row.Columns.size(); ++product) {
            const int column = row.Columns[product];
            EXPECT_EQ(page.Rows()[product].Get()->Object().ActiveSelf(), column >= 0) << row.Name << " " << product;
            if (column < 0) {
                continue;
            }
            // A column starts after the padding of 6 plus one cell and one gap of 6 for each
            // column before it. The tolerance covers float rounding in that sum.
            EXPECT_NEAR(at(product).x, 6.0f + static_cast<float>(column) * (cell + 6.0f), 0.01f)
                << row.Name << " " << product;
            EXPECT_FLOAT_EQ(at(product).y, -6.0f) << row.Name << " " << product;
            EXPECT_FLOAT_EQ(size(product).x, cell) << row.Name << " " << product;
            EXPECT_FLOAT_EQ(size(product).y, OrderCardGrid::CellHeight) << row.Name << " " << product;
        }
        // At most three cards are shown, so each case has a single row: its height plus 6 of
        // padding above and 6 below.
        EXPECT_FLOAT_EQ(content->GetComponent<Engine::RectTransform>()->SizeDelta().y, 12.0f + OrderCardGrid::CellHeight)
            << row.Name;
    }
}

// A fourth card starts the second row, and the grid grows by a row and its spacing.
TEST_F(OrdersPageTest, TheCardGridGrowsByARowPerThreeCards) {
    auto& object = _engine.CreateObject("Grid");
    auto& rect = object.AddComponent<Engine::RectTransform>();
    rect.SetSizeDelta(Engine::Vec2(960.0f, 0.0f));
    auto& grid = object.AddComponent<OrderCardGrid>();
    grid.SetGrid({20.0f, 20.0f, 10.0f, 10.0f}, 10.0f);
    // `SetGrid` already fits the height, before any card exists: 10 above and 10 below.
    EXPECT_FLOAT_EQ(rect.SizeDelta().y, 20.0f) << "no cards: the padding alone";
    for (int i = 0; i < 4; ++i) {
        Engine::UiBuild::Rect(object, "Card" + std::to_string(i), Engine::Vec2(10.0f));
    }
    // The cards were added after `SetGrid`, so the grid is asked to fit again before its height
    // and positions are read.
    grid.Fit();
    EXPECT_FLOAT_EQ(rect.SizeDelta().y, 20.0f + 2.0f * OrderCardGrid::CellHeight + 10.0f);
    auto* fourth = object.Child(3).GetComponent<Engine::RectTransform>();
    // The fourth card returns to the left padding and lies one cell and one gap under the first
    // row. Fitting changes the height and leaves the width of 960 alone.
    EXPECT_FLOAT_EQ(fourth->AnchoredPosition().x, 20.0f);
    EXPECT_FLOAT_EQ(fourth->AnchoredPosition().y, -10.0f - OrderCardGrid::CellHeight - 10.0f);
    EXPECT_FLOAT_EQ(rect.SizeDelta().x, 960.0f);
}

// The presenter writes the page's summary line.
TEST_F(OrdersPageTest, ThePresenterWritesTheSummaryLine) {
    Bind();
    OrdersUiPresenter presenter(Page);
    presenter.Present("待送达 3 箱");
    EXPECT_EQ(Text(Find(Page, "Summary")), "待送达 3 箱");
    // An empty summary clears the previous text instead of leaving it on the page.
    presenter.Present("");
    EXPECT_EQ(Text(Find(Page, "Summary")), "");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI::Testing
