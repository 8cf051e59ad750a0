// Balance tables from a content folder: the strict loader of every table with
// its row records, the consistency rules and the canonical form behind the
// content hash. The first byte picks the table; the rest is its file.

#include "content/data_tables/all_row_records.hpp"
#include "content/data_tables/canonical_json.hpp"
#include "content/data_tables/table_consistency.hpp"
#include "content/data_tables/table_json.hpp"
#include "content/data_tables/table_set_catalog.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "fuzz_support.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace Quorvane::Pellowick::DataTables;
using namespace Quorvane::Pellowick::Features::Inventory::Shared;
using namespace Quorvane::Pellowick::Features::Customers::Shared;
using namespace Quorvane::Pellowick::Construction::Shared;
using Quorvane::Pellowick::Fuzz::Require;

// A table loads or is refused with one of this system's errors; rows that load pass the catalog, and
// the canonical form the content hash is computed over loads the same rows.
template <class T>
void LoadTable(std::string_view tableId, std::string_view text) {
    try {
        const auto rows = TableJson::Load<T>(text, tableId);
        EnsureTableConsistency(rows, tableId);
        TableSetCatalog catalog({{std::string(tableId), MakeTableText(std::string(tableId), std::string(text))}});
        Require(catalog.Load<T>(tableId).size() == rows.size(), "the catalog loads the same rows");
        // The hashed form reads back as a table of the same rows and is its own canonical form.
        const auto canonical = CanonicalText(TableJson::Validate(text, tableId));
        Require(TableJson::Load<T>(canonical, tableId).size() == rows.size(), "the canonical form loads");
        Require(CanonicalText(TableJson::Validate(canonical, tableId)) == canonical, "the canonical form is stable");
    } catch (const Quorvane::Pellowick::Foundation::Error& refused) {
        Require(Quorvane::Pellowick::Foundation::Text::IsValidUtf8(refused.what()), "the refusal is valid UTF-8");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 14) {
        case 0: LoadTable<ProductData>("products", text); break;
        case 1: LoadTable<ShelfDefinition>("shelves", text); break;
        case 2: LoadTable<CustomerBalanceData>("customers", text); break;
        case 3: LoadTable<BuildableData>("buildables", text); break;
        case 4: LoadTable<StoreBalanceData>("store", text); break;
        case 5: LoadTable<StoreExpansionData>("expansions", text); break;
        case 6: LoadTable<EmployeeRuleData>("employees", text); break;
        case 7: LoadTable<ProductLicenseData>("licenses", text); break;
        case 8: LoadTable<StoreProgressionData>("progression", text); break;
        case 9: LoadTable<StoreSiteLimitsData>("storeSite", text); break;
        case 10: LoadTable<RandomEventRuleData>("randomEvents", text); break;
        case 11: LoadTable<ThiefEventData>("thiefEvents", text); break;
        case 12: LoadTable<CleaningRuleData>("cleaning", text); break;
        default: LoadTable<WardrobeItemData>("wardrobe", text); break;
    }
    return 0;
}
