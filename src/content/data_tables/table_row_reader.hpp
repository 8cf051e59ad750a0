/*
 * ReadRecord and ReadMember call each other to walk a record type and a JSON value side by side.
 * The Fields tuple and each member's C++ type choose the code at compile time, so a member type
 * without a branch fails the build, not the load. The path string grows with each step down and
 * serves only the message of ThrowConversion. Members are written in place, so a throw leaves the
 * target partly filled.
 */
#pragma once

// Conversion of validated table rows into row records: each member from the
// JSON member of the same name, nested records and arrays recursively, enums
// from their numbers; absent members keep their defaults.

#include "content/data_tables/table_json_reader_error.hpp"
#include "content/data_tables/table_record.hpp"
#include "core/json/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace Quorvane::Pellowick::DataTables::Detail {

[[noreturn]] void ThrowConversion(const std::string& path, const Json::Value& value, std::string_view target);

// Declared ahead because ReadRecord calls it; lookup by argument types alone would not search
// Detail for a member such as a float.
template <class M>
void ReadMember(const Json::Value& value, const std::string& path, M& out);

template <RowRecord T>
void ReadRecord(const Json::Value& value, const std::string& path, T& out) {
    if (!value.IsObject()) {
        ThrowConversion(path, value, TableRecord<T>::Name);
    }
    // The comma fold runs one lambda per field, in tuple order. Under path rows[0] a field Dog is
    // reported as rows[0].Dog; JSON members without a field are not looked at.
    std::apply(
        [&](const auto&... fields) {
            (
                [&] {
                    if (const Json::Value* member = value.Find(fields.Name)) {
                        ReadMember(*member, path + "." + std::string(fields.Name), out.*(fields.Member));
                    }
                }(),
                ...);
        },
        TableRecord<T>::Fields);
}

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class M>
void ReadMember(const Json::Value& value, const std::string& path, M& out) {
    // Only a null that is present clears an optional; an absent member never gets here.
    if constexpr (IsOptional<M>::value) {
        if (value.IsNull()) {
            out.reset();
        } else {
            ReadMember(value, path, out.emplace());
        }
    } else if constexpr (IsVector<M>::value) {
        if (!value.IsArray()) {
            ThrowConversion(path, value, "array");
        }
        const auto& items = value.Items();
        // Old elements give way to default-built ones, so members absent from a JSON element keep
        // the record type's defaults.
        out.assign(items.size(), typename M::value_type{});
        for (std::size_t k = 0; k < items.size(); ++k) {
            ReadMember(items[k], path + "[" + std::to_string(k) + "]", out[k]);
        }
    } else if constexpr (RowRecord<M>) {
        ReadRecord(value, path, out);
    } else if constexpr (std::is_same_v<M, std::string>) {
        const std::string* text = value.AsString();
        if (text == nullptr) {
            ThrowConversion(path, value, "string");
        }
        out = *text;
    } else if constexpr (std::is_same_v<M, bool>) {
        // This branch must come before the integral one, because bool counts as an integral type.
        const auto flag = value.AsBool();
        if (!flag) {
            ThrowConversion(path, value, "bool");
        }
        out = *flag;
    } else if constexpr (std::is_same_v<M, float>) {
        const auto number = value.AsFloat();
        if (!number) {
            ThrowConversion(path, value, "float");
        }
        out = *number;
    } else if constexpr (std::is_enum_v<M>) {
        // The number must fit the underlying type; whether the enum names it is not checked here.
        const auto number = value.AsInteger<std::underlying_type_t<M>>();
        if (!number) {
            ThrowConversion(path, value, TableEnum<M>::Name);
        }
        out = static_cast<M>(*number);
    } else {
        static_assert(std::is_integral_v<M>, "unsupported row record member type");
        const auto number = value.AsInteger<M>();
        if (!number) {
            ThrowConversion(path, value, sizeof(M) == 8 ? "long" : "int");
        }
        out = *number;
    }
}

}  // namespace Quorvane::Pellowick::DataTables::Detail
