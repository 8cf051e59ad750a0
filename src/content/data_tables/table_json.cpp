/*
 * Turns table text into a checked JSON document, or throws at the first problem. Validate reads
 * the text, checks the document's shape, runs a Validator over each row, tests the keys for
 * duplicates and finishes with ValidateDomainRules. Each stage relies on the ones before it: key
 * and domain checks dereference members whose presence the row check has established. Failures of
 * the reader surface as TableJsonReaderError, broken content rules as plain InvalidDataError
 * through Check.
 */
#include "content/data_tables/table_json.hpp"

#include "content/data_tables/table_domain_rules.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/json/reader.hpp"

#include <cmath>
#include <set>

namespace Quorvane::Pellowick::DataTables {
namespace {

// The largest finite 32-bit float, kept as a double so that a value such as 3.5e38 can be compared
// before any narrowing.
constexpr double kFloatLimit = 3.4028234663852886e38;

bool IsJsonWhiteSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The offset just past the object that starts at `begin`, or npos when it never closes.
std::size_t EndOfObject(std::string_view text, std::size_t begin) noexcept {
    // Braces and brackets share one counter and are not matched by kind; the caller parses the
    // found prefix again, which settles whether it is well formed.
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = begin; i < text.size(); ++i) {
        const char c = text[i];
        // Brackets inside strings do not count, and a backslash hides exactly the next character,
        // so an escaped quote does not end the string. For {"a":"}"} the result is 9, past the
        // final brace.
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // The short-circuit lowers depth for closing characters alone.
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

bool HasContentAfter(std::string_view text, std::size_t offset) noexcept {
    for (std::size_t i = offset; i < text.size(); ++i) {
        if (!IsJsonWhiteSpace(text[i])) {
            return true;
        }
    }
    return false;
}

// Reads the one object of a table text; trailing content after a well-formed object is a
// table problem, every other reading failure the reader's own.
Json::Value ReadDocument(std::string_view json, std::string_view tableId) {
    auto read = Json::Read(json, {.MaxDepth = TableJson::MaximumDepth});
    if (!read.Ok()) {
        // Other read errors, such as excessive depth or a duplicate member, keep their own reason
        // and skip the search for trailing content.
        if (read.Error == Json::ReadError::Syntax) {
            std::size_t first = 0;
            while (first < json.size() && IsJsonWhiteSpace(json[first])) {
                ++first;
            }
            if (first < json.size() && json[first] == '{') {
                const std::size_t end = EndOfObject(json, first);
                // The complaint about trailing content needs an object that closes, something
                // other than whitespace after it, and a prefix that reads by itself. "{} x" meets
                // all three; a malformed object followed by more text keeps the reader's error.
                if (end != std::string_view::npos && HasContentAfter(json, end) &&
                    Json::Read(json.substr(0, end), {.MaxDepth = TableJson::MaximumDepth}).Ok()) {
                    // Throws unconditionally, so the reader error below is not reached from here.
                    TableJson::Check(false, tableId, "trailing JSON content");
                }
            }
        }
        throw TableJsonReaderError(std::string(tableId), read.Error, read.Detail);
    }
    // Valid JSON such as "[]" gets this far and is refused with the Syntax reason.
    if (!read.Root->IsObject()) {
        throw TableJsonReaderError(std::string(tableId), Json::ReadError::Syntax,
                                   "the top-level JSON value is not an object");
    }
    return std::move(*read.Root);
}

// Walks a JSON value and the schema side by side. ValidateRecord and ValidateValue call each other
// for nested records and extend the path at each step, so a message names the exact member. The
// schema is held by reference and must outlive the validator.
class Validator {
public:
    explicit Validator(const TableSchema& schema) : _schema(schema) {}

    void ValidateRecord(const Json::Value& value, std::string_view recordName, const std::string& path) const {
        TableJson::Check(value.IsObject(), path, "expected object");
        const RecordDescriptor* record = _schema.FindRecord(recordName);
        // A record name the schema cannot resolve is a fault of the schema, not of the data, hence
        // the different exception type.
        if (record == nullptr) {
            throw Foundation::InvalidOperationError("Table schema names an unknown record: " + std::string(recordName));
        }
        // Unknown members are looked for before required ones, so a misspelt required field is
        // reported under the name that was written.
        for (const auto& member : value.Members()) {
            TableJson::Check(record->FindField(member.Name) != nullptr, path + "." + member.Name, "unknown field");
        }
        for (const auto& field : record->Fields) {
            const std::string fieldPath = path + "." + field.Name;
            const Json::Value* member = value.Find(field.Name);
            // Null counts as absent: a required field fails, while an optional one is skipped
            // without a type check. A null for an optional number therefore passes here and fails
            // later, when Load converts it.
            const bool missing = member == nullptr || member->IsNull();
            if (!field.Required && missing) {
                continue;
            }
            TableJson::Check(!missing, fieldPath, "required field is missing");
            ValidateValue(*member, field.Type, field, fieldPath);
        }
    }

private:
    void ValidateValue(const Json::Value& value, std::string_view type, const FieldDescriptor& field,
                       const std::string& path) const {
        // The "[]" suffix is stripped and the rest validated as the entry type, so "string[]"
        // checks each entry as "string".
        if (type.size() > 2 && type.substr(type.size() - 2) == "[]") {
            TableJson::Check(value.IsArray(), path, "expected array");
            TableJson::Check(value.Items().size() >= field.MinItems, path, "too few entries");
            // Entries are checked against a default descriptor, so the array field's own settings
            // are not passed on to them.
            const FieldDescriptor entry;
            const std::string_view entryType = type.substr(0, type.size() - 2);
            for (std::size_t k = 0; k < value.Items().size(); ++k) {
                ValidateValue(value.Items()[k], entryType, entry, path + "[" + std::to_string(k) + "]");
            }
            return;
        }
        if (_schema.FindRecord(type) != nullptr) {
            ValidateRecord(value, type, path);
            return;
        }
        if (const EnumDescriptor* enumeration = _schema.FindEnum(type)) {
            // Enums are written as integers; text such as "Drinks" yields no number and fails.
            const auto number = value.AsInteger<std::int64_t>();
            TableJson::Check(number && enumeration->Defines(*number), path, "undefined enum value");
            return;
        }
        if (type == "string") {
            const std::string* text = value.AsString();
            TableJson::Check(text != nullptr, path, "expected string");
            if (field.NonEmpty) {
                TableJson::Check(!Foundation::Text::IsNullOrWhiteSpace(*text), path, "must not be empty");
            }
            // The rule goes by the end of the path, so it covers members like ProductId or
            // OutfitId. An array entry's path ends in "]" and is not affected.
            if (path.size() >= 2 && path.compare(path.size() - 2, 2, "Id") == 0) {
                TableJson::Check(Foundation::Text::Trim(*text).size() == text->size(), path,
                                 "ID must not contain surrounding whitespace");
            }
            return;
        }
        if (type == "bool") {
            TableJson::Check(value.IsBool(), path, "expected boolean");
            return;
        }
        // The token's spelling decides: 3.0 is refused for an int despite its whole value, whereas
        // 15 is accepted for a float.
        TableJson::Check(value.IsNumber() && (value.IsIntegerToken() || type == "float"), path,
                         "incorrect numeric type");
        const auto number = value.AsDouble();
        TableJson::Check(number.has_value() && std::isfinite(*number), path, "non-finite number");
        const double d = *number;
        if (type == "int") {
            TableJson::Check(d >= -2147483648.0 && d <= 2147483647.0, path, "int overflow");
        } else if (type == "long") {
            // Uses the exact integer conversion because a double cannot tell 9223372036854775807
            // from 9223372036854775808.
            TableJson::Check(value.AsInteger<std::int64_t>().has_value(), path, "long overflow");
        } else if (type == "float") {
            TableJson::Check(d >= -kFloatLimit && d <= kFloatLimit, path, "float overflow");
        }
        // Both limits are inclusive.
        if (field.Min) {
            TableJson::Check(d >= *field.Min, path, "below minimum");
        }
        if (field.Max) {
            TableJson::Check(d <= *field.Max, path, "above maximum");
        }
    }

    const TableSchema& _schema;
};

// The key of a validated row as text: a string as it is, an integer as its decimal digits.
std::string KeyText(const Json::Value& key) {
    if (const std::string* text = key.AsString()) {
        return *text;
    }
    return key.NumberText();
}

}  // namespace

void TableJson::Check(bool condition, std::string_view path, std::string_view problem) {
    if (!condition) {
        std::string message(path);
        message += ": ";
        message += problem;
        throw Foundation::InvalidDataError(std::move(message));
    }
}

std::string TableJson::RowPath(std::string_view tableId, std::size_t index) {
    return std::string(tableId) + ".rows[" + std::to_string(index) + "]";
}

TableDescriptor TableJson::Definition(std::string_view tableId) {
    const TableDescriptor* table = Schema().FindTable(tableId);
    if (table == nullptr) {
        throw Foundation::InvalidDataError("Unknown table: " + std::string(tableId));
    }
    return *table;
}

void TableJson::CheckRowType(std::string_view tableId, std::string_view recordName, std::string_view recordNamespace) {
    // Name and namespace must both match, so a record with the same short name from another
    // namespace is refused. Load calls this before it parses any text.
    const TableDescriptor table = Definition(tableId);
    const RecordDescriptor* record = Schema().FindRecord(table.Record);
    if (table.Record != recordName || record == nullptr || record->Namespace != recordNamespace) {
        throw Foundation::InvalidDataError(std::string(tableId) + ": incorrect row type " +
                                           std::string(recordNamespace) + "." + std::string(recordName));
    }
}

Json::Value TableJson::Validate(std::string_view json, std::string_view tableId) {
    Check(!Foundation::Text::IsNullOrWhiteSpace(json), tableId, "empty JSON");
    Json::Value document = ReadDocument(json, tableId);
    for (const auto& member : document.Members()) {
        Check(member.Name == "schemaVersion" || member.Name == "rows", tableId, "unknown document field");
    }
    const Json::Value* version = document.Find("schemaVersion");
    // An empty optional never equals 1, so a missing, textual or fractional version fails without
    // a separate test.
    Check(version != nullptr && version->AsInteger<std::int64_t>() == 1, tableId, "unsupported schemaVersion");
    const Json::Value* rows = document.Find("rows");
    Check(rows != nullptr && rows->IsArray(), tableId, "rows must be an array");
    // The table is looked up after the shape checks, so an unknown table id is reported only for a
    // document whose shape is right.
    const TableDescriptor table = Definition(tableId);
    const std::size_t count = rows->Items().size();
    Check(count >= table.MinRows, tableId, "too few rows");
    if (table.MaxRows) {
        Check(count <= *table.MaxRows, tableId, "too many rows");
    }
    const Validator validator(Schema());
    std::set<std::string> keys;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string path = RowPath(tableId, i);
        const Json::Value& row = rows->Items()[i];
        validator.ValidateRecord(row, table.Record, path);
        if (!table.Key.empty()) {
            // Insertion fails at the second use of a key, so the later row is blamed. The
            // comparison is case-sensitive: "product.COLA" and "product.cola" are different keys.
            Check(keys.insert(KeyText(*row.Find(table.Key))).second, path + "." + table.Key, "duplicate ID");
        }
    }
    // Has to come after the row loop, since the domain rules read members without checking that
    // they exist.
    ValidateDomainRules(document, tableId);
    return document;
}

namespace Detail {

[[noreturn]] void ThrowConversion(const std::string& path, const Json::Value& value, std::string_view target) {
    // Recovers the table id from the path that RowPath began: "store.rows[0].X" gives "store".
    const std::string tableId = path.substr(0, path.find('.'));
    const char* found = value.IsNull() ? "null" : "a value of another kind";
    throw TableJsonReaderError(tableId, Json::ReadError::Syntax,
                               path + ": cannot convert " + found + " to " + std::string(target));
}

}  // namespace Detail

}  // namespace Quorvane::Pellowick::DataTables
