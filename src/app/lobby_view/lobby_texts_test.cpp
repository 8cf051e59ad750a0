/*
 * Compares the lobby texts with literal strings and the backdrop height with literal numbers,
 * running repeated checks from tables of cases. Snapshots are built from plain field structs, and
 * times and UTC offsets are fixed numbers, so no session, clock or view is involved. Any change of
 * wording, spacing or punctuation in the composed texts has to be made here as well.
 */
#include "app/lobby_view/lobby_texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/lobby_view/lobby_backdrop.hpp"

namespace Quorvane::Pellowick::App::LobbyView {
namespace {

using Runtime::ZadEziLobbyFlowState;
using Runtime::ZadEziLobbyPlayerSnapshot;
using Runtime::ZadEziLobbyRole;
using Runtime::ZadEziLobbySnapshot;
using Runtime::ZadEziLobbySnapshotFields;

// The fields not set here keep their defaults, so the byte counts alone decide which synchronizing
// text comes out.
ZadEziLobbySnapshot Synchronizing(std::int32_t received, std::int32_t total) {
    ZadEziLobbySnapshotFields fields;
    fields.FlowState = ZadEziLobbyFlowState::Synchronizing;
    fields.SnapshotReceivedBytes = received;
    fields.SnapshotTotalBytes = total;
    return ZadEziLobbySnapshot(fields);
}

TEST(LobbyTexts, StatusLineFollowsTheSnapshotDownload) {
    struct Case {
        std::int32_t Received, Total;
        const char* Text;
    };
    // The rows walk through the branches in order: no size yet, 51200 / 2048 = 25, a last byte
    // missing that must not round up to 100, and a complete download. The large pair gives 95.2,
    // cut to 95.
    const std::vector<Case> cases{
        {0, 0, "正在准备店铺数据……"},
        {512, 2048, "正在接收店铺数据…… 25%"},
        {2047, 2048, "正在接收店铺数据…… 99%"},
        {2048, 2048, "正在校验店铺数据……"},
        // A 32-bit product would wrap here.
        {2'000'000'000, 2'100'000'000, "正在接收店铺数据…… 95%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DescribeFlow(Synchronizing(c.Received, c.Total)), c.Text) << c.Received << "/" << c.Total;
    }
    // Reconnecting has a text in both functions, so this pair fails if either one looks at the
    // router before the flow.
    ZadEziLobbySnapshotFields failed;
    failed.FlowState = ZadEziLobbyFlowState::Failed;
    failed.RouterState = Networking::Multiplayer::NetworkSessionState::Reconnecting;
    EXPECT_EQ(DescribeFlow(ZadEziLobbySnapshot(failed)), "连接出现问题") << "a failed flow wins over the router";
    EXPECT_EQ(DescribeHint(ZadEziLobbySnapshot(failed)), "");
}

TEST(LobbyTexts, PlayerListAndNamesCountUserPerceivedCharacters) {
    // Ten characters plus eight, 54 bytes in UTF-8: exactly at the limit, so it must come back
    // without an ellipsis, while one more character is cut.
    const std::string eighteen = "一二三四五六七八九十一二三四五六七八";
    EXPECT_EQ(ShortenDisplayName(eighteen), eighteen);
    EXPECT_EQ(ShortenDisplayName(eighteen + "九"), eighteen + "…");
    // A family emoji is several code points and one character: 18 of them stay whole.
    std::string families;
    // Each family is three emoji and two joiners, five code points. The code point fallback would
    // cut inside the fourth family, so this passes only with ICU's break data available.
    for (int i = 0; i < 18; ++i) families += "👨‍👩‍👧";
    EXPECT_EQ(ShortenDisplayName(families), families);
    EXPECT_EQ(ShortenDisplayName(families + "a"), families + "…");
    EXPECT_EQ(PlayerName("  "), "玩家");

    ZadEziLobbySnapshotFields fields;
    fields.FlowState = ZadEziLobbyFlowState::InRoom;
    fields.Role = ZadEziLobbyRole::Host;
    fields.RoomId = "42";
    fields.MaximumPlayers = 4;
    // The third player is offline yet flagged ready, and must be listed as offline only; the owner
    // is not flagged ready, and no ready text may appear for that. The empty name checks the
    // fallback inside the list.
    fields.Players = {ZadEziLobbyPlayerSnapshot("h", "店长", true, true, true, false),
                      ZadEziLobbyPlayerSnapshot("g", "", true, false, false, false),
                      ZadEziLobbyPlayerSnapshot("o", "小李", false, false, false, true)};
    const ZadEziLobbySnapshot snapshot(fields);
    EXPECT_EQ(BuildPlayerList(snapshot),
              "店铺伙伴  3/4\n房主  店长  （你）\n伙伴  玩家  未准备\n伙伴  小李  已离线");
    EXPECT_EQ(DescribeFlow(snapshot), "房间已就绪");
    EXPECT_EQ(DescribeHint(snapshot), "等待所有伙伴准备。");
    EXPECT_EQ(BuildPlayerList(ZadEziLobbySnapshot({})), "等待玩家加入……");
}

TEST(LobbyTexts, CardSummaryMoneyAndDirectoryRows) {
    Slots::StoreSlotCard card;
    card.Day = 3;
    card.Money = 123456;
    card.SavedAt = 1'700'000'000'000;  // 2023-11-14 22:13 UTC
    card.Empty = false;
    // 480 minutes move 22:13 UTC to 06:13, past midnight, so the date has to advance too.
    EXPECT_EQ(StoreCardSummary(card, 480), "第 3 天  ·  资金 ¥1,234.56\n上次保存：2023-11-15 06:13");
    card.Day = 0;
    card.SavedAt = 0;
    // The card still holds 123456, which proves that day 0 leaves the money out.
    EXPECT_EQ(StoreCardSummary(card, 0), "营业前准备\n上次保存：尚未开始营业");
    // Covers both the sign over a zero whole part and the padding of single-digit cents.
    EXPECT_EQ(FormatMoney(-5), "-0.05");
    EXPECT_EQ(GroupThousands(1234), "1,234");
    EXPECT_EQ(GroupThousands(999), "999");

    struct Case {
        Networking::ZadEzi::ZadEziRoomListing Room;
        DirectoryRowText Row;
    };
    // One row each for a free room with a blank name, a full room with a status label, and a room
    // with free seats that is closed by its reason.
    const std::vector<Case> cases{
        {{"1", "", "", 1, 4, "", ""}, {"Pellowick", "1/4", "加入", true}},
        {{"2", "小店", "", 4, 4, "", "营业中"}, {"小店", "4/4 · 营业中", "已满", false}},
        {{"3", "小店", "", 1, 4, "版本不同", ""}, {"小店", "1/4", "版本不同", false}},
    };
    for (const auto& c : cases) {
        const auto row = DescribeRoom(c.Room);
        EXPECT_EQ(row.Label, c.Row.Label);
        EXPECT_EQ(row.Count, c.Row.Count);
        EXPECT_EQ(row.Action, c.Row.Action);
        EXPECT_EQ(row.Joinable, c.Row.Joinable);
    }
}

TEST(LobbyTexts, PublicRoomWarningIsRecentForOneDay) {
    const std::int64_t t = 1'700'000'000'000;
    const auto saved = std::to_string(t);
    EXPECT_TRUE(IsPublicRoomWarningRecent(saved, t));
    // The last millisecond of the day still counts; the next one does not.
    EXPECT_TRUE(IsPublicRoomWarningRecent(saved, t + 86'399'999));
    EXPECT_FALSE(IsPublicRoomWarningRecent(saved, t + 86'400'000));
    EXPECT_FALSE(IsPublicRoomWarningRecent(saved, t - 1)) << "a time in the future";
    // The final entry has twenty digits and is refused for its length; the signs, spaces and comma
    // fail the digits-only rule.
    for (const char* bad : {"", "-5", "+5", " 5", "5 ", "1,000", "99999999999999999999"}) {
        EXPECT_FALSE(IsPublicRoomWarningRecent(bad, t)) << bad;
    }
    EXPECT_FALSE(PublicRoomWarningKey("").has_value());
    const auto key = PublicRoomWarningKey("open-id-1");
    ASSERT_TRUE(key.has_value());
    // Pins the key's length, then that equal accounts share a key and different ones do not.
    EXPECT_EQ(key->size(), std::string("Pellowick.PublicRoomWarning.v1.").size() + 32);
    EXPECT_EQ(key, PublicRoomWarningKey("open-id-1"));
    EXPECT_NE(key, PublicRoomWarningKey("open-id-2"));
}

TEST(LobbyBackdropPicture, HeightFollowsTheOutputAspect) {
    struct Case {
        float Width, Height;
        std::int32_t Picture;
    };
    // Landscape sizes keep the aspect at width 960: 960 * 1080 / 2400 = 432. The portrait size
    // would need 2133 and is expected to stop at 720, and a zero height is expected to give 540.
    const std::vector<Case> cases{
        {2400.0f, 1080.0f, 432}, {1024.0f, 768.0f, 720}, {3200.0f, 900.0f, 270},
        {1080.0f, 2400.0f, 720}, {1280.0f, 0.0f, 540},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LobbyBackdrop::PictureHeight(c.Width, c.Height, 960), c.Picture) << c.Width << "x" << c.Height;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::LobbyView
