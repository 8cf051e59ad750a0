/*
 * Reads the few members it needs from customer and inventory commit events without decoding the
 * whole record. Each glance checks the event type, finds its members in one search by key, and
 * converts them with small helpers that separate absent, valid and unreadable values. A customer
 * commit takes a second search inside the nested customer object. An unreadable required value
 * gives no glance at all rather than a partly filled one.
 */
#include "session/store_day/spine/event_glances.hpp"

#include <array>
#include <limits>

#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "session/store_day/spine/plan_event_digest.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace Customers = Features::Customers::Shared;

// An enumeration written as its number (a value outside the table is kept, as the reader keeps it); an absent
// member is the record's default. None for anything else.
template <class Enum>
std::optional<Enum> EnumOf(const PayloadMember& member, Enum fallback) {
    if (member.State == PayloadMember::Lookup::Absent) {
        return fallback;
    }
    const auto value = member.Integer();
    // The range is that of a byte, not of the known names: 200 is kept even if no enumerator has
    // it, while -1 and 300 give none.
    if (!value || *value < 0 || *value > std::numeric_limits<std::uint8_t>::max()) {
        return std::nullopt;
    }
    return static_cast<Enum>(*value);
}

// An object member that may be left out or null (none), else an object.
std::optional<bool> HasObject(const PayloadMember& member) {
    // Absent and null both mean there is no object, which differs from the empty result below for
    // a member of the wrong kind.
    if (member.State == PayloadMember::Lookup::Absent || (member.State == PayloadMember::Lookup::Present && member.Text == "null")) {
        return false;
    }
    if (member.State == PayloadMember::Lookup::Present && member.Text.front() == '{') {
        return true;
    }
    return std::nullopt;
}

// A string member that may be left out or null: whether it holds a string other than "".
std::optional<bool> HasString(const PayloadMember& member) {
    if (member.State == PayloadMember::Lookup::Absent || (member.State == PayloadMember::Lookup::Present && member.Text == "null")) {
        return false;
    }
    // The text is needed only to tell "" from a real value; a member that cannot be read as a
    // plain string gives no answer instead of false.
    const auto text = member.PlainString();
    if (!text) {
        return std::nullopt;
    }
    return !text->empty();
}

}  // namespace

// Holds for an update that carries both the customer and the sales, with checkout completed and
// the outcome purchased. Development spawns are excluded, so they do not count as purchases.
bool CustomerCommitGlance::CompletesPurchase() const noexcept {
    return Kind == Customers::CustomerEntityChangeKind::Updated && HasCustomer && HasSales && !DevelopmentSpawn &&
           CheckoutStage == Customers::CustomerCheckoutStage::Completed &&
           Outcome == Customers::CustomerShoppingOutcome::Purchased;
}

std::optional<CustomerCommitGlance> GlanceAtCustomerCommit(const Networking::Protocol::DomainEventRecord& event) noexcept {
    if (event.TypeId != Customers::CustomerEntityWireContract::CommitEventTypeId || !event.Payload) {
        return std::nullopt;
    }
    static constexpr std::array<std::string_view, 4> CommitKeys{"kind", "sales", "customer", "stateRevision"};
    std::array<PayloadMember, 4> commit;
    // Results arrive in the order of the keys, so index 0 is the kind and index 3 the state
    // revision. The revision is required to be present, but its value is not read.
    if (!FindMembers(*event.Payload, CommitKeys, commit) || commit[0].State != PayloadMember::Lookup::Present ||
        commit[3].State != PayloadMember::Lookup::Present) {
        return std::nullopt;
    }
    CustomerCommitGlance glance;
    const auto kind = EnumOf(commit[0], Customers::CustomerEntityChangeKind::Reset);
    const auto sales = HasObject(commit[1]);
    const auto customer = HasObject(commit[2]);
    if (!kind || !sales || !customer) {
        return std::nullopt;
    }
    glance.Kind = *kind;
    glance.HasSales = *sales;
    glance.HasCustomer = *customer;
    // A commit without a customer is still a valid glance; the customer fields keep their
    // defaults, and the purchase check fails on HasCustomer.
    if (!glance.HasCustomer) {
        return glance;
    }
    static constexpr std::array<std::string_view, 6> CustomerKeys{"visitKind", "developmentSpawn", "phase",
                                                                  "outcome",   "checkoutStage",    "entityId"};
    std::array<PayloadMember, 6> state;
    // Searches the customer object's own text, so these keys are looked up there and not among the
    // outer commit's members.
    if (!FindMembers(commit[2].Text, CustomerKeys, state)) {
        return std::nullopt;
    }
    const auto visit = EnumOf(state[0], Customers::CustomerVisitKind::Customer);
    // Absence means an ordinary customer, while a present value that is not a boolean stays empty
    // and rejects the glance below.
    const auto spawn = state[1].State == PayloadMember::Lookup::Absent ? std::optional<bool>(false) : state[1].Boolean();
    const auto phase = EnumOf(state[2], Customers::CustomerActivityPhase::Entering);
    const auto outcome = EnumOf(state[3], Customers::CustomerShoppingOutcome::None);
    const auto stage = EnumOf(state[4], Customers::CustomerCheckoutStage::None);
    const auto id = state[5].PlainString();
    if (!visit || !spawn || !phase || !outcome || !stage || !id) {
        return std::nullopt;
    }
    glance.VisitKind = *visit;
    glance.DevelopmentSpawn = *spawn;
    glance.Phase = *phase;
    glance.Outcome = *outcome;
    glance.CheckoutStage = *stage;
    glance.EntityId = *id;
    return glance;
}

std::optional<InventoryCommitGlance> GlanceAtInventoryCommit(const Networking::Protocol::DomainEventRecord& event) noexcept {
    if (event.TypeId != Features::Inventory::Shared::InventoryWireContract::CommitEventTypeId || !event.Payload) {
        return std::nullopt;
    }
    static constexpr std::array<std::string_view, 3> Keys{"op", "removedBox", "removedShelf"};
    std::array<PayloadMember, 3> commit;
    // Only the operation is mandatory; the two removal members may be left out.
    if (!FindMembers(*event.Payload, Keys, commit) || commit[0].State != PayloadMember::Lookup::Present) {
        return std::nullopt;
    }
    const auto operation = EnumOf(commit[0], Features::Inventory::Shared::InventoryOperationKind::Pickup);
    const auto shelf = HasString(commit[2]);
    if (!operation || !shelf) {
        return std::nullopt;
    }
    // For the box, having a value is enough, whereas the shelf must be a non-empty string: a
    // removedShelf of "" counts as no removal.
    return InventoryCommitGlance{*operation, commit[1].HasValue(), *shelf};
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
