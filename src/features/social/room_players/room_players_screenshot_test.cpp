// The room players panel in a real window (run by the social_room_players.Screenshot ctest entry under a virtual
// display; skipped in the ordinary headless run): its labels are drawn with baked Chinese glyphs, the avatars come
// from a local server and show as the centred square of their pictures.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "engine/desktop/preview_scene.hpp"
#include "engine/desktop/widget_tree_drawer.hpp"
#include "features/social/room_players/room_players_panel_view.hpp"
#include "features/social/room_players/room_players_templates.hpp"
#include "features/social/room_players/testing/room_player_avatar_server_for_tests.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {
namespace {

// Adds nothing to the base fixture, which brings the window, the engine and the frame reading; it
// only gives the tests their suite name.
class RoomPlayersScreenshot : public Engine::Desktop::Testing::DesktopScreenshotTest {};

// Every player gets a social profile, so the profile marks are on in each row. An empty `ms`
// stands for an online player whose response time is not known.
Shared::RoomPlayerInfo Player(std::string id, std::string name, std::optional<std::int32_t> ms, bool online,
                              std::string avatar) {
    Shared::RoomPlayerInfo p;
    p.PlayerId = std::move(id);
    p.DisplayName = std::move(name);
    p.ResponseMilliseconds = ms;
    p.IsOnline = online;
    p.HasSocialProfile = true;
    p.AvatarUrl = std::move(avatar);
    return p;
}

TEST_F(RoomPlayersScreenshot, ThePanelShowsTheRoomInChineseGlyphsWithCroppedAvatars) {
    const std::vector<std::string> names{"房主小王", "阿明", "小红", "老李"};
    // The texts go into the options before the window opens, because the glyphs are baked from
    // this list; a character that is missing here would have no glyph in the picture.
    auto options = WindowOptions();
    options.Fonts.Texts = Engine::Desktop::PreviewLabels();
    options.Fonts.Texts.insert(options.Fonts.Texts.end(), names.begin(), names.end());
    // These include the texts the panel composes at run time. "4 / 5" is the four players below
    // against five rows, as no capacity is set.
    options.Fonts.Texts.insert(options.Fonts.Texts.end(),
                               {"房间玩家", "4 / 5", "关闭", "房主", "可售卖", "邀请好友", "复制房间码", "返回大厅",
                                "取消", "移出房间", "响应\n86 ms", "响应\n180 ms", "响应\n—", "已离线", "›",
                                "0123456789 ms—"});
    OpenWindow(std::move(options), "the social_room_players.Screenshot test");
    // A skip or a fatal failure inside OpenWindow ends only that call, so the test has to return
    // by itself before it touches the engine.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    // A wide picture, 40 x 20: red, green and blue columns 10, 20 and 10 wide; the centred square is the green.
    Testing::AvatarServer avatars;
    // Row by row, four bytes per pixel: 40 x 20 x 4 = 3200 bytes.
    Testing::Bytes pixels;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            // The centred 20 x 20 square starts at (40 - 20) / 2 = 10 and ends at column 29, which
            // is exactly the green band, so a crop that is off to either side brings in red or
            // blue.
            const std::array<std::uint8_t, 4> c = x < 10 ? std::array<std::uint8_t, 4>{230, 30, 30, 255}
                                                  : x < 30 ? std::array<std::uint8_t, 4>{40, 200, 60, 255}
                                                           : std::array<std::uint8_t, 4>{30, 30, 230, 255};
            pixels.insert(pixels.end(), c.begin(), c.end());
        }
    }
    avatars.Serve("/wide.png", Testing::EncodePng(40, 20, pixels));
    avatars.Serve("/warm.png", Testing::Png(3, 3, {236, 170, 60, 255}));

    auto& canvas = _engine->CreateObject("UI");
    auto& root = Ui::UiSceneBuilders::BuildRoot(canvas);
    root.Initialize({RoomPlayersCatalog(avatars.Source())});
    auto& panel = root.Show<RoomPlayersPanelView>();
    panel.SetRoomActions(true, true, false, false);
    auto replica = RoomPlayerReplica::Create();
    // Only "a" may sell, so the list shows a selling player beside players without the right.
    replica->Apply(R"({"Sellers":["a"],"Kicked":[]})");
    // One row for each case: the host with a fast time, a seller with a medium one, a player with
    // neither time nor avatar, and an offline player whose 40 ms must give way to the offline
    // text.
    const std::vector<Shared::RoomPlayerInfo> players{
        Player("h", names[0], 86, true, avatars.Url("/warm.png")),
        Player("a", names[1], 180, true, avatars.Url("/wide.png")),
        Player("r", names[2], std::nullopt, true, ""),
        Player("l", names[3], 40, false, avatars.Url("/wide.png")),
    };
    Engine::Desktop::WidgetTreeDrawer widgets(*_engine, _backend->Ui(), _backend->Renderer());
    // The first function is the condition to wait for, the second the work repeated meanwhile. Row
    // 2 is left out because its avatar address is empty and nothing loads for it.
    avatars.Pump(
        [&] {
            return panel.RowAvatar(0) && panel.RowAvatar(0)->State() == RoomPlayerAvatarImage::Status::Loaded &&
                   panel.RowAvatar(1)->State() == RoomPlayerAvatarImage::Status::Loaded &&
                   panel.RowAvatar(3)->State() == RoomPlayerAvatarImage::Status::Loaded;
        },
        [&] { panel.Present(players, "h", "h", replica.get(), true, false); });
    // Sixty steps of 1/60 s make one second of engine time.
    for (int i = 0; i < 60; ++i) {
        panel.Present(players, "h", "h", replica.get(), true, false);
        _engine->Step(1.0 / 60.0);  // the panel's opening animation
    }
    const auto frame = Frame();
    ASSERT_FALSE(frame.empty());
    Save(frame, "room-players-panel.png");

    int chinese = 0;
    const auto shown = ExpectBakedGlyphs(panel.Object(), chinese);
    for (const auto& name : names) EXPECT_TRUE(shown.contains(name)) << name;
    EXPECT_TRUE(shown.contains("已离线"));
    EXPECT_GE(chinese, 25);
    for (const char* path : {"Frame/Title", "Frame/Rows/Row 0/Name", "Frame/Rows/Row 3/Network",
                             "Frame/InviteFriends/Label"}) {
        ExpectRealGlyphs(frame, *panel.Object().FindChild(path)->GetComponent<Engine::TextLabel>());
    }

    // The wide avatar's portrait shows its green middle only, not the red and blue ends.
    const auto corners = panel.Object().FindChild("Frame/Rows/Row 1/Avatar/Portrait")->GetComponent<Engine::RawImage>()
                             ->Rect()->WorldCorners();
    // World y grows upwards while the frame's rows count downwards, hence height - y. Corner 1 is
    // the top left and corner 3 the bottom right; the inset of 3 pixels keeps blended edge pixels
    // out of the count.
    const int height = _backend->Height();
    int green = 0;
    int ends = 0;
    for (int y = height - static_cast<int>(corners[1].y) + 3; y < height - static_cast<int>(corners[3].y) - 3; ++y) {
        for (int x = static_cast<int>(corners[1].x) + 3; x < static_cast<int>(corners[3].x) - 3; ++x) {
            const std::uint8_t* p = Pixel(frame, x, y);
            // The bounds leave room for filtering: the green (40, 200, 60) passes, while the red
            // and blue columns fall under `ends`.
            green += p[1] > 150 && p[0] < 100 && p[2] < 100 ? 1 : 0;
            ends += (p[0] > 150 && p[1] < 100) || (p[2] > 150 && p[1] < 100) ? 1 : 0;
        }
    }
    EXPECT_GT(green, 500);
    EXPECT_EQ(ends, 0) << "the picture's sides are cropped away";
    // Released while the avatar server and the replica, both locals of this test, still exist.
    root.Release();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
