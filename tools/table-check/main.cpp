// table-check DIRECTORY
//
// Validates a folder of balance tables the way the game loads them: every
// table against the built-in schema and its domain rules, converted into its
// row records, and checked for the rules the feature catalogs add. Prints the
// content hash of the set, or the first error, for a designer who edited a
// table.

#include "content/data_tables/all_row_records.hpp"
#include "content/data_tables/table_set_catalog.hpp"

#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <string>

namespace {

using namespace Quorvane::Pellowick;
using namespace Quorvane::Pellowick::DataTables;

template <class T>
void LoadAs(const TableSetCatalog& catalog, const std::string& tableId) {
    catalog.Load<T>(tableId);
}

const std::map<std::string, std::function<void(const TableSetCatalog&, const std::string&)>>& Loaders() {
    namespace Inventory = Features::Inventory::Shared;
    namespace Customers = Features::Customers::Shared;
    namespace Construction = Construction::Shared;
    static const std::map<std::string, std::function<void(const TableSetCatalog&, const std::string&)>> loaders = {
        {"products", LoadAs<Inventory::ProductData>},
        {"shelves", LoadAs<Inventory::ShelfDefinition>},
        {"customers", LoadAs<Customers::CustomerBalanceData>},
        {"buildables", LoadAs<Construction::BuildableData>},
        {"store", LoadAs<StoreBalanceData>},
        {"expansions", LoadAs<Construction::StoreExpansionData>},
        {"employees", LoadAs<EmployeeRuleData>},
        {"licenses", LoadAs<ProductLicenseData>},
        {"progression", LoadAs<StoreProgressionData>},
        {"storeSite", LoadAs<Construction::StoreSiteLimitsData>},
        {"randomEvents", LoadAs<RandomEventRuleData>},
        {"thiefEvents", LoadAs<ThiefEventData>},
        {"cleaning", LoadAs<CleaningRuleData>},
        {"wardrobe", LoadAs<WardrobeItemData>},
    };
    return loaders;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: table-check DIRECTORY\n"
                     "Validates the balance tables in DIRECTORY and prints their content hash.\n";
        return 2;
    }
    std::string current;
    try {
        const TableSetCatalog catalog = TableSetCatalog::FromDirectory(argv[1]);
        for (const auto& table : TableJson::Schema().Tables()) {
            current = table.Path;
            Loaders().at(table.Id)(catalog, table.Id);
        }
        current.clear();
        std::cout << catalog.ComputeHash() << '\n';
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "table-check: ";
        if (!current.empty()) {
            std::cerr << current << ": ";
        }
        std::cerr << error.what() << '\n';
        return 1;
    }
}
