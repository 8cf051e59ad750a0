/*
 * Turns committed domain events into tutorial milestone flags and picks the guidance text for a
 * device. TutorialEvidence walks a commit's events, parses a payload only where a cheap glance and
 * the caller's known set leave something to learn, and merges each result into one flag set.
 * TutorialHintText works the other way, from already captured progress and surroundings to a
 * single line, through a fixed priority order. Nothing here keeps state between calls, so what is
 * already known must come in from the caller.
 */
#include "session/store_day/wiring/tutorial/tutorial_guidance.hpp"

#include <optional>

#include "core/protocol/mapping/record_json.hpp"
#include "features/checkout/shared/checkout_records.hpp"
#include "features/checkout/shared/checkout_wire_contract.hpp"
#include "features/customers/shared/customer_entity_records.hpp"
#include "features/customers/shared/customer_entity_wire_contract.hpp"
#include "features/economy/shared/economy_wire_contract.hpp"
#include "features/inventory/shared/inventory_commit_record.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/orders/shared/orders_records.hpp"
#include "features/orders/shared/orders_wire_contract.hpp"
#include "features/store_day/shared/store_day_wire_contract.hpp"
#include "session/store_day/spine/event_glances.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using Features::Tutorial::Shared::Has;
using Features::Tutorial::Shared::TutorialMilestone;
using Features::Tutorial::Shared::TutorialStep;
using Op = Features::Inventory::Shared::InventoryOperationKind;

constexpr std::string_view PricingGun = "tool.pricing_gun";

// A missing payload and a payload that fails to parse both end as an empty optional, so callers
// need one test before using the record.
template <class T>
std::optional<T> Read(const Networking::Protocol::DomainEventRecord& event) {
    std::optional<T> record;
    if (!event.Payload || !RecordJson::TryRead(*event.Payload, record)) {
        return std::nullopt;
    }
    return record;
}

// Must agree with InventoryMilestone, which is consulted first from the operation alone. An
// operation added only here would be skipped before its record is read whenever the glance
// succeeds.
TutorialMilestone FromInventory(const Features::Inventory::Shared::InventoryCommitDto& commit) {
    switch (commit.Operation) {
    case Op::ShelfCreated:
        return TutorialMilestone::ShelfBuilt;
    case Op::Pickup:
        // WorldCarryable may be absent, so it is tested before its ContentId is compared. Picking
        // up anything but the pricing gun proves nothing.
        return commit.WorldCarryable && commit.WorldCarryable->ContentId == PricingGun ? TutorialMilestone::GunPickedUp
                                                                                       : TutorialMilestone::None;
    case Op::Restock:
        // A restock that moved 0 units proves nothing; 1 unit is enough.
        return commit.TransferredQuantity >= 1 ? TutorialMilestone::Stocked : TutorialMilestone::None;
    case Op::BoxDisposed:
    case Op::EmployeeBoxDisposed:
    case Op::CartEmptyBoxesDisposed:
        return TutorialMilestone::BoxDisposed;
    default:
        return TutorialMilestone::None;
    }
}

// One commit can carry both a waiting customer and sales figures, so the flags are merged instead
// of returning at the first match.
TutorialMilestone FromCustomers(const Features::Customers::Shared::CustomerEntityCommitDto& commit) {
    auto found = TutorialMilestone::None;
    if (commit.Customer &&
        commit.Customer->Phase == Features::Customers::Shared::CustomerActivityPhase::WaitingForCheckout) {
        found = found | TutorialMilestone::CustomerReady;
    }
    if (commit.Sales && commit.Sales->Transactions >= 1) {
        found = found | TutorialMilestone::FirstCheckout;
    }
    return found;
}

