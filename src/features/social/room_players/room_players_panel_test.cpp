/*
 * Drives the room players panel, its launcher and the session presenter through a UI root, and
 * checks what the parts show and which events are raised. The fixture holds the shared state: a
 * player list, a permission replica fed with JSON, and an avatar server. A test changes that
 * state, presents again and reads the parts by path, because the panel redraws its rows in Present
 * and not when the state changes. Reaching a part through the fixture also opens the panel, so
 * checks on a closed panel look it up through the root instead.
 */
#include "features/social/room_players/room_players_panel_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/social/room_players/room_players_launcher_view.hpp"
#include "features/social/room_players/room_players_templates.hpp"
#include "features/social/room_players/room_session_presenter.hpp"
#include "features/social/room_players/testing/room_player_avatar_server_for_tests.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {
namespace {

using Engine::Vec2;
using Engine::Vec4;
using Shared::RoomPlayerInfo;

// The defaults describe a player with nothing in the way: 80 ms lies in the fast band below 120,
// and being online with a social profile gives the row a usable avatar button for everyone but the
// local player. No avatar address is set, so a test that wants a picture adds one itself.
RoomPlayerInfo Player(std::string id, std::string name, std::optional<std::int32_t> ms = 80, bool online = true) {
    RoomPlayerInfo p;
    p.PlayerId = std::move(id);
    p.DisplayName = std::move(name);
    p.ResponseMilliseconds = ms;
    p.IsOnline = online;
    p.HasSocialProfile = true;
    return p;
}

// Three players in a five-row panel: the host "h", the seller "a" and the guest "b", in that
// order, so row numbers in the tests match their place in the list.
class RoomPlayersPanelTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        // The tip queue is registered beside the panel because the failed leave is checked through
        // the tip row it produces.
        Initialize({RoomPlayersCatalog(_avatars.Source()),
                    std::make_shared<Ui::UiViewCatalog>(
                        "Tips", std::vector<Ui::UiViewCatalog::Entry>{{Ui::UiSceneBuilders::TipQueueViewTemplate()}})});
        // Only "a" is listed as a seller. The host is not listed and still shows as on, which the
        // first test relies on.
        _replica->Apply(R"({"Sellers":["a"],"Kicked":[]})");
        // The last name is two spaces, so that row has to fall back to the default name.
        _players = {Player("h", "房主小王"), Player("a", "阿明"), Player("b", "  ")};
    }

    // Show opens the panel as well as returning it. Part, Object and Present all come through
    // here, so calling one of them after a close opens the panel again.
    RoomPlayersPanelView& Panel() { return _root->Show<RoomPlayersPanelView>(); }
    template <class T>
    T& Part(const std::string& path) {
        // Paths start at the panel's own object, for example "Frame/Rows/Row 1/Kick".
        Engine::SceneObject* object = Panel().Object().FindChild(path);
        EXPECT_NE(object, nullptr) << path;
        return *object->GetComponent<T>();
    }
    Engine::SceneObject& Object(const std::string& path) { return *Panel().Object().FindChild(path); }
    std::string Row(int i, const std::string& part) { return "Frame/Rows/Row " + std::to_string(i) + "/" + part; }
    // The host is fixed to "h", so the local id alone decides whether this device manages the
    // room. Tests that move the host call the panel's Present directly.
    void Present(std::string_view local, bool ready = true, bool pending = false) {
        Panel().Present(_players, local, "h", _replica.get(), ready, pending);
    }

    Testing::AvatarServer _avatars;
    std::shared_ptr<RoomPlayerReplica> _replica = RoomPlayerReplica::Create();
    std::vector<RoomPlayerInfo> _players;
};

