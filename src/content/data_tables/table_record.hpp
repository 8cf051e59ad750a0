#pragma once

// Compile-time descriptions that tie the row records to the built-in schema:
// each record names its schema record and namespace and lists its members in
// schema order; each enumeration names its schema enum and its values.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace Quorvane::Pellowick::DataTables {

// Specialised beside every row record: Name, Namespace (dotted, as the schema
// writes it) and Fields, a tuple of RecordField in schema order.
template <class T>
struct TableRecord;

template <class T>
concept RowRecord = requires {
    TableRecord<T>::Name;
    TableRecord<T>::Namespace;
    TableRecord<T>::Fields;
};

template <class T, class M>
struct RecordField {
    std::string_view Name;
    M T::*Member;
};

// Specialised beside every table enumeration: Name, Namespace and Values.
template <class E>
struct TableEnum;

template <class E>
concept TableEnumeration = requires {
    TableEnum<E>::Name;
    TableEnum<E>::Values;
};

}  // namespace Quorvane::Pellowick::DataTables

// One entry of TableRecord<T>::Fields: the member's own name is its JSON name.
#define PWK_TABLE_FIELD(Record, Member) \
    ::Quorvane::Pellowick::DataTables::RecordField<Record, decltype(Record::Member)> { #Member, &Record::Member }
