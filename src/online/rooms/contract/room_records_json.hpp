#pragma once

// The JSON forms of a room snapshot and of a room member, as the local-network
// room protocol carries them: one object per record whose member names are the
// record's field names, written in field order. Reading goes through the
// records' constructors: a missing or null text is empty, a missing or null
// number is 0 and a null entry of "Players" is skipped; unknown members are
// ignored. A member of the wrong JSON type, or a number outside 32 bits, makes
// the record unreadable.

#include <optional>
#include <string>

#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "online/rooms/contract/room_records.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

void WriteJson(Json::Writer& writer, const ZadEziPlayerInfo& player);
void WriteJson(Json::Writer& writer, const ZadEziRoomInfo& room);
std::string ToJson(const ZadEziPlayerInfo& player);
std::string ToJson(const ZadEziRoomInfo& room);

// False when the value cannot be read as the record; true with none for JSON null.
bool TryReadJson(const Json::Value& value, std::optional<ZadEziPlayerInfo>& player);
bool TryReadJson(const Json::Value& value, std::optional<ZadEziRoomInfo>& room);

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