TEST_F(RoomPlayersPanelTest, TheHostsTogglesFollowTheReplicaAndOnlyTheHostManages) {
    std::vector<std::pair<std::string, bool>> requests;
    auto subscription = Panel().PermissionRequested().Subscribe(
        [&](const std::string& id, bool wanted) { requests.emplace_back(id, wanted); });
    Present("h");
    // Before a capacity is set, the seats come out as the number of rows, which is five.
    EXPECT_EQ(Part<Engine::TextLabel>("Frame/Count").Text(), "3 / 5");
    // A room of four seats counts against its four, not the panel's five rows.
    Panel().SetCapacity(4);
    Present("h");
    EXPECT_EQ(Part<Engine::TextLabel>("Frame/Count").Text(), "3 / 4");
    // Three players fill rows 0 to 2, and rows 3 and 4 must be hidden.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Object("Frame/Rows/Row " + std::to_string(i)).ActiveSelf(), i < 3) << i;
    EXPECT_EQ(Part<Engine::TextLabel>(Row(2, "Name")).Text(), "玩家") << "a blank name";
    EXPECT_TRUE(Object(Row(0, "Host")).ActiveSelf());
    EXPECT_FALSE(Object(Row(1, "Host")).ActiveSelf());
    // The local player is "h", so row 0 alone has the local colour.
    EXPECT_EQ(Part<Engine::Image>(Row(0, "Background")).Color(), RoomPlayersPanelView::LocalRowColor());
    EXPECT_EQ(Part<Engine::Image>(Row(1, "Background")).Color(), RoomPlayersPanelView::OtherRowColor());

    // Host row: on and disabled, no kick; the seller on; the other guest off.
    const struct {
        int Row;
        bool Interactable;
        Vec4 Track;
        Vec2 Knob;
        bool Kick;
    } rows[] = {{0, false, RoomPlayersPanelView::DisabledTrackOn(), RoomPlayersPanelView::KnobOn, false},
                {1, true, RoomPlayersPanelView::TrackOn(), RoomPlayersPanelView::KnobOn, true},
                {2, true, RoomPlayersPanelView::TrackOff(), RoomPlayersPanelView::KnobOff, true}};
    // The host's toggle has the disabled track but the knob in the on position: whether it is on
    // and whether it can be used are drawn separately.
    for (const auto& r : rows) {
        EXPECT_EQ(Part<Engine::Button>(Row(r.Row, "Selling")).Interactable(), r.Interactable) << r.Row;
        EXPECT_EQ(Part<Engine::Image>(Row(r.Row, "Selling")).Color(), r.Track) << r.Row;
        EXPECT_EQ(Part<Engine::RectTransform>(Row(r.Row, "Selling/Knob")).AnchoredPosition(), r.Knob) << r.Row;
        EXPECT_EQ(Object(Row(r.Row, "Kick")).ActiveSelf(), r.Kick) << r.Row;
    }

    // Flipping asks; the toggle stays until the replica says so.
    _driver.Click(Part<Engine::Button>(Row(2, "Selling")));
    // Each request asks for the opposite of what the row shows: "b" is off and asks for true, "a"
    // is on and asks for false.
    _driver.Click(Part<Engine::Button>(Row(1, "Selling")));
    EXPECT_EQ(requests, (std::vector<std::pair<std::string, bool>>{{"b", true}, {"a", false}}));
    // The replica has not changed yet, so presenting again must leave the knob of "b" off in spite
    // of the request.
    Present("h");
    EXPECT_EQ(Part<Engine::RectTransform>(Row(2, "Selling/Knob")).AnchoredPosition(), RoomPlayersPanelView::KnobOff);
    // The new list takes the place of the old one: "b" comes in and "a" drops out, so both knobs
    // move.
    _replica->Apply(R"({"Sellers":["b"],"Kicked":[]})");
    Present("h");
    EXPECT_EQ(Part<Engine::RectTransform>(Row(2, "Selling/Knob")).AnchoredPosition(), RoomPlayersPanelView::KnobOn);
    EXPECT_EQ(Part<Engine::RectTransform>(Row(1, "Selling/Knob")).AnchoredPosition(), RoomPlayersPanelView::KnobOff);

    // A guest's device, a pending room action and a client not ready: nothing to manage.
    const struct {
        const char* Local;
        bool Ready;
        bool Pending;
        bool Manage;
        bool Kicks;
    } devices[] = {{"h", true, false, true, true},
                   {"a", true, false, false, false},
                   {"h", true, true, false, true},
                   {"h", false, false, false, true}};
    for (const auto& d : devices) {
        Present(d.Local, d.Ready, d.Pending);
        // Starts at row 1, since the host's own row has no kick and a toggle that stays disabled
        // on every device.
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(Part<Engine::Button>(Row(i, "Selling")).Interactable(), d.Manage) << d.Local << d.Pending;
            // Being shown and being usable differ for the kick button. A host with a pending
            // action still sees it, disabled, while on the device of "a" it is hidden altogether.
            EXPECT_EQ(Object(Row(i, "Kick")).ActiveSelf(), d.Kicks) << d.Local << i;
            EXPECT_EQ(Part<Engine::Button>(Row(i, "Kick")).Interactable(), d.Manage) << d.Local << d.Pending;
            EXPECT_EQ(Part<Engine::TextLabel>(Row(i, "Selling Label")).Color(),
                      d.Manage ? RoomPlayersPanelView::ToggleLabel() : RoomPlayersPanelView::DisabledToggleLabel());
        }
    }
    // Drops the two requests made earlier. The last device case was a host that is not ready, so
    // the toggles are disabled at this point.
    requests.clear();
    _driver.Click(Part<Engine::Button>(Row(2, "Selling")));
    EXPECT_TRUE(requests.empty()) << "a disabled toggle asks nothing";
}

