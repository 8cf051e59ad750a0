/*
 * Fixes the 32-bit numbers of the balance tables' enumerations and gives each one a TableEnum
 * specialization with its name, its dotted namespace and its name-number pairs as compile-time
 * data. The enums live in their features' namespaces, while the specializations are gathered in
 * DataTables. Nothing ties an enumerator to its entry in Values, so adding or renumbering one
 * means changing both places. Numbers already stored in rows keep their meaning only while the
 * numbering here stays the same.
 */
#pragma once

// The enumerations of the balance tables; rows store them as their numbers.

#include "content/data_tables/table_record.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace Quorvane::Pellowick::Features::Inventory::Shared {

// The underlying type is fixed, so casting any std::int32_t to this enum is well defined: 7 gives
// a value that no enumerator names, and a switch over the five names has to allow for it.
enum class ProductCategory : std::int32_t { Drinks = 0, Dairy = 1, Snacks = 2, Grocery = 3, Household = 4 };

enum class ShelfStorageType : std::int32_t { Ambient = 0, Refrigerated = 1, Frozen = 2 };

enum class ProductPositioning : std::int32_t { BudgetFast = 0, Standard = 1, Premium = 2, HighMargin = 3 };

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared

namespace Quorvane::Pellowick::Features::Customers::Shared {

// Scoped enums need a cast to become row numbers, but the phases compare directly, in the order
// Opening < Normal < Peak < Closing.
enum class CustomerTrafficPhase : std::int32_t { Opening = 0, Normal = 1, Peak = 2, Closing = 3 };

enum class CustomerArchetype : std::int32_t { Frugal = 0, Regular = 1, Affluent = 2 };

enum class ProductConsumptionGroup : std::int32_t { Everyday = 0, Durable = 1 };

}  // namespace Quorvane::Pellowick::Features::Customers::Shared

namespace Quorvane::Pellowick::Construction::Shared {

enum class BuildableCategory : std::int32_t { Shelf = 0, Checkout = 1, Decoration = 2, Equipment = 3 };

// Zero is a named choice here, so a zeroed number reads as None. Checkout is 2 here but 1 in
// BuildableCategory, so a bare number means nothing without its enum.
enum class BuildableFeatureType : std::int32_t { None = 0, InventoryShelf = 1, Checkout = 2 };

}  // namespace Quorvane::Pellowick::Construction::Shared

namespace Quorvane::Pellowick::DataTables {

// Numbering starts at 1, so a number left at 0 matches no kind.
enum class RandomEventKind : std::int32_t { Thief = 1 };

}  // namespace Quorvane::Pellowick::DataTables

namespace Quorvane::Pellowick::DataTables {

// An explicit specialization has to be declared in a namespace enclosing its template, so
// DataTables holds these even for enums of other namespaces.
template <>
struct TableEnum<Features::Inventory::Shared::ProductCategory> {
    static constexpr std::string_view Name = "ProductCategory";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Features.Inventory.Shared";
    // The count is part of the type: a sixth entry under 5 does not compile, while a count of 6
    // without a new entry compiles and leaves a last pair of empty name and 0, the number of
    // Drinks.
    static constexpr std::array<std::pair<std::string_view, std::int32_t>, 5> Values = {{
        {"Drinks", 0},
        {"Dairy", 1},
        {"Snacks", 2},
        {"Grocery", 3},
        {"Household", 4}}};
};

template <>
struct TableEnum<Features::Inventory::Shared::ShelfStorageType> {
    static constexpr std::string_view Name = "ShelfStorageType";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Features.Inventory.Shared";
    static constexpr std::array<std::pair<std::string_view, std::int32_t>, 3> Values = {{
        {"Ambient", 0},
        {"Refrigerated", 1},
        {"Frozen", 2}}};
};

template <>
struct TableEnum<Features::Inventory::Shared::ProductPositioning> {
    static constexpr std::string_view Name = "ProductPositioning";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Features.Inventory.Shared";
    static constexpr std::array<std::pair<std::string_view, std::int32_t>, 4> Values = {{
        {"BudgetFast", 0},
        {"Standard", 1},
        {"Premium", 2},
        {"HighMargin", 3}}};
};

template <>
struct TableEnum<Features::Customers::Shared::CustomerTrafficPhase> {
    static constexpr std::string_view Name = "CustomerTrafficPhase";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Features.Customers.Shared";
    static constexpr std::array<std::pair<std::string_view, std::int32_t>, 4> Values = {{
        {"Opening", 0},
        {"Normal", 1},
        {"Peak", 2},
        {"Closing", 3}}};
};

template <>
struct TableEnum<Features::Customers::Shared::CustomerArchetype> {
    static constexpr std::string_view Name = "CustomerArchetype";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Features.Customers.Shared";
    static constexpr std::array<std::pair<std::string_view, std::int32_t>, 3> Values = {{
        {"Frugal", 0},
        {"Regular", 1},
        {"Affluent", 2}}};
};

template <>
struct TableEnum<Features::Customers::Shared::ProductConsumptionGroup> {
    static constexpr std::string_view Name = "ProductConsumptionGroup";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Features.Customers.Shared";
    static constexpr std::array<std::pair<std::string_view, std::int32_t>, 2> Values = {{
        {"Everyday", 0},
        {"Durable", 1}}};
};

template <>
struct TableEnum<Construction::Shared::BuildableCategory> {
    static constexpr std::string_view Name = "BuildableCategory";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Construction.Shared";
    static constexpr std::array<std::pair<std::string_view, std::int32_t>, 4> Values = {{
        {"Shelf", 0},
        {"Checkout", 1},
        {"Decoration", 2},
        {"Equipment", 3}}};
};

template <>
struct TableEnum<Construction::Shared::BuildableFeatureType> {
    static constexpr std::string_view Name = "BuildableFeatureType";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Construction.Shared";
    static constexpr std::array<std::pair<std::string_view, std::int32_t>, 3> Values = {{
        {"None", 0},
        {"InventoryShelf", 1},
        {"Checkout", 2}}};
};

template <>
struct TableEnum<RandomEventKind> {
    static constexpr std::string_view Name = "RandomEventKind";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.DataTables";
    // Position and number differ here: Values[0] holds 1, so a lookup has to compare the stored
    // number instead of using it as an index.
    static constexpr std::array<std::pair<std::string_view, std::int32_t>, 1> Values = {{
        {"Thief", 1}}};
};

}  // namespace Quorvane::Pellowick::DataTables
