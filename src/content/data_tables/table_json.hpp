#pragma once

// The strict balance-table loader. A table document is {"schemaVersion":1,
// "rows":[...]}; every row is checked against the table's record in the
// built-in schema (PascalCase member names, unknown members refused, nesting
// at most 64 levels), then the table's key and domain rules. The first problem
// raises InvalidDataError "<path>: <problem>"; there is no partial load.

#include "content/data_tables/table_json_reader_error.hpp"
#include "content/data_tables/table_record.hpp"
#include "content/data_tables/table_row_reader.hpp"
#include "content/data_tables/table_schema.hpp"
#include "core/json/value.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::DataTables {

class TableJson {
public:
    TableJson() = delete;

    static constexpr int MaximumDepth = 64;

    static const TableSchema& Schema() { return TableSchema::BuiltIn(); }

    // Validates the whole document and returns it as parsed. Raises InvalidDataError for content
    // that breaks a rule and TableJsonReaderError for text that is not one well-formed JSON object.
    static Json::Value Validate(std::string_view json, std::string_view tableId);

    // The rows of a table as records of type T, in file order, after Validate.
    template <RowRecord T>
    static std::vector<T> Load(std::string_view json, std::string_view tableId);

    // A copy of the table's descriptor; InvalidDataError "Unknown table: <id>" when there is none.
    static TableDescriptor Definition(std::string_view tableId);

    // Raises InvalidDataError "<path>: <problem>" unless `condition` holds.
    static void Check(bool condition, std::string_view path, std::string_view problem);

    // "<tableId>.rows[<index>]".
    static std::string RowPath(std::string_view tableId, std::size_t index);

private:
    static void CheckRowType(std::string_view tableId, std::string_view recordName, std::string_view recordNamespace);
};

template <RowRecord T>
std::vector<T> TableJson::Load(std::string_view json, std::string_view tableId) {
    CheckRowType(tableId, TableRecord<T>::Name, TableRecord<T>::Namespace);
    const Json::Value document = Validate(json, tableId);
    const auto& rows = document.Find("rows")->Items();
    std::vector<T> result(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Detail::ReadRecord(rows[i], RowPath(tableId, i), result[i]);
    }
    return result;
}

}  // namespace Quorvane::Pellowick::DataTables
