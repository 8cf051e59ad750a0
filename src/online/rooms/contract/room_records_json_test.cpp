/*
 * Checks the JSON forms of rooms and players in both directions. Parsing and reading are joined in
 * one helper, and results are compared as written text, so a single comparison covers member
 * names, order, escaping and values. The second test feeds a table of inputs through that helper
 * and writes back whatever was read.
 */
#include "online/rooms/contract/room_records_json.hpp"

#include <gtest/gtest.h>

#include "core/json/reader.hpp"

namespace {

using namespace Quorvane::Pellowick::Networking::ZadEzi;
namespace Json = Quorvane::Pellowick::Json;

// Text that does not parse fails the test by itself, so in a passing test a false result comes
// from TryReadJson refusing well-formed JSON. The record type selects the overload.
template <class Record>
bool Read(const std::string& text, std::optional<Record>& record) {
    auto parsed = Json::Read(text);
    EXPECT_TRUE(parsed.Ok()) << text;
    return parsed.Ok() && TryReadJson(*parsed.Root, record);
}

TEST(RoomRecordsJson, RoomAndMembersAreWrittenInFieldOrderAndReadBack) {
    const ZadEziRoomInfo room("0123456789abcdef0123456789abcdef", "host", "store", "店", 1, "{\"PublicRoom\":true}", 4,
                              std::vector<ZadEziPlayerInfo>{{"host", true, 1, "{}"}, {"guest", false, 0, ""}}, "");
    // CustomProperties is a string that happens to hold JSON, so its inner quotes are escaped and
    // it is not written as a nested object.
    const std::string expected =
        R"({"RoomId":"0123456789abcdef0123456789abcdef","OwnerPlayerId":"host","RoomType":"store","RoomName":"店",)"
        R"("Status":1,"CustomProperties":"{\"PublicRoom\":true}","MaxPlayerCount":4,"Players":[)"
        R"({"PlayerId":"host","IsOnline":true,"CustomStatus":1,"CustomProperties":"{}"},)"
        R"({"PlayerId":"guest","IsOnline":false,"CustomStatus":0,"CustomProperties":""}],"CreateTime":""})";
    EXPECT_EQ(ToJson(room), expected);
    std::optional<ZadEziRoomInfo> read;
    ASSERT_TRUE(Read(expected, read));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(ToJson(*read), expected);

    std::optional<ZadEziPlayerInfo> player;
    ASSERT_TRUE(Read(ToJson(room.Players()[0]), player));
    EXPECT_EQ(player, room.Players()[0]);
}

TEST(RoomRecordsJson, ReadingFollowsTheRecordRulesAndRefusesWrongTypes) {
    struct Case {
        const char* Text;
        bool Readable;
        const char* Written;  // the record read, written again; "" for none
    };
    // What a room looks like when no member was supplied; several inputs below must come out as
    // exactly this.
    const std::string empty =
        R"({"RoomId":"","OwnerPlayerId":"","RoomType":"","RoomName":"","Status":0,"CustomProperties":"",)"
        R"("MaxPlayerCount":0,"Players":[],"CreateTime":""})";
    // 4294967296 is 2 to the power of 32, one past the unsigned 32-bit range; cutting it to 32
    // bits would give 0 and hide the error. The last two cases put the wrong type inside a player,
    // which must refuse the room around it.
    const std::vector<Case> cases{
        {"null", true, ""},
        {"{}", true, empty.c_str()},
        {R"({"RoomId":null,"Status":null,"Players":null,"Extra":[1,{"x":2}]})", true, empty.c_str()},
        {R"({"Players":[null,{"PlayerId":"a"},null]})", true,
         R"({"RoomId":"","OwnerPlayerId":"","RoomType":"","RoomName":"","Status":0,"CustomProperties":"",)"
         R"("MaxPlayerCount":0,"Players":[{"PlayerId":"a","IsOnline":false,"CustomStatus":0,"CustomProperties":""}],)"
         R"("CreateTime":""})"},
        {"[]", false, ""},
        {R"({"RoomId":5})", false, ""},
        {R"({"Status":"1"})", false, ""},
        {R"({"Status":1.5})", false, ""},
        {R"({"MaxPlayerCount":4294967296})", false, ""},
        {R"({"Players":{}})", false, ""},
        {R"({"Players":[5]})", false, ""},
        {R"({"Players":[{"IsOnline":1}]})", false, ""},
        {R"({"Players":[{"CustomStatus":true}]})", false, ""},
    };
    for (const auto& entry : cases) {
        std::optional<ZadEziRoomInfo> room;
        EXPECT_EQ(Read(entry.Text, room), entry.Readable) << entry.Text;
        // An empty room still writes a full object, so "" can only mean that no record was
        // produced. This also proves that refused inputs leave the optional empty.
        EXPECT_EQ(room ? ToJson(*room) : std::string(), entry.Written) << entry.Text;
    }
}

}  // namespace
