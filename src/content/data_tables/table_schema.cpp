/*
 * Turns schema text into descriptor vectors and then into one map per kind from name to position.
 * The constructor does all the work in a fixed order: parse, fill the vectors, index them; each
 * defect it detects throws through Malformed, so a half-built schema is never handed out.
 * References between entries, such as a field's type or a table's record, stay plain text and are
 * not resolved here. The Find methods return pointers into the vectors, valid only as long as the
 * schema object, or null for an unknown name.
 */
#include "content/data_tables/table_schema.hpp"

#include "content/data_tables/generated_table_schema.hpp"
#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"

namespace Quorvane::Pellowick::DataTables {
namespace {

// Being noreturn, it lets callers use a pointer or optional straight after their check without an
// else branch.
[[noreturn]] void Malformed(const std::string& what) {
    throw Foundation::InvalidOperationError("Malformed table schema: " + what);
}

// The result refers into the given object and must not outlive it; the where text only locates the
// error.
const Json::Value& Require(const Json::Value& object, std::string_view name, const std::string& where) {
    const Json::Value* value = object.Find(name);
    if (value == nullptr) {
        Malformed(where + " lacks \"" + std::string(name) + "\"");
    }
    return *value;
}

std::string RequireString(const Json::Value& object, std::string_view name, const std::string& where) {
    const std::string* text = Require(object, name, where).AsString();
    if (text == nullptr) {
        Malformed(where + " has a non-text \"" + std::string(name) + "\"");
    }
    return *text;
}

// Absent and unusable are kept apart: a missing member gives nullopt, while one that does not
// convert to a size_t throws.
std::optional<std::size_t> OptionalCount(const Json::Value& object, std::string_view name, const std::string& where) {
    const Json::Value* value = object.Find(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    const auto count = value->AsInteger<std::size_t>();
    if (!count) {
        Malformed(where + " has an invalid \"" + std::string(name) + "\"");
    }
    return count;
}

FieldDescriptor ParseField(const Json::Value& value, const std::string& where) {
    FieldDescriptor field;
    field.Name = RequireString(value, "name", where);
    // The name is read first so that later errors can point at the field: a record Crate with a
    // field Slots and no type gives "Crate.Slots lacks "type"".
    const std::string at = where + "." + field.Name;
    field.Type = RequireString(value, "type", at);
    if (const Json::Value* required = value.Find("required")) {
        // Only a literal false relaxes the field. A non-boolean value compares unequal to false
        // and leaves it required, while the flags below need a literal true to be set.
        field.Required = required->AsBool() != std::optional<bool>(false);
    }
    if (const Json::Value* min = value.Find("min")) {
        field.Min = min->AsDouble();
    }
    if (const Json::Value* max = value.Find("max")) {
        field.Max = max->AsDouble();
    }
    if (const Json::Value* nonEmpty = value.Find("nonEmpty")) {
        field.NonEmpty = nonEmpty->AsBool() == std::optional<bool>(true);
    }
    // A missing minimum becomes 0, which demands nothing; a missing maximum stays empty, because 0
    // would be a real limit.
    field.MinItems = OptionalCount(value, "minItems", at).value_or(0);
    field.MaxItems = OptionalCount(value, "maxItems", at);
    if (const Json::Value* optional = value.Find("optional")) {
        field.Optional = optional->AsBool() == std::optional<bool>(true);
    }
    if (const Json::Value* onWire = value.Find("optionalOnWire")) {
        field.OptionalOnWire = onWire->AsBool() == std::optional<bool>(true);
    }
    // A label that is not text is ignored rather than rejected, unlike the name and type.
    if (const Json::Value* label = value.Find("label"); label != nullptr && label->IsString()) {
        field.Label = *label->AsString();
    }
    return field;
}

// The key is a pointer to member, so one template serves both Name and Id. emplace keeps the first
// entry and reports false for a second with the same key, which makes the schema malformed.
template <class T>
void Index(std::map<std::string, std::size_t, std::less<>>& index, const std::vector<T>& items, const char* kind,
           std::string T::*key) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!index.emplace(items[i].*key, i).second) {
            Malformed(std::string("duplicate ") + kind + " " + items[i].*key);
        }
    }
}

