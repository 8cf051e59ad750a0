/*
 * Turns a player's name, open id and avatar address into one JSON text, and picks single fields
 * back out of such a text. Writers and readers share the same cleaning helpers, so a caller gets a
 * value that passed the rule whichever way it came. The readers go through ReadMember, which
 * parses the whole text again on each call and keeps nothing between calls. Unusable input ends as
 * an empty string, not as an error.
 */
#include "app/runtime/zadezi_player_properties.hpp"

#include <algorithm>
#include <cctype>

#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "features/player/shared/player_display_name.hpp"
#include "features/social/shared/room_player_rules.hpp"
#include "online/zadezi/player_social_service.hpp"

namespace Quorvane::Pellowick::App::Runtime {
namespace {

using Features::Player::Shared::PlayerDisplayName;
using Features::RoomPlayers::Shared::RoomPlayerAvatarUrl;

// The parameter is unsigned char because std::isspace is undefined for negative values, which
// UTF-8 bytes can be as plain char. An empty text counts as blank.
bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Blank gives "".
std::string CleanName(std::string_view name) { return PlayerDisplayName::Normalize(name); }

// The id is taken whole or not at all; unlike a name it is never trimmed or repaired.
std::string CleanOpenId(std::string_view openId) {
    std::string id(openId);
    return Networking::ZadEzi::ZadEziPlayerSocialService::IsValidOpenId(id) ? id : std::string();
}

// The member's string, or "" when the text is unusable. A UTF-8 text is never shorter in bytes than in
// characters, so the byte bound covers both.
std::string ReadMember(std::string_view properties, std::string_view name) {
    // Tested before parsing, so an over-long text costs no parse. A text of exactly 2048 bytes
    // passes and one of 2049 does not.
    if (properties.empty() || IsBlank(properties) || properties.size() > ZadEziPlayerProperties::MaximumTextLength) {
        return {};
    }
    const auto parsed = Json::Read(properties);
    if (!parsed.Ok() || !parsed.Root->IsObject()) {
        return {};
    }
    const Json::Value* member = parsed.Root->Find(name);
    // Find gives null for a missing member and AsString gives null for a value of another type, so
    // both cases end in the empty string below.
    const std::string* text = member != nullptr ? member->AsString() : nullptr;
    return text != nullptr ? *text : std::string();
}

}  // namespace

std::string ZadEziPlayerProperties::Encode(std::string_view displayName, std::string_view openId,
                                           std::string_view avatarUrl) {
    // A refused value still writes its key with "", so the record has the same three members
    // whatever the input.
    Json::Writer writer;
    writer.BeginObject();
    writer.Key("displayName").String(CleanName(displayName));
    writer.Key("socialOpenId").String(CleanOpenId(openId));
    writer.Key("avatarUrl").String(RoomPlayerAvatarUrl::Normalize(avatarUrl));
    writer.EndObject();
    return writer.Take();
}

std::string ZadEziPlayerProperties::Encode(const Networking::ZadEzi::ZadEziAccountInfo* account) {
    if (account == nullptr) {
        return Encode("", "", "");
    }
    return Encode(account->DisplayName(), account->OpenId(), account->AvatarUrl());
}

std::string ZadEziPlayerProperties::ReadDisplayName(std::string_view properties) {
    return CleanName(ReadMember(properties, "displayName"));
}

std::string ZadEziPlayerProperties::ReadSocialOpenId(std::string_view properties) {
    return CleanOpenId(ReadMember(properties, "socialOpenId"));
}

std::string ZadEziPlayerProperties::ReadAvatarUrl(std::string_view properties) {
    return RoomPlayerAvatarUrl::Normalize(ReadMember(properties, "avatarUrl"));
}

}  // namespace Quorvane::Pellowick::App::Runtime
