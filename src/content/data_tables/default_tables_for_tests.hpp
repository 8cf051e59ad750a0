#pragma once

// The default tables shipped in data/tables, read from the source tree.

#include "content/data_tables/table_set_catalog.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::DataTables::Testing {

inline std::filesystem::path DefaultTableDirectory() { return PWK_SOURCE_TABLES_DIR; }

inline const TableSetCatalog& DefaultCatalog() {
    static const TableSetCatalog catalog = TableSetCatalog::FromDirectory(DefaultTableDirectory());
    return catalog;
}

// The JSON text of one default table.
inline std::string DefaultText(std::string_view tableId) {
    for (const auto& entry : *DefaultCatalog().Tables()) {
        if (entry.Id == tableId) {
            return entry.Json->Text;
        }
    }
    return {};
}

}  // namespace Quorvane::Pellowick::DataTables::Testing
