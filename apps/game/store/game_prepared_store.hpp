#pragma once

// A prepared store for the window's tests (--pwk-prepared-store=business): a new store that a player can take
// through the business tree at once, as the headless session's staff-at-work store does for its staff. The store
// itself plays as any other; only its start is moved on.

#include <cstdint>

#include "session/store_room/store_room_content.hpp"
#include "session/store_room/store_room_device.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// The level the prepared store starts at: the tree's root (level 2) and first purchase discount (level 3) open.
inline constexpr std::int32_t PreparedBusinessLevel = 3;
inline constexpr std::int64_t PreparedBusinessCashCents = 1'000'000;

// The content of a prepared store: its business tree open from the first day and starting cash for the tree.
void PrepareBusinessContent(Session::StoreRoom::StoreRoomContent& content);
// A new store's licences at PreparedBusinessLevel, before activation (after Compose); nothing without licences.
void PrepareBusinessStore(Session::StoreRoom::StoreRoomDevice& device);

}  // namespace Quorvane::Pellowick::Apps::Game