TEST_F(RoomPlayersPanelTest, AKickIsConfirmedAndTheConfirmationClosesWhenItsTargetLeaves) {
    std::vector<std::string> kicks;
    auto subscription = Panel().KickRequested().Subscribe([&](const std::string& id) { kicks.push_back(id); });
    Present("h");
    _driver.Click(Part<Engine::Button>(Row(1, "Kick")));
    EXPECT_TRUE(Panel().IsConfirmationShowing());
    EXPECT_EQ(Part<Engine::TextLabel>("Confirmation/Box/Text").Text(), "将「阿明」移出房间？");
    EXPECT_EQ(Part<Engine::TextLabel>("Confirmation/Box/Confirm/Label").Text(), "移出房间");
    Panel().Present(_players, "h", "h", _replica.get(), true, true);  // a room action pending
    // A pending action disables the confirm button but leaves the box open, because "h" is still
    // host and "a" is still in the room.
    EXPECT_FALSE(Part<Engine::Button>("Confirmation/Box/Confirm").Interactable());
    _driver.Click(Part<Engine::Button>("Confirmation/Box/Confirm"));
    EXPECT_TRUE(kicks.empty());
    // Presenting with nothing pending enables the confirm button again for the same target.
    Present("h");
    _driver.Click(Part<Engine::Button>("Confirmation/Box/Confirm"));
    EXPECT_EQ(kicks, std::vector<std::string>{"a"});
    EXPECT_FALSE(Panel().IsConfirmationShowing());
    // Confirming clears the target along with the box, so a later confirmation cannot reuse "a".
    EXPECT_FALSE(Panel().KickTarget());

    // The blank name reads as shown; the target leaving the room closes the box.
    _driver.Click(Part<Engine::Button>(Row(2, "Kick")));
    EXPECT_EQ(Part<Engine::TextLabel>("Confirmation/Box/Text").Text(), "将「玩家」移出房间？");
    _driver.Click(Part<Engine::Button>(Row(1, "Kick")));  // another kick while one shows is ignored
    // The box still names "b", so the target must not have moved to "a", or confirming would
    // remove someone other than the player in the text.
    EXPECT_EQ(Panel().KickTarget(), std::optional<std::string>("b"));
    // Removes "b", the current target. The next Present no longer finds that id among the rows and
    // closes the box.
    _players.pop_back();
    Present("h");
    EXPECT_FALSE(Panel().IsConfirmationShowing());
    EXPECT_FALSE(Object("Frame/Rows/Row 2").ActiveSelf());

    // Losing host status closes it too; cancel and closing the panel as well.
    _driver.Click(Part<Engine::Button>(Row(1, "Kick")));
    // The host is now "a" while the local player stays "h". The target is still in the room, so it
    // is the lost host status alone that closes the box.
    Panel().Present(_players, "h", "a", _replica.get(), true, false);
    EXPECT_FALSE(Panel().IsConfirmationShowing());
    Present("h");
    _driver.Click(Part<Engine::Button>(Row(1, "Kick")));
    _driver.Click(Part<Engine::Button>("Confirmation/Box/Cancel"));
    EXPECT_FALSE(Panel().IsConfirmationShowing());
    // The one kick is the confirmed one from the start of the test; the boxes closed since then
    // raised nothing.
    EXPECT_EQ(kicks.size(), 1u);
}

