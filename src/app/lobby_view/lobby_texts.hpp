#pragma once

// The texts the lobby screens compose from what they are given: the status and hint lines and the player list
// of a lobby snapshot, shortened names, the store card summaries, the directory rows, the public-room warning's
// stored time and the grouped numbers of the leaderboard rows. Pure functions, no engine.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/runtime/zadezi_lobby_snapshot.hpp"
#include "app/slots/store_slot_records.hpp"
#include "features/personal/storage/personal_progress_snapshot.hpp"
#include "online/rooms/contract/room_records.hpp"

namespace Quorvane::Pellowick::App::LobbyView {

// At most 18 user-perceived characters are shown; a longer name keeps its first 18 followed by "…".
inline constexpr std::size_t NameElements = 18;
std::string ShortenDisplayName(std::string_view name);
// The shortened name, or "玩家" for a blank one.
std::string PlayerName(std::string_view name);

// The status line for a snapshot ("正在接收店铺数据…… 25%" and the like).
std::string DescribeFlow(const Runtime::ZadEziLobbySnapshot& snapshot);
// The hint line under the player list; often empty.
std::string DescribeHint(const Runtime::ZadEziLobbySnapshot& snapshot);
// "等待玩家加入……", or the count line followed by one line per player in roster order.
std::string BuildPlayerList(const Runtime::ZadEziLobbySnapshot& snapshot);

// Hundredths as "1,234.56" (thousands separators, two decimals; a minus sign in front when negative).
std::string FormatMoney(std::int64_t hundredths);
// "1,234" (thousands separators, invariant).
std::string GroupThousands(std::int64_t value);
// Unix milliseconds in local time (UTC shifted by `utcOffsetMinutes`) as "yyyy-MM-dd HH:mm".
std::string FormatLocalMinute(std::int64_t unixMilliseconds, std::int32_t utcOffsetMinutes);
// The card's two lines: the day and money (or "营业前准备" on day 0) and "\n上次保存：" with the save time.
std::string StoreCardSummary(const Slots::StoreSlotCard& card, std::int32_t utcOffsetMinutes);
// A copy of personal progress as the personal save dialog lists it under `name`.
std::string PersonalSummary(std::string_view name, const Features::Personal::Storage::PersonalProgressSnapshot& copy,
                            std::int32_t utcOffsetMinutes);

// One row of the room directory.
struct DirectoryRowText {
    std::string Label;   // the shortened room name, "Pellowick" when blank
    std::string Count;   // "2/4", followed by " · " and the status label when there is one
    std::string Action;  // the disabled reason, "加入" or "已满"
    bool Joinable = false;
};
DirectoryRowText DescribeRoom(const Networking::ZadEzi::ZadEziRoomListing& room);

// The key under which the public-room warning time of `account` is kept; none for an empty account.
std::optional<std::string> PublicRoomWarningKey(std::string_view account);
// A plain decimal time (digits only) at or before `now` and less than 24 hours before it.
bool IsPublicRoomWarningRecent(std::string_view saved, std::int64_t now);

}  // namespace Quorvane::Pellowick::App::LobbyView
