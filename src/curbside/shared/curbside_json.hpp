#pragma once

// Reading and writing the curbside records as compact JSON text.

#include <optional>
#include <string>
#include <string_view>

#include "json/reader.hpp"
#include "protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Shared::CurbsideJson {

template <Networking::Protocol::Mapping::MappedRecord T>
std::string Write(const T& record) {
    return Networking::Protocol::Mapping::ToJsonText(record);
}

// False when the text is not well-formed JSON or does not fit the record (not an object, the literal null, a
// required member missing, a member null or of the wrong kind or range); `error` describes the failure.
// Never raises.
template <Networking::Protocol::Mapping::MappedRecord T>
bool TryRead(std::string_view text, T& record, std::string* error = nullptr) {
    auto read = Json::Read(text);
    if (!read.Ok()) {
        if (error) {
            *error = read.Detail;
        }
        return false;
    }
    if (read.Root->IsNull()) {
        if (error) {
            *error = "expected an object, found null";
        }
        return false;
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

}  // namespace Quorvane::Pellowick::Features::Curbside::Shared::CurbsideJson
