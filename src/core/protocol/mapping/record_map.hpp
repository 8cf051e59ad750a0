#pragma once

// Records declared once as JSON: a RecordMap lists, per member, its JSON name,
// the field it maps to and its rule. Writing emits the listed members in
// order; reading takes the members by name, keeps defaults for absent ones,
// ignores unknown members (unless the map refuses them) and never raises.
//
// A record type T is mapped by a function found by argument-dependent lookup:
//     const Mapping::RecordMap<T>& WireMapping(Mapping::Tag<T>);
//
// Field types: integers and enumerations (as their number, range-checked,
// integer tokens only), bool, float (shortest text, read back bit-exactly),
// double, std::string (null reads as empty), std::optional<V> (null is
// nullopt), std::vector<V> (null reads as empty), std::map<std::string, V, C>
// (a JSON object; null reads as empty) and mapped records.

#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "core/protocol/mapping/record_map_fwd.hpp"

#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Quorvane::Pellowick::Networking::Protocol::Mapping {

template <class T>
struct Tag {};

template <class T>
concept MappedRecord = requires {
    { WireMapping(Tag<T>{}) } -> std::same_as<const RecordMap<T>&>;
};

enum class FieldRule : std::uint8_t {
    None = 0,
    Required = 1,         // reading fails when the member is absent
    OmitWhenDefault = 2,  // writing leaves the member out while it equals its type's default
    NotNull = 4,          // reading fails when the member is null (text and lists otherwise read null as empty)
};

