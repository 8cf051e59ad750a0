/*
 * Loads the packaged buildable catalog for tests from a path under a compile-time source
 * directory, bound to the default test tables, and turns a failed load into an exception that
 * carries the loader's message.
 */
#pragma once

// The packaged buildable catalog over the default balance tables, read from the source tree.

#include <filesystem>
#include <memory>
#include <string>

#include "features/construction/shared/buildable_catalog_asset.hpp"
#include "content/data_tables/default_tables_for_tests.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Construction::Shared::Testing {

inline std::filesystem::path DefaultCatalogFile() {
    return std::filesystem::path(PWK_SOURCE_CONSTRUCTION_DIR) / BuildableCatalogAsset::DefaultFileName;
}

// Every call reads the file again and gives the caller sole ownership of the result, so a test can
// change its catalog freely.
inline std::unique_ptr<BuildableCatalog> DefaultBuildableCatalog() {
    std::unique_ptr<BuildableCatalog> catalog;
    std::string error;
    if (!BuildableCatalogAsset::TryLoadFile(DefaultCatalogFile(), DataTables::Testing::DefaultCatalog(), catalog,
                                            error)) {
        throw Foundation::InvalidOperationError(error);
    }
    return catalog;
}

}  // namespace Quorvane::Pellowick::Construction::Shared::Testing
