/*
 * Builds and reads the tagged JSON value: a factory sets the kind and fills just the fields that
 * kind uses, leaving the rest at their defaults. Numbers are held as decimal text in the same
 * field as strings, so a numeric read parses that text anew and gives nullopt if it doesn't fit.
 * Const reads of the wrong kind give an empty result instead of failing. Equality compares the
 * kinds first, then the fields in use.
 */
#include "core/json/value.hpp"

#include <charconv>
#include <cmath>

namespace Quorvane::Pellowick::Json {
namespace {

// Const accessors return references, so the wrong kind needs a lasting empty object to refer to.
const std::string kEmptyText;
const std::vector<Value> kNoItems;
const std::vector<Member> kNoMembers;

// The whole text must be consumed: "1.5" read as an integer stops at the point, so ptr differs
// from end and the result is nullopt. A number too large for T comes back as an error code, not a
// wrapped value.
template <class T>
std::optional<T> ParseNumber(const std::string& text) noexcept {
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

Value Value::Bool(bool value) {
    Value v;
    v._kind = ValueKind::Bool;
    v._bool = value;
    return v;
}

Value Value::String(std::string value) {
    Value v;
    v._kind = ValueKind::String;
    v._text = std::move(value);
    return v;
}

Value Value::Integer(std::int64_t value) { return NumberToken(std::to_string(value), true); }

Value Value::Unsigned(std::uint64_t value) { return NumberToken(std::to_string(value), true); }

Value Value::NumberToken(std::string token, bool isIntegerToken) {
    Value v;
    v._kind = ValueKind::Number;
    v._text = std::move(token);
    v._integerToken = isIntegerToken;
    return v;
}

Value Value::Array() { return Array(std::vector<Value>()); }

Value Value::Object() { return Object(std::vector<Member>()); }

Value Value::Array(std::vector<Value> items) {
    Value v;
    v._kind = ValueKind::Array;
    v._items = std::move(items);
    return v;
}

Value Value::Object(std::vector<Member> members) {
    Value v;
    v._kind = ValueKind::Object;
    v._members = std::move(members);
    return v;
}

std::optional<bool> Value::AsBool() const noexcept {
    return _kind == ValueKind::Bool ? std::optional<bool>(_bool) : std::nullopt;
}

const std::string* Value::AsString() const noexcept { return _kind == ValueKind::String ? &_text : nullptr; }

std::optional<std::int64_t> Value::SignedValue() const noexcept { return ParseNumber<std::int64_t>(_text); }

std::optional<std::uint64_t> Value::UnsignedValue() const noexcept {
    // from_chars takes no minus sign for unsigned types, so "-0" is answered here as 0 and "-5" is
    // refused.
    if (!_text.empty() && _text.front() == '-') {
        return _text == "-0" ? std::optional<std::uint64_t>(0) : std::nullopt;
    }
    return ParseNumber<std::uint64_t>(_text);
}

std::optional<double> Value::AsDouble() const noexcept {
    if (_kind != ValueKind::Number) {
        return std::nullopt;
    }
    auto value = ParseNumber<double>(_text);
    return value && std::isfinite(*value) ? value : std::nullopt;
}

std::optional<float> Value::AsFloat() const noexcept {
    if (_kind != ValueKind::Number) {
        return std::nullopt;
    }
    auto value = ParseNumber<float>(_text);
    return value && std::isfinite(*value) ? value : std::nullopt;
}

const std::string& Value::NumberText() const noexcept { return _kind == ValueKind::Number ? _text : kEmptyText; }

const std::vector<Value>& Value::Items() const noexcept { return _kind == ValueKind::Array ? _items : kNoItems; }

// Neither checks nor changes the kind. Call it on an array: items added to another kind stay
// hidden from the const overload and from equality.
std::vector<Value>& Value::Items() noexcept { return _items; }

const std::vector<Member>& Value::Members() const noexcept {
    return _kind == ValueKind::Object ? _members : kNoMembers;
}

std::vector<Member>& Value::Members() noexcept { return _members; }

// Linear search; the pointer lasts only until the member list changes.
const Value* Value::Find(std::string_view name) const noexcept {
    for (const auto& member : Members()) {
        if (member.Name == name) {
            return &member.Value;
        }
    }
    return nullptr;
}

bool operator==(const Value& a, const Value& b) {
    if (a._kind != b._kind) {
        return false;
    }
    switch (a._kind) {
    case ValueKind::Null:
        return true;
    case ValueKind::Bool:
        return a._bool == b._bool;
    case ValueKind::Number:
        // Compared as written, not by value: "1.0" and "1.00" differ, while Integer(5) equals
        // Unsigned(5).
        return a._integerToken == b._integerToken && a._text == b._text;
    case ValueKind::String:
        return a._text == b._text;
    case ValueKind::Array:
        return a._items == b._items;
    case ValueKind::Object:
        // Member order counts, since the vectors are compared element by element.
        return a._members == b._members;
    }
    return false;
}

}  // namespace Quorvane::Pellowick::Json
