/*
 * Builds the page under a 1280 × 720 canvas for each test and leaves it unbound, so a test can
 * prepare its state before calling Bind. SetBalance and SetCart write JSON snapshots that the
 * replicas stage and commit, while RecordingRequests and FakeLicenses take the place of the sender
 * and the licence rules. A recorded request changes no replica by itself: the test inspects it,
 * then plays the host's part with Answer or SetCart.
 */
#pragma once

// The orders page on a started engine with a small catalogue, replicas the test fills through snapshots, a
// recording request sender, licence access and tips.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/ui/ui_build.hpp"
#include "engine/core/scene_object.hpp"
#include "features/economy/shared/economy_json.hpp"
#include "features/inventory/shared/catalogs_for_tests.hpp"
#include "features/orders/shared/orders_json.hpp"
#include "features/orders/ui/orders_page_templates.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI::Testing {

struct CatalogProduct {
    std::string Id;
    std::string Name;
    int UnitsPerBox = 12;
    int UnitCostCents = 25;
    int MarketPriceCents = 50;
    int StorageType = 0;
};

// Joins the products into JSON rows and has the shared test helper make the catalogue from them.
// Ids and names go in unescaped, so they must not hold a quote or a backslash. The shelf capacity
// is set to the units of one box.
inline std::shared_ptr<Inventory::Shared::ProductCatalog> Catalog(const std::vector<CatalogProduct>& products) {
    std::string rows;
    for (const auto& p : products) {
        // A comma goes before each row but the first, as JSON allows none at the end; an empty
        // list gives an empty rows array.
        if (!rows.empty()) {
            rows += ",";
        }
        rows += R"({"ProductId":")" + p.Id + R"(","DisplayName":")" + p.Name +
                R"(","Category":0,"ShelfStorageType":)" + std::to_string(p.StorageType) +
                R"(,"Positioning":0,"UnitsPerBox":)" + std::to_string(p.UnitsPerBox) + R"(,"UnitCostCents":)" +
                std::to_string(p.UnitCostCents) + R"(,"MarketPriceCents":)" + std::to_string(p.MarketPriceCents) +
                R"(,"ShelfCapacity":)" + std::to_string(p.UnitsPerBox) +
                R"(,"LowStockThreshold":0,"DemandWeight":1,"UnlockTier":0,"ConsumptionGroup":0})";
    }
    return Inventory::Shared::Testing::ProductCatalogForTests(R"({"schemaVersion":1,"rows":[)" + rows + "]}");
}

// 牛奶 12 a box at 25 cents (300 a box), 冰淇淋 6 at 50 (300), 面包 1 at 1001 (1001).
inline std::vector<CatalogProduct> DefaultProducts() {
    return {{"product.milk", "牛奶", 12, 25, 50, 1}, {"product.ice", "冰淇淋", 6, 50, 80, 2},
            {"product.bread", "面包", 1, 1001, 1500, 0}};
}

class RecordingRequests final : public IOrderRequests {
public:
    bool TryEditCart(const Shared::EditOrderCartRequest& request) override {
        Edits.push_back(request);
        // The request is recorded even when Accept is false, so a test can also see a send that
        // was refused.
        return Accept;
    }
    bool TryCheckout(const Shared::CheckoutCartRequest& request) override {
        Checkouts.push_back(request);
        return Accept;
    }
    CommandResultEvent& CommandCompleted() override { return Completed; }

    // Answers a sent command with `status` (and `reason`).
    void Answer(std::uint16_t command, const std::string& payload,
                Networking::Protocol::CommandResultStatus status = Networking::Protocol::CommandResultStatus::Accepted,
                const std::string& reason = {}) {
        CommandResult result;
        result.Command.CommandTypeId = command;
        result.Command.Payload = payload;
        result.Result.Status = status;
        result.Result.Reason = reason;
        Completed.Raise(result);
    }

    bool Accept = true;
    std::vector<Shared::EditOrderCartRequest> Edits;
    std::vector<Shared::CheckoutCartRequest> Checkouts;
    CommandResultEvent Completed;
};

class FakeLicenses final : public IOrderLicenseAccess {
public:
    bool CanOrder(std::string_view productId) const override { return !Locked.contains(std::string(productId)); }
    // Gives a reason whether or not the product is locked, such as 需要product.milk许可.
    std::string OrderLockReason(std::string_view productId) const override {
        return "需要" + std::string(productId) + "许可";
    }
    Foundation::Event<>& Changed() override { return _changed; }
    void Lock(std::set<std::string> locked) {
        // Replaces the whole set, so an empty one unlocks everything. It is stored before the
        // event is raised, so a handler that asks CanOrder gets the new answer.
        Locked = std::move(locked);
        _changed.Raise();
    }

    // Writing here directly changes the answers without raising Changed.
    std::set<std::string> Locked;

private:
    Foundation::Event<> _changed;
};

class OrdersPageTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto& canvas = _engine.CreateObject("Tablet");
        canvas.AddComponent<Engine::RectTransform>().SetSizeDelta(Engine::Vec2(1280.0f, 720.0f));
        Page = &BuildOrdersManagementPage(canvas, nullptr);
        Page->SetTips([this](std::string_view message, Ui::UiTipKind kind) { Tips.emplace_back(message, kind); });
        Page->BindAudio(&Audio);
        SetBalance(100000);
    }

    void Bind(IOrderLicenseAccess* licenses = nullptr) {
        Page->Bind(ProductCatalog, &Requests, Orders, Money, licenses);
    }

    // Sets the Primary balance in cents; the snapshot lists both currencies, so Secondary is 0
    // after each call.
    void SetBalance(std::int64_t cents) {
        Features::Economy::Shared::EconomySnapshotDto snapshot;
        snapshot.Balances = {{Features::Economy::Shared::EconomyCurrencyId::Primary, cents},
                             {Features::Economy::Shared::EconomyCurrencyId::Secondary, 0}};
        Money->Stage(Features::Economy::Shared::EconomyJson::Write(snapshot))->Commit();
    }

    // Installs a replicated cart (the next cart revision) and, optionally, orders.
    void SetCart(std::vector<Shared::CartLine> lines, bool express = false,
                 std::vector<Shared::OrderStateDto> orders = {}) {
        // Starts from the current snapshot, so the cart revision goes up by one on each call.
        // Leaving out the orders argument clears the orders set before.
        auto snapshot = Orders->Capture();
        snapshot.Cart.Revision += 1;
        snapshot.Cart.Lines = std::move(lines);
        snapshot.Cart.Express = express;
        snapshot.Orders = std::move(orders);
        // One past the number of orders: none gives 1, two give 3.
        snapshot.NextOrderNumber = static_cast<std::int64_t>(snapshot.Orders.size()) + 1;
        Orders->Stage(Shared::OrdersJson::Write(snapshot))->Commit();
    }

    // An index past the last row makes at() throw, which fails the test.
    OrderProductRowView& Row(std::size_t index) { return *Page->Rows().at(index).Get(); }

    std::shared_ptr<Inventory::Shared::ProductCatalog> ProductCatalog = Catalog(DefaultProducts());
    std::shared_ptr<OrdersReplica> Orders = OrdersReplica::Create();
    std::shared_ptr<Features::Economy::Client::EconomyReplica> Money = Features::Economy::Client::EconomyReplica::Create();
    RecordingRequests Requests;
    Ui::Testing::RecordingAudio Audio;
    std::vector<std::pair<std::string, Ui::UiTipKind>> Tips;
    // Null until SetUp; the page sits under the engine's canvas and is not owned here.
    OrdersManagementPageView* Page = nullptr;
};

}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI::Testing
