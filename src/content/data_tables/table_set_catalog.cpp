/*
 * Loads the schema's tables from disk into a manifest and reduces a manifest to one hash. Both
 * Find and ComputeHash go through Manifest, so a catalog without one fails before any table is
 * looked at. A manifest given to the constructor is not checked there: Find checks the one id it
 * is asked for, and ComputeHash checks the whole set.
 */
#include "content/data_tables/table_set_catalog.hpp"

#include "content/data_tables/canonical_json.hpp"
#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace Quorvane::Pellowick::DataTables {
namespace {

}  // namespace

TableSetCatalog TableSetCatalog::FromDirectory(const std::filesystem::path& directory) {
    std::vector<Entry> entries;
    for (const auto& table : TableJson::Schema().Tables()) {
        const std::filesystem::path file = directory / table.Path;
        std::ifstream stream(file, std::ios::binary);
        std::ostringstream text;
        // Inserting a stream buffer that yields no characters sets the fail state, so an empty
        // file raises the same error as an unreadable one.
        if (!stream || !(text << stream.rdbuf())) {
            throw Foundation::IoError("Cannot read balance table file: " + file.string());
        }
        entries.push_back({table.Id, MakeTableText(table.Path, text.str())});
    }
    return TableSetCatalog(std::move(entries));
}

std::filesystem::path TableSetCatalog::InstalledDirectory(const std::filesystem::path& executableDirectory) {
    // For /opt/game/bin this gives /opt/game/share/pellowick/tables. A trailing separator would
    // make parent_path strip only that separator.
    return executableDirectory.parent_path() / "share" / "pellowick" / "tables";
}

const std::vector<TableSetCatalog::Entry>& TableSetCatalog::Manifest() const {
    if (!_tables) {
        throw Foundation::InvalidOperationError("Missing balance table manifest");
    }
    return *_tables;
}

const TableTextResource& TableSetCatalog::Find(std::string_view tableId) const {
    const TableTextResource* found = nullptr;
    std::size_t matches = 0;
    // The scan does not stop at the first match, so that a second entry with the same id is
    // noticed.
    for (const auto& entry : Manifest()) {
        if (entry.Id == tableId) {
            ++matches;
            found = entry.Json.get();
        }
    }
    if (matches != 1 || found == nullptr) {
        throw Foundation::InvalidOperationError("Missing or duplicate table: " + std::string(tableId));
    }
    return *found;
}

std::string TableSetCatalog::ComputeHash() const {
    std::vector<const Entry*> entries;
    for (const auto& entry : Manifest()) {
        entries.push_back(&entry);
    }
    // Sorting pointers makes the hash independent of manifest order and leaves the manifest itself
    // untouched.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) {
        return Foundation::Text::Utf16OrdinalLess{}(a->Id, b->Id);
    });
    std::set<std::string> seen;
    std::string buffer;
    for (const Entry* entry : entries) {
        if (!entry->Json || !seen.insert(entry->Id).second) {
            throw Foundation::InvalidOperationError("Invalid balance table manifest");
        }
        buffer += entry->Id;
        buffer += '\n';
        // Validation comes before the completeness check, so a table's own error is the one
        // reported.
        buffer += CanonicalText(TableJson::Validate(entry->Json->Text, entry->Id));
        buffer += '\n';
    }
    std::set<std::string> expected;
    for (const auto& table : TableJson::Schema().Tables()) {
        expected.insert(table.Id);
    }
    if (seen != expected) {
        throw Foundation::InvalidOperationError("Incomplete balance table manifest");
    }
    return Crypto::Sha256Hex(buffer);
}

}  // namespace Quorvane::Pellowick::DataTables
