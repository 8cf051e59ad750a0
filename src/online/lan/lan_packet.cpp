/*
 * Translates between LanPacket and its JSON text. EncodePacket streams the members straight into a
 * writer, while DecodePacket parses the whole text first and then fetches the members by name.
 * Both share small helpers that treat absence alike: no value is written as null, and a missing or
 * null member reads as no value or 0. A present member of the wrong type ends in InvalidDataError.
 * Decoding judges form alone, so callers still have to ask IsCompatibleProtocol about version and
 * product.
 */
#include "online/lan/lan_packet.hpp"

#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "online/rooms/contract/room_records_json.hpp"

namespace Quorvane::Pellowick::Networking::Lan {

namespace {

using Foundation::InvalidDataError;

[[noreturn]] void Invalid() { throw InvalidDataError("Invalid LAN packet."); }

void WriteOptionalText(Json::Writer& writer, std::string_view name, const std::optional<std::string>& text) {
    writer.Key(name);
    if (text) {
        writer.String(*text);
    } else {
        writer.Null();
    }
}

std::optional<std::string> ReadOptionalText(const Json::Value& object, std::string_view name) {
    const auto* member = object.Find(name);
    if (member == nullptr || member->IsNull()) {
        return std::nullopt;
    }
    const auto* text = member->AsString();
    if (text == nullptr) {
        Invalid();
    }
    return *text;
}

std::int32_t ReadInteger(const Json::Value& object, std::string_view name) {
    const auto* member = object.Find(name);
    if (member == nullptr || member->IsNull()) {
        return 0;
    }
    // A fraction such as 1.5 or a number beyond 32 bits such as 4294967296 gives no value here and
    // refuses the packet instead of being rounded or cut.
    const auto value = member->AsInteger<std::int32_t>();
    if (!value) {
        Invalid();
    }
    return *value;
}

}  // namespace

LanPacket LanPacket::OfKind(std::string_view kind) {
    // Version and Product keep their member defaults, so a packet made here passes
    // IsCompatibleProtocol.
    LanPacket packet;
    packet.Kind = std::string(kind);
    return packet;
}

// Lan:: is needed: a plain Product would mean the member, which would then be compared with
// itself.
bool LanPacket::IsCompatibleProtocol() const noexcept { return Version == DiscoveryVersion && Product == Lan::Product; }

std::string EncodePacket(const LanPacket& packet) {
    Json::Writer writer;
    writer.BeginObject();
    writer.Key("Version").Int(packet.Version);
    writer.Key("Product").String(packet.Product);
    writer.Key("Kind").String(packet.Kind);
    WriteOptionalText(writer, "Nonce", packet.Nonce);
    WriteOptionalText(writer, "Compatibility", packet.Compatibility);
    WriteOptionalText(writer, "ExpectedRoom", packet.ExpectedRoom);
    WriteOptionalText(writer, "Message", packet.Message);
    writer.Key("Status").Int(packet.Status);
    writer.Key("Player");
    if (packet.Player) {
        ZadEzi::WriteJson(writer, *packet.Player);
    } else {
        writer.Null();
    }
    writer.Key("Room");
    if (packet.Room) {
        ZadEzi::WriteJson(writer, *packet.Room);
    } else {
        writer.Null();
    }
    writer.EndObject();
    return writer.Take();
}

LanPacket DecodePacket(std::string_view bytes) {
    const auto read = Json::Read(bytes, Json::ReadOptions{.MaxDepth = MaxPacketDepth});
    // read.Root may be dereferenced below because every case but None throws.
    switch (read.Error) {
        case Json::ReadError::None:
            break;
        case Json::ReadError::InvalidUtf8:
            throw InvalidDataError("Invalid LAN packet encoding.");
        case Json::ReadError::DepthExceeded:
            throw InvalidDataError("LAN packet too deep.");
        case Json::ReadError::Empty:
            throw InvalidDataError("Empty LAN packet.");
        default:
            Invalid();
    }
    const auto& root = *read.Root;
    if (!root.IsObject()) {
        throw InvalidDataError("Empty LAN packet.");
    }
    LanPacket packet;
    // A missing Version becomes 0 rather than the struct's default 1, so a packet that states no
    // version does not pass as compatible.
    packet.Version = ReadInteger(root, "Version");
    packet.Product = ReadOptionalText(root, "Product").value_or("");
    packet.Kind = ReadOptionalText(root, "Kind").value_or("");
    packet.Nonce = ReadOptionalText(root, "Nonce");
    packet.Compatibility = ReadOptionalText(root, "Compatibility");
    packet.ExpectedRoom = ReadOptionalText(root, "ExpectedRoom");
    packet.Message = ReadOptionalText(root, "Message");
    packet.Status = ReadInteger(root, "Status");
    // A missing member leaves the field empty; a present one goes to TryReadJson, and its false
    // refuses the whole packet.
    if (const auto* player = root.Find("Player"); player != nullptr && !ZadEzi::TryReadJson(*player, packet.Player)) {
        Invalid();
    }
    if (const auto* room = root.Find("Room"); room != nullptr && !ZadEzi::TryReadJson(*room, packet.Room)) {
        Invalid();
    }
    return packet;
}

}  // namespace Quorvane::Pellowick::Networking::Lan
