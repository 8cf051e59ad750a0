/*
 * Feeds CustomerEntityStateCheck::Validate a table of customer records and compares the message it
 * throws with the expected one. A row starts from a fresh valid customer or thief and changes no
 * more than a few fields, keeping dependent ones such as the total in step, so that the rule under
 * test decides the result. Several rules are tried on both sides of a limit, with a value that
 * passes and its neighbour that is refused. Failure turns the thrown exception into text, and an
 * empty text stands for a pass.
 */
#include "features/customers/shared/customer_entity_state_check.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {
namespace {

// The defaults give an unscanned unit on no shelf slot. Slot -1 may repeat within a basket, so a
// long list needs nothing but distinct ids.
CheckoutItemDto Item(std::int32_t id, std::int32_t price, std::int32_t slot = -1, bool scanned = false) {
    CheckoutItemDto item;
    item.ItemId = id;
    item.ProductId = "milk";
    item.PriceCents = price;
    item.CostCents = 100;
    item.SlotIndex = slot;
    item.Scanned = scanned;
    return item;
}

// A queued customer with one unscanned unit on slot 0 and one scanned unit.
CustomerEntityStateDto ValidCustomer() {
    CustomerEntityStateDto state;
    state.EntityId = "customer-00000000000000ff-2";
    state.PlanIndex = 2;
    state.VisualSeed = 255;
    state.Phase = CustomerActivityPhase::WaitingForCheckout;
    state.CheckoutStage = CustomerCheckoutStage::Presenting;
    // A queue position of 0 switches the station rule on, so the station id the record starts with
    // has to be a valid one for this customer to pass.
    state.QueueIndex = 0;
    state.Items = {Item(0, 250, 0), Item(1, 150, -1, true)};
    // Has to equal 250 + 150. A row that changes a price also moves this total where the amounts
    // should still agree.
    state.TotalPriceCents = 400;
    state.WalkSpeedMillimetersPerSecond = 1200;
    return state;
}

// A thief's units must cost 0, which brings the total to 0 too. The empty station id passes
// because the customer is not queued.
CustomerEntityStateDto ValidThief() {
    CustomerEntityStateDto state = ValidCustomer();
    state.VisitKind = CustomerVisitKind::Thief;
    state.Phase = CustomerActivityPhase::TakingProduct;
    state.CheckoutStage = CustomerCheckoutStage::None;
    state.CheckoutStationId = "";
    state.QueueIndex = -1;
    state.Items = {Item(0, 0), Item(1, 0)};
    state.TotalPriceCents = 0;
    return state;
}

// Takes a pointer so that the null case can go through the same path. An exception of another type
// is not caught here and fails the test.
std::string Failure(const CustomerEntityStateDto* state) {
    try {
        CustomerEntityStateCheck::Validate(state);
    } catch (const Foundation::InvalidOperationError& error) {
        return error.what();
    }
    return "";
}

// Written out instead of taken from the class constants, so a changed wording there makes the rows
// fail.
constexpr const char* State = "Customer entity state is invalid.";
constexpr const char* ItemFault = "Checkout item state is invalid.";

struct Case {
    const char* Name;
    bool Thief;
    std::function<void(CustomerEntityStateDto&)> Change;
    const char* Message;  // "" when the state passes
};

TEST(CustomerEntityStateCheckTest, JudgesEveryRuleAtItsEdges) {
    const std::vector<Case> cases = {
        {"valid customer", false, [](auto&) {}, ""},
        {"valid thief", true, [](auto&) {}, ""},
        {"blank entity id", false, [](auto& s) { s.EntityId = " \t"; }, State},
        {"empty entity id", false, [](auto& s) { s.EntityId = ""; }, State},
        {"negative plan index", false, [](auto& s) { s.PlanIndex = -1; }, State},
        {"undefined feedback", false, [](auto& s) { s.Feedback = static_cast<CustomerFeedbackReason>(15); }, State},
        {"last feedback", false, [](auto& s) { s.Feedback = CustomerFeedbackReason::ThiefFleeing; }, ""},
        {"undefined outcome", false, [](auto& s) { s.Outcome = static_cast<CustomerShoppingOutcome>(9); }, State},
        {"undefined exit reason", false, [](auto& s) { s.ForcedExitReason = static_cast<CustomerForcedExitReason>(5); },
         State},
        {"undefined phase", false, [](auto& s) { s.Phase = static_cast<CustomerActivityPhase>(8); }, State},
        {"last phase", false, [](auto& s) { s.Phase = CustomerActivityPhase::Browsing; }, ""},
        {"undefined stage", false, [](auto& s) { s.CheckoutStage = static_cast<CustomerCheckoutStage>(6); }, State},
        {"queued without station", false, [](auto& s) { s.CheckoutStationId = ""; }, State},
        {"queued at a malformed station", false, [](auto& s) { s.CheckoutStationId = "checkout\"1"; }, State},
        {"queued at an overlong station", false, [](auto& s) { s.CheckoutStationId = std::string(129, 'a'); }, State},
        {"queued at the longest station id", false, [](auto& s) { s.CheckoutStationId = std::string(128, 'a'); }, ""},
        {"not queued without station", false,
         [](auto& s) {
             // The station id is looked at for queue positions of 0 and above, so an empty one
             // passes here although the phase still says waiting.
             s.QueueIndex = -1;
             s.CheckoutStationId = "";
         },
         ""},
        {"zero walking speed", false, [](auto& s) { s.WalkSpeedMillimetersPerSecond = 0; }, State},
        {"slowest walking speed", false, [](auto& s) { s.WalkSpeedMillimetersPerSecond = 1; }, ""},
        {"total off by one", false, [](auto& s) { s.TotalPriceCents = 401; }, State},
        {"price above the locked maximum", false,
         [](auto& s) {
             s.Items[0].PriceCents = 1000000;
             // The total follows the price (1000000 + 150), which leaves the price itself as the
             // fault. The item check has no upper price limit, so the basket check refuses it with
             // the state message.
             s.TotalPriceCents = 1000150;
         },
         State},
        {"highest locked price", false,
         [](auto& s) {
             s.Items[0].PriceCents = 999999;
             s.TotalPriceCents = 1000149;
         },
         ""},
        {"full basket at the highest price", false,
         [](auto& s) {
             s.Items.clear();
             for (int i = 0; i < 32; ++i) {
                 s.Items.push_back(Item(i, 999999));
             }
             // 32 units at 999999 cents, the largest basket that passes.
             s.TotalPriceCents = 31999968;
         },
         ""},
        {"33 items", false,
         [](auto& s) {
             s.Items.clear();
             for (int i = 0; i < 33; ++i) {
                 s.Items.push_back(Item(i, 1));
             }
             // The amounts agree, 33 units at 1 cent, so the number of items is what gets refused.
             s.TotalPriceCents = 33;
         },
         State},
        {"customer unit priced 0", false,
         [](auto& s) {
             s.Items[0].PriceCents = 0;
             // The total matches the remaining 150. Items are judged before the amounts, hence the
             // item message.
             s.TotalPriceCents = 150;
         },
         ItemFault},
        {"thief unit priced 1 cent", true,
         [](auto& s) {
             s.Items[0].PriceCents = 1;
             s.TotalPriceCents = 1;
         },
         ItemFault},
        {"negative item id", false, [](auto& s) { s.Items[0].ItemId = -1; }, ItemFault},
        {"repeated item id", false, [](auto& s) { s.Items[1].ItemId = 0; }, ItemFault},
        {"blank product", false, [](auto& s) { s.Items[0].ProductId = "  "; }, ItemFault},
        {"negative cost", false, [](auto& s) { s.Items[0].CostCents = -1; }, ItemFault},
        {"zero cost", false, [](auto& s) { s.Items[0].CostCents = 0; }, ""},
        {"slot below -1", false, [](auto& s) { s.Items[0].SlotIndex = -2; }, ItemFault},
        {"slot 12", false, [](auto& s) { s.Items[0].SlotIndex = 12; }, ItemFault},
        {"slot 11", false, [](auto& s) { s.Items[0].SlotIndex = 11; }, ""},
        {"scanned item keeps a slot", false, [](auto& s) { s.Items[1].SlotIndex = 3; }, ItemFault},
        {"scanned item keeps slot 0", false, [](auto& s) { s.Items[1].SlotIndex = 0; }, ItemFault},
        {"two unscanned items on slot 3", false,
         [](auto& s) {
             s.Items[0].SlotIndex = 3;
             // Replaces the scanned unit by an unscanned one; a scanned unit on slot 3 would fail
             // for a different reason.
             s.Items[1] = Item(1, 150, 3);
         },
         ItemFault},
        {"two unscanned items in the basket", false,
         [](auto& s) {
             // Slot -1 means no slot, so two unscanned units may share it.
             s.Items[0].SlotIndex = -1;
             s.Items[1] = Item(1, 150, -1);
         },
         ""},
    };
    for (const auto& c : cases) {
        // Built anew for each row, so no change carries over to the next.
        CustomerEntityStateDto state = c.Thief ? ValidThief() : ValidCustomer();
        c.Change(state);
        EXPECT_EQ(Failure(&state), c.Message) << c.Name;
    }
    EXPECT_EQ(Failure(nullptr), State);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Shared
