/*
 * Defines products and shelf definitions as plain records and lists their members for the table
 * code. The two meet in two ways: a shelf names products by their id strings, and both carry a
 * storage type of the same enum. The records do not check that an id exists or that the storage
 * types agree.
 */
#pragma once

// Row records of the balance tables: products and shelf definitions.
// Plain data with one member per schema field, named like its JSON member.

#include "content/data_tables/rows/table_enums.hpp"
#include "content/data_tables/table_record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Quorvane::Pellowick::Features::Inventory::Shared {

// The member ShelfStorageType has the same name as its type, so the type is written fully
// qualified; the short name would change meaning inside the struct. Cost and price are 32-bit
// cents, and a product such as UnitCostCents * UnitsPerBox is computed in 32 bits: 250 * 12 is
// 3000, but widen one side first if values can be large.
struct ProductData {
    std::string ProductId;
    std::string DisplayName;
    ProductCategory Category{};
    ::Quorvane::Pellowick::Features::Inventory::Shared::ShelfStorageType ShelfStorageType{};
    ProductPositioning Positioning{};
    std::int32_t UnitsPerBox = 0;
    std::int32_t UnitCostCents = 0;
    std::int32_t MarketPriceCents = 0;
    std::int32_t ShelfCapacity = 0;
    std::int32_t LowStockThreshold = 0;
    std::int32_t DemandWeight = 0;
    std::int32_t UnlockTier = 0;
    Features::Customers::Shared::ProductConsumptionGroup ConsumptionGroup{};

    friend bool operator==(const ProductData&, const ProductData&) = default;
};

// The member here is called StorageType, so the enum's short name can be used. AllowedProductIds
// keeps order and duplicates, and finding an id is a linear search.
struct ShelfDefinition {
    std::string ShelfDefinitionId;
    ShelfStorageType StorageType{};
    std::vector<std::string> AllowedProductIds;

    friend bool operator==(const ShelfDefinition&, const ShelfDefinition&) = default;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared

namespace Quorvane::Pellowick::DataTables {

template <>
struct TableRecord<Features::Inventory::Shared::ProductData> {
    using Record = Features::Inventory::Shared::ProductData;
    static constexpr std::string_view Name = "ProductData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Features.Inventory.Shared";
    // Three entries beside ShelfStorageType are enum-like members too: Category, Positioning and
    // ConsumptionGroup, the last from the Customers namespace.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, ProductId),
        PWK_TABLE_FIELD(Record, DisplayName),
        PWK_TABLE_FIELD(Record, Category),
        PWK_TABLE_FIELD(Record, ShelfStorageType),
        PWK_TABLE_FIELD(Record, Positioning),
        PWK_TABLE_FIELD(Record, UnitsPerBox),
        PWK_TABLE_FIELD(Record, UnitCostCents),
        PWK_TABLE_FIELD(Record, MarketPriceCents),
        PWK_TABLE_FIELD(Record, ShelfCapacity),
        PWK_TABLE_FIELD(Record, LowStockThreshold),
        PWK_TABLE_FIELD(Record, DemandWeight),
        PWK_TABLE_FIELD(Record, UnlockTier),
        PWK_TABLE_FIELD(Record, ConsumptionGroup));
};

// AllowedProductIds is a vector of strings, so a walk ends there and has no further record to look
// up.
template <>
struct TableRecord<Features::Inventory::Shared::ShelfDefinition> {
    using Record = Features::Inventory::Shared::ShelfDefinition;
    static constexpr std::string_view Name = "ShelfDefinition";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Features.Inventory.Shared";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, ShelfDefinitionId),
        PWK_TABLE_FIELD(Record, StorageType),
        PWK_TABLE_FIELD(Record, AllowedProductIds));
};

}  // namespace Quorvane::Pellowick::DataTables
