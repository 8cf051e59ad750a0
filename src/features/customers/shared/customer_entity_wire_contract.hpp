#pragma once

// The ids of the customer entity contract and the enumerations that the host's
// customer authority, the replicas, the presentation and the cashier share.
// Enumerations travel as their numbers; values outside a table are kept when
// read and refused by the entity state check.

#include <cstdint>

namespace Quorvane::Pellowick::Features::Customers::Shared {

class CustomerEntityWireContract {
public:
    static constexpr std::uint16_t CommitEventTypeId = 321;      // one CustomerEntityCommitDto
    static constexpr std::uint16_t SnapshotSectionTypeId = 431;  // one CustomerEntitySnapshotDto
    static constexpr std::uint16_t SchemaVersion = 21;           // of event 321 and section 431
    static constexpr std::uint16_t CheckoutCommandTypeId = 232;
    static constexpr std::uint16_t CheckoutCommandSchemaVersion = 6;
    static constexpr std::uint16_t ScanCommandTypeId = 234;
    static constexpr std::uint16_t ScanCommandSchemaVersion = 1;
    static constexpr std::uint16_t PaymentInteractionCommandTypeId = 235;  // schema 1
    static constexpr std::uint16_t SummonEventCommandTypeId = 236;         // schema 1
};

enum class CustomerActivityPhase : std::uint8_t {
    Entering = 0,
    GoingToShelf = 1,
    InspectingShelf = 2,
    TakingProduct = 3,
    GoingToCheckout = 4,
    WaitingForCheckout = 5,
    Leaving = 6,
    Browsing = 7,
};

enum class CustomerShoppingOutcome : std::uint8_t {
    None = 0,
    Purchased = 1,
    ProductUnavailable = 2,
    ShelfUnavailable = 3,
    PathUnavailable = 4,
    PriceUnavailable = 5,
    ForcedUnpaidExit = 6,
    TheftStopped = 7,
    Browsed = 8,
};

enum class CustomerForcedExitReason : std::uint8_t {
    None = 0,
    ForcedStoreClosure = 1,
    SettlementDeadline = 2,
    ConstructionDisruption = 3,
    Theft = 4,
};

enum class CustomerVisitKind : std::uint8_t { Customer = 0, Thief = 1 };

enum class CustomerFeedbackReason : std::uint8_t {
    None = 0,
    OutOfStock = 1,
    PriceRejected = 2,
    BudgetInsufficient = 3,
    Impatient = 4,
    UnstaffedCheckout = 5,
    NoCheckout = 6,
    PurchaseCompleted = 7,
    EmptyHanded = 8,
    ProductInaccessible = 9,
    Unpriced = 10,
    Attacked = 11,
    DirtyStore = 12,
    ThiefCaught = 13,
    ThiefFleeing = 14,
};

enum class CustomerEntityChangeKind : std::uint8_t { Reset = 0, Entered = 1, Departed = 2, Updated = 3 };

enum class CustomerSatisfactionRating : std::uint8_t { None = 0, Satisfied = 1, Neutral = 2, Dissatisfied = 3 };

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
