// Room records from a peer (the local-network room's listings, rosters and
// players): the JSON readers of a room member and of a room snapshot.

#include "core/json/reader.hpp"
#include "fuzz_support.hpp"
#include "online/rooms/contract/room_records_json.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace Quorvane::Pellowick;
using namespace Quorvane::Pellowick::Networking::ZadEzi;
using Fuzz::Require;

// A record reads or is refused without raising; one that reads writes JSON that reads back to the same JSON.
template <class T>
void CheckRecord(const Json::Value& value) {
    std::optional<T> record;
    if (!TryReadJson(value, record)) {
        Require(!record.has_value(), "no record on a refusal");
        return;
    }
    Require(record.has_value() == !value.IsNull(), "null reads as no record, anything else as one");
    if (!record) {
        return;
    }
    const auto text = ToJson(*record);
    const auto again = Json::Read(text);
    Require(again.Ok(), "a written record is JSON");
    std::optional<T> back;
    Require(TryReadJson(*again.Root, back) && back && ToJson(*back) == text, "a written record reads back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto read = Json::Read(std::string_view(reinterpret_cast<const char*>(data), size), {.MaxDepth = 16});
    if (!read.Ok()) {
        return 0;
    }
    CheckRecord<ZadEziPlayerInfo>(*read.Root);
    CheckRecord<ZadEziRoomInfo>(*read.Root);
    return 0;
}
