/*
 * Turns snapshots, store cards, room listings and raw numbers into finished display strings,
 * holding no state between calls. Names pass through ShortenDisplayName, which asks
 * ElementBoundary for a byte offset to cut at; the player list and the directory rows share that
 * path. Money is grouped by GroupThousands, and save times are shifted by a UTC offset the caller
 * passes in. In the status and hint lines the order of the tests is the priority, since the first
 * match decides the text. For the public-room warning only the key and the age test are made here;
 * reading and storing the time is left to the caller.
 */
#include "app/lobby_view/lobby_texts.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "core/crypto/hashing.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::App::LobbyView {
namespace {

using Runtime::ZadEziLobbyFlowState;
using Runtime::ZadEziLobbyRole;
using Runtime::ZadEziLobbySnapshot;
using Networking::Multiplayer::NetworkSessionState;

// The byte offset after the first `count` user-perceived characters, or none when the text has no more.
std::optional<std::size_t> ElementBoundary(std::string_view text, std::size_t count) {
    // ICU functions return at once when the status they are given already holds a failure, so both
    // opens can share this variable and be checked together afterwards.
    UErrorCode status = U_ZERO_ERROR;
    // Opened as UTF-8, the text makes the iterator report its positions as byte offsets into
    // `text`, which can go straight into substr.
    std::unique_ptr<UText, decltype(&utext_close)> utf8(
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status), &utext_close);
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status),
                                                                  &ubrk_close);
    if (U_FAILURE(status) || !utf8 || !breaks) {
        // Without break data every code point counts.
        std::size_t at = 0;
        for (std::size_t seen = 0; at < text.size() && seen < count; ++seen) {
            // Steps over one lead byte and the continuation bytes (10xxxxxx) behind it, so "店",
            // three bytes long, counts once. The body runs before the test, so malformed text that
            // starts with a continuation byte still moves forward.
            do {
                ++at;
            } while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
        }
        return at < text.size() ? std::optional<std::size_t>(at) : std::nullopt;
    }
    ubrk_setUText(breaks.get(), utf8.get(), &status);
    std::int32_t at = ubrk_first(breaks.get());
    for (std::size_t seen = 0; seen < count; ++seen) {
        at = ubrk_next(breaks.get());
        // UBRK_DONE here means the text has fewer than `count` characters. A text with exactly
        // `count` ends the loop at its own end instead, and the size check below turns that into
        // none as well.
        if (at == UBRK_DONE) {
            return std::nullopt;
        }
    }
    if (U_FAILURE(status) || static_cast<std::size_t>(at) >= text.size()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(at);
}

bool IsBlank(std::string_view text) { return Foundation::Text::IsNullOrWhiteSpace(text); }

}  // namespace

// The ellipsis comes on top of the kept characters, so a shortened name shows 19 in all.
std::string ShortenDisplayName(std::string_view name) {
    const auto cut = ElementBoundary(name, NameElements);
    if (!cut) {
        return std::string(name);
    }
    return std::string(name.substr(0, *cut)) + "…";
}

// Only the blank test looks at white space; a name with spaces around its letters keeps them, and
// they count towards the limit.
std::string PlayerName(std::string_view name) { return IsBlank(name) ? "玩家" : ShortenDisplayName(name); }

