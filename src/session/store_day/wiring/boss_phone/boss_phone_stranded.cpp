// The boss phone's stranded test: whether the store can no longer pay for a restart of any product it may order,
// even with every unit it holds, has coming or is owed turned into cash and its unneeded fixtures refunded.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "features/curbside/server/curbside_authority.hpp"
#include "features/orders/server/orders_authority_runtime.hpp"
#include "features/progression/guidance/shared/boss_phone_records.hpp"
#include "features/progression/server/business_growth_authority.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/wiring/boss_phone/boss_phone_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Tutorial::Shared::RescueEligibility;
using Foundation::CheckedAdd;

namespace {

std::int64_t Times(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) {
        throw Foundation::OverflowError();
    }
    return result;
}

// What a restart of one product costs and what its unneeded fixtures give back.
struct RestartOption {
    std::int64_t RestartCents = 0;
    std::int64_t SurplusCents = 0;
};

}  // namespace

bool BossPhoneWiring::Stranded() const {
    const auto& facilities = _rescueFacilities ? _rescueFacilities : _session.Services().RescueFacilities;
    auto* orders = _session.OrdersAuthority();
    auto* inventory = _session.InventoryAuthority();
    auto* economy = _session.EconomyAuthority();
    if (!facilities || orders == nullptr || inventory == nullptr || economy == nullptr) {
        return false;
    }
    const auto primary = Features::Economy::Shared::EconomyCurrencyId::Primary;
    const std::int64_t cash = economy->GetBalance(primary);
    auto* tree = _session.Services().BusinessTree;
    const auto& services = _session.Services();

    // A product whose restart the cash and its surplus fixtures pay means the store is not stranded.
    std::vector<RestartOption> options;
    const auto& products = _session.Products()->Products();
    for (const auto& product : products) {
        if (!services.MayOrder(product->ProductId())) {
            continue;
        }
        const auto [missing, surplus] = facilities(product->ProductId());
        if (missing < 0) {
            continue;
        }
        const std::int64_t box = Times(product->UnitCostCents(), product->UnitsPerBox());
        const std::int64_t restart = CheckedAdd(missing, tree != nullptr ? tree->QuotePurchase(box) : box);
        if (!RescueEligibility::IsStranded(cash, 0, 0, 0, surplus, restart)) {
            return false;
        }
        options.push_back({restart, surplus});
    }
    if (options.empty()) {
        return false;
    }
    // A unit's cost by product, read from the catalogue's few products in place (the first of an id counts).
    const auto costOf = [&products](std::string_view productId) {
        const auto found = std::find_if(products.begin(), products.end(),
                                        [&](const auto& product) { return product->ProductId() == productId; });
        return found != products.end() && (*found)->UnitsPerBox() > 0 ? (*found)->UnitCostCents() : std::int64_t{0};
    };

    // The store's worth beside its cash: the units on shelves and in boxes, those on their way, the baskets of
    // customers still shopping (and of thieves), what the customers at a counter will pay, and a waiting car's
    // packed units.
    std::int64_t stock = 0;
    std::int64_t transit = 0;
    std::int64_t receivables = 0;
    inventory->ForEachShelf([&](const Features::Inventory::Shared::ShelfFixtureStateDto& shelf) {
        for (const auto& lane : shelf.Lanes) {
            stock = CheckedAdd(stock, Times(lane.Quantity, costOf(lane.ProductId)));
        }
    });
    inventory->ForEachBox([&](const Features::Inventory::Shared::ProductBoxStateDto& box) {
        stock = CheckedAdd(stock, Times(box.RemainingQuantity, costOf(box.ProductId)));
    });
    for (const auto& order : orders->CapturePendingOrders()) {
        const std::int64_t boxes = static_cast<std::int64_t>(order.BoxCount) - order.DeliveredBoxes;
        transit = CheckedAdd(transit, Times(Times(order.UnitsPerBox, boxes), costOf(order.ProductId)));
    }
    if (auto* customers = _session.CustomerEntityAuthority()) {
        using Features::Customers::Shared::CustomerCheckoutStage;
        for (const auto& customer : customers->CaptureActiveCustomers()) {
            if (customer.CheckoutStage == CustomerCheckoutStage::Completed) {
                continue;
            }
            if (customer.CheckoutStage == CustomerCheckoutStage::None ||
                customer.VisitKind == Features::Customers::Shared::CustomerVisitKind::Thief) {
                for (const auto& item : customer.Items) {
                    if (!item.ReturnedToShelf) {
                        stock = CheckedAdd(stock, costOf(item.ProductId));
                    }
                }
            } else if (customer.Phase != Features::Customers::Shared::CustomerActivityPhase::Leaving) {
                receivables = CheckedAdd(receivables, customer.TotalPriceCents);
            }
        }
    }
    if (auto* car = services.CarOrders) {
        const auto order = car->Capture();
        if (order.Phase == Features::Curbside::Shared::CurbsidePhase::Waiting) {
            for (const auto& line : order.Lines) {
                stock = CheckedAdd(stock, Times(line.Packed, costOf(line.ProductId)));
            }
        }
    }
    for (const auto& option : options) {
        if (!RescueEligibility::IsStranded(cash, stock, transit, receivables, option.SurplusCents,
                                           option.RestartCents)) {
            return false;
        }
    }
    return true;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
