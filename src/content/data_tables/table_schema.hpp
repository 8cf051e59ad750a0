#pragma once

// The parsed form of the built-in table schema: enum, record and table
// descriptors, looked up by name (ordinal, case-sensitive).

#include "core/json/value.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quorvane::Pellowick::DataTables {

struct FieldDescriptor {
    std::string Name;
    std::string Type;  // "int", "long", "float", "bool", "string", an enum or record name, each optionally "[]"
    bool Required = true;  // false only where the schema says "required": false
    std::optional<double> Min;
    std::optional<double> Max;
    bool NonEmpty = false;
    std::size_t MinItems = 0;
    std::optional<std::size_t> MaxItems;  // carried; not checked when loading
    bool Optional = false;                // carried; does not relax Required
    bool OptionalOnWire = false;          // carried
    std::string Label;
};

struct RecordDescriptor {
    std::string Name;
    std::string Namespace;
    std::vector<FieldDescriptor> Fields;

    const FieldDescriptor* FindField(std::string_view name) const noexcept;
};

struct EnumDescriptor {
    std::string Name;
    std::string Namespace;
    std::vector<std::pair<std::string, std::int64_t>> Values;

    bool Defines(std::int64_t value) const noexcept;
};

struct TableDescriptor {
    std::string Id;
    std::string Record;
    std::string Path;  // the table's file, relative to the table folder
    std::size_t MinRows = 0;
    std::optional<std::size_t> MaxRows;
    std::string Key;  // empty: no key

    friend bool operator==(const TableDescriptor&, const TableDescriptor&) = default;
};

class TableSchema {
public:
    // Parses a schema text; a malformed schema is a programming error (InvalidOperationError).
    explicit TableSchema(std::string_view json);

    // GeneratedTableSchema::Json, parsed on first use and never changed.
    static const TableSchema& BuiltIn();

    const Json::Value& Document() const noexcept { return _document; }
    const std::vector<EnumDescriptor>& Enums() const noexcept { return _enums; }
    const std::vector<RecordDescriptor>& Records() const noexcept { return _records; }
    const std::vector<TableDescriptor>& Tables() const noexcept { return _tables; }

    const EnumDescriptor* FindEnum(std::string_view name) const noexcept;
    const RecordDescriptor* FindRecord(std::string_view name) const noexcept;
    const TableDescriptor* FindTable(std::string_view id) const noexcept;

private:
    Json::Value _document;
    std::vector<EnumDescriptor> _enums;
    std::vector<RecordDescriptor> _records;
    std::vector<TableDescriptor> _tables;
    std::map<std::string, std::size_t, std::less<>> _enumIndex;
    std::map<std::string, std::size_t, std::less<>> _recordIndex;
    std::map<std::string, std::size_t, std::less<>> _tableIndex;
};

}  // namespace Quorvane::Pellowick::DataTables