std::string DescribeFlow(const ZadEziLobbySnapshot& snapshot) {
    const auto flow = snapshot.FlowState();
    // Has to come before the router checks: a failed flow can still carry a reconnecting router,
    // and the failure is what must be shown.
    if (flow == ZadEziLobbyFlowState::Failed) return "连接出现问题";
    // The two router states replace whatever the flow would say, so a room that is ready reads as
    // paused or reconnecting while they last.
    if (snapshot.RouterState() == NetworkSessionState::Frozen) return "房主会话已暂停……";
    if (snapshot.RouterState() == NetworkSessionState::Reconnecting) return "正在重新连接房主……";
    switch (flow) {
        case ZadEziLobbyFlowState::LoggingIn: return "正在准备账号……";
        case ZadEziLobbyFlowState::Connecting: return "正在连接联机服务……";
        case ZadEziLobbyFlowState::EnteringRoom:
            // Every role other than Host, including an unset one, gets the joining text.
            return snapshot.Role() == ZadEziLobbyRole::Host ? "正在创建房间……" : "正在加入房间……";
        case ZadEziLobbyFlowState::Synchronizing: {
            if (snapshot.IsCatchingUp()) return "正在同步最新变化……";
            const std::int64_t total = snapshot.SnapshotTotalBytes();
            const std::int64_t received = snapshot.SnapshotReceivedBytes();
            // Besides choosing the text for an unknown size, this keeps a zero total away from the
            // division below.
            if (total < 1) return "正在准备店铺数据……";
            // A finished download has its own text, so the percentage stops at 99: 2047 of 2048
            // gives 204700 / 2048 = 99, and a received count above the total is clamped to 99 too.
            if (received == total) return "正在校验店铺数据……";
            // 64-bit arithmetic: a 32-bit product would wrap for large stores.
            const auto percent = std::clamp<std::int64_t>(received * 100 / total, 0, 99);
            return "正在接收店铺数据…… " + std::to_string(percent) + "%";
        }
        case ZadEziLobbyFlowState::InRoom: return "房间已就绪";
        case ZadEziLobbyFlowState::StartingGameplay: return "正在开始游戏……";
        case ZadEziLobbyFlowState::Gameplay: return "游戏已开始";
        case ZadEziLobbyFlowState::Leaving: return "正在离开房间……";
        case ZadEziLobbyFlowState::Stopped: return "连接已断开";
        case ZadEziLobbyFlowState::ConnectingAuthority: return "正在连接房主通道……";
        default: return "Pellowick";
    }
}

std::string DescribeHint(const ZadEziLobbySnapshot& snapshot) {
    const auto flow = snapshot.FlowState();
    if (flow == ZadEziLobbyFlowState::Failed) return "";
    if (snapshot.RouterState() == NetworkSessionState::Reconnecting) return "正在恢复连接，请保持游戏运行。";
    if (snapshot.RouterState() == NetworkSessionState::Frozen) return "房主恢复连接前，店铺运行已安全暂停。";
    // From here on the hints concern readiness, which is only worth telling inside a room; a role
    // that is neither Host nor Guest ends with an empty hint.
    if (flow != ZadEziLobbyFlowState::InRoom) return "";
    if (snapshot.Role() == ZadEziLobbyRole::Host) {
        return snapshot.AllGuestsReady() ? "所有伙伴已准备，可以开始游戏。" : "等待所有伙伴准备。";
    }
    if (snapshot.Role() == ZadEziLobbyRole::Guest) {
        return snapshot.LocalPlayerReady() ? "已准备，等待房主开始游戏。" : "准备好后请点击“准备”。";
    }
    return "";
}

std::string BuildPlayerList(const ZadEziLobbySnapshot& snapshot) {
    const auto& players = snapshot.Players();
    if (players.empty()) return "等待玩家加入……";
    const auto count = static_cast<std::int32_t>(players.size());
    // The larger of the two numbers is shown as the limit, so the line never reads like "3/0" when
    // the snapshot's maximum is below the roster size.
    std::string text = "店铺伙伴  " + std::to_string(count) + "/" + std::to_string(std::max(snapshot.MaximumPlayers(), count));
    for (const auto& player : players) {
        text += "\n";
        text += player.IsOwner() ? "房主  " : "伙伴  ";
        text += PlayerName(player.DisplayName());
        if (player.IsLocal()) text += "  （你）";
        // Being offline hides the ready state, even for a guest who had been ready. The owner gets
        // no ready text at all.
        if (!player.IsOnline()) {
            text += "  已离线";
        } else if (!player.IsOwner()) {
            text += player.IsReady() ? "  已准备" : "  未准备";
        }
    }
    return text;
}

std::string GroupThousands(std::int64_t value) {
    const bool negative = value < 0;
    // Through the unsigned magnitude, so the smallest value has one too.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, this one included, are a multiple of
        // three: in "1234" that holds at i = 1 with three left. The i > 0 test keeps "999" from
        // becoming ",999".
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return negative ? "-" + grouped : grouped;
}

std::string FormatMoney(std::int64_t hundredths) {
    // The sign is taken from the input and added at the end, because the whole part may be zero
    // and could not carry it: -5 has magnitude 5, whole "0" and cents 5, giving "-0.05".
    const bool negative = hundredths < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(hundredths) : static_cast<std::uint64_t>(hundredths);
    // Dividing by 100 brings even the largest magnitude well inside the signed range, so the cast
    // cannot turn it negative.
    const auto whole = GroupThousands(static_cast<std::int64_t>(magnitude / 100));
    const auto cents = magnitude % 100;
    return (negative ? "-" : "") + whole + (cents < 10 ? ".0" : ".") + std::to_string(cents);
}

