/*
 * Turns the set of reached milestones into the one step to ask for next, and maps the two records
 * that carry the set. Step keeps nothing between calls and returns at the first milestone still
 * missing, so the order of its checks is the order of the tutorial.
 */
#include "features/progression/guidance/shared/tutorial_records.hpp"

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Shared {

void TutorialWire::Validate(TutorialMilestone progress) {
    // As an unsigned number a negative value is huge, so one comparison refuses both ends.
    if (static_cast<std::uint32_t>(progress) > static_cast<std::uint32_t>(TutorialMilestone::All)) {
        throw Foundation::ArgumentError("Invalid tutorial milestones.", "progress");
    }
}

TutorialStep TutorialWire::Step(TutorialMilestone progress) {
    using M = TutorialMilestone;
    Validate(progress);
    // Checked first, so a finished checkout completes the tutorial even if earlier flags are
    // missing: 256 alone gives Complete.
    if (Has(progress, M::FirstCheckout)) {
        return TutorialStep::Complete;
    }
    if (!Has(progress, M::ShelfBuilt) || !Has(progress, M::CheckoutBuilt)) {
        return TutorialStep::Build;
    }
    if (!Has(progress, M::Ordered)) {
        return TutorialStep::Order;
    }
    if (!Has(progress, M::Stocked)) {
        return TutorialStep::Stock;
    }
    // The order follows these checks and not the flag values: 15 (shelf, checkout, order, stock)
    // gives DisposeBox, although BoxDisposed is the highest bit.
    if (!Has(progress, M::BoxDisposed)) {
        return TutorialStep::DisposeBox;
    }
    if (!Has(progress, M::GunPickedUp)) {
        return TutorialStep::PickUpGun;
    }
    if (!Has(progress, M::PriceConfirmed)) {
        return TutorialStep::Price;
    }
    if (!Has(progress, M::Opened)) {
        return TutorialStep::Open;
    }
    if (!Has(progress, M::CustomerReady)) {
        return TutorialStep::WaitForCustomer;
    }
    return TutorialStep::Checkout;
}

const Mapping::RecordMap<TutorialState>& WireMapping(Mapping::Tag<TutorialState>) {
    using T = TutorialState;
    static const auto map = Mapping::RecordMap<T>().Add<&T::Milestones>("Milestones");
    return map;
}

const Mapping::RecordMap<TutorialSave>& WireMapping(Mapping::Tag<TutorialSave>) {
    using T = TutorialSave;
    static const auto map = Mapping::RecordMap<T>().Add<&T::Milestones>("Milestones");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Shared
