#pragma once

// JSON text of the store day's records through their record maps. Decoding
// never raises: it tells apart text that is not a record of the type (not
// JSON, wrong member types, required members missing) from a JSON null.

#include <optional>
#include <string>
#include <string_view>

#include "core/json/reader.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Shared {

enum class StoreDayDecodeStatus : std::uint8_t {
    Decoded = 0,
    Null = 1,     // the text is the JSON literal null: no record
    Invalid = 2,  // not JSON, or not a record of this type
};

template <Networking::Protocol::Mapping::MappedRecord T>
std::string ToStoreDayJson(const T& record) {
    return Networking::Protocol::Mapping::ToJsonText(record);
}

// On Decoded `record` holds the record; otherwise it is reset and `error` (when
// given) says why.
template <Networking::Protocol::Mapping::MappedRecord T>
StoreDayDecodeStatus TryDecodeStoreDayJson(std::string_view text, std::optional<T>& record,
                                           std::string* error = nullptr) {
    record.reset();
    auto read = Json::Read(text);
    if (!read.Ok()) {
        if (error) {
            *error = read.Detail;
        }
        return StoreDayDecodeStatus::Invalid;
    }
    if (read.Root->IsNull()) {
        return StoreDayDecodeStatus::Null;
    }
    T decoded{};
    std::string detail;
    if (!Networking::Protocol::Mapping::FromJsonValue(*read.Root, decoded, detail)) {
        if (error) {
            *error = std::move(detail);
        }
        return StoreDayDecodeStatus::Invalid;
    }
    record = std::move(decoded);
    return StoreDayDecodeStatus::Decoded;
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Shared
