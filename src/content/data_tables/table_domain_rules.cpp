/*
 * Checks relations between fields that a per-field schema cannot express. ValidateDomainRules
 * picks a checker by table id, and ids without a branch pass with no further checks. The checkers
 * read members through Int, Float and Member, which do not test for absence, so rows must have
 * passed schema validation first. Each broken rule throws through TableJson::Check, so the order
 * of the checks decides which problem is reported.
 */
#include "content/data_tables/table_domain_rules.hpp"

#include "content/data_tables/table_json.hpp"

#include <cstdint>
#include <set>
#include <string>

namespace Quorvane::Pellowick::DataTables {
namespace {

// Members of validated rows, read as their field types.
std::int32_t Int(const Json::Value& record, std::string_view name) {
    // The result of Find is dereferenced untested and value() throws on an empty optional, so the
    // member must be present and hold an integer that fits 32 bits.
    return record.Find(name)->AsInteger<std::int32_t>().value();
}

float Float(const Json::Value& record, std::string_view name) { return record.Find(name)->AsFloat().value(); }

const Json::Value& Member(const Json::Value& record, std::string_view name) { return *record.Find(name); }

void CheckStore(const std::vector<Json::Value>& rows) {
    constexpr std::string_view path = "store";
    for (const auto& row : rows) {
        const Json::Value* begging = row.Find("Begging");
        // Begging is optional. Absent and null are treated alike, and its range rules are then
        // skipped.
        if (begging == nullptr || begging->IsNull()) {
            continue;
        }
        TableJson::Check(Int(*begging, "MaximumDonationCents") >= Int(*begging, "MinimumDonationCents"), path,
                         "invalid begging donation range");
        TableJson::Check(Int(*begging, "MaximumHitDonationCents") >= Int(*begging, "MinimumHitDonationCents"), path,
                         "invalid begging hit donation range");
        TableJson::Check(Float(*begging, "InteractionMeters") <= Float(*begging, "LeaseMeters"), path,
                         "begging lease cannot be shorter than interaction range");
    }
    // From here just the first row is read. ValidateDomainRules has already returned for an empty
    // table, so rows[0] exists.
    const Json::Value& flyers = Member(rows[0], "Flyers");
    TableJson::Check(Float(flyers, "ServerInteractionMeters") >= Float(flyers, "InteractionMeters"), path,
                     "flyer authority distance must cover local distance");
    const Json::Value& dog = Member(rows[0], "Dog");
    TableJson::Check(Float(dog, "RunSpeed") >= Float(dog, "WalkSpeed"), path, "dog run speed must cover walk speed");
    TableJson::Check(Float(dog, "DetectionMeters") >= Float(dog, "AttackMeters"), path,
                     "dog detection must cover bite reach");
    TableJson::Check(Float(dog, "ServerInteractionMeters") >= Float(dog, "InteractionMeters"), path,
                     "dog authority distance must cover local distance");
}

void CheckProducts(const std::vector<Json::Value>& rows) {
    for (const auto& row : rows) {
        // Names the product by its id instead of its row index, giving messages such as
        // "products.product.cola: ...".
        const std::string path = "products." + *Member(row, "ProductId").AsString();
        const std::int32_t unitsPerBox = Int(row, "UnitsPerBox");
        const std::int32_t capacity = Int(row, "ShelfCapacity");
        TableJson::Check(unitsPerBox == capacity, path, "one box must fill one shelf lane");
        // The comparison is strict: with a capacity of 24, a threshold of 23 passes and 24 fails.
        TableJson::Check(Int(row, "LowStockThreshold") < capacity, path, "low-stock threshold must be below capacity");
        // The cast makes the multiplication 64-bit, so an oversized cost is seen rather than
        // overflowing. 2 units at 1073741824 give 2147483648 and fail; 1 unit at 2147483647
        // passes.
        TableJson::Check(static_cast<std::int64_t>(unitsPerBox) * Int(row, "UnitCostCents") < 2147483648LL, path,
                         "box cost exceeds supported range");
    }
}

void CheckTrafficPhases(const Json::Value& row) {
    constexpr std::string_view path = "customers";
    // Holds the second at which the next phase must start. Beginning at 0 and moving to each
    // phase's end, it rules out gaps, overlaps and a late first phase: 0-100 followed by 120-300
    // fails because 120 is not 100.
    std::int64_t expectedStart = 0;
    std::int64_t shareSum = 0;
    std::set<std::int32_t> phases;
    for (const auto& phase : Member(row, "TrafficPhases").Items()) {
        // Tested before continuity, so a repeated phase number is reported as a duplicate even
        // when its times are wrong too.
        TableJson::Check(phases.insert(Int(phase, "Phase")).second, path, "duplicate traffic phase");
        const std::int32_t start = Int(phase, "StartSecond");
        const std::int32_t end = Int(phase, "EndSecond");
        TableJson::Check(start == expectedStart && start < end, path, "traffic phases must be continuous and ordered");
        expectedStart = end;
        shareSum += Int(phase, "CustomerSharePercent");
    }
    // After the loop expectedStart is the end of the last phase. An empty list fails here as well,
    // because its shares sum to 0.
    TableJson::Check(expectedStart == Int(row, "BusinessDayDurationSeconds") && shareSum == 100, path,
                     "traffic phases must cover day and sum to 100%");
}

void CheckPriceBands(const Json::Value& row) {
    constexpr std::string_view path = "customers";
    std::int32_t previous = 0;
    for (const auto& band : Member(row, "PriceAcceptanceBands").Items()) {
        const std::int32_t top = Int(band, "MaxEffectivePricePercent");
        // Starting from 0 forces the first top to be at least 1. Tops of 150, 150, 200 fail at the
        // second entry.
        TableJson::Check(top > previous, path, "price bands must be strictly increasing");
        previous = top;
    }
    // The tops strictly increase, so the last one is the greatest. Tops of 120, 150, 199 pass the
    // loop and fail here, as does an empty list, which leaves 0.
    TableJson::Check(previous >= 200, path, "price bands must cover 200%");
}

void CheckCustomers(const std::vector<Json::Value>& rows) {
    constexpr std::string_view path = "customers";
    const Json::Value& row = rows[0];
    TableJson::Check(Int(row, "MaxDesiredUnitsPerProduct") >= Int(row, "BaseDesiredUnitsPerProduct"), path,
                     "invalid desired units range");
    TableJson::Check(Float(row, "DissatisfiedAfterSeconds") >= Float(row, "ImpatientAfterSeconds"), path,
                     "invalid patience range");
    TableJson::Check(Int(row, "SatisfiedThreshold") >= Int(row, "NeutralThreshold"), path,
                     "invalid satisfaction thresholds");
    const auto& archetypes = Member(row, "Archetypes").Items();
    std::set<std::int32_t> kinds;
    for (const auto& archetype : archetypes) {
        kinds.insert(Int(archetype, "Archetype"));
    }
    // Both sizes are needed: three entries with a repeated kind leave two kinds, and a fourth
    // entry would repeat a kind without lowering the set's size.
    TableJson::Check(archetypes.size() == 3 && kinds.size() == 3, path,
                     "configure each customer archetype exactly once");
    // Held in 64 bits so that the sum and product below cannot overflow. With a growth of 2 and 4
    // units per product, 6 types give (6 + 2) * 4 = 32 and pass, while 7 types give 36 and fail.
    const std::int64_t growth = Int(row, "MaximumShoppingGrowthTypes");
    const std::int64_t unitsPerProduct = Int(row, "MaxDesiredUnitsPerProduct");
    for (const auto& archetype : archetypes) {
        TableJson::Check(Int(archetype, "MaxDesiredProductTypes") >= Int(archetype, "MinDesiredProductTypes"), path,
                         "invalid desired types range");
        TableJson::Check(Int(archetype, "MaxBudgetCents") >= Int(archetype, "MinBudgetCents"), path,
                         "invalid budget range");
        TableJson::Check(Int(archetype, "MaxReferenceBudgetPercent") >= Int(archetype, "MinReferenceBudgetPercent"),
                         path, "invalid reference budget range");
        TableJson::Check((Int(archetype, "MaxDesiredProductTypes") + growth) * unitsPerProduct <= 32, path,
                         "shopping demand exceeds protocol budget");
    }
    CheckTrafficPhases(row);
    CheckPriceBands(row);
}

}  // namespace

void ValidateDomainRules(const Json::Value& document, std::string_view tableId) {
    const auto& rows = document.Find("rows")->Items();
    // The store and customer checkers index rows[0], so an empty table must leave before the
    // dispatch.
    if (rows.empty()) {
        return;
    }
    if (tableId == "store") {
        CheckStore(rows);
    } else if (tableId == "products") {
        CheckProducts(rows);
    } else if (tableId == "customers") {
        CheckCustomers(rows);
    }
}

}  // namespace Quorvane::Pellowick::DataTables