// The milestone an inventory operation may prove.
TutorialMilestone InventoryMilestone(Op operation) {
    // This is an upper bound: Pickup answers GunPickedUp whatever was lifted, because the item is
    // not known from the operation. FromInventory settles it once the record is read.
    switch (operation) {
    case Op::ShelfCreated:
        return TutorialMilestone::ShelfBuilt;
    case Op::Pickup:
        return TutorialMilestone::GunPickedUp;
    case Op::Restock:
        return TutorialMilestone::Stocked;
    case Op::BoxDisposed:
    case Op::EmployeeBoxDisposed:
    case Op::CartEmptyBoxesDisposed:
        return TutorialMilestone::BoxDisposed;
    default:
        return TutorialMilestone::None;
    }
}

}  // namespace

TutorialMilestone TutorialEvidence(const Networking::Protocol::CommitMessage& commit, TutorialMilestone known) {
    namespace Inventory = Features::Inventory::Shared;
    namespace Customers = Features::Customers::Shared;
    // Whether the event could prove one of `milestones` that the caller does not hold yet.
    const auto news = [known](TutorialMilestone milestones) {
        // Leaves the bits that are asked for but not held. With ShelfBuilt known, asking for
        // ShelfBuilt and Stocked leaves Stocked, so the answer is true; asking for None is always
        // false, which filters out operations that have no milestone.
        return (static_cast<std::uint32_t>(milestones) & ~static_cast<std::uint32_t>(known)) != 0;
    };
    auto found = TutorialMilestone::None;
    for (const auto& event : commit.Events) {
        if (!event) {
            continue;
        }
        switch (event->TypeId) {
        case Inventory::InventoryWireContract::CommitEventTypeId: {
            // Only a successful glance may rule the event out. Without one, control goes on to the
            // wider test below and, if needed, the full read.
            if (const auto glance = GlanceAtInventoryCommit(*event); glance && !news(InventoryMilestone(glance->Operation))) {
                break;
            }
            // Covers the case without a glance: once all four inventory milestones are held, no
            // operation could add anything, so the payload stays unparsed.
            if (!news(TutorialMilestone::ShelfBuilt | TutorialMilestone::GunPickedUp | TutorialMilestone::Stocked |
                      TutorialMilestone::BoxDisposed)) {
                break;
            }
            if (const auto record = Read<Inventory::InventoryCommitDto>(*event)) {
                found = found | FromInventory(*record);
            }
            break;
        }
        case Features::Economy::Shared::EconomyWireContract::ProductPriceCommitEventTypeId:
            // The event type alone is the proof, so neither the payload nor the known set is
            // consulted. The result can therefore repeat a milestone the caller already holds.
            found = found | TutorialMilestone::PriceConfirmed;
            break;
        case Features::StoreDay::Shared::StoreDayWireContract::StoreDayOpenedEventTypeId:
            found = found | TutorialMilestone::Opened;
            break;
        case Customers::CustomerEntityWireContract::CommitEventTypeId: {
            // Only a commit with the day's sales can prove the first checkout.
            if (const auto glance = GlanceAtCustomerCommit(*event); glance && (!glance->HasSales || !news(TutorialMilestone::FirstCheckout))) {
                // Here the commit has no sales or the first checkout is already known, so the
                // glanced phase settles CustomerReady and the full record is not needed.
                if (glance->HasCustomer && glance->Phase == Customers::CustomerActivityPhase::WaitingForCheckout) {
                    found = found | TutorialMilestone::CustomerReady;
                }
                break;
            }
            // Makes a difference only when the glance failed; a successful glance that gets this
            // far has already shown that FirstCheckout is still wanted.
            if (!news(TutorialMilestone::CustomerReady | TutorialMilestone::FirstCheckout)) {
                break;
            }
            if (const auto record = Read<Customers::CustomerEntityCommitDto>(*event)) {
                found = found | FromCustomers(*record);
            }
            break;
        }
        case Customers::CheckoutStationWireContract::EventTypeId:
            if (!news(TutorialMilestone::CheckoutBuilt)) {
                break;
            }
            // Neither a removal nor the station with the default id counts as building a checkout.
            if (const auto record = Read<Customers::CheckoutStationStateDto>(*event);
                record && !record->Removed && record->StationId != Customers::CheckoutStationWireContract::DefaultStationId) {
                found = found | TutorialMilestone::CheckoutBuilt;
            }
            break;
        case Features::Orders::Shared::OrdersWireContract::CommitEvent:
            if (!news(TutorialMilestone::Ordered)) {
                break;
            }
            // Only an order with no box delivered yet counts, so a later commit showing
            // DeliveredBoxes at 1 is not taken as a new order.
            if (const auto record = Read<Features::Orders::Shared::OrderCommitDto>(*event);
                record && record->Order && record->Order->DeliveredBoxes == 0) {
                found = found | TutorialMilestone::Ordered;
            }
            break;
        default:
            break;
        }
    }
    return found;
}

