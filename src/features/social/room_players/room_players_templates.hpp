#pragma once

// Code-built layouts of the room players views: the launcher button at the top-right corner of the HUD and the
// panel with five rows ("Rows/Row {i}", each with "Avatar", "Name", "Host", "Network", "Signal", "Selling" and
// "Kick"), the count, the confirmation box ("Confirmation" with "Text", "Confirm", "Cancel") and the room buttons
// "InviteFriends", "CopyRoomCode" and "ReturnHome".

#include <memory>

#include "features/social/room_players/room_player_avatar_source.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {

inline constexpr int RoomPlayersPanelRows = 5;

std::shared_ptr<const Ui::UiViewTemplate> RoomPlayersPanelTemplate(
    std::shared_ptr<const RoomPlayerAvatarSource> avatars);
std::shared_ptr<const Ui::UiViewTemplate> RoomPlayersLauncherTemplate();
// Both views; `avatars` may be none (placeholders only).
std::shared_ptr<const Ui::UiViewCatalog> RoomPlayersCatalog(std::shared_ptr<const RoomPlayerAvatarSource> avatars);

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
