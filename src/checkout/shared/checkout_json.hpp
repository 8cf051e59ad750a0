#pragma once

// Reading and writing the checkout records as compact JSON text.

#include <optional>
#include <string>
#include <string_view>

#include "json/reader.hpp"
#include "protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared::CheckoutJson {

template <Networking::Protocol::Mapping::MappedRecord T>
std::string Write(const T& record) {
    return Networking::Protocol::Mapping::ToJsonText(record);
}

// False (and no record) when the text is not well-formed JSON or does not fit the record: not an object, a
// required key missing or null, a member of the wrong kind or out of range. The JSON literal null reads as
// true with no record. `error` (when given) describes the first failure. Never raises.
template <Networking::Protocol::Mapping::MappedRecord T>
bool TryRead(std::string_view text, std::optional<T>& record, std::string* error = nullptr) {
    record.reset();
    auto read = Json::Read(text);
    if (!read.Ok()) {
        if (error) {
            *error = read.Detail;
        }
        return false;
    }
    if (read.Root->IsNull()) {
        return true;
    }
    T value{};
    std::string message;
    if (!Networking::Protocol::Mapping::FromJsonValue(*read.Root, value, message)) {
        if (error) {
            *error = std::move(message);
        }
        return false;
    }
    record = std::move(value);
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Shared::CheckoutJson
