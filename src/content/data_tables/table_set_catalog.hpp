#pragma once

// The manifest of the balance tables: one entry per table id with its packaged
// JSON text. It reads single tables (validated on every call, never cached)
// and computes the content hash of the whole set, which peers compare.

#include "content/data_tables/table_consistency.hpp"
#include "content/data_tables/table_json.hpp"
#include "content/data_tables/table_text_resource.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::DataTables {

class TableSetCatalog {
public:
    struct Entry {
        std::string Id;
        TableText Json;  // null when no text is bound
    };

    // No manifest: every operation raises "Missing balance table manifest".
    TableSetCatalog() = default;
    explicit TableSetCatalog(std::vector<Entry> tables) : _tables(std::move(tables)) {}

    // One entry per table of the built-in schema, read from the table's file (its schema "path")
    // in `directory`. IoError "Cannot read balance table file: <path>" for a missing file.
    static TableSetCatalog FromDirectory(const std::filesystem::path& directory);

    // Where an installed game keeps its tables: <prefix>/share/pellowick/tables beside
    // <prefix>/bin, given the directory of the running executable.
    static std::filesystem::path InstalledDirectory(const std::filesystem::path& executableDirectory);

    const std::optional<std::vector<Entry>>& Tables() const noexcept { return _tables; }

    // The rows of one table. InvalidOperationError "Missing or duplicate table: <id>" unless exactly
    // one entry has that id and a text; then the loader's errors.
    template <RowRecord T>
    std::vector<T> Load(std::string_view tableId) const;

    // SHA-256 over every table in id order, each as its id, a line feed, its canonical JSON and a
    // line feed; 64 lower-case hexadecimal digits.
    std::string ComputeHash() const;

private:
    const TableTextResource& Find(std::string_view tableId) const;
    const std::vector<Entry>& Manifest() const;

    std::optional<std::vector<Entry>> _tables;
};

template <RowRecord T>
std::vector<T> TableSetCatalog::Load(std::string_view tableId) const {
    std::vector<T> rows = TableJson::Load<T>(Find(tableId).Text, tableId);
    EnsureTableConsistency(rows, tableId);
    return rows;
}

}  // namespace Quorvane::Pellowick::DataTables