constexpr FieldRule operator|(FieldRule a, FieldRule b) noexcept {
    return static_cast<FieldRule>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool HasRule(FieldRule rules, FieldRule rule) noexcept {
    return (static_cast<std::uint8_t>(rules) & static_cast<std::uint8_t>(rule)) != 0;
}

// Where and why reading failed.
class ReadContext {
public:
    bool Fail(std::string message) {
        _message = std::move(message);
        return false;
    }
    // Called on the way out of a failed nested read, innermost first.
    bool Within(std::string_view segment) {
        _path.insert(0, segment);
        return false;
    }
    // Within the object member `name` (".name").
    bool WithinMember(std::string_view name) {
        _path.insert(0, name);
        _path.insert(_path.begin(), '.');
        return false;
    }
    // "$.c[1].ev[0].tid: expected an integer from 0 to 65535"
    std::string Describe() const { return "$" + _path + ": " + _message; }

private:
    std::string _path;
    std::string _message;
};

template <class V>
void WriteValue(const V& value, Json::Writer& writer);
template <class V>
bool ReadValue(const Json::Value& json, V& value, ReadContext& context);

template <class T>
class RecordMap {
public:
    template <auto Member>
    RecordMap& Add(std::string_view name, FieldRule rules = FieldRule::None);

    // Data tables refuse members they do not know; wire records ignore them.
    RecordMap& RefuseUnknownMembers() {
        _refuseUnknown = true;
        return *this;
    }

    void Write(const T& record, Json::Writer& writer) const;
    bool Read(const Json::Value& json, T& record, ReadContext& context) const;

private:
    struct Field {
        std::string_view Name;
        FieldRule Rules;
        bool (*IsDefault)(const T&);
        void (*Write)(const T&, Json::Writer&);
        bool (*Read)(const Json::Value&, T&, ReadContext&);
    };

    std::vector<Field> _fields;
    bool _refuseUnknown = false;
};

// ---- Implementation ----

namespace Detail {

template <class>
struct MemberPointer;
template <class C, class V>
struct MemberPointer<V C::*> {
    using Class = C;
    using Value = V;
};

template <class>
struct IsOptional : std::false_type {};
template <class V>
struct IsOptional<std::optional<V>> : std::true_type {};

template <class>
struct IsVector : std::false_type {};
template <class V, class A>
struct IsVector<std::vector<V, A>> : std::true_type {};

template <class>
struct IsTextMap : std::false_type {};
template <class V, class C, class A>
struct IsTextMap<std::map<std::string, V, C, A>> : std::true_type {};

template <class V>
constexpr bool IsInteger = std::is_integral_v<V> && !std::is_same_v<V, bool>;

std::string IntegerRangeText(std::int64_t min, std::uint64_t max);
std::string KindText(const Json::Value& json);
// The value of a number token that lies outside float or double: infinity of
// its sign on overflow, zero of its sign on underflow.
double OutOfRangeNumber(const std::string& token);

template <class I>
bool ReadInteger(const Json::Value& json, I& value, ReadContext& context) {
    if (const auto read = json.AsInteger<I>()) {
        value = *read;
        return true;
    }
    return context.Fail("expected an integer from " +
                        IntegerRangeText(static_cast<std::int64_t>(std::numeric_limits<I>::min()),
                                         static_cast<std::uint64_t>(std::numeric_limits<I>::max())) +
                        ", found " + KindText(json));
}

template <class F>
bool ReadFloating(const Json::Value& json, F& value, ReadContext& context) {
    if (!json.IsNumber()) {
        return context.Fail("expected a number, found " + KindText(json));
    }
    std::optional<F> read;
    if constexpr (std::is_same_v<F, float>) {
        read = json.AsFloat();
    } else {
        read = json.AsDouble();
    }
    value = read ? *read : static_cast<F>(OutOfRangeNumber(json.NumberText()));
    return true;
}

}  // namespace Detail

template <class V>
void WriteValue(const V& value, Json::Writer& writer) {
    if constexpr (std::is_same_v<V, bool>) {
        writer.Bool(value);
    } else if constexpr (std::is_enum_v<V>) {
        WriteValue(static_cast<std::underlying_type_t<V>>(value), writer);
    } else if constexpr (Detail::IsInteger<V> && std::is_signed_v<V>) {
        writer.Int(value);
    } else if constexpr (Detail::IsInteger<V>) {
        writer.UInt(value);
    } else if constexpr (std::is_same_v<V, float>) {
        writer.Float(value);
    } else if constexpr (std::is_same_v<V, double>) {
        writer.Double(value);
    } else if constexpr (std::is_same_v<V, std::string>) {
        writer.String(value);
    } else if constexpr (Detail::IsOptional<V>::value) {
        if (value) {
            WriteValue(*value, writer);
        } else {
            writer.Null();
        }
    } else if constexpr (Detail::IsVector<V>::value) {
        writer.BeginArray();
        for (const auto& item : value) {
            WriteValue(item, writer);
        }
        writer.EndArray();
    } else if constexpr (Detail::IsTextMap<V>::value) {
        writer.BeginObject();
        for (const auto& [key, item] : value) {
            writer.Key(key);
            WriteValue(item, writer);
        }
        writer.EndObject();
    } else {
        static_assert(MappedRecord<V>, "no JSON mapping for this field type");
        WireMapping(Tag<V>{}).Write(value, writer);
    }
}

template <class V>
bool ReadValue(const Json::Value& json, V& value, ReadContext& context) {
    if constexpr (std::is_same_v<V, bool>) {
        if (const auto read = json.AsBool()) {
            value = *read;
            return true;
        }
        return context.Fail("expected true or false, found " + Detail::KindText(json));
    } else if constexpr (std::is_enum_v<V>) {
        std::underlying_type_t<V> raw{};
        if (!Detail::ReadInteger(json, raw, context)) {
            return false;
        }
        value = static_cast<V>(raw);  // undefined values are kept; consumers check them
        return true;
    } else if constexpr (Detail::IsInteger<V>) {
        return Detail::ReadInteger(json, value, context);
    } else if constexpr (std::is_floating_point_v<V>) {
        return Detail::ReadFloating(json, value, context);
    } else if constexpr (std::is_same_v<V, std::string>) {
        if (json.IsNull()) {
            value.clear();
            return true;
        }
        if (const auto* text = json.AsString()) {
            value = *text;
            return true;
        }
        return context.Fail("expected a string, found " + Detail::KindText(json));
    } else if constexpr (Detail::IsOptional<V>::value) {
        if (json.IsNull()) {
            value.reset();
            return true;
        }
        typename V::value_type inner{};
        if (!ReadValue(json, inner, context)) {
            return false;
        }
        value = std::move(inner);
        return true;
    } else if constexpr (Detail::IsVector<V>::value) {
        value.clear();
        if (json.IsNull()) {
            return true;
        }
        if (!json.IsArray()) {
            return context.Fail("expected an array, found " + Detail::KindText(json));
        }
        value.reserve(json.Items().size());
        for (const auto& item : json.Items()) {
            auto& slot = value.emplace_back();
            if (!ReadValue(item, slot, context)) {
                return context.Within("[" + std::to_string(value.size() - 1) + "]");
            }
        }
        return true;
    } else if constexpr (Detail::IsTextMap<V>::value) {
        value.clear();
        if (json.IsNull()) {
            return true;
        }
        if (!json.IsObject()) {
            return context.Fail("expected an object, found " + Detail::KindText(json));
        }
        for (const auto& member : json.Members()) {
            typename V::mapped_type item{};
            if (!ReadValue(member.Value, item, context)) {
                return context.Within("[\"" + member.Name + "\"]");
            }
            value.insert_or_assign(member.Name, std::move(item));
        }
        return true;
    } else {
        static_assert(MappedRecord<V>, "no JSON mapping for this field type");
        return WireMapping(Tag<V>{}).Read(json, value, context);
    }
}

template <class T>
template <auto Member>
RecordMap<T>& RecordMap<T>::Add(std::string_view name, FieldRule rules) {
    using Traits = Detail::MemberPointer<decltype(Member)>;
    using V = typename Traits::Value;
    static_assert(std::is_same_v<typename Traits::Class, T>, "the member must belong to the mapped record");
    _fields.push_back(Field{
        name,
        rules,
        [](const T& record) { return record.*Member == V{}; },
        [](const T& record, Json::Writer& writer) { WriteValue(record.*Member, writer); },
        [](const Json::Value& json, T& record, ReadContext& context) {
            return ReadValue(json, record.*Member, context);
        },
    });
    return *this;
}

template <class T>
void RecordMap<T>::Write(const T& record, Json::Writer& writer) const {
    writer.BeginObject();
    for (const auto& field : _fields) {
        if (HasRule(field.Rules, FieldRule::OmitWhenDefault) && field.IsDefault(record)) {
            continue;
        }
        writer.Key(field.Name);
        field.Write(record, writer);
    }
    writer.EndObject();
}

template <class T>
bool RecordMap<T>::Read(const Json::Value& json, T& record, ReadContext& context) const {
    if (!json.IsObject()) {
        return context.Fail("expected an object, found " + Detail::KindText(json));
    }
    // Which fields were read: on the stack for the usual records, on the heap past that.
    std::array<unsigned char, 64> inlineSeen{};
    std::vector<unsigned char> heapSeen;
    unsigned char* seen = inlineSeen.data();
    if (_fields.size() > inlineSeen.size()) {
        heapSeen.assign(_fields.size(), 0);
        seen = heapSeen.data();
    }
    for (const auto& member : json.Members()) {
        std::size_t index = 0;
        while (index < _fields.size() && _fields[index].Name != member.Name) {
            ++index;
        }
        if (index == _fields.size()) {
            if (_refuseUnknown) {
                return context.Fail("unknown member \"" + member.Name + "\"");
            }
            continue;
        }
        seen[index] = 1;
        if (HasRule(_fields[index].Rules, FieldRule::NotNull) && member.Value.IsNull()) {
            context.Fail("member must not be null");
            return context.WithinMember(member.Name);
        }
        if (!_fields[index].Read(member.Value, record, context)) {
            return context.WithinMember(member.Name);
        }
    }
    for (std::size_t i = 0; i < _fields.size(); ++i) {
        if (!seen[i] && HasRule(_fields[i].Rules, FieldRule::Required)) {
            context.Fail("required member is missing");
            return context.WithinMember(_fields[i].Name);
        }
    }
    return true;
}

// The record's compact JSON text.
template <MappedRecord T>
std::string ToJsonText(const T& record) {
    Json::ScratchWriter writer;
    WireMapping(Tag<T>{}).Write(record, writer.Get());
    return writer.Text();
}

// The same text written into `text`, which keeps its capacity.
template <MappedRecord T>
void ToJsonTextInto(const T& record, std::string& text) {
    Json::ScratchWriter writer;
    WireMapping(Tag<T>{}).Write(record, writer.Get());
    text.assign(writer.Get().Text());
}

// Reads a record from a parsed document; `error` describes the first failure.
template <MappedRecord T>
bool FromJsonValue(const Json::Value& json, T& record, std::string& error) {
    ReadContext context;
    if (WireMapping(Tag<T>{}).Read(json, record, context)) {
        return true;
    }
    error = context.Describe();
    return false;
}

}  // namespace Quorvane::Pellowick::Networking::Protocol::Mapping