TEST_F(RoomPlayersPanelTest, ResponseTimesShowAsTextColourAndBars) {
    using Panel_ = RoomPlayersPanelView;
    // The values sit on both sides of each limit. Colour changes at 120 and 250, bars at 120, 250
    // and 500, so 499 and 500 share a colour but show two bars and one. A missing time and a
    // negative one both read as a dash, and being offline wins over a good time of 40 ms.
    const struct {
        std::optional<std::int32_t> Ms;
        bool Online;
        const char* Text;
        Vec4 Color;
        std::int32_t Bars;
    } cases[] = {
        {0, true, "响应\n0 ms", Panel_::FastColor(), 4},
        {119, true, "响应\n119 ms", Panel_::FastColor(), 4},
        {120, true, "响应\n120 ms", Panel_::MediumColor(), 3},
        {249, true, "响应\n249 ms", Panel_::MediumColor(), 3},
        {250, true, "响应\n250 ms", Panel_::SlowColor(), 2},
        {499, true, "响应\n499 ms", Panel_::SlowColor(), 2},
        {500, true, "响应\n500 ms", Panel_::SlowColor(), 1},
        {std::nullopt, true, "响应\n—", Panel_::UnknownColor(), 0},
        {-5, true, "响应\n—", Panel_::UnknownColor(), 0},
        {40, false, "已离线", Panel_::UnknownColor(), 0},
    };
    for (const auto& c : cases) {
        // Replaces the whole player in row 1, so nothing from the previous case carries over.
        _players[1] = Player("a", "阿明", c.Ms, c.Online);
        Present("h");
        EXPECT_EQ(Part<Engine::TextLabel>(Row(1, "Network")).Text(), c.Text);
        EXPECT_EQ(Part<Engine::TextLabel>(Row(1, "Network")).Color(), c.Color) << c.Text;
        EXPECT_EQ(Part<RoomPlayerIcon>(Row(1, "Signal")).Bars(), c.Bars) << c.Text;
        EXPECT_EQ(Part<RoomPlayerIcon>(Row(1, "Signal")).Color(), c.Color) << c.Text;
    }
}

