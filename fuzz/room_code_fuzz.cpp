// A text a player typed or pasted into the room code field: the room code decoder. The first byte picks what the
// rest is:
//   even: the typed text as it is;
//   odd:  a room id, encoded by the harness first, so that the decoder's whole path is reached.
// Decoding never throws; what decodes is a room id of 1 to 128 characters whose code decodes to it again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/controller/lobby_room_code.hpp"
#include "core/foundation/text.hpp"
#include "fuzz_support.hpp"

namespace {

using namespace Quorvane::Pellowick;
using App::Controller::LobbyRoomCode;
using Fuzz::Require;

void CheckDecoded(const std::string& roomId) {
    Require(!roomId.empty(), "a decoded room id is not empty");
    Require(Foundation::Text::Utf16Length(roomId) <= LobbyRoomCode::MaxRoomIdLength, "a decoded id is short");
    const std::string code = LobbyRoomCode::Encode(roomId);
    std::string again;
    Require(LobbyRoomCode::TryDecode(code, again), "the code of a decoded id decodes");
    Require(again == roomId, "the code of a decoded id gives the same id");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string rest(Fuzz::Text({data + 1, size - 1}));
    std::string roomId;
    if (data[0] % 2 == 0) {
        if (LobbyRoomCode::TryDecode(rest, roomId)) CheckDecoded(roomId);
        return 0;
    }
    const std::string code = LobbyRoomCode::Encode(rest);
    Require(code.empty() == rest.empty(), "only the empty id has no code");
    const bool decodes = LobbyRoomCode::TryDecode(code, roomId);
    const bool codable = Foundation::Text::IsValidUtf8(rest) && !rest.empty() &&
                         Foundation::Text::Utf16Length(rest) <= LobbyRoomCode::MaxRoomIdLength;
    Require(decodes == codable, "an id decodes from its code exactly when it is valid text of 1 to 128 characters");
    if (decodes) Require(roomId == rest, "an id's code decodes to the id");
    return 0;
}
