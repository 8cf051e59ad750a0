/*
 * Drives the lobby view as its owner would: each test calls the view's operations, presses the
 * buttons its parts refer to, and checks the captions, visibility and raised events that result.
 * The view runs no requests itself, so a test answers an event by calling the next operation, as
 * the controller does with the directory mode. The fixture supplies the view, the parts through
 * P(), the engine and the time in `_now`, which tests move forward to reach time limits. Tips are
 * counted as differences from an earlier TipCount(), so tips shown before that point do not
 * matter.
 */
#include "app/lobby_view/zadezi_lobby_view.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/controller/lobby_room_code.hpp"
#include "app/lobby_view/lobby_view_fixture_for_tests.hpp"
#include "app/lobby_view/lobby_view_helpers.hpp"
#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::App::LobbyView {
namespace {

using Runtime::ZadEziLobbyFlowState;
using Runtime::ZadEziLobbyRole;
using Testing::LobbyViewTest;

// Looks at the whole parent chain, so a part whose own switch is on still reads as not shown when
// its group is off. A null reference also reads as not shown.
bool Shown(const Engine::Component* part) { return part != nullptr && part->Object().ActiveInHierarchy(); }
bool Shown(const Engine::SceneObject* group) { return group != nullptr && group->ActiveInHierarchy(); }
// Needs a button that has a caption label, since the result of the lookup is dereferenced without
// a check.
std::string CaptionOf(const Engine::Button* button) { return Parts::CaptionLabel(button)->Text(); }

TEST_F(LobbyViewTest, LandingShowsLoginUntilSignedInAndVersion) {
    // The body never sets a version, so this one comes from the fixture; the view's own default
    // would read "v0.1.0".
    EXPECT_EQ(P().VersionText->Text(), "v1.4.2");
    _view->SetLoginState(false, false);
    EXPECT_TRUE(Shown(P().LoginButton));
    for (const Engine::Component* hidden : {static_cast<const Engine::Component*>(P().OpenCreateButton),
                                            static_cast<const Engine::Component*>(P().JoinMenuButton),
                                            static_cast<const Engine::Component*>(P().SettingsButton)}) {
        EXPECT_FALSE(Shown(hidden)) << hidden->Object().Name();
    }
    // Coupons are enabled here while the player is still logged out: the counter must stay hidden,
    // because being enabled is not enough to show it on the landing page.
    _view->PresentCoupons("12", true, false);
    EXPECT_FALSE(P().CouponHud->ActiveInHierarchy());

    int logins = 0, singles = 0;
    auto login = _view->LoginRequested.Subscribe([&] { ++logins; });
    auto single = _view->SinglePlayerRequested.Subscribe([&] { ++singles; });
    EXPECT_TRUE(Press(P().LoginButton));
    // Only the login state changes between the two halves of this test; the menu buttons must
    // replace the log-in button without a separate call to show the menu.
    _view->SetLoginState(true, false);
    EXPECT_TRUE(Shown(P().OpenCreateButton));
    EXPECT_EQ(CaptionOf(P().OpenCreateButton), "单人游戏");
    EXPECT_TRUE(Shown(P().SettingsButton));
    EXPECT_FALSE(Shown(P().LoginButton));
    EXPECT_TRUE(Press(P().OpenCreateButton));
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(singles, 1);

    // The campaign's dot goes with the first press and stays gone.
    _view->EnableSignInCampaign();
    EXPECT_TRUE(Shown(P().SignInButton));
    EXPECT_TRUE(Shown(P().SignInDot));
    EXPECT_TRUE(Press(P().SignInButton));
    EXPECT_FALSE(Shown(P().SignInDot));
    EXPECT_TRUE(_engine.KeyValues().HasKey(ZadEziLobbyView::SignInVisitedKey));
    // The clock is set exactly to the end value, so the end itself already lies outside the
    // window. Moving the clock alone changes nothing on screen: the eight steps of 0.2 advance the
    // engine by 1.6 seconds so that the view's timer can notice.
    _now = ZadEziLobbyView::SignInEndUtc;
    for (int i = 0; i < 8; ++i) _engine.Step(0.2);
    EXPECT_FALSE(Shown(P().SignInButton)) << "the window closes at its end";
}

TEST_F(LobbyViewTest, RoomAreaRendersTheSnapshotAndOneTipPerError) {
    // Only the encoding is replaced, with a result that is easy to recognise: room "777" must
    // appear as "R777". The null second member leaves paste recognition at its default.
    _view->SetRoomCodeFormat({[](const std::string& id) { return "R" + id; }, nullptr});
    Runtime::ZadEziLobbySnapshotFields fields;
    fields.FlowState = ZadEziLobbyFlowState::InRoom;
    fields.Role = ZadEziLobbyRole::Guest;
    fields.RoomId = "777";
    fields.MaximumPlayers = 4;
    fields.SessionState = Networking::ZadEzi::ZadEziTransportState::Connected;
    fields.LocalPlayerId = "g";
    // The pending change takes precedence over the ready flag in the start button's caption: it
    // reads as updating and cannot be pressed until a snapshot arrives without this flag.
    fields.ReadyChangePending = true;
    fields.Players = {Runtime::ZadEziLobbyPlayerSnapshot("h", "店长", true, true, false, false),
                      Runtime::ZadEziLobbyPlayerSnapshot("g", "小李", true, false, true, false)};
    fields.Error = Runtime::ZadEziLobbyErrorSnapshot(Networking::ZadEzi::ZadEziFailureKind::Network, "网络不稳定", true,
                                                     std::nullopt, Networking::ZadEzi::ZadEziTransportOperation::JoinRoom);
    const Runtime::ZadEziLobbySnapshot snapshot(fields);
    // Rendering the same snapshot twice stands for repeated updates that carry an unchanged error;
    // the count may rise by one in total, not by one for each render.
    const int before = TipCount();
    _view->Render(snapshot);
    _view->Render(snapshot);
    EXPECT_EQ(TipCount(), before + 1) << "the same error is shown once";
    EXPECT_EQ(P().RoomText->Text(), "房间码  R777");
    EXPECT_TRUE(Shown(P().RoomGroup));
    EXPECT_EQ(CaptionOf(P().StartButton), "正在更新…");
    EXPECT_FALSE(P().StartButton->Interactable());
    EXPECT_TRUE(Shown(P().RetryButton));
    // The list of players stays while the guest's ready change is on its way and once it is ready.
    EXPECT_TRUE(Shown(P().PlayersText));
    // The count is the players listed over MaximumPlayers, here 2 of 4. The line for "g" carries
    // the "you" mark, and its ready text follows the last constructor argument, which turns true
    // in the next snapshot.
    EXPECT_EQ(P().PlayersText->Text(), "店铺伙伴  2/4\n房主  店长\n伙伴  小李  （你）  未准备");
    fields.ReadyChangePending = false;
    fields.Players.back() = Runtime::ZadEziLobbyPlayerSnapshot("g", "小李", true, false, true, true);
    _view->Render(Runtime::ZadEziLobbySnapshot(fields));
    EXPECT_TRUE(Shown(P().PlayersText));
    EXPECT_EQ(P().PlayersText->Text(), "店铺伙伴  2/4\n房主  店长\n伙伴  小李  （你）  已准备");
    EXPECT_EQ(CaptionOf(P().StartButton), "取消准备");

    // Covered by the transition overlay: a new error is remembered, never shown.
    fields.Error = Runtime::ZadEziLobbyErrorSnapshot(Networking::ZadEzi::ZadEziFailureKind::Network, "房主离开", false,
                                                     std::nullopt, Networking::ZadEzi::ZadEziTransportOperation::JoinRoom);
    // The error text differs from the one already shown, so the check for repeats cannot be what
    // holds the tip back; only the cover can. Uncovering must not replay it either, which is why
    // the count is read after the cover is lifted.
    _view->SetTransitionCovered(true);
    _view->Render(Runtime::ZadEziLobbySnapshot(fields));
    _view->SetTransitionCovered(false);
    EXPECT_EQ(TipCount(), before + 1);

    // Landing has to undo what the guest's snapshot left behind: the start button returns from its
    // cancel-ready caption to the plain one and is disabled.
    _view->ShowLanding();
    EXPECT_FALSE(Shown(P().RoomGroup));
    EXPECT_EQ(CaptionOf(P().StartButton), "开始游戏");
    EXPECT_FALSE(P().StartButton->Interactable());
}

TEST_F(LobbyViewTest, StoreCardsHighlightChooseAndSetADamagedEntryAside) {
    std::vector<std::int32_t> chosen, quarantined, deleted;
    auto choose = _view->StoreChosen.Subscribe([&](std::int32_t slot) { chosen.push_back(slot); });
    auto aside = _view->StoreQuarantineRequested.Subscribe([&](std::int32_t slot) { quarantined.push_back(slot); });
    auto gone = _view->StoreDeleteRequested.Subscribe([&](std::int32_t slot) { deleted.push_back(slot); });

    auto cards = Testing::SampleCards();
    // One card for three slots: a slot without a card yet shows the loading text and cannot be
    // pressed, so it is not mistaken for an empty store.
    _view->ShowStores({cards[0]}, false);
    const auto& slots = P().StoreCards;
    EXPECT_EQ(slots[1].Name->Text(), "正在读取存档…");
    EXPECT_FALSE(slots[1].Card->Interactable());

    _view->RefreshStoreCards(cards, false);
    // Compares only the text before the first line break, so the lines after it may change without
    // failing the test.
    EXPECT_EQ(slots[0].Details->Text().substr(0, slots[0].Details->Text().find('\n')), "第 3 天  ·  资金 ¥1,234.56");
    EXPECT_EQ(slots[1].Details->Text(), "存档列表损坏，已保留原文件。");
    EXPECT_EQ(slots[1].Sync->Color(), Engine::Vec4(0.70f, 0.25f, 0.12f, 1.0f)) << "a failed sync reads red-brown";
    EXPECT_EQ(slots[0].Sync->Color(), Engine::Vec4(0.23f, 0.43f, 0.32f, 1.0f));
    EXPECT_EQ(slots[2].Name->Text(), "＋ 新建Pellowick");
    EXPECT_FALSE(slots[1].Card->Interactable()) << "a damaged card cannot be chosen";
    EXPECT_FALSE(Shown(slots[1].More));
    EXPECT_TRUE(Shown(slots[1].Quarantine));
    EXPECT_FALSE(Shown(slots[0].Quarantine));

    EXPECT_TRUE(Press(slots[0].Card));
    EXPECT_TRUE(chosen.empty()) << "a normal card is only highlighted";
    EXPECT_EQ(_view->HighlightedSlot(), 0);
    // The continue button raises the event for the highlighted slot, 0, while the empty card in
    // slot 2 raises it from its own press. Together they give the order {0, 2}.
    EXPECT_TRUE(Press(P().StoreContinueButton));
    EXPECT_TRUE(Press(slots[2].Card));
    EXPECT_EQ(chosen, (std::vector<std::int32_t>{0, 2})) << "an empty card is chosen at once";

    // The damaged entry is set aside only after the confirmation, never deleted.
    EXPECT_TRUE(Press(slots[1].Quarantine));
    ASSERT_TRUE(_view->StoreDialogShown());
    // The same confirm button serves both deleting and setting aside, so its caption and the event
    // it raises depend on which action opened the dialog. The checks below therefore also require
    // that no delete was raised.
    EXPECT_EQ(CaptionOf(P().StoreDeleteConfirm), "移到一旁");
    EXPECT_TRUE(quarantined.empty());
    EXPECT_TRUE(Press(P().StoreDeleteConfirm));
    EXPECT_EQ(quarantined, (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(deleted.empty());
    EXPECT_FALSE(_view->StoreDialogShown());

    // The store menu's delete goes through its own confirmation with the gift warning appended.
    _view->StoreGiftDeleteWarning = [](const Slots::StoreSlotCard&) { return std::optional<std::string>("\n\n礼包提醒"); };
    EXPECT_TRUE(Press(slots[0].More));
    EXPECT_TRUE(Press(P().StoreDeleteButton));
    EXPECT_NE(P().StoreDialogBody->Text().find("确定删除「街角小店」"), std::string::npos);
    EXPECT_NE(P().StoreDialogBody->Text().find("礼包提醒"), std::string::npos);
    EXPECT_TRUE(Press(P().StoreDeleteConfirm));
    EXPECT_EQ(deleted, (std::vector<std::int32_t>{0}));
}

TEST_F(LobbyViewTest, PublicRoomWarningIsShownOncePerDayAndAccount) {
    int creates = 0;
    auto created = _view->CreateRequested.Subscribe([&] { ++creates; });
    // The account stays the same for the whole test, so only the clock decides whether the warning
    // comes back.
    _view->SetDirectoryAccount("open-1");
    _view->ShowStoreSettings(Testing::SampleCards()[2], "我的小店");
    EXPECT_EQ(P().RoomNameInput->Text(), "我的小店");
    EXPECT_TRUE(P().PrivateRoomToggle->IsOn());
    EXPECT_TRUE(Press(P().CreateButton));
    EXPECT_EQ(creates, 1) << "a private room needs no warning";

    EXPECT_TRUE(_driver.Click(*P().PublicRoomToggle));
    EXPECT_TRUE(_view->RequestedPublicRoom());
    EXPECT_FALSE(P().PrivateRoomToggle->IsOn()) << "the visibilities are one choice";
    EXPECT_TRUE(Press(P().CreateButton));
    // The press on create is held back while the warning is open: the count stays at 1 until
    // continue raises the event, and cancel drops it.
    EXPECT_TRUE(_view->PublicRoomWarningShown());
    EXPECT_EQ(creates, 1);
    EXPECT_TRUE(Press(P().PublicRoomContinue));
    EXPECT_EQ(creates, 2);
    EXPECT_TRUE(Press(P().CreateButton));
    EXPECT_EQ(creates, 3) << "recent: no second warning";
    // One day in milliseconds, 24 × 60 × 60 × 1000. The public choice is still set, so the next
    // press differs from the last one only in time.
    _now += 86'400'000;
    EXPECT_TRUE(Press(P().CreateButton));
    EXPECT_TRUE(_view->PublicRoomWarningShown()) << "a day later it is shown again";
    EXPECT_TRUE(Press(P().PublicRoomCancel));
    EXPECT_EQ(creates, 3);
}

TEST_F(LobbyViewTest, TheDirectoryTabsAskForTheOtherModeAndTheFriendsTabShowsItsRefresh) {
    _view->ShowRoomBrowser();
    _view->Render(Testing::Browsing());
    std::vector<bool> modes;
    auto asked = _view->DirectoryModeRequested.Subscribe([&](bool friends) { modes.push_back(friends); });
    // The result is not checked; what counts is the list of modes. Had this press raised the
    // event, the list below would begin with false.
    Press(P().PublicDirectoryButton);  // the shown tab asks nothing
    EXPECT_TRUE(Press(P().FriendsDirectoryButton));
    EXPECT_EQ(modes, std::vector<bool>{true});

    // The controller answers with the mode, the refreshing state and, failed, the directory's line.
    _view->SetDirectoryMode(true);
    _view->SetDirectoryRefreshing(true);
    EXPECT_EQ(CaptionOf(P().RefreshRoomsButton), "刷新中");
    // The error is set while the refresh is still running, and ending the refresh must not clear
    // it: the status line is read only after both calls.
    _view->SetDirectoryRefreshError(std::string("刷新失败，请重试。"));
    _view->SetDirectoryRefreshing(false);
    EXPECT_EQ(P().DirectoryStatus->Text(), "刷新失败，请重试。");
    EXPECT_EQ(CaptionOf(P().QuickMatchButton), "仅匹配公开房间");
    Press(P().FriendsDirectoryButton);
    EXPECT_TRUE(Press(P().PublicDirectoryButton));
    EXPECT_EQ(modes, (std::vector<bool>{true, false}));
}

TEST_F(LobbyViewTest, DirectoryPagesFilterAndPaste) {
    _view->ShowRoomBrowser();
    _view->Render(Testing::Browsing());
    std::vector<Networking::ZadEzi::ZadEziRoomListing> rooms;
    for (int i = 0; i < 9; ++i) rooms.push_back(Testing::Room(i));
    _view->RenderDirectory(rooms, false);
    std::vector<std::string> captions;
    // Nine rooms at four to a page make pages of 4, 4 and 1. The caption is read before each
    // press, so the third one belongs to the last page, whose press wraps round to page 0.
    for (int i = 0; i < 3; ++i) {
        captions.push_back(CaptionOf(P().NextRoomsButton));
        _view->NextDirectoryPage();
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"下一页", "下一页", "第一页"}));
    EXPECT_EQ(_view->ListPage(), 0) << "the last page's button returns to the first";

    std::vector<bool> refreshes;
    auto refreshed = _view->RefreshRequested.Subscribe([&](bool next) { refreshes.push_back(next); });
    _view->RenderDirectory(rooms, true);
    _view->NextDirectoryPage();
    _view->NextDirectoryPage();
    // Two presses reach page 2, the last one loaded. With more rooms to fetch, the third press
    // raises the refresh event with true instead of wrapping.
    _view->NextDirectoryPage();
    EXPECT_EQ(_view->ListPage(), 2) << "more to load: the page stays";
    EXPECT_EQ(refreshes, (std::vector<bool>{true}));

    // A full room and one with a reason are left out with the filter, and paging starts over.
    rooms[0].Players = 4;
    rooms[1].JoinDisabledReason = "版本不同";
    _view->RenderDirectory(rooms, false);
    EXPECT_TRUE(_driver.Click(*P().OnlyAvailableToggle));
    EXPECT_EQ(_view->ListPage(), 0);
    // Nine rooms less the full one and the one with a reason leave seven. The first row therefore
    // holds "room-2", and a second page still exists for the paging step below.
    EXPECT_EQ(_view->VisibleRooms().size(), 7u);
    std::vector<std::string> joined;
    auto join = _view->JoinListedRequested.Subscribe([&](const std::string& id) { joined.push_back(id); });
    EXPECT_TRUE(Press(P().RoomRows[0].Button));
    EXPECT_EQ(joined, (std::vector<std::string>{"room-2"}));

    // Switching directories keeps each one's page.
    _view->NextDirectoryPage();
    // The friends directory has received no list, so its empty message appears; the public one
    // must come back on page 1, where it was left.
    _view->SetDirectoryMode(true);
    EXPECT_EQ(P().DirectoryStatus->Text(), "暂无可加入的好友房间\n双方需授权好友信息，且房主已选择「好友」");
    _view->SetDirectoryMode(false);
    EXPECT_EQ(_view->ListPage(), 1);

    const int before = TipCount();
    _engine.Device().SetClipboardText("不是房间码");
    // `rfind` with position 0 is a prefix test. The later clipboard text starts with spaces, so it
    // passes only because the view trims the text before asking this check.
    _view->SetRoomCodeFormat({nullptr, [](const std::string& text) { return text.rfind("R", 0) == 0; }});
    EXPECT_TRUE(Press(P().PasteRoomButton));
    EXPECT_EQ(TipCount(), before + 1);
    EXPECT_EQ(P().RoomIdInput->Text(), "");
    _engine.Device().SetClipboardText("  R2345678 ");
    EXPECT_TRUE(Press(P().PasteRoomButton));
    EXPECT_EQ(P().RoomIdInput->Text(), "R2345678");
    // Without the owner's check a pasted text must decode as a room code.
    _view->SetRoomCodeFormat({});
    _engine.Device().SetClipboardText("R2345678");
    EXPECT_TRUE(Press(P().PasteRoomButton));
    // The input still holds the same text from the accepted paste, so only the tip shows that this
    // one was refused. The accepted paste added no tip, hence two in all.
    EXPECT_EQ(TipCount(), before + 2);
    const std::string code = Controller::LobbyRoomCode::Encode("4000");
    _engine.Device().SetClipboardText(" " + code + "\n");
    EXPECT_TRUE(Press(P().PasteRoomButton));
    EXPECT_EQ(P().RoomIdInput->Text(), code);

    // Local mode reuses the room code input for a host address, so the placeholder and length
    // limit change and the room code paste button goes away.
    _view->SetLocalMultiplayer(true);
    EXPECT_EQ(P().RoomIdInput->Placeholder()->Text(), "输入房主 IP 地址");
    EXPECT_EQ(P().RoomIdInput->CharacterLimit(), 160);
    EXPECT_FALSE(Shown(P().PasteRoomButton));
    EXPECT_EQ(P().MultiplayerBrowserTitle->Text(), "本地多人");
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::LobbyView