// The transparent std::less<> lets find compare a string_view directly, without building a
// std::string.
template <class T>
const T* Lookup(const std::map<std::string, std::size_t, std::less<>>& index, const std::vector<T>& items,
                std::string_view key) noexcept {
    const auto it = index.find(key);
    return it == index.end() ? nullptr : &items[it->second];
}

}  // namespace

const FieldDescriptor* RecordDescriptor::FindField(std::string_view name) const noexcept {
    for (const auto& field : Fields) {
        if (field.Name == name) {
            return &field;
        }
    }
    return nullptr;
}

// Compares numbers only, so several names may share one value.
bool EnumDescriptor::Defines(std::int64_t value) const noexcept {
    for (const auto& entry : Values) {
        if (entry.second == value) {
            return true;
        }
    }
    return false;
}

TableSchema::TableSchema(std::string_view json) {
    auto read = Json::Read(json, {.MaxDepth = 64});
    // Ok is tested first because Root is dereferenced only after a successful read; the same test
    // picks the message.
    if (!read.Ok() || !read.Root->IsObject()) {
        Malformed(read.Ok() ? "not an object" : read.Detail);
    }
    // The document must be in place before the loops, which iterate over references into it.
    _document = std::move(*read.Root);
    for (const auto& value : Require(_document, "enums", "schema").Items()) {
        EnumDescriptor descriptor;
        descriptor.Name = RequireString(value, "name", "enum");
        descriptor.Namespace = RequireString(value, "namespace", descriptor.Name);
        // Values is an object from name to number, and its member order is kept in the descriptor.
        for (const auto& member : Require(value, "values", descriptor.Name).Members()) {
            const auto number = member.Value.AsInteger<std::int64_t>();
            if (!number) {
                Malformed(descriptor.Name + "." + member.Name + " is not an integer");
            }
            descriptor.Values.emplace_back(member.Name, *number);
        }
        _enums.push_back(std::move(descriptor));
    }
    for (const auto& value : Require(_document, "records", "schema").Items()) {
        RecordDescriptor descriptor;
        descriptor.Name = RequireString(value, "name", "record");
        descriptor.Namespace = RequireString(value, "namespace", descriptor.Name);
        for (const auto& field : Require(value, "fields", descriptor.Name).Items()) {
            descriptor.Fields.push_back(ParseField(field, descriptor.Name));
        }
        _records.push_back(std::move(descriptor));
    }
    for (const auto& value : Require(_document, "tables", "schema").Items()) {
        TableDescriptor descriptor;
        descriptor.Id = RequireString(value, "id", "table");
        descriptor.Record = RequireString(value, "record", descriptor.Id);
        // Path and key may be left out and then stay empty, but when present they must be text.
        if (value.Find("path") != nullptr) {
            descriptor.Path = RequireString(value, "path", descriptor.Id);
        }
        descriptor.MinRows = OptionalCount(value, "minRows", descriptor.Id).value_or(0);
        descriptor.MaxRows = OptionalCount(value, "maxRows", descriptor.Id);
        if (value.Find("key") != nullptr) {
            descriptor.Key = RequireString(value, "key", descriptor.Id);
        }
        _tables.push_back(std::move(descriptor));
    }
    // Indexing waits until the vectors are complete, since the maps store positions in them. Names
    // need to be unique only within their own kind.
    Index(_enumIndex, _enums, "enum", &EnumDescriptor::Name);
    Index(_recordIndex, _records, "record", &RecordDescriptor::Name);
    Index(_tableIndex, _tables, "table", &TableDescriptor::Id);
}

const TableSchema& TableSchema::BuiltIn() {
    // A function-local static is initialised once, even with concurrent first calls; if the
    // constructor throws, the next call tries again.
    static const TableSchema schema(GeneratedTableSchema::Json);
    return schema;
}

const EnumDescriptor* TableSchema::FindEnum(std::string_view name) const noexcept {
    return Lookup(_enumIndex, _enums, name);
}

const RecordDescriptor* TableSchema::FindRecord(std::string_view name) const noexcept {
    return Lookup(_recordIndex, _records, name);
}

const TableDescriptor* TableSchema::FindTable(std::string_view id) const noexcept {
    return Lookup(_tableIndex, _tables, id);
}

}  // namespace Quorvane::Pellowick::DataTables