TEST_F(RoomPlayersPanelTest, AvatarsLoadWhileOpenAsCentredSquaresInColourAndAreLetGoOnClosing) {
    // One picture wider than tall and one taller than wide, so the crop is tested along both axes.
    _avatars.Serve("/wide.png", Testing::Png(4, 2));
    _avatars.Serve("/tall.png", Testing::Png(2, 8));
    _players[0].AvatarUrl = _avatars.Url("/tall.png");
    _players[1] = Player("a", "阿明", std::nullopt, false);  // offline: still in colour
    _players[1].AvatarUrl = _avatars.Url("/wide.png");
    // This address must never reach the server: the request count stays at two for the other two
    // pictures.
    _players[2].AvatarUrl = "https://127.0.0.1/a.png";  // refused
    std::vector<std::string> profiles;
    auto subscription = Panel().ProfileRequested().Subscribe([&](const std::string& id) { profiles.push_back(id); });
    // Loading starts in Present, so the pump is given one to run. The request count is tested
    // first: it reaches two only after a Present has created the loaders, so the row avatars are
    // not read through null before that.
    _avatars.Pump([&] { return _avatars.Requests() == 2 && Panel().RowAvatar(1)->State() != RoomPlayerAvatarImage::Status::Loading &&
                               Panel().RowAvatar(0)->State() != RoomPlayerAvatarImage::Status::Loading; },
                  [&] { Present("h"); });
    // Presents once more so that the portraits take up textures that finished after the last
    // pumped Present.
    Present("h");
    EXPECT_EQ(_avatars.Requests(), 2u);
    // The tall picture is 2 by 8: its square side is 2, which is 2/8 = 0.25 of the height,
    // starting at (1 - 0.25) / 2 = 0.375. The wide one is 4 by 2: 2/4 = 0.5 of the width, starting
    // at 0.25. The refused picture leaves the placeholder showing.
    const struct {
        int Row;
        bool Portrait;
        Engine::UiRectArea Uv;
    } rows[] = {{0, true, {0.0f, 0.375f, 1.0f, 0.25f}}, {1, true, {0.25f, 0.0f, 0.5f, 1.0f}}, {2, false, {}}};
    for (const auto& r : rows) {
        EXPECT_EQ(Object(Row(r.Row, "Avatar/Portrait")).ActiveSelf(), r.Portrait) << r.Row;
        EXPECT_EQ(Object(Row(r.Row, "Avatar/Placeholder")).ActiveSelf(), !r.Portrait) << r.Row;
        if (r.Portrait) {
            EXPECT_EQ(Part<Engine::RawImage>(Row(r.Row, "Avatar/Portrait")).UvRect(), r.Uv) << r.Row;
            EXPECT_EQ(Part<Engine::RawImage>(Row(r.Row, "Avatar/Portrait")).Texture(), Panel().RowAvatar(r.Row)->Texture());
        }
    }
    EXPECT_FALSE(Panel().RowAvatar(1)->GrayscaleTexture()) << "the panel never greys an offline player";
    EXPECT_EQ(Part<RoomPlayerIcon>(Row(1, "Signal")).Bars(), 0);

    // Profiles: the others' avatars while ready and not busy.
    _players[2].SocialBusy = true;
    Present("h");
    EXPECT_FALSE(Part<Engine::Button>(Row(0, "Avatar")).Interactable()) << "the local player";
    EXPECT_FALSE(Object(Row(0, "Avatar/ProfileFace")).ActiveSelf());
    EXPECT_TRUE(Part<Engine::Button>(Row(1, "Avatar")).Interactable());
    EXPECT_EQ(Part<Engine::TextLabel>(Row(1, "Avatar/ProfileFace/ProfileArrow")).Color(), RoomPlayersPanelView::ArrowColor());
    EXPECT_FALSE(Part<Engine::Button>(Row(2, "Avatar")).Interactable());
    EXPECT_EQ(Part<Engine::TextLabel>(Row(2, "Avatar/ProfileFace/ProfileArrow")).Color(),
              RoomPlayersPanelView::DisabledArrowColor());
    // All three avatars are clicked and one request comes out: "h" is the local player and "b" is
    // busy. That "a" is offline does not matter.
    for (int i = 0; i < 3; ++i) _driver.Click(Part<Engine::Button>(Row(i, "Avatar")));
    EXPECT_EQ(profiles, std::vector<std::string>{"a"});

    // Presenting again downloads nothing; closing lets go; presenting while closed loads nothing.
    for (int frame = 0; frame < 3; ++frame) Present("h");
    EXPECT_EQ(_avatars.Requests(), 2u);
    // Closing lets the loaders and portraits go. The panel is then fetched with Find, since
    // Panel() would open it again and the next Present would load anew.
    _root->Close<RoomPlayersPanelView>();
    auto* panel = static_cast<RoomPlayersPanelView*>(_root->Find(typeid(RoomPlayersPanelView)));
    EXPECT_FALSE(panel->RowAvatar(0));
    EXPECT_FALSE(panel->Object().FindChild(Row(0, "Avatar/Portrait"))->ActiveSelf());
    EXPECT_EQ(panel->Object().FindChild(Row(0, "Avatar/Portrait"))->GetComponent<Engine::RawImage>()->Texture(), nullptr);
    // A closed panel still accepts Present and fills its rows, but it creates no loader, so the
    // request count stays at two.
    panel->Present(_players, "h", "h", _replica.get(), true, false);
    EXPECT_FALSE(panel->RowAvatar(0));
    EXPECT_EQ(_avatars.Requests(), 2u);
}

