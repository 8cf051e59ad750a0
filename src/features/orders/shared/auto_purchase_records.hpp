#pragma once

// Automatic purchasing's records: command 720, event 721, snapshot section 722
// and save section 224, and the world figures the host builds for a run. JSON
// names are the member names, in order; numbers as numbers. Read and write with
// OrdersJson.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Orders::Shared {

namespace Mapping = Networking::Protocol::Mapping;

enum class AutoPurchaseStatus : std::int32_t {
    Locked = 0,
    Disabled = 1,
    WaitingPhase = 2,
    Stocked = 3,
    WaitingStorage = 4,
    WaitingFunds = 5,
    Purchasing = 6,
};

enum class AutoPurchaseAction : std::int32_t {
    ConfigureStore = 0,
    ConfigureProduct = 1,
    ResetProduct = 2,
};

// One product's settings.
struct AutoPurchaseProduct {
    std::string ProductId;
    bool Enabled = true;
    bool Refilling = false;  // a refill run is under way: it starts below Lower and ends at Target
    std::int32_t Lower = 0;
    std::int32_t Target = 0;
    std::int64_t LastPurchase = 0;  // the state's Serial of this product's last purchase, 0 for none

    friend bool operator==(const AutoPurchaseProduct&, const AutoPurchaseProduct&) = default;
};

// Event 721 and snapshot section 722.
struct AutoPurchaseState {
    std::uint32_t Revision = 0;          // raised by one per published change
    std::uint32_t SettingsRevision = 0;  // raised by one per accepted unlock or configuration
    bool Unlocked = false;
    bool Enabled = false;
    std::int64_t ReserveCents = 0;
    std::int64_t Serial = 0;  // purchases so far
    std::int64_t Boxes = 0;   // today's
    std::int64_t CostCents = 0;
    std::int32_t Day = 0;  // the store day Boxes and CostCents count
    AutoPurchaseStatus Status = AutoPurchaseStatus::Locked;
    std::vector<AutoPurchaseProduct> Products;

    friend bool operator==(const AutoPurchaseState&, const AutoPurchaseState&) = default;

    // A product's settings, or null.
    const AutoPurchaseProduct* Find(std::string_view productId) const;
    AutoPurchaseProduct* Find(std::string_view productId);
};

// Save section 224.
struct AutoPurchaseSave {
    AutoPurchaseState Settings;

    friend bool operator==(const AutoPurchaseSave&, const AutoPurchaseSave&) = default;
};

// Command 720.
struct AutoPurchaseRequest {
    AutoPurchaseAction Action = AutoPurchaseAction::ConfigureStore;
    std::uint32_t SettingsRevision = 0;  // the settings revision the sender saw
    bool Enabled = false;
    std::int64_t ReserveCents = 0;
    std::string ProductId;
    std::int32_t Lower = 0;
    std::int32_t Target = 0;

    friend bool operator==(const AutoPurchaseRequest&, const AutoPurchaseRequest&) = default;
};

// One product's figures in the store, built on the host (and by the page from the replicas); never sent.
struct AutoPurchaseStock {
    std::string ProductId;
    std::int32_t ShelfUnits = 0;  // on the lanes labelled for it
    std::int32_t Capacity = 0;    // of those lanes
    std::int32_t UnitsPerBox = 0;
    std::int64_t TotalUnits = 0;  // ShelfUnits + BoxUnits + IncomingUnits
    std::int64_t BoxCostCents = 0;
    std::int64_t BoxUnits = 0;       // left in the store's boxes
    std::int64_t IncomingUnits = 0;  // not yet delivered of pending orders
    bool CanOrder = false;           // the licence allows ordering
};

// The store's figures for a run, built on the host; never sent.
struct AutoPurchaseWorldState {
    std::int32_t Day = 0;
    std::int32_t StoreLevel = 0;
    std::int32_t FreeSlots = 0;      // free storage slots for boxes
    std::int32_t IncomingBoxes = 0;  // undelivered boxes of pending orders
    std::int32_t OutsideBoxes = 0;   // non-empty boxes not yet in storage
    std::int64_t BalanceCents = 0;
    bool RunningPhase = false;  // the store day is preparing or open
    std::vector<AutoPurchaseStock> Products;

    // A product's figures, or null.
    const AutoPurchaseStock* Find(std::string_view productId) const;
};

struct AutoPurchaseWire {
    static constexpr std::uint16_t Command = 720;
    static constexpr std::uint16_t Event = 721;
    static constexpr std::uint16_t Snapshot = 722;
    static constexpr std::uint16_t Save = 224;
    static constexpr std::uint16_t Schema = 1;  // the command, the event, both sections
    static constexpr std::int32_t MaximumUnits = 99999;
    static constexpr std::size_t MaximumProducts = 256;
    static constexpr std::size_t MaximumProductIdLength = 100;  // UTF-16 units
    static constexpr std::int64_t MaximumReserveCents = 99999999900;

    // "未解锁", "已关闭", "等待准备或营业", "库存充足", "等待入库", "资金不足", "采购中"; "库存充足" for any other value.
    static std::string_view StatusText(AutoPurchaseStatus status);
    // InvalidArgument-kind ArgumentError "Invalid automatic purchasing state" unless: a state, at most 256 products,
    // a reserve of 0 to 99,999,999,900, not enabled while locked, Day, Boxes, CostCents and Serial at least 0, a
    // defined Status, and every product with a non-blank id of at most 100 characters (no repeats, ordinal), Lower
    // at least 1, Target from Lower to 99999 and LastPurchase from 0 to Serial.
    static void Validate(const AutoPurchaseState* state);
    static void Validate(const AutoPurchaseState& state) { Validate(&state); }
    // A deep copy through its JSON text.
    static AutoPurchaseState Copy(const AutoPurchaseState& state);
    // Default settings of a product from its figures: Lower the capacity, Target the capacity plus one box (both
    // at most 99999), enabled, not refilling, never bought.
    static AutoPurchaseProduct DefaultSettings(const AutoPurchaseStock& stock);
};

const Mapping::RecordMap<AutoPurchaseProduct>& WireMapping(Mapping::Tag<AutoPurchaseProduct>);
const Mapping::RecordMap<AutoPurchaseState>& WireMapping(Mapping::Tag<AutoPurchaseState>);
const Mapping::RecordMap<AutoPurchaseSave>& WireMapping(Mapping::Tag<AutoPurchaseSave>);
const Mapping::RecordMap<AutoPurchaseRequest>& WireMapping(Mapping::Tag<AutoPurchaseRequest>);

}  // namespace Quorvane::Pellowick::Features::Orders::Shared
