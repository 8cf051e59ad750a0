#pragma once

// A small JSON document model that keeps what strict readers need: object
// members in document order, number tokens as written (integers kept apart
// from fractions), and range-checked integer reads.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Quorvane::Pellowick::Json {

enum class ValueKind : std::uint8_t { Null, Bool, Number, String, Array, Object };

struct Member;

class Value {
public:
    Value() = default;  // null
    static Value Bool(bool value);
    static Value String(std::string value);
    static Value Integer(std::int64_t value);
    static Value Unsigned(std::uint64_t value);
    // A number token exactly as written, e.g. "1.50", "6.4e1" or "18446744073709551616".
    // The token must be valid JSON number syntax; `isIntegerToken` when it has no fraction or exponent.
    static Value NumberToken(std::string token, bool isIntegerToken);
    static Value Array();
    static Value Array(std::vector<Value> items);
    static Value Object();
    static Value Object(std::vector<Member> members);

    ValueKind Kind() const noexcept { return _kind; }
    bool IsNull() const noexcept { return _kind == ValueKind::Null; }
    bool IsBool() const noexcept { return _kind == ValueKind::Bool; }
    bool IsNumber() const noexcept { return _kind == ValueKind::Number; }
    bool IsString() const noexcept { return _kind == ValueKind::String; }
    bool IsArray() const noexcept { return _kind == ValueKind::Array; }
    bool IsObject() const noexcept { return _kind == ValueKind::Object; }

    // Scalar reads: nullopt when the value is not of that kind or out of range.
    std::optional<bool> AsBool() const noexcept;
    const std::string* AsString() const noexcept;
    // The string value for a reader that takes the text over (moving from it leaves an empty string); null when
    // the value is not a string.
    std::string* MutableString() noexcept { return _kind == ValueKind::String ? &_text : nullptr; }
    // Integer reads accept only integer tokens (no fraction, no exponent) that fit T.
    template <class T>
        requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
    std::optional<T> AsInteger() const noexcept;
    // Any number token, as the nearest double; nullopt when not finite.
    std::optional<double> AsDouble() const noexcept;
    // Any number token, rounded once from its decimal text to float; nullopt when not finite.
    std::optional<float> AsFloat() const noexcept;

    // The number token as written (integers in plain decimal); empty for non-numbers.
    const std::string& NumberText() const noexcept;
    bool IsIntegerToken() const noexcept { return _kind == ValueKind::Number && _integerToken; }

    // Arrays and objects; empty for other kinds.
    const std::vector<Value>& Items() const noexcept;
    std::vector<Value>& Items() noexcept;
    const std::vector<Member>& Members() const noexcept;
    std::vector<Member>& Members() noexcept;
    // The first member of that name, or null.
    const Value* Find(std::string_view name) const noexcept;

    friend bool operator==(const Value&, const Value&);

private:
    std::optional<std::int64_t> SignedValue() const noexcept;
    std::optional<std::uint64_t> UnsignedValue() const noexcept;

    ValueKind _kind = ValueKind::Null;
    bool _bool = false;
    bool _integerToken = false;
    std::string _text;  // string value, or number token
    std::vector<Value> _items;
    std::vector<Member> _members;
};

struct Member {
    std::string Name;
    Json::Value Value;
    friend bool operator==(const Member&, const Member&) = default;
};

template <class T>
    requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
std::optional<T> Value::AsInteger() const noexcept {
    if (!IsIntegerToken()) {
        return std::nullopt;
    }
    if constexpr (std::is_signed_v<T>) {
        auto value = SignedValue();
        if (!value || *value < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            *value > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
            return std::nullopt;
        }
        return static_cast<T>(*value);
    } else {
        auto value = UnsignedValue();
        if (!value || *value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            return std::nullopt;
        }
        return static_cast<T>(*value);
    }
}

}  // namespace Quorvane::Pellowick::Json