TEST_F(RoomPlayersPanelTest, TheRoomButtonsFollowTheRoomAndTheSessionPresenterRunsThem) {
    // Shown and usable are separate results. With local multiplayer the invite button is hidden
    // yet stays interactable, and the copy button changes its label. In the last case nothing is
    // available, so both buttons are hidden and disabled.
    const struct {
        bool Available, CanInvite, Busy, Local;
        bool InviteShown, InviteUsable, CopyShown, CopyUsable;
        const char* CopyLabel;
    } cases[] = {
        {true, true, false, false, true, true, true, true, "复制房间码"},
        {true, false, false, false, true, false, true, true, "复制房间码"},
        {true, true, true, false, true, false, true, false, "复制房间码"},
        {true, true, false, true, false, true, true, true, "复制 IP"},
        {false, true, false, false, false, false, false, false, "复制房间码"},
    };
    for (const auto& c : cases) {
        Panel().SetRoomActions(c.Available, c.CanInvite, c.Busy, c.Local);
        EXPECT_EQ(Object("Frame/InviteFriends").ActiveSelf(), c.InviteShown) << c.CopyLabel << c.Available;
        EXPECT_EQ(Part<Engine::Button>("Frame/InviteFriends").Interactable(), c.InviteUsable) << c.CanInvite;
        EXPECT_EQ(Object("Frame/CopyRoomCode").ActiveSelf(), c.CopyShown);
        EXPECT_EQ(Part<Engine::Button>("Frame/CopyRoomCode").Interactable(), c.CopyUsable) << c.Busy;
        EXPECT_EQ(Part<Engine::TextLabel>("Frame/CopyRoomCode/Label").Text(), c.CopyLabel);
        EXPECT_FALSE(Object("Frame/ReturnHome").ActiveSelf()) << "leaving does not start here";
    }

    int invites = 0;
    int copies = 0;
    int saves = 0;
    bool canInvite = true;
    // Lets the test hold the leave unfinished, check the busy state, and then decide how it ends.
    Foundation::Threading::TaskCompletionSource<void> leaving;
    // The presenter has to meet a panel that exists but is closed, so that the next opening is
    // what refreshes the buttons.
    _root->Close<RoomPlayersPanelView>();
    RoomSessionPresenter presenter(
        _root, [&] { return leaving.GetTask(); }, [&] { ++invites; }, [&] { ++copies; }, [&] { return canInvite; },
        [&] { ++saves; }, false);
    EXPECT_EQ(presenter.Panel(), _root->Find(typeid(RoomPlayersPanelView))) << "an existing panel is taken at once";
    Panel();  // opening refreshes the room buttons
    EXPECT_TRUE(Part<Engine::Button>("Frame/InviteFriends").Interactable());
    _driver.Click(Part<Engine::Button>("Frame/InviteFriends"));
    _driver.Click(Part<Engine::Button>("Frame/CopyRoomCode"));
    // The button was drawn as usable, but the callback now answers false. Invite has to respect
    // that answer, so the count stays at one.
    canInvite = false;
    presenter.Invite();
    EXPECT_EQ(invites, 1);
    EXPECT_EQ(copies, 1);

    // Escape: the confirmation first, then the panel.
    Present("h");
    _driver.Click(Part<Engine::Button>(Row(1, "Kick")));
    // The press and the release are both queued before a single frame, so together they make one
    // Escape.
    _engine.Input().QueueKey(Engine::Key::Escape, true);
    _engine.Input().QueueKey(Engine::Key::Escape, false);
    _driver.Frame();
    EXPECT_FALSE(Panel().IsConfirmationShowing());
    EXPECT_TRUE(Panel().IsOpen());
    // With the box gone, the same key now reaches the panel itself.
    _engine.Input().QueueKey(Engine::Key::Escape, true);
    _engine.Input().QueueKey(Engine::Key::Escape, false);
    _driver.Frame();
    // This pointer is kept for the checks below, as reading parts through the fixture would open
    // the panel and hide whether leaving closed it.
    auto* panel = static_cast<RoomPlayersPanelView*>(_root->Find(typeid(RoomPlayersPanelView)));
    EXPECT_FALSE(panel->IsOpen());

    // Leaving: nothing while the panel is closed; saves, closes and waits; a failure is reported and the
    // presenter is usable again.
    (void)presenter.LeaveRoom();
    EXPECT_EQ(saves, 0);
    // Opens the panel again, since leaving is refused while it is closed.
    Panel();
    (void)presenter.LeaveRoom();
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(presenter.IsBusy());
    EXPECT_FALSE(panel->IsOpen());
    // Busy disables the copy button on the closed panel, and calling Copy directly is refused as
    // well.
    EXPECT_FALSE(panel->Object().FindChild("Frame/CopyRoomCode")->GetComponent<Engine::Button>()->Interactable());
    presenter.Copy();
    EXPECT_EQ(copies, 1) << "nothing while leaving";
    // Fails the pending leave. The presenter is checked after one more frame, which gives it the
    // chance to handle the result.
    leaving.TrySetException(std::make_exception_ptr(Foundation::TimeoutError()));
    _driver.Frame();
    EXPECT_FALSE(presenter.IsBusy());
    EXPECT_TRUE(_logSink->Contains("[RoomPlayers] Leave failed: TimeoutError"));
    Ui::UiTipQueueView* tips = nullptr;
    // These two are assertions that stop the test, because the pointer and the first row are used
    // right after.
    ASSERT_TRUE(_root->TryGet(tips));
    ASSERT_FALSE(tips->VisibleRows().empty());
    EXPECT_EQ(tips->VisibleRows().front()->Object().GetComponent<Ui::UiTipRowStyle>()->Kind(), Ui::UiTipKind::Error);
    EXPECT_TRUE(panel->Object().FindChild("Frame/CopyRoomCode")->GetComponent<Engine::Button>()->Interactable());

    // Disposed: the buttons are unavailable and Escape is no longer bound.
    presenter.Dispose();
    EXPECT_FALSE(panel->Object().FindChild("Frame/CopyRoomCode")->ActiveSelf());
    // Opens the panel after the presenter is disposed, so that the Escape below has something it
    // could close.
    Panel();
    _engine.Input().QueueKey(Engine::Key::Escape, true);
    _driver.Frame();
    EXPECT_TRUE(panel->IsOpen());
}

TEST_F(RoomPlayersPanelTest, TheLauncherAsksForThePanelAndAPresenterTakesAPanelCreatedLater) {
    auto& launcher = _root->Show<RoomPlayersLauncherView>();
    int asked = 0;
    auto subscription = launcher.OpenRequested().Subscribe([&] { ++asked; });
    _driver.Click(*launcher.Object().FindChild("Open")->GetComponent<Engine::Button>());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(launcher.AllowDuringFullScreen());

    // No test step has shown the panel yet, so the presenter starts without one. The first Panel()
    // call below creates it, and the presenter must then hold that same instance.
    RoomSessionPresenter presenter(_root, {}, {}, {}, {}, {}, true);
    EXPECT_EQ(presenter.Panel(), nullptr);
    auto& panel = Panel();
    EXPECT_EQ(presenter.Panel(), &panel);
    EXPECT_FALSE(panel.Object().FindChild("Frame/CopyRoomCode")->ActiveSelf()) << "no room to leave: no room buttons";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
