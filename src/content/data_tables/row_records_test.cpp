// Each row record must mirror its schema record: same name and namespace,
// the same members in the same order, each typed as its type word says, and
// std::optional exactly on the nested records and lists that may be absent.

#include "content/data_tables/all_row_records.hpp"
#include "content/data_tables/table_schema.hpp"
#include "content/data_tables/table_row_reader.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>

namespace Quorvane::Pellowick::DataTables {
namespace {

// Spells a C++ member type as the schema's type word by peeling wrappers recursively:
// std::optional adds nothing and std::vector appends "[]", so an optional vector of std::int32_t
// becomes "int[]". An unlisted type still compiles and gives "?", which surfaces as a mismatch in
// CheckRecord.
template <class M>
std::string TypeWord() {
    if constexpr (Detail::IsOptional<M>::value) {
        return TypeWord<typename M::value_type>();
    } else if constexpr (Detail::IsVector<M>::value) {
        return TypeWord<typename M::value_type>() + "[]";
    } else if constexpr (RowRecord<M>) {
        return std::string(TableRecord<M>::Name);
    } else if constexpr (TableEnumeration<M>) {
        return std::string(TableEnum<M>::Name);
    } else if constexpr (std::is_same_v<M, std::string>) {
        return "string";
    } else if constexpr (std::is_same_v<M, bool>) {
        return "bool";
    } else if constexpr (std::is_same_v<M, float>) {
        return "float";
    } else if constexpr (std::is_same_v<M, std::int32_t>) {
        return "int";
    } else if constexpr (std::is_same_v<M, std::int64_t>) {
        return "long";
    } else {
        return "?";
    }
}

// Type leaves out whether the member is std::optional, since TypeWord drops that wrapper; Optional
// carries it separately.
struct MemberShape {
    std::string Name;
    std::string Type;
    bool Optional;
};

template <class T>
std::vector<MemberShape> Shape() {
    std::vector<MemberShape> shape;
    // The comma fold runs left to right, so the result keeps the order of the Fields tuple. The
    // declval expressions stand only inside decltype, so no T is ever built.
    std::apply(
        [&](const auto&... fields) {
            (shape.push_back({std::string(fields.Name),
                              TypeWord<std::remove_cvref_t<decltype(std::declval<T>().*(fields.Member))>>(),
                              Detail::IsOptional<std::remove_cvref_t<decltype(std::declval<T>().*(fields.Member))>>::value}),
             ...);
        },
        TableRecord<T>::Fields);
    return shape;
}

// All calls share one seen set: a repeated name fails here, and the calling test then uses the set
// to look for schema records that no C++ type covers.
template <class T>
void CheckRecord(const TableSchema& schema, std::set<std::string>& seen) {
    const std::string name(TableRecord<T>::Name);
    SCOPED_TRACE(name);
    EXPECT_TRUE(seen.insert(name).second) << "listed twice";
    const RecordDescriptor* record = schema.FindRecord(name);
    ASSERT_NE(record, nullptr) << "not in the schema";
    EXPECT_EQ(record->Namespace, TableRecord<T>::Namespace);
    const auto shape = Shape<T>();
    // A fatal failure leaves only this function, which keeps the loop from indexing past the
    // shorter list while the other records are still checked.
    ASSERT_EQ(shape.size(), record->Fields.size());
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const FieldDescriptor& field = record->Fields[i];
        EXPECT_EQ(shape[i].Name, field.Name) << "member " << i;
        EXPECT_EQ(shape[i].Type, field.Type) << field.Name;
        // Scalars, strings and enums stay plain members even when the schema does not require
        // them. A non-required "int" therefore expects false here, while a non-required "int[]"
        // expects true.
        const bool nestedOrList = field.Type.ends_with("[]") || schema.FindRecord(field.Type) != nullptr;
        EXPECT_EQ(shape[i].Optional, !field.Required && nestedOrList) << field.Name;
    }
}

template <class E>
void CheckEnum(const TableSchema& schema, std::set<std::string>& seen) {
    const std::string name(TableEnum<E>::Name);
    SCOPED_TRACE(name);
    EXPECT_TRUE(seen.insert(name).second);
    const EnumDescriptor* descriptor = schema.FindEnum(name);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->Namespace, TableEnum<E>::Namespace);
    ASSERT_EQ(descriptor->Values.size(), TableEnum<E>::Values.size());
    // Pairs are matched by index, so the order of the enumerators counts as well as their content.
    for (std::size_t i = 0; i < descriptor->Values.size(); ++i) {
        EXPECT_EQ(descriptor->Values[i].first, TableEnum<E>::Values[i].first);
        EXPECT_EQ(descriptor->Values[i].second, TableEnum<E>::Values[i].second);
    }
}

TEST(RowRecords, EveryRecordMirrorsTheSchema) {
    const TableSchema& schema = TableSchema::BuiltIn();
    std::set<std::string> seen;
    // The null tuple pointer is never dereferenced; it only lets the lambda deduce the list of
    // record types.
    [&]<class... T>(std::tuple<T...>*) { (CheckRecord<T>(schema, seen), ...); }(static_cast<AllRowRecords*>(nullptr));
    for (const auto& record : schema.Records()) {
        EXPECT_TRUE(seen.contains(record.Name)) << record.Name << " has no row record";
    }
    for (const auto& table : schema.Tables()) {
        EXPECT_TRUE(seen.contains(table.Record)) << table.Id;
    }
}

TEST(RowRecords, EveryEnumerationMirrorsTheSchema) {
    const TableSchema& schema = TableSchema::BuiltIn();
    std::set<std::string> seen;
    [&]<class... E>(std::tuple<E...>*) { (CheckEnum<E>(schema, seen), ...); }(static_cast<AllTableEnums*>(nullptr));
    // Names in seen are distinct, so a schema enum without a C++ counterpart shows up as a larger
    // count on the schema side.
    EXPECT_EQ(seen.size(), schema.Enums().size());
}

}  // namespace
}  // namespace Quorvane::Pellowick::DataTables
