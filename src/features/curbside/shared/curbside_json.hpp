#pragma once

// Reading and writing the curbside records as compact JSON text.

#include <string>
#include <string_view>

#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Shared::CurbsideJson {

template <Networking::Protocol::Mapping::MappedRecord T>
std::string Write(const T& record) {
    return Networking::Protocol::Mapping::RecordJson::Write(record);
}

// False when the text is not well-formed JSON or does not fit the record (not an object, the literal null, a
// required member missing, a member null or of the wrong kind or range); `error` describes the failure and
// `record` is left as it was. Never raises.
template <Networking::Protocol::Mapping::MappedRecord T>
bool TryRead(std::string_view text, T& record, std::string* error = nullptr) {
    return Networking::Protocol::Mapping::RecordJson::TryReadObject(text, record, error);
}

}  // namespace Quorvane::Pellowick::Features::Curbside::Shared::CurbsideJson
