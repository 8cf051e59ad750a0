// The orders page in a real window (see screenshot_fixture_for_tests.hpp for when this runs): its labels are
// drawn with the baked Chinese glyphs.

#include <gtest/gtest.h>

#include "features/economy/shared/economy_json.hpp"
#include "features/orders/shared/orders_json.hpp"
#include "features/orders/ui/orders_page_templates.hpp"
#include "features/orders/ui/orders_ui_fixture_for_tests.hpp"
#include "features/orders/ui/screenshot_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI::Testing {
namespace {

class OrdersPageScreenshot : public Features::Testing::StorePageScreenshot {};

TEST_F(OrdersPageScreenshot, ThePageAndItsCartAreDrawnInChineseGlyphs) {
    // The texts are gathered before the window opens because the glyphs are prepared from them.
    // Product and shelf names are data, not part of the page's own list, so they are added here.
    std::vector<std::string> texts = OrdersPageTexts();
    for (const auto& product : DefaultProducts()) {
        texts.push_back(product.Name);
    }
    texts.push_back("冷藏柜");
    Open(texts);
    // A skip raised inside `Open` leaves only that function, so the test has to return by itself
    // before touching the canvas.
    if (IsSkipped()) {
        return;
    }
    auto& page = BuildOrdersManagementPage(*_canvas, nullptr);
    auto catalog = Catalog(DefaultProducts());
    auto orders = OrdersReplica::Create();
    auto economy = Features::Economy::Client::EconomyReplica::Create();
    Features::Economy::Shared::EconomySnapshotDto money;
    money.Balances = {{Features::Economy::Shared::EconomyCurrencyId::Primary, 1234500},
                      {Features::Economy::Shared::EconomyCurrencyId::Secondary, 0}};
    economy->Stage(Features::Economy::Shared::EconomyJson::Write(money))->Commit();
    Shared::OrdersSnapshotDto cart;
    cart.Cart.Revision = 3;
    // Milk and bread are in the cart with express on, so cart rows, the tip label and the totals
    // all have something to draw.
    cart.Cart.Lines = {{"product.milk", 2}, {"product.bread", 1}};
    cart.Cart.Express = true;
    orders->Stage(Shared::OrdersJson::Write(cart))->Commit();
    RecordingRequests requests;
    page.Bind(catalog, &requests, orders, economy, nullptr);
    page.SetDeliveryTipPercent(10);
    // The first product, milk, is selected and needs a refrigerated shelf; with another storage
    // type this name would not appear among the texts checked below.
    page.SetShelfChoices({{"冷藏柜", nullptr, false, Inventory::Shared::ShelfStorageType::Refrigerated, {}}});
    page.SetSummary("今日订货 2 单");
    for (int i = 0; i < 10; ++i) {
        Frame();
    }
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    Save(frame, "orders-page.png");

    int chinese = 0;
    const auto shown = ExpectBakedGlyphs(page.Object(), chinese);
    // The count guards against an empty result: without it, a page that drew hardly any Chinese
    // text could pass the glyph check.
    EXPECT_GT(chinese, 30);
    for (const char* text : {"牛奶", "冰淇淋", "面包", "购物车", "可用资金 ¥12,345.00", "加急 +10%",
                             "加入购物车  ·  ¥3.00", "1 箱  /  12 件", "冷藏柜"}) {
        EXPECT_TRUE(shown.contains(text)) << "the page does not show '" << text << "'";
    }
    ExpectNotFallbackBoxes(*page.Object().FindChild("Cart/Title")->GetComponent<Engine::TextLabel>());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI::Testing