std::string_view TutorialHintText(const TutorialHintInputs& in) {
    // Both calls rank above the tutorial and come before the readiness test, so they can show
    // while the tutorial replica is not ready.
    if (in.BossCallDue) {
        return "接听杂物间的老板电话";
    }
    if (in.BoardAgreementDue) {
        return "到杂物间黑板领取采购协议";
    }
    if (!in.ClientReady || !in.TutorialReady) {
        return {};
    }
    const bool boxWithUnits = in.Held == TutorialHeld::BoxWithUnits;
    // The step is worked out from the milestones on each call. The texts returned are string
    // literals, so the view stays valid after the call.
    switch (Features::Tutorial::Shared::TutorialWire::Step(in.Progress)) {
    case TutorialStep::Build:
        // The Build step has two parts, shelf first and then checkout counter; ShelfBuilt tells
        // which one is left.
        return Has(in.Progress, TutorialMilestone::ShelfBuilt) ? "放置一台收银台" : "放置一座货架";
    case TutorialStep::Order:
        return "打开管理，订购一箱商品";
    case TutorialStep::Stock:
        // What is in hand outranks a loose box, and a loose box outranks a pending order. With
        // empty hands, a stocked box on the floor and an order on its way, the player is told to
        // pick up the box, not to wait.
        if (boxWithUnits) {
            return "拿着货箱，对准货架上货";
        }
        if (in.LooseBoxWithUnits) {
            return "拿起货箱，将商品放上货架";
        }
        return in.OrderUndelivered ? "等待货物送达" : "将商品放上货架";
    case TutorialStep::PickUpGun:
        return "到杂物间拿起定价枪";
    case TutorialStep::Price:
        return "用定价枪对准商品，确认售价";
    case TutorialStep::Open:
        return "把店门旁窗上的营业牌翻到OPEN，开始营业";
    case TutorialStep::WaitForCustomer:
        return in.CustomerWaitingAtCounter ? "为顾客扫码并完成收款" : "到收银台等待顾客";
    case TutorialStep::Checkout:
        return in.CustomerWaitingAtCounter ? "为顾客扫码并完成收款" : "等待顾客到台，完成收款";
    case TutorialStep::DisposeBox:
        // The hands are checked first because they decide the next action: an empty box goes to
        // the bin, a filled one must be unloaded, anything else must be put down. LooseEmptyBox
        // matters only with empty hands.
        if (in.Held == TutorialHeld::EmptyBox) {
            return "拿着空箱，对准店外垃圾桶丢弃";
        }
        if (boxWithUnits) {
            return "先把箱内剩余商品放上货架";
        }
        if (in.Held == TutorialHeld::SomethingElse) {
            return "先放下手持物，再拿起空货箱";
        }
        return in.LooseEmptyBox ? "拿起空货箱，丢入店外垃圾桶" : "将空货箱丢入店外垃圾桶";
    // Complete has no case of its own and ends here with an empty line.
    default:
        return {};
    }
}

bool TutorialOpeningReminder(bool clientReady, std::int32_t dayNumber, bool preparation, bool hintHasTarget) {
    // Day 1 is false whatever the other inputs; day 2 in preparation, with the client ready and no
    // hint target, is true.
    return clientReady && dayNumber > 1 && preparation && !hintHasTarget;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
