#include "features/customers/shared/customer_entity_state_check.hpp"

#include <set>

#include "features/checkout/shared/checkout_payment_rules.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {
namespace {

constexpr std::int32_t MinimumSlot = -1;
constexpr std::int32_t MaximumSlot = 11;

[[noreturn]] void Fail(std::string_view message) { throw Foundation::InvalidOperationError(std::string(message)); }

template <class E>
bool AtMost(E value, E last) {
    return static_cast<std::uint8_t>(value) <= static_cast<std::uint8_t>(last);
}

// Whether an unscanned item stands in that shelf slot.
bool HoldsSlot(const CheckoutItemDto& item) { return !item.Scanned && item.SlotIndex >= 0; }

// No two items share an id, no two unscanned items a slot. A basket of the usual size is compared pair by pair
// (no allocation); a longer list, which the checks refuse anyway, through sets.
bool HasDistinctItems(const std::vector<CheckoutItemDto>& items) {
    constexpr std::size_t PairwiseItems = 64;
    if (items.size() <= PairwiseItems) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (items[j].ItemId == items[i].ItemId ||
                    (HoldsSlot(items[i]) && HoldsSlot(items[j]) && items[j].SlotIndex == items[i].SlotIndex)) {
                    return false;
                }
            }
        }
        return true;
    }
    std::set<std::int32_t> itemIds;
    std::set<std::int32_t> slots;
    for (const auto& item : items) {
        if (!itemIds.insert(item.ItemId).second || (HoldsSlot(item) && !slots.insert(item.SlotIndex).second)) {
            return false;
        }
    }
    return true;
}

bool HasValidItems(const CustomerEntityStateDto& state) {
    const bool thief = state.VisitKind == CustomerVisitKind::Thief;
    if (!HasDistinctItems(state.Items)) {
        return false;
    }
    for (const auto& item : state.Items) {
        if (item.ItemId < 0) {
            return false;
        }
        if (Foundation::Text::IsNullOrWhiteSpace(item.ProductId)) {
            return false;
        }
        if (thief ? item.PriceCents != 0 : item.PriceCents < 1) {
            return false;
        }
        if (item.CostCents < 0 || item.SlotIndex < MinimumSlot || item.SlotIndex > MaximumSlot) {
            return false;
        }
        if (item.Scanned && item.SlotIndex != -1) {
            return false;
        }
    }
    return true;
}

}  // namespace

void CustomerEntityStateCheck::Validate(const CustomerEntityStateDto* state) {
    if (state == nullptr || Foundation::Text::IsNullOrWhiteSpace(state->EntityId) || state->PlanIndex < 0) {
        Fail(StateInvalid);
    }
    if (!AtMost(state->Feedback, CustomerFeedbackReason::ThiefFleeing) ||
        !AtMost(state->Outcome, CustomerShoppingOutcome::Browsed) ||
        !AtMost(state->ForcedExitReason, CustomerForcedExitReason::Theft)) {
        Fail(StateInvalid);
    }
    if (state->QueueIndex >= 0 && !Multiplayer::Core::NetworkIdentityRules::IsValidStableId(state->CheckoutStationId)) {
        Fail(StateInvalid);
    }
    if (state->WalkSpeedMillimetersPerSecond <= 0) {
        Fail(StateInvalid);
    }
    if (!AtMost(state->Phase, CustomerActivityPhase::Browsing) ||
        !AtMost(state->CheckoutStage, CustomerCheckoutStage::Completed)) {
        Fail(StateInvalid);
    }
    // Items are judged one by one before the basket's amounts, so that a wrongly priced unit is reported as an
    // item fault.
    if (!HasValidItems(*state)) {
        Fail(ItemInvalid);
    }
    if (!CheckoutPaymentRules::HasValidBasketAmounts(state)) {
        Fail(StateInvalid);
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
