/*
 * Describes each construction record in two steps: a plain struct with default values and
 * member-wise equality, then a TableRecord specialisation that ties the struct to its schema name,
 * namespace and ordered field list. Generic code such as the row record test reaches the members
 * through the Fields tuple, so a member missing from the tuple is invisible to it. Nested records
 * are held by value in vectors, so a copied row shares nothing with its source. A new field has to
 * go into the struct, the tuple and the schema, at the same position in the last two.
 */
#pragma once

// Row records of the balance tables: buildables, store expansions and the store site.
// Plain data with one member per schema field, named like its JSON member.

#include "content/data_tables/rows/table_enums.hpp"
#include "content/data_tables/table_record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Quorvane::Pellowick::Construction::Shared {

struct BuildableFeatureBinding {
    // The empty braces set the enum to zero, whether or not an enumerator has that value.
    BuildableFeatureType FeatureType{};
    std::string DefinitionId;

    // The defaulted comparison covers every member, so a new one takes part without a change here.
    friend bool operator==(const BuildableFeatureBinding&, const BuildableFeatureBinding&) = default;
};

// The bounds and the stand point are independent numbers: the struct itself does not order a
// minimum against its maximum or tie the point to the rectangle.
struct FacilityServiceData {
    std::string Label;
    std::int32_t MinX = 0;
    std::int32_t MaxX = 0;
    std::int32_t MinZ = 0;
    std::int32_t MaxZ = 0;
    std::int32_t StandX = 0;
    std::int32_t StandZ = 0;
    std::int32_t QuarterTurns = 0;

    friend bool operator==(const FacilityServiceData&, const FacilityServiceData&) = default;
};

// Both lists are plain vectors, not std::optional, so the row record test expects the schema to
// mark them as required. Making one of them optional in the schema means wrapping the member here
// too.
struct BuildableData {
    std::string DefinitionId;
    std::string DisplayName;
    BuildableCategory Category{};
    std::int32_t FootprintWidthCells = 0;
    std::int32_t FootprintDepthCells = 0;
    std::int32_t BackAccessDepthCells = 0;
    std::int32_t FrontAccessDepthCells = 0;
    // Money is counted in whole cents, which avoids fractions, and in 64 bits because 32 would end
    // at 2,147,483,647 cents, or 21,474,836.47. The matching schema type word is "long".
    std::int64_t PurchasePriceCents = 0;
    std::int32_t RefundPercent = 0;
    std::string UnlockId;
    std::vector<BuildableFeatureBinding> FeatureBindings;
    std::int64_t DailyElectricityCents = 0;
    std::vector<FacilityServiceData> ServiceAreas;
    // A plain bool has no absent state, so code that holds the record cannot tell a written false
    // from the default.
    bool Retired = false;
    std::int32_t MaximumInstances = 0;

    friend bool operator==(const BuildableData&, const BuildableData&) = default;
};

// A type of its own although other records carry the same four bounds, since each TableRecord
// specialisation stands for one schema record.
struct ExpansionAccessRectData {
    std::int32_t MinX = 0;
    std::int32_t MaxX = 0;
    std::int32_t MinZ = 0;
    std::int32_t MaxZ = 0;

    friend bool operator==(const ExpansionAccessRectData&, const ExpansionAccessRectData&) = default;
};

struct StoreExpansionData {
    std::int32_t Number = 0;
    std::int32_t MinX = 0;
    std::int32_t MaxX = 0;
    std::int32_t MinZ = 0;
    std::int32_t MaxZ = 0;
    std::int64_t PriceCents = 0;
    std::string UnlockId;
    bool IsPlaceholder = false;
    // The rectangles belong to the row and are destroyed with it; the default is an empty list.
    std::vector<ExpansionAccessRectData> ReservedAccess;

    friend bool operator==(const StoreExpansionData&, const StoreExpansionData&) = default;
};

struct FacilityGridPointData {
    std::int32_t X = 0;
    std::int32_t Z = 0;

    friend bool operator==(const FacilityGridPointData&, const FacilityGridPointData&) = default;
};

// This record has FrontZ where the other bounded ones have MinZ, so a template written against
// MinZ and MaxZ does not compile for it.
struct StoreSiteLimitsData {
    std::int32_t MinX = 0;
    std::int32_t MaxX = 0;
    std::int32_t FrontZ = 0;
    std::int32_t MaxZ = 0;
    std::int32_t MaximumCells = 0;
    std::vector<FacilityGridPointData> Entrances;
    std::vector<FacilityGridPointData> Exits;

    friend bool operator==(const StoreSiteLimitsData&, const StoreSiteLimitsData&) = default;
};

}  // namespace Quorvane::Pellowick::Construction::Shared

