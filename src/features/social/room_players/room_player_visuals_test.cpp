/*
 * Checks the icon meshes vertex by vertex, then the row of voter avatars that uses the person icon
 * as its placeholder. The icon test relies on the order in which vertices are appended, so a
 * change to the drawing order or to the corners of a shape shows up here. The voter tests build
 * three slots by hand, connect them to a local avatar server and present voters, votes and
 * profiles until the pictures arrive. The steps within a test build on one another's state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/ui_fixture_for_tests.hpp"
#include "features/social/room_players/next_day_vote_avatars.hpp"
#include "features/social/room_players/room_player_icon.hpp"
#include "features/social/room_players/testing/room_player_avatar_server_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {
namespace {

using Engine::Vec2;
using Engine::Vec4;
using RoomPlayerVisualsTest = Engine::Testing::UiTest;

TEST_F(RoomPlayerVisualsTest, IconsDrawTheirShapesInTheRectangleAndBarsClamp) {
    auto& rect = Engine::UiBuild::Rect(CanvasObject(), "icon", Vec2(100.0f, 50.0f));
    auto& icon = rect.Object().AddComponent<RoomPlayerIcon>();
    icon.SetColor({0.2f, 0.4f, 0.6f, 1.0f});
    // A bar is one box of four vertices in a single colour, so every fourth vertex gives one alpha
    // per bar.
    const auto alphas = [&icon] {
        std::vector<float> out;
        const auto& vertices = icon.Mesh().Vertices;
        for (std::size_t i = 0; i < vertices.size(); i += 4) out.push_back(vertices[i].Color.a);
        return out;
    };
    EXPECT_EQ(alphas(), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f})) << "four bars by default";
    // Bar 0 spans x 0.08..0.22 and y 0.09..0.33 of the unit square, from the bottom-left corner.
    const auto& bar = icon.Mesh().Vertices;
    // The rectangle is centred on its origin, so its lower left corner is (-50, -25), and 0.08 of
    // 100 and 0.09 of 50 are added to it. Vertex 0 is a box's lower left corner and vertex 2 the
    // opposite one.
    EXPECT_FLOAT_EQ(bar[0].Position.x, -50.0f + 8.0f);
    EXPECT_FLOAT_EQ(bar[0].Position.y, -25.0f + 4.5f);
    EXPECT_FLOAT_EQ(bar[2].Position.x, -50.0f + 22.0f);
    EXPECT_FLOAT_EQ(bar[2].Position.y, -25.0f + 16.5f);
    const struct {
        std::int32_t Asked;
        std::int32_t Kept;
        std::vector<float> Alphas;
    } cases[] = {
        {2, 2, {1.0f, 1.0f, 0.2f, 0.2f}},
        {7, 4, {1.0f, 1.0f, 1.0f, 1.0f}},
        {-1, 0, {0.2f, 0.2f, 0.2f, 0.2f}},
        {1, 1, {1.0f, 0.2f, 0.2f, 0.2f}},
    };
    // The last row leaves the count at 1, which the check after the loop needs.
    for (const auto& c : cases) {
        icon.SetBars(c.Asked);
        EXPECT_EQ(icon.Bars(), c.Kept) << c.Asked;
        const auto got = alphas();
        ASSERT_EQ(got.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], c.Alphas[i]) << c.Asked << " bar " << i;
    }
    // The mesh is asked for again after setting the same count, so that a rebuild left pending
    // would be carried out and counted.
    const int builds = icon.MeshBuildCount();
    icon.SetBars(1);
    (void)icon.Mesh();
    EXPECT_EQ(icon.MeshBuildCount(), builds) << "the same count does not redraw";

    // Strokes are one quad each, ellipses a fan of 24 triangles.
    const struct {
        RoomPlayerIcon::Symbol Symbol;
        std::size_t Vertices;
        std::size_t Triangles;
    } shapes[] = {{RoomPlayerIcon::Symbol::Players, 4 * 25, 4 * 24},
                  {RoomPlayerIcon::Symbol::Kick, 6 * 4, 6 * 2},
                  {RoomPlayerIcon::Symbol::Check, 2 * 4, 2 * 2},
                  {RoomPlayerIcon::Symbol::Person, 2 * 25, 2 * 24}};
    for (const auto& s : shapes) {
        icon.SetSymbol(s.Symbol);
        // An ellipse has 25 vertices, the centre and 24 on the rim; a stroke has its four corners.
        EXPECT_EQ(icon.Mesh().Vertices.size(), s.Vertices) << static_cast<int>(s.Symbol);
        EXPECT_EQ(icon.Mesh().Indices.size(), 3 * s.Triangles) << static_cast<int>(s.Symbol);
    }
    // The check's first stroke, (0.16, 0.5) to (0.4, 0.27), 0.105 wide: its corners lie half the width off the
    // segment along its normal, in the rectangle's proportions.
    icon.SetSymbol(RoomPlayerIcon::Symbol::Check);
    const auto& check = icon.Mesh().Vertices;
    // In a rectangle 100 wide and 50 high, y 0.5 is the middle, 0, and y 0.27 lies 13.5 above the
    // bottom edge.
    const Vec2 from(-50.0f + 16.0f, 0.0f), to(-50.0f + 40.0f, -25.0f + 13.5f);
    // Vertices 0 and 3 lie on either side of the stroke's start, so their offsets cancel in the
    // midpoint.
    const Vec2 mid = (Vec2(check[0].Position) + Vec2(check[3].Position)) * 0.5f;
    EXPECT_NEAR(mid.x, from.x, 1e-3f);
    EXPECT_NEAR(mid.y, from.y, 1e-3f);
    // Measured on the texture coordinates, which keep the unit position. There the offset is half
    // of 0.105, while in Position it is stretched by 100 across and 50 up.
    const Vec2 unitOffset = (Vec2(check[0].Uv) - Vec2(0.16f, 0.5f));
    EXPECT_NEAR(std::hypot(unitOffset.x, unitOffset.y), 0.0525f, 1e-5f);
    EXPECT_NEAR((Vec2(check[1].Position) + Vec2(check[2].Position)).x * 0.5f, to.x, 1e-3f);
}

class NextDayVoteAvatarsTest : public Engine::Testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        auto& row = Engine::UiBuild::Rect(CanvasObject(), "Voters", Vec2(400.0f, 100.0f));
        std::vector<NextDayVoteAvatars::SlotParts> slots;
        // One slot more than the voters used below, so that hiding a spare slot can be checked.
        // The child names matter, since the accessors find the parts by them.
        for (int i = 0; i < 3; ++i) {
            auto& background = Engine::UiBuild::Image(row.Object(), "Slot " + std::to_string(i), Vec2(90.0f));
            auto& portraitRect = Engine::UiBuild::Rect(background.Object(), "Portrait", Vec2(80.0f));
            auto& placeholderRect = Engine::UiBuild::Rect(background.Object(), "Placeholder", Vec2(80.0f));
            auto& placeholder = placeholderRect.Object().AddComponent<RoomPlayerIcon>();
            placeholder.SetSymbol(RoomPlayerIcon::Symbol::Person);
            slots.push_back({&background.Object(), &portraitRect.Object().AddComponent<Engine::RawImage>(),
                             &placeholder, &background});
        }
        _votes = &row.Object().AddComponent<NextDayVoteAvatars>();
        _votes->SetSlots(std::move(slots));
        _votes->SetAvatarSource(_avatars.Source());
        _avatars.Serve("/a.png", Testing::Png(2, 2));
        _avatars.Serve("/b.png", Testing::Png(2, 2));
        _profiles = {Profile("a", "/a.png"), Profile("b", "/b.png")};
    }

    Shared::RoomPlayerInfo Profile(std::string id, const std::string& path) {
        Shared::RoomPlayerInfo p;
        p.PlayerId = std::move(id);
        p.AvatarUrl = _avatars.Url(path);
        return p;
    }
    // Looks the slot up by the name SetUp gave it; a name that does not match would dereference
    // null.
    Engine::SceneObject& Slot(int i) { return *_votes->Object().FindChild("Slot " + std::to_string(i)); }
    Engine::RawImage& Portrait(int i) { return *Slot(i).FindChild("Portrait")->GetComponent<Engine::RawImage>(); }
    RoomPlayerIcon& Placeholder(int i) { return *Slot(i).FindChild("Placeholder")->GetComponent<RoomPlayerIcon>(); }

    Testing::AvatarServer _avatars;
    NextDayVoteAvatars* _votes = nullptr;
    std::vector<Shared::RoomPlayerInfo> _profiles;
};

TEST_F(NextDayVoteAvatarsTest, VotersWhoHaveNotVotedShowTheGrayCopy) {
    const std::vector<std::string> voters{"a", "b"};
    const std::vector<std::string> votes{"a"};
    _votes->Present(voters, votes, _profiles);
    EXPECT_FALSE(Portrait(0).Enabled()) << "no picture yet: the placeholder";
    EXPECT_TRUE(Placeholder(0).Enabled());
    // Presenting is repeated as the step while the downloads run, and the wait ends only when both
    // portraits show, the voted one and the waiting one.
    _avatars.Pump([&] { return Portrait(0).Enabled() && Portrait(1).Enabled(); },
                  [&] { _votes->Present(voters, votes, _profiles); });
    EXPECT_FALSE(Slot(2).ActiveSelf());

    // Voted: the colour picture; waiting: the gray copy, tinted.
    ASSERT_TRUE(Portrait(0).Texture());
    EXPECT_EQ(Portrait(0).Texture(), _votes->Loader(0)->Texture());
    EXPECT_EQ(Portrait(0).Color(), Vec4(1.0f));
    EXPECT_EQ(Slot(0).GetComponent<Engine::Image>()->Color(), NextDayVoteAvatars::VotedBackground());
    // The portrait hands out a more general texture type, so the cast is needed to reach the
    // pixels.
    auto* gray = dynamic_cast<Engine::Texture2D*>(Portrait(1).Texture().get());
    ASSERT_NE(gray, nullptr);
    EXPECT_EQ(gray->Pixels(), Testing::Pixels(2, 2, {124, 124, 124, 128}));
    EXPECT_EQ(Portrait(1).Color(), Vec4(0.65f, 0.65f, 0.65f, 1.0f));
    EXPECT_FALSE(Placeholder(1).Enabled());
    // The hidden placeholder already carries the waiting colour, so it is right whenever it is
    // shown again.
    EXPECT_EQ(Placeholder(1).Color(), NextDayVoteAvatars::WaitingPlaceholder());
    EXPECT_EQ(Slot(1).GetComponent<Engine::Image>()->Color(), NextDayVoteAvatars::WaitingBackground());

    // Voting turns the same download to colour.
    _votes->Present(voters, {"a", "b"}, _profiles);
    // The loader holds the colour picture and its gray copy together, so a vote only swaps which
    // one is shown. The total stays at two requests, one for each voter.
    EXPECT_EQ(Portrait(1).Texture(), _votes->Loader(1)->Texture());
    EXPECT_EQ(_avatars.Requests(), 2u);

    // A voter without a record gets the placeholder; a hidden slot lets its picture go; so does disabling.
    _votes->Present({"a", "c"}, {}, _profiles);
    EXPECT_FALSE(Portrait(1).Enabled());
    EXPECT_TRUE(Placeholder(1).Enabled());
    _votes->Present({"a"}, {}, _profiles);
    EXPECT_FALSE(Slot(1).ActiveSelf());
    // With a single voter left, slot 1 is unused: its loader is gone and the portrait no longer
    // holds the texture.
    EXPECT_EQ(_votes->Loader(1), nullptr);
    EXPECT_EQ(Portrait(1).Texture(), nullptr);
    // Slot 0 was still in use here, so its loader goes because of the disabling and not because
    // its voter left.
    _votes->SetEnabled(false);
    EXPECT_EQ(_votes->Loader(0), nullptr);
    EXPECT_FALSE(Portrait(0).Enabled());
    EXPECT_TRUE(Placeholder(0).Enabled());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