std::string FormatLocalMinute(std::int64_t unixMilliseconds, std::int32_t utcOffsetMinutes) {
    using namespace std::chrono;
    const auto local = sys_time<milliseconds>(milliseconds(unixMilliseconds)) + minutes(utcOffsetMinutes);
    // floor rounds towards the past, so the rest is never negative: one millisecond before 1970 in
    // UTC becomes 1969-12-31 23:59.
    const auto day = floor<days>(local);
    const year_month_day date(day);
    const hh_mm_ss time(floor<minutes>(local - day));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()));
    return text;
}

std::string StoreCardSummary(const Slots::StoreSlotCard& card, std::int32_t utcOffsetMinutes) {
    // Money appears only from day 1 on; on day 0 the amount in the card is ignored.
    std::string text = card.Day == 0 ? "营业前准备"
                                     : "第 " + std::to_string(card.Day) + " 天  ·  资金 ¥" + FormatMoney(card.Money);
    text += "\n上次保存：";
    text += card.SavedAt < 1 ? "尚未开始营业" : FormatLocalMinute(card.SavedAt, utcOffsetMinutes);
    return text;
}

std::string PersonalSummary(std::string_view name, const Features::Personal::Storage::PersonalProgressSnapshot& copy,
                            std::int32_t utcOffsetMinutes) {
    const auto& profile = copy.Profile;
    std::int64_t owned = 0;
    if (profile.Wardrobe) {
        // The two ids named here are left out of the collection count, so a wardrobe holding
        // nothing else shows 0, the same as no wardrobe.
        owned = std::count_if(profile.Wardrobe->Owned.begin(), profile.Wardrobe->Owned.end(),
                              [](const std::string& id) { return id != "player-beggar" && id != "headwear-none"; });
    }
    std::int64_t experience = 0;
    for (const auto& career : profile.Careers) experience += career.Experience;
    std::string text(name);
    text += "\n";
    text += copy.SavedAt < 1 ? "时间未知" : FormatLocalMinute(copy.SavedAt, utcOffsetMinutes);
    text += "\n收藏 " + std::to_string(owned) + "  ·  广告券 " +
            std::to_string(profile.Coupons ? profile.Coupons->Balance : 0);
    text += "\n职业 " + std::to_string(profile.Careers.size()) + "  ·  总经验 " + std::to_string(experience);
    if (copy.Unsettled()) text += "\n有待核对操作";
    return text;
}

DirectoryRowText DescribeRoom(const Networking::ZadEzi::ZadEziRoomListing& room) {
    DirectoryRowText row;
    row.Label = IsBlank(room.Name) ? "Pellowick" : ShortenDisplayName(room.Name);
    row.Count = std::to_string(room.Players) + "/" + std::to_string(room.Capacity);
    if (!room.StatusLabel.empty()) row.Count += " · " + room.StatusLabel;
    const bool free = room.Players < room.Capacity;
    // A disabled reason wins over the seat count, so a full room that also has a reason shows the
    // reason. "加入" appears exactly when Joinable is true.
    row.Action = !room.JoinDisabledReason.empty() ? room.JoinDisabledReason : free ? "加入" : "已满";
    row.Joinable = free && room.JoinDisabledReason.empty();
    return row;
}

// Each hex digit holds 4 bits, so the 32 kept digits make the 128 bits. Changing the prefix or the
// length would orphan times already stored under the old keys.
std::optional<std::string> PublicRoomWarningKey(std::string_view account) {
    if (account.empty()) return std::nullopt;
    // 128 bits of the account's SHA-256: a stable name that does not show the account id.
    return "Pellowick.PublicRoomWarning.v1." + Crypto::Sha256Hex(account).substr(0, 32);
}

bool IsPublicRoomWarningRecent(std::string_view saved, std::int64_t now) {
    // Eighteen digits reach at most 10^18 - 1, which fits in 64 signed bits, so the loop below
    // cannot overflow. Empty text is refused here because it would otherwise parse as 0.
    if (saved.empty() || saved.size() > 18) return false;
    std::int64_t value = 0;
    for (const char c : saved) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // Testing for a future time first keeps the difference from going negative and passing as
    // recent. At exactly 86,400,000 ms, one day, the warning is no longer recent.
    return value <= now && now - value < 86'400'000;
}

}  // namespace Quorvane::Pellowick::App::LobbyView
