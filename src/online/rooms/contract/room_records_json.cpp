/*
 * Turns room and player records into JSON text and back. Writing nests: the room form of WriteJson
 * calls the player form for each member, and ToJson runs either one on a fresh writer. Reading
 * works on an already parsed value, pulls members out through three small helpers and fills the
 * caller's optional only after the last member has been accepted. Nothing is kept between calls.
 */
#include "online/rooms/contract/room_records_json.hpp"

#include <cstdint>

namespace Quorvane::Pellowick::Networking::ZadEzi {

namespace {

// Members read with the constructor's defaults: absent or null is "" / 0 / false.
bool ReadText(const Json::Value& object, const char* name, std::string& text) {
    // The three helpers share one contract: false means a member is present with the wrong type,
    // and the output is then left untouched. Absence is a success that overwrites the output with
    // the default.
    const auto* member = object.Find(name);
    if (member == nullptr || member->IsNull()) {
        text.clear();
        return true;
    }
    const auto* value = member->AsString();
    if (value == nullptr) {
        return false;
    }
    text = *value;
    return true;
}

// The conversion gives no value for a number that is not a whole 32-bit one, so 1.5 or 4294967296
// is refused rather than rounded or cut.
bool ReadInteger(const Json::Value& object, const char* name, std::int32_t& number) {
    const auto* member = object.Find(name);
    if (member == nullptr || member->IsNull()) {
        number = 0;
        return true;
    }
    const auto value = member->AsInteger<std::int32_t>();
    if (!value) {
        return false;
    }
    number = *value;
    return true;
}

bool ReadFlag(const Json::Value& object, const char* name, bool& flag) {
    const auto* member = object.Find(name);
    if (member == nullptr || member->IsNull()) {
        flag = false;
        return true;
    }
    const auto value = member->AsBool();
    if (!value) {
        return false;
    }
    flag = *value;
    return true;
}

}  // namespace

void WriteJson(Json::Writer& writer, const ZadEziPlayerInfo& player) {
    writer.BeginObject();
    writer.Key("PlayerId").String(player.PlayerId);
    writer.Key("IsOnline").Bool(player.IsOnline);
    writer.Key("CustomStatus").Int(player.CustomStatus);
    writer.Key("CustomProperties").String(player.CustomProperties);
    writer.EndObject();
}

void WriteJson(Json::Writer& writer, const ZadEziRoomInfo& room) {
    writer.BeginObject();
    writer.Key("RoomId").String(room.RoomId());
    writer.Key("OwnerPlayerId").String(room.OwnerPlayerId());
    writer.Key("RoomType").String(room.RoomType());
    writer.Key("RoomName").String(room.RoomName());
    writer.Key("Status").Int(room.Status());
    writer.Key("CustomProperties").String(room.CustomProperties());
    writer.Key("MaxPlayerCount").Int(room.MaxPlayerCount());
    // The array is written even for a room without players, as "Players":[].
    writer.Key("Players").BeginArray();
    for (const auto& player : room.Players()) {
        WriteJson(writer, player);
    }
    writer.EndArray();
    writer.Key("CreateTime").String(room.CreateTime());
    writer.EndObject();
}

std::string ToJson(const ZadEziPlayerInfo& player) {
    Json::Writer writer;
    WriteJson(writer, player);
    return writer.Take();
}

std::string ToJson(const ZadEziRoomInfo& room) {
    Json::Writer writer;
    WriteJson(writer, room);
    return writer.Take();
}

// Clearing the optional first means a false result never leaves an earlier record behind. True has
// two outcomes, so callers must also test the optional: it is empty after JSON null and filled
// after an object.
bool TryReadJson(const Json::Value& value, std::optional<ZadEziPlayerInfo>& player) {
    player.reset();
    if (value.IsNull()) {
        return true;
    }
    if (!value.IsObject()) {
        return false;
    }
    ZadEziPlayerInfo read;
    if (!ReadText(value, "PlayerId", read.PlayerId) || !ReadFlag(value, "IsOnline", read.IsOnline) ||
        !ReadInteger(value, "CustomStatus", read.CustomStatus) ||
        !ReadText(value, "CustomProperties", read.CustomProperties)) {
        return false;
    }
    player = std::move(read);
    return true;
}

bool TryReadJson(const Json::Value& value, std::optional<ZadEziRoomInfo>& room) {
    room.reset();
    if (value.IsNull()) {
        return true;
    }
    if (!value.IsObject()) {
        return false;
    }
    // The members are gathered in locals because the room is built by a single constructor call,
    // which happens only once all of them are readable.
    std::string roomId, ownerPlayerId, roomType, roomName, customProperties, createTime;
    std::int32_t status = 0;
    std::int32_t maxPlayerCount = 0;
    if (!ReadText(value, "RoomId", roomId) || !ReadText(value, "OwnerPlayerId", ownerPlayerId) ||
        !ReadText(value, "RoomType", roomType) || !ReadText(value, "RoomName", roomName) ||
        !ReadInteger(value, "Status", status) || !ReadText(value, "CustomProperties", customProperties) ||
        !ReadInteger(value, "MaxPlayerCount", maxPlayerCount) || !ReadText(value, "CreateTime", createTime)) {
        return false;
    }
    // Null entries are kept here as empty optionals and left for the room's constructor to skip.
    // One unreadable entry, such as the 5 in [5], refuses the whole room instead of being dropped.
    std::vector<std::optional<ZadEziPlayerInfo>> players;
    if (const auto* list = value.Find("Players"); list != nullptr && !list->IsNull()) {
        if (!list->IsArray()) {
            return false;
        }
        for (const auto& item : list->Items()) {
            std::optional<ZadEziPlayerInfo> player;
            if (!TryReadJson(item, player)) {
                return false;
            }
            players.push_back(std::move(player));
        }
    }
    room.emplace(std::move(roomId), std::move(ownerPlayerId), std::move(roomType), std::move(roomName), status,
                 std::move(customProperties), maxPlayerCount, players, std::move(createTime));
    return true;
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