namespace Quorvane::Pellowick::DataTables {

// The namespace of the structs is closed before this point because an explicit specialisation must
// be declared in a namespace that encloses the primary template.
template <>
struct TableRecord<Construction::Shared::BuildableFeatureBinding> {
    using Record = Construction::Shared::BuildableFeatureBinding;
    static constexpr std::string_view Name = "BuildableFeatureBinding";
    // Written with dots, not with the C++ "::", because the row record test compares it with the
    // schema's text exactly.
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Construction.Shared";
    // The order of the entries is part of the contract: the test compares entry i with schema
    // field i, so swapping two of them fails even though both members exist.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, FeatureType),
        PWK_TABLE_FIELD(Record, DefinitionId));
};

template <>
struct TableRecord<Construction::Shared::FacilityServiceData> {
    using Record = Construction::Shared::FacilityServiceData;
    static constexpr std::string_view Name = "FacilityServiceData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Construction.Shared";
    // Seven of the eight entries are of type int, so the test notices a swap among them by name
    // and not by type.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, Label),
        PWK_TABLE_FIELD(Record, MinX),
        PWK_TABLE_FIELD(Record, MaxX),
        PWK_TABLE_FIELD(Record, MinZ),
        PWK_TABLE_FIELD(Record, MaxZ),
        PWK_TABLE_FIELD(Record, StandX),
        PWK_TABLE_FIELD(Record, StandZ),
        PWK_TABLE_FIELD(Record, QuarterTurns));
};

template <>
struct TableRecord<Construction::Shared::BuildableData> {
    using Record = Construction::Shared::BuildableData;
    static constexpr std::string_view Name = "BuildableData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Construction.Shared";
    // A list takes one entry, whatever its element holds. FeatureBindings gets the type word
    // "BuildableFeatureBinding[]", built from the Name in that record's own specialisation.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, DefinitionId),
        PWK_TABLE_FIELD(Record, DisplayName),
        PWK_TABLE_FIELD(Record, Category),
        PWK_TABLE_FIELD(Record, FootprintWidthCells),
        PWK_TABLE_FIELD(Record, FootprintDepthCells),
        PWK_TABLE_FIELD(Record, BackAccessDepthCells),
        PWK_TABLE_FIELD(Record, FrontAccessDepthCells),
        PWK_TABLE_FIELD(Record, PurchasePriceCents),
        PWK_TABLE_FIELD(Record, RefundPercent),
        PWK_TABLE_FIELD(Record, UnlockId),
        PWK_TABLE_FIELD(Record, FeatureBindings),
        PWK_TABLE_FIELD(Record, DailyElectricityCents),
        PWK_TABLE_FIELD(Record, ServiceAreas),
        PWK_TABLE_FIELD(Record, Retired),
        PWK_TABLE_FIELD(Record, MaximumInstances));
};

template <>
struct TableRecord<Construction::Shared::ExpansionAccessRectData> {
    using Record = Construction::Shared::ExpansionAccessRectData;
    static constexpr std::string_view Name = "ExpansionAccessRectData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Construction.Shared";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, MinX),
        PWK_TABLE_FIELD(Record, MaxX),
        PWK_TABLE_FIELD(Record, MinZ),
        PWK_TABLE_FIELD(Record, MaxZ));
};

template <>
struct TableRecord<Construction::Shared::StoreExpansionData> {
    using Record = Construction::Shared::StoreExpansionData;
    static constexpr std::string_view Name = "StoreExpansionData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Construction.Shared";
    // ReservedAccess gets the type word "ExpansionAccessRectData[]", so changing the Name of that
    // record also changes the type expected here.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, Number),
        PWK_TABLE_FIELD(Record, MinX),
        PWK_TABLE_FIELD(Record, MaxX),
        PWK_TABLE_FIELD(Record, MinZ),
        PWK_TABLE_FIELD(Record, MaxZ),
        PWK_TABLE_FIELD(Record, PriceCents),
        PWK_TABLE_FIELD(Record, UnlockId),
        PWK_TABLE_FIELD(Record, IsPlaceholder),
        PWK_TABLE_FIELD(Record, ReservedAccess));
};

template <>
struct TableRecord<Construction::Shared::FacilityGridPointData> {
    using Record = Construction::Shared::FacilityGridPointData;
    static constexpr std::string_view Name = "FacilityGridPointData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Construction.Shared";
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, X),
        PWK_TABLE_FIELD(Record, Z));
};

template <>
struct TableRecord<Construction::Shared::StoreSiteLimitsData> {
    using Record = Construction::Shared::StoreSiteLimitsData;
    static constexpr std::string_view Name = "StoreSiteLimitsData";
    static constexpr std::string_view Namespace = "Quorvane.Pellowick.Construction.Shared";
    // Entrances and Exits share the type word "FacilityGridPointData[]", so only their names tell
    // the two lists apart.
    static constexpr auto Fields = std::make_tuple(
        PWK_TABLE_FIELD(Record, MinX),
        PWK_TABLE_FIELD(Record, MaxX),
        PWK_TABLE_FIELD(Record, FrontZ),
        PWK_TABLE_FIELD(Record, MaxZ),
        PWK_TABLE_FIELD(Record, MaximumCells),
        PWK_TABLE_FIELD(Record, Entrances),
        PWK_TABLE_FIELD(Record, Exits));
};

}  // namespace Quorvane::Pellowick::DataTables
