#pragma once

// Mapped records as compact JSON text: the one reader and writer that feature payloads use.

#include <optional>
#include <string>
#include <string_view>

#include "core/json/reader.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson {

// The record's compact JSON: every listed member in order.
template <MappedRecord T>
std::string Write(const T& record) {
    return ToJsonText(record);
}

// The same text written into `text`, which keeps its capacity.
template <MappedRecord T>
void WriteInto(const T& record, std::string& text) {
    ToJsonTextInto(record, text);
}

// False (and no record) when the text is not well-formed JSON or does not fit the record: not an object, a
// required member missing or null, a member of the wrong kind or out of range. The JSON literal null reads
// as true with no record. `error` (when given) describes the first failure. Never raises.
template <MappedRecord T>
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
    if (!FromJsonValue(*read.Root, value, message)) {
        if (error) {
            *error = std::move(message);
        }
        return false;
    }
    record = std::move(value);
    return true;
}

// As above, but the literal null is refused too; `record` is left as it was on failure.
template <MappedRecord T>
bool TryReadObject(std::string_view text, T& record, std::string* error = nullptr) {
    std::optional<T> read;
    if (!TryRead(text, read, error)) {
        return false;
    }
    if (!read) {
        if (error) {
            *error = "expected an object, found null";
        }
        return false;
    }
    record = std::move(*read);
    return true;
}

}  // namespace Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson
