/*
 * Builds the lobby screens in code: rectangles, panels, labels and buttons at fixed sizes and
 * places on a 1280 by 720 area. The Build functions put objects under a shared root and record
 * pointers to them in a parts struct, which the view receives through SetParts and works with from
 * then on. The template functions wrap this in a builder lambda that prepares the root, fills the
 * parts and hands them over last. Positions read as offsets from the middle of the parent, with y
 * growing upwards. The backdrop's 3D stage is passed on as a function, so it is built apart from
 * the lobby layout.
 */
#include "app/lobby_view/lobby_view_templates.hpp"

#include <string>

#include "app/lobby_view/leaderboard_panel_view.hpp"
#include "app/lobby_view/lobby_transition_view.hpp"
#include "app/lobby_view/zadezi_lobby_view.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/ui/layout_group.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/ui_build.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/widgets/ui_plain_parts.hpp"

namespace Quorvane::Pellowick::App::LobbyView {
namespace {

using Engine::SceneObject;
using Engine::Vec2;
using Engine::Vec3;
using Engine::Vec4;

// Ink is the text colour that Text, Action, Choice and Field apply. The alpha of 0.96 in Paper
// lets a little of what lies behind a panel show through.
constexpr Vec4 Ink{32 / 255.0f, 49 / 255.0f, 47 / 255.0f, 1.0f};
constexpr Vec4 Paper{0.97f, 0.95f, 0.89f, 0.96f};
constexpr Vec4 Cream{1.0f, 0.98f, 0.93f, 1.0f};
constexpr Vec4 Leaf{0.32f, 0.62f, 0.42f, 1.0f};

// Returns the label by reference so that a caller can either set a fixed text at once or keep its
// address in the parts for the view to fill later.
Engine::TextLabel& Text(SceneObject& parent, std::string name, Vec2 size, Vec2 position, float fontSize) {
    return Ui::PlainLabel(parent, std::move(name), size, position, fontSize, Ink);
}
// Does not decide whether the image takes clicks. A panel that has to block input calls
// SetRaycastTarget(true) itself, as the full-screen dialogs do.
Engine::Image& Panel(SceneObject& parent, std::string name, Vec2 size, Vec2 position, Vec4 colour = Paper) {
    return Ui::PlainImage(parent, std::move(name), size, position, colour);
}
// The label comes back through the last argument of InkedButton and is used without a check, so
// InkedButton has to set it. Callers pass an empty caption when the view supplies the text later.
Engine::Button& Action(SceneObject& parent, std::string name, std::string caption, Vec2 size, Vec2 position,
                       Vec4 face = Cream, float fontSize = 20.0f) {
    Engine::TextLabel* label = nullptr;
    auto& button = Ui::InkedButton(parent, std::move(name), size, position, Ink, label);
    label->SetText(caption);
    label->SetFontSize(fontSize);
    // The face colour tints the button's target graphic, not its label, and is skipped when there
    // is no such graphic.
    if (auto* graphic = button.TargetGraphic()) graphic->SetColor(face);
    return button;
}
// A stretched rectangle with no image added here. It lets a whole set of parts be shown or hidden
// together while the children keep the coordinates they would have directly under the parent.
SceneObject& Group(SceneObject& parent, std::string name) {
    return Engine::UiBuild::StretchedRect(parent, std::move(name)).Object();
}
// Restyles the label that the generic toggle builder makes. The label is found by its child name
// "Label", so renaming that child would leave the default look without any error.
Engine::Toggle& Choice(SceneObject& parent, std::string name, std::string caption, Vec2 size, Vec2 position) {
    auto& toggle = Engine::UiBuild::Toggle(parent, std::move(name), caption, size, position);
    if (auto* label = toggle.Object().FindChild("Label")) {
        auto* text = label->GetComponent<Engine::TextLabel>();
        text->SetColor(Ink);
        text->SetFontSize(20.0f);
    }
    return toggle;
}
// The typed text and the placeholder are separate labels and are styled separately; the ink colour
// goes to the typed text, while the placeholder keeps its own colour.
Engine::InputField& Field(SceneObject& parent, std::string name, Vec2 size, Vec2 position, std::string placeholder) {
    auto& field = Engine::UiBuild::InputField(parent, std::move(name), size, position);
    field.TextComponent()->SetColor(Ink);
    field.TextComponent()->SetFontSize(22.0f);
    field.Placeholder()->SetText(placeholder);
    field.Placeholder()->SetFontSize(20.0f);
    return field;
}

// Login shares its place with the two main entries. It covers y 9 to 81, while SinglePlayer covers
// 54 to 126 and Multiplayer -36 to 36, so it is an alternative to them; SetLoginState in the view
// shows either Login or the pair.
void BuildLanding(SceneObject& root, ZadEziLobbyViewParts& parts) {
    auto& landing = Group(root, "Landing");
    parts.LandingGroup = &landing;
    // The alpha of 0 makes the image itself invisible. It serves as the parent of title and
    // subtitle, so hiding HomeArtwork hides both.
    parts.HomeArtwork = &Panel(landing, "HomeArtwork", Vec2(420.0f, 300.0f), Vec2(-330.0f, 10.0f), Vec4(1.0f, 1.0f, 1.0f, 0.0f)).Object();
    Text(*parts.HomeArtwork, "Title", Vec2(420.0f, 90.0f), Vec2(0.0f, 60.0f), 64.0f).SetText("Pellowick");
    Text(*parts.HomeArtwork, "Subtitle", Vec2(420.0f, 40.0f), Vec2(0.0f, -10.0f), 24.0f).SetText("和伙伴一起经营小店");
    auto& menu = Group(landing, "Menu");
    parts.MenuGroup = &menu;
    parts.OpenCreateButton = &Action(menu, "SinglePlayer", "单人游戏", Vec2(300.0f, 72.0f), Vec2(330.0f, 90.0f), Vec4(1.0f, 0.86f, 0.42f, 1.0f), 26.0f);
    parts.JoinMenuButton = &Action(menu, "Multiplayer", "多人游戏", Vec2(300.0f, 72.0f), Vec2(330.0f, 0.0f), Cream, 26.0f);
    parts.LoginButton = &Action(menu, "Login", "登录", Vec2(300.0f, 72.0f), Vec2(330.0f, 45.0f), Vec4(1.0f, 0.86f, 0.42f, 1.0f), 26.0f);
    parts.SettingsButton = &Action(menu, "Settings", "设置", Vec2(140.0f, 52.0f), Vec2(250.0f, -100.0f));
    parts.LeaderboardButton = &Action(menu, "Leaderboard", "排行榜", Vec2(140.0f, 52.0f), Vec2(410.0f, -100.0f));
    parts.SignInButton = &Action(menu, "SignIn", "签到活动", Vec2(140.0f, 52.0f), Vec2(560.0f, 300.0f));
    // A child of the sign-in button, so it disappears with it. The button reaches 70 by 26 from
    // its centre, which puts a dot at (62, 20) in the upper right corner.
    parts.SignInDot = &Ui::PlainImage(parts.SignInButton->Object(), "Dot", Vec2(14.0f), Vec2(62.0f, 20.0f), Vec4(0.9f, 0.2f, 0.15f, 1.0f));
    // Placed under the menu, so leaving the home page hides the coupon display too. The view also
    // tests whether the menu is active in the hierarchy before it shows this object.
    auto& coupons = Panel(menu, "CouponHud", Vec2(220.0f, 52.0f), Vec2(-500.0f, 300.0f), Cream);
    parts.CouponHud = &coupons.Object();
    parts.CouponBalance = &Text(coupons.Object(), "Balance", Vec2(150.0f, 40.0f), Vec2(-30.0f, 0.0f), 20.0f);
    parts.CouponPlus = &Action(coupons.Object(), "Plus", "＋", Vec2(44.0f, 44.0f), Vec2(80.0f, 0.0f), Vec4(1.0f, 0.86f, 0.42f, 1.0f));
    parts.CouponNotice = &Ui::PlainImage(parts.CouponPlus->Object(), "Notice", Vec2(12.0f), Vec2(18.0f, 18.0f), Vec4(0.9f, 0.2f, 0.15f, 1.0f));
    // Belongs to the landing group, not the menu, so it stays visible on landing pages where the
    // menu is hidden. The text is filled in when the view initialises.
    parts.VersionText = &Text(landing, "Version", Vec2(200.0f, 24.0f), Vec2(-530.0f, -340.0f), 14.0f);
}

// Status and account labels hang on the root, not on the room panel. Hiding the room therefore
// leaves them in place, and the view has to empty their text when they should not be read.
void BuildRoom(SceneObject& root, ZadEziLobbyViewParts& parts) {
    auto& shade = Panel(root, "SessionShade", Vec2(1280.0f, 720.0f), Vec2(0.0f), Vec4(0.0f, 0.0f, 0.0f, 0.35f));
    parts.SessionShade = &shade.Object();
    parts.StatusText = &Text(root, "Status", Vec2(800.0f, 40.0f), Vec2(0.0f, 320.0f), 26.0f);
    parts.AccountText = &Text(root, "Account", Vec2(400.0f, 28.0f), Vec2(420.0f, 280.0f), 16.0f);
    auto& progress = Panel(root, "Progress", Vec2(360.0f, 120.0f), Vec2(0.0f, 0.0f), Paper);
    parts.ProgressGroup = &progress.Object();
    // Fixed text, so no pointer is kept; the view switches the whole progress panel instead.
    Text(progress.Object(), "Wait", Vec2(320.0f, 40.0f), Vec2(0.0f, 0.0f), 22.0f).SetText("请稍候……");
    auto& room = Panel(root, "Room", Vec2(760.0f, 520.0f), Vec2(0.0f, -30.0f), Paper);
    parts.RoomGroup = &room.Object();
    auto& box = room.Object();
    parts.RoomText = &Text(box, "RoomCode", Vec2(460.0f, 40.0f), Vec2(-120.0f, 210.0f), 26.0f);
    parts.CopyRoomButton = &Action(box, "Copy", "复制房间码", Vec2(160.0f, 48.0f), Vec2(270.0f, 210.0f));
    // One label for the entire player list: the view writes all players into it as a single text,
    // so a longer list has to fit the 220 units of height.
    parts.PlayersText = &Text(box, "Players", Vec2(680.0f, 220.0f), Vec2(0.0f, 40.0f), 20.0f);
    parts.HintText = &Text(box, "Hint", Vec2(680.0f, 36.0f), Vec2(0.0f, -110.0f), 18.0f);
    // The bottom row leaves gaps of 30, 20 and 30 units: Invite ends at -190, Retry runs from -160
    // to -20, Exit from 0 to 140 and Start begins at 170. The view hides these buttons one by one
    // and the others do not move up, so a change of width has to be checked against the
    // neighbours.
    parts.InviteButton = &Action(box, "Invite", "邀请好友", Vec2(160.0f, 56.0f), Vec2(-270.0f, -200.0f));
    parts.RetryButton = &Action(box, "Retry", "重试", Vec2(140.0f, 56.0f), Vec2(-90.0f, -200.0f));
    parts.ExitButton = &Action(box, "Exit", "离开房间", Vec2(140.0f, 56.0f), Vec2(70.0f, -200.0f));
    parts.StartButton = &Action(box, "Start", "开始游戏", Vec2(180.0f, 56.0f), Vec2(260.0f, -200.0f), Vec4(1.0f, 0.86f, 0.42f, 1.0f));
}

// Holds the tabs, the list of rooms, the paging buttons and the row for entering a code.
// CheckReferences in the view demands nearly all of these parts, so removing one here makes the
// view throw when it initialises.
void BuildJoin(SceneObject& root, ZadEziLobbyViewParts& parts) {
    auto& join = Panel(root, "Join", Vec2(1000.0f, 620.0f), Vec2(0.0f, -20.0f), Paper);
    parts.JoinGroup = &join.Object();
    auto& box = join.Object();
    parts.MultiplayerBrowserTitle = &Text(box, "Title", Vec2(300.0f, 44.0f), Vec2(0.0f, 275.0f), 30.0f);
    parts.MultiplayerBrowserTitle->SetText("在线多人");
    parts.JoinBackButton = &Action(box, "Back", "返回", Vec2(110.0f, 46.0f), Vec2(-430.0f, 275.0f));
    parts.PublicDirectoryButton = &Action(box, "PublicTab", "● 公开房间", Vec2(170.0f, 50.0f), Vec2(-390.0f, 205.0f));
    parts.FriendsDirectoryButton = &Action(box, "FriendsTab", "好友房间", Vec2(170.0f, 50.0f), Vec2(-210.0f, 205.0f));
    parts.QuickMatchButton = &Action(box, "QuickMatch", "快速匹配", Vec2(170.0f, 50.0f), Vec2(-30.0f, 205.0f));
    parts.RefreshRoomsButton = &Action(box, "Refresh", "刷新", Vec2(140.0f, 50.0f), Vec2(150.0f, 205.0f));
    // Icon and spinner sit on the same spot of the refresh button, so the two take turns in one
    // place. The icon is kept as an object to switch, the spinner as a rectangle.
    parts.DirectoryRefreshIcon = &Ui::PlainImage(parts.RefreshRoomsButton->Object(), "Icon", Vec2(18.0f), Vec2(-50.0f, 0.0f), Leaf).Object();
    parts.DirectorySpinner = Ui::PlainImage(parts.RefreshRoomsButton->Object(), "Spinner", Vec2(18.0f), Vec2(-50.0f, 0.0f), Ink).Rect();
    Text(box, "OnlyAvailableLabel", Vec2(130.0f, 40.0f), Vec2(330.0f, 205.0f), 18.0f).SetText("只看可加入");
    // The toggle gets an empty caption because its text is the separate label to the left, leaving
    // the 80 units of width to the knob.
    auto& only = Choice(box, "OnlyAvailable", "", Vec2(80.0f, 36.0f), Vec2(440.0f, 205.0f));
    only.Checkmark()->Object().SetActive(false);  // the knob shows the state
    only.TargetGraphic()->SetColor(Vec4(0.76f, 0.80f, 0.73f, 1.0f));
    parts.OnlyAvailableToggle = &only;
    parts.AvailabilityKnob = Ui::PlainImage(only.Object(), "Knob", Vec2(28.0f), Vec2(0.0f), Cream).Rect();
    // Both anchors are the same point, so the knob keeps its size of 28 and does not stretch with
    // the toggle. At 0.24 of a width of 80 its centre lies 19.2 units from the left edge, which
    // leaves about 5 units of margin.
    parts.AvailabilityKnob->SetAnchors(Vec2(0.24f, 0.5f), Vec2(0.24f, 0.5f));
    // The number of rows has to equal PageSize, since CheckReferences rejects any other count.
    // Rows are 64 high and 74 apart, so they sit at y 130, 56, -18 and -92 with gaps of 10.
    for (int i = 0; i < 4; ++i) {
        auto& button = Engine::UiBuild::Button(box, "Room" + std::to_string(i), "", Vec2(900.0f, 64.0f),
                                               Vec2(0.0f, 130.0f - 74.0f * static_cast<float>(i)));
        // The button's own label is switched off because the row shows three labels of its own.
        // The child has to exist, as the result is used without a check.
        button.Object().FindChild("Label")->SetActive(false);
        if (auto* graphic = button.TargetGraphic()) graphic->SetColor(Cream);
        LobbyRoomRowParts row{&button};
        row.Label = &Text(button.Object(), "Name", Vec2(460.0f, 40.0f), Vec2(-200.0f, 0.0f), 22.0f);
        row.Count = &Text(button.Object(), "Count", Vec2(220.0f, 40.0f), Vec2(170.0f, 0.0f), 18.0f);
        row.Action = &Text(button.Object(), "Action", Vec2(160.0f, 40.0f), Vec2(360.0f, 0.0f), 20.0f);
        // The row struct holds pointers, so the stored copy still refers to the same labels and
        // button. The order of insertion is the order from top to bottom.
        parts.RoomRows.push_back(row);
    }
    // Lies over the list: its box covers y -8 to 48, which cuts into the second and third rows.
    // Text here is therefore meant for a list without rows in that area.
    parts.DirectoryStatus = &Text(box, "DirectoryStatus", Vec2(900.0f, 56.0f), Vec2(0.0f, 20.0f), 20.0f);
    parts.NextRoomsButton = &Action(box, "Next", "下一页", Vec2(140.0f, 46.0f), Vec2(380.0f, -175.0f));
    parts.CancelMatchButton = &Action(box, "CancelMatch", "取消匹配", Vec2(140.0f, 46.0f), Vec2(220.0f, -175.0f));
    parts.RoomIdInput = &Field(box, "RoomCode", Vec2(420.0f, 56.0f), Vec2(-240.0f, -250.0f), "输入房间码");
    parts.RoomIdInput->SetCharacterLimit(128);
    parts.PasteRoomButton = &Action(box, "Paste", "粘贴", Vec2(110.0f, 56.0f), Vec2(40.0f, -250.0f));
    parts.JoinButton = &Action(box, "JoinRoom", "加入", Vec2(130.0f, 56.0f), Vec2(170.0f, -250.0f), Vec4(1.0f, 0.86f, 0.42f, 1.0f));
    parts.BrowserCreateButton = &Action(box, "CreateRoom", "创建房间", Vec2(160.0f, 56.0f), Vec2(370.0f, -250.0f), Leaf);
    // Two placements for the code field, as position and size pairs. The first repeats the values
    // used to build it above, so change both together. The second is wider but keeps the left
    // edge: -240 - 210 and -170 - 280 are both -450. Its right edge moves from -30 to 110, across
    // the place of the Paste button, which spans -15 to 95.
    parts.MultiplayerLayouts.push_back({parts.RoomIdInput->Object().GetComponent<Engine::RectTransform>(),
                                        Vec2(-240.0f, -250.0f), Vec2(420.0f, 56.0f), Vec2(-170.0f, -250.0f), Vec2(560.0f, 56.0f)});
}

// The form and its warning are separate children of the root. Hiding the create panel does not
// hide the warning, which is why the view closes it explicitly when it leaves this page.
void BuildCreate(SceneObject& root, ZadEziLobbyViewParts& parts) {
    auto& create = Panel(root, "Create", Vec2(820.0f, 560.0f), Vec2(0.0f, -20.0f), Paper);
    parts.CreateGroup = &create.Object();
    auto& box = create.Object();
    Text(box, "Title", Vec2(400.0f, 44.0f), Vec2(0.0f, 240.0f), 30.0f).SetText("创建房间");
    parts.CreateBackButton = &Action(box, "Back", "返回", Vec2(110.0f, 46.0f), Vec2(-330.0f, 240.0f));
    Text(box, "NameLabel", Vec2(140.0f, 40.0f), Vec2(-310.0f, 160.0f), 20.0f).SetText("房间名称");
    parts.RoomNameInput = &Field(box, "RoomName", Vec2(520.0f, 56.0f), Vec2(60.0f, 160.0f), "输入房间名称");
    Text(box, "VisibilityLabel", Vec2(140.0f, 40.0f), Vec2(-310.0f, 80.0f), 20.0f).SetText("房间类型");
    // Three separate toggles; this function does not join them into a group, so nothing set up
    // here makes them exclude one another.
    parts.PublicRoomToggle = &Choice(box, "Public", "公开", Vec2(160.0f, 52.0f), Vec2(-130.0f, 80.0f));
    parts.FriendsRoomToggle = &Choice(box, "Friends", "好友", Vec2(160.0f, 52.0f), Vec2(50.0f, 80.0f));
    parts.PrivateRoomToggle = &Choice(box, "Private", "私密", Vec2(160.0f, 52.0f), Vec2(230.0f, 80.0f));
    parts.SelectedStoreDetails = &Text(box, "StoreDetails", Vec2(700.0f, 130.0f), Vec2(0.0f, -50.0f), 18.0f);
    parts.CreateButton = &Action(box, "CreateRoom", "创建房间", Vec2(240.0f, 64.0f), Vec2(0.0f, -200.0f), Vec4(1.0f, 0.86f, 0.42f, 1.0f), 24.0f);
    auto& warning = Panel(root, "PublicRoomWarning", Vec2(1280.0f, 720.0f), Vec2(0.0f), Vec4(0.0f, 0.0f, 0.0f, 0.45f));
    // The dimmed area has to catch clicks, or they could reach the form underneath while the
    // question is open.
    warning.SetRaycastTarget(true);
    parts.PublicRoomWarning = &warning.Object();
    auto& card = Panel(warning.Object(), "Card", Vec2(560.0f, 300.0f), Vec2(0.0f), Cream);
    Text(card.Object(), "Title", Vec2(500.0f, 40.0f), Vec2(0.0f, 105.0f), 26.0f).SetText("公开房间提醒");
    Text(card.Object(), "Body", Vec2(500.0f, 110.0f), Vec2(0.0f, 20.0f), 18.0f)
        .SetText("公开房间会出现在房间列表中，任何玩家都可以加入。\n请勿在房间名称中透露个人信息。");
    parts.PublicRoomCancel = &Action(card.Object(), "Cancel", "取消", Vec2(180.0f, 52.0f), Vec2(-110.0f, -100.0f));
    parts.PublicRoomContinue = &Action(card.Object(), "Continue", "继续创建", Vec2(180.0f, 52.0f), Vec2(110.0f, -100.0f), Vec4(1.0f, 0.86f, 0.42f, 1.0f));
    // Built complete but switched off, so the warning does not appear until the view asks for it.
    warning.Object().SetActive(false);
}

// Builds the page with the save cards and the dialog that belongs to them. The dialog is a child
// of the root, so it needs hiding separately from the page.
void BuildStores(SceneObject& root, ZadEziLobbyViewParts& parts) {
    auto& stores = Panel(root, "Stores", Vec2(1160.0f, 600.0f), Vec2(0.0f, -20.0f), Paper);
    parts.StoreGroup = &stores.Object();
    auto& box = stores.Object();
    Text(box, "Title", Vec2(400.0f, 44.0f), Vec2(0.0f, 260.0f), 30.0f).SetText("选择存档");
    parts.StoreBackButton = &Action(box, "Back", "返回", Vec2(110.0f, 46.0f), Vec2(-510.0f, 260.0f));
    parts.StoreRefreshButton = &Action(box, "Refresh", "刷新", Vec2(110.0f, 46.0f), Vec2(510.0f, 260.0f));
    for (int i = 0; i < 3; ++i) {
        // Cards stand at x -375, 0 and 375. With a width of 350 that leaves gaps of 25, and the
        // outer edges at -550 and 550 stay inside the panel, which reaches 580 to either side.
        const float x = -375.0f + 375.0f * static_cast<float>(i);
        // Object names count from 1 while StoreCards counts from 0, so "Slot1" is the entry at
        // index 0.
        auto& card = Engine::UiBuild::Button(box, "Slot" + std::to_string(i + 1), "", Vec2(350.0f, 400.0f), Vec2(x, 10.0f));
        card.Object().FindChild("Label")->SetActive(false);
        LobbyStoreCardParts slot{&card};
        slot.Name = &Text(card.Object(), "Name", Vec2(320.0f, 44.0f), Vec2(0.0f, 150.0f), 24.0f);
        slot.Details = &Text(card.Object(), "Details", Vec2(320.0f, 150.0f), Vec2(0.0f, 30.0f), 17.0f);
        slot.Sync = &Text(card.Object(), "Sync", Vec2(320.0f, 30.0f), Vec2(0.0f, -90.0f), 16.0f);
        // More and Quarantine stand on the same line and overlap between x 45 and 70, so the card
        // has room for one of them at a time.
        slot.More = &Action(card.Object(), "More", "更多", Vec2(110.0f, 44.0f), Vec2(100.0f, -160.0f));
        slot.Quarantine = &Action(card.Object(), "Quarantine", "移到一旁", Vec2(140.0f, 44.0f), Vec2(0.0f, -160.0f), Vec4(0.96f, 0.82f, 0.74f, 1.0f));
        parts.StoreCards.push_back(slot);
    }
    parts.StoreContinueButton = &Action(box, "Continue", "继续", Vec2(220.0f, 60.0f), Vec2(0.0f, -245.0f), Vec4(1.0f, 0.86f, 0.42f, 1.0f), 24.0f);

    // One dialog serves several purposes: renaming, deleting and choosing between local and cloud
    // progress. Their controls share the same areas, for instance the rename field and the local
    // details, so the view has to show the set that fits the purpose and hide the rest.
    auto& dialog = Panel(root, "StoreDialog", Vec2(1280.0f, 720.0f), Vec2(0.0f), Vec4(0.0f, 0.0f, 0.0f, 0.45f));
    dialog.SetRaycastTarget(true);
    parts.StoreDialog = &dialog.Object();
    auto& card = Panel(dialog.Object(), "Card", Vec2(720.0f, 480.0f), Vec2(0.0f), Cream);
    auto& c = card.Object();
    parts.StoreDialogTitle = &Text(c, "Title", Vec2(660.0f, 44.0f), Vec2(0.0f, 200.0f), 26.0f);
    parts.StoreDialogBody = &Text(c, "Body", Vec2(660.0f, 150.0f), Vec2(0.0f, 90.0f), 17.0f);
    parts.StoreLocalDetails = &Text(c, "Local", Vec2(320.0f, 140.0f), Vec2(-170.0f, -60.0f), 16.0f);
    parts.StoreCloudDetails = &Text(c, "Cloud", Vec2(320.0f, 140.0f), Vec2(170.0f, -60.0f), 16.0f);
    parts.StoreRenameInput = &Field(c, "Rename", Vec2(400.0f, 52.0f), Vec2(-90.0f, -40.0f), "输入新名称");
    parts.StoreRenameButton = &Action(c, "RenameButton", "重命名", Vec2(140.0f, 52.0f), Vec2(210.0f, -40.0f));
    parts.StoreDeleteButton = &Action(c, "Delete", "删除", Vec2(140.0f, 52.0f), Vec2(-110.0f, -180.0f), Vec4(0.96f, 0.82f, 0.74f, 1.0f));
    // Takes the place of Delete at the same centre, with a stronger red. The confirmation is a
    // second button, so it can be shown and bound apart from the first step.
    parts.StoreDeleteConfirm = &Action(c, "DeleteConfirm", "确认删除", Vec2(160.0f, 52.0f), Vec2(-110.0f, -180.0f), Vec4(0.96f, 0.72f, 0.64f, 1.0f));
    parts.StoreUseLocal = &Action(c, "UseLocal", "使用本机进度", Vec2(180.0f, 52.0f), Vec2(-200.0f, -180.0f));
    parts.StoreUseCloud = &Action(c, "UseCloud", "使用云端进度", Vec2(180.0f, 52.0f), Vec2(0.0f, -180.0f));
    parts.StoreDialogCancel = &Action(c, "Cancel", "取消", Vec2(140.0f, 52.0f), Vec2(230.0f, -180.0f));
    dialog.Object().SetActive(false);
}

// The view refuses to initialise without this group and its three buttons, although they are not
// part of CheckReferences; the multiplayer wiring tests them itself.
void BuildMultiplayerSelection(SceneObject& root, ZadEziLobbyViewParts& parts) {
    auto& group = Panel(root, "MultiplayerSelection", Vec2(560.0f, 360.0f), Vec2(0.0f), Paper);
    parts.MultiplayerSelectionGroup = &group.Object();
    Text(group.Object(), "Title", Vec2(400.0f, 44.0f), Vec2(0.0f, 130.0f), 28.0f).SetText("多人游戏");
    parts.LocalMultiplayerButton = &Action(group.Object(), "Local", "本地多人", Vec2(300.0f, 64.0f), Vec2(0.0f, 40.0f));
    parts.OnlineMultiplayerButton = &Action(group.Object(), "Online", "在线多人", Vec2(300.0f, 64.0f), Vec2(0.0f, -40.0f));
    parts.MultiplayerBackButton = &Action(group.Object(), "Back", "返回", Vec2(140.0f, 48.0f), Vec2(0.0f, -130.0f));
}

}  // namespace

// Fills the given stage and returns the component added to it. The stage owns everything made
// here, and the component keeps plain pointers to the figures and the camera, so they have to live
// as long as it does.
LobbyShowcase& BuildShowcaseStage(SceneObject& stage) {
    const auto shader = std::make_shared<Engine::Shader>("Pellowick/Lit");  // the renderer draws by shader name
    const auto floor = Engine::FlatMaterial(shader, "Showcase Floor", {0.86f, 0.80f, 0.68f, 1.0f});
    const auto shelf = Engine::FlatMaterial(shader, "Showcase Shelf", {0.45f, 0.58f, 0.52f, 1.0f});
    const auto goods = Engine::FlatMaterial(shader, "Showcase Goods", {0.95f, 0.62f, 0.30f, 1.0f});
    const auto figure = Engine::FlatMaterial(shader, "Showcase Figure", {0.28f, 0.42f, 0.70f, 1.0f});
    // The floor is 0.1 thick and centred at -0.05, so its upper face is exactly at height 0, where
    // the shelves stand and the routes run.
    Engine::AddBoxPart(stage, "Floor", Vec3(0.0f, -0.05f, 4.0f), Vec3(18.0f, 0.1f, 14.0f), floor, false);
    Engine::AddBoxPart(stage, "BackWall", Vec3(0.0f, 1.5f, 10.0f), Vec3(18.0f, 3.0f, 0.2f), shelf, false);
    for (int i = 0; i < 3; ++i) {
        const float x = -4.0f + 4.0f * static_cast<float>(i);
        Engine::AddBoxPart(stage, "Shelf" + std::to_string(i), Vec3(x, 0.8f, 6.0f), Vec3(2.4f, 1.6f, 0.6f), shelf, false);
        // The shelf top is at 1.6, while the goods reach from 1.55 to 1.85. Sinking them by 0.05
        // avoids a visible gap between the two boxes.
        Engine::AddBoxPart(stage, "Goods" + std::to_string(i), Vec3(x, 1.7f, 6.0f), Vec3(2.0f, 0.3f, 0.4f), goods, false);
    }
    auto& showcase = stage.AddComponent<LobbyShowcase>();
    // Route points lie on the floor at height 0. Their greatest depth is 4.5, clear of the shelf
    // fronts at 5.7, so keep new points below that or the figures walk into the shelves.
    const std::vector<std::vector<Vec3>> routes = {
        {Vec3(-5.0f, 0.0f, 3.0f), Vec3(1.0f, 0.0f, 3.0f), Vec3(1.0f, 0.0f, 4.5f)},
        {Vec3(3.0f, 0.0f, 2.0f), Vec3(5.0f, 0.0f, 4.0f), Vec3(2.0f, 0.0f, 4.5f), Vec3(2.0f, 0.0f, 2.0f)},
    };
    for (std::size_t i = 0; i < routes.size(); ++i) {
        auto& body = stage.CreateChild("Figure" + std::to_string(i));
        // The box is raised by half its height, 0.8, so that the figure's root stays at foot
        // level. Moving the root along the route then carries the body with it.
        Engine::AddBoxPart(body, "Body", Vec3(0.0f, 0.8f, 0.0f), Vec3(0.5f, 1.6f, 0.4f), figure, false);
        LobbyShowcase::Actor actor;
        actor.Root = &body.GetTransform();
        actor.Route = routes[i];
        // Staggers the start: the first figure waits 0 and the second 0.6, so they do not set off
        // in step.
        actor.StartDelay = 0.6f * static_cast<float>(i);
        showcase.Actors.push_back(std::move(actor));
    }
    auto& cameraObject = stage.CreateChild("ShowcaseCamera");
    auto& camera = cameraObject.AddComponent<Engine::Camera>();
    camera.SetKind(Engine::CameraKind::Preview);
    // The far plane of 60 leaves ample room beyond the back wall at depth 10. Anything added to
    // the stage past the far plane would not be drawn.
    camera.SetClipPlanes(0.1f, 60.0f);
    camera.SetFieldOfView(40.0f);
    camera.SetClearColor(Vec4(0.80f, 0.88f, 0.86f, 1.0f));
    showcase.SetShowcaseCamera(&camera);
    auto& light = stage.CreateChild("ShowcaseLight");
    light.GetTransform().SetLocalEulerAngles(Vec3(40.0f, -30.0f, 0.0f));  // from behind the camera
    light.AddComponent<Engine::DirectionalLight>().SetIntensity(1.1f);
    return showcase;
}

// The version is captured by value, so the template can run its builder after the caller's string
// is gone.
std::shared_ptr<const Ui::UiViewTemplate> ZadEziLobbyViewTemplate(std::string version) {
    return Ui::UiViewTemplate::Create<ZadEziLobbyView>(
        "ZadEziLobby", Ui::UiLayer::Panel, [version](SceneObject& root, ZadEziLobbyView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            view.SetAnimateOpen(false);
            ZadEziLobbyViewParts parts;
            auto& output = Engine::UiBuild::Rect(root, "Backdrop", Vec2(1280.0f, 720.0f)).Object().AddComponent<Engine::RawImage>();
            // The backdrop fills the whole reference area, so it is kept from taking clicks meant
            // for the menus.
            output.SetRaycastTarget(false);
            auto& backdrop = output.Object().AddComponent<LobbyBackdrop>();
            backdrop.SetOutput(&output);
            // Hands over the function, not a finished stage; the backdrop decides when the stage
            // is built.
            backdrop.SetShowcaseTemplate(BuildShowcaseStage);
            parts.Backdrop = &backdrop;
            BuildLanding(root, parts);
            BuildRoom(root, parts);
            BuildJoin(root, parts);
            BuildCreate(root, parts);
            BuildStores(root, parts);
            BuildMultiplayerSelection(root, parts);
            // Parts and version have to be in place before the view initialises, because
            // OnInitialized checks the parts first and then writes the version label.
            view.SetParts(std::move(parts));
            view.SetVersion(version);
        });
}

// The overlay shown across a change of scene or room state: a nearly opaque cover, a message, a
// spinner and two buttons whose captions start empty.
std::shared_ptr<const Ui::UiViewTemplate> LobbyTransitionViewTemplate() {
    return Ui::UiViewTemplate::Create<LobbyTransitionView>(
        "LobbyTransition", Ui::UiLayer::Modal, [](SceneObject& root, LobbyTransitionView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            view.SetAnimateOpen(false);
            // Takes the clicks over the full area, so the screen below cannot be operated while
            // the overlay is up.
            Panel(root, "Cover", Vec2(1280.0f, 720.0f), Vec2(0.0f), Vec4(0.12f, 0.16f, 0.15f, 0.92f)).SetRaycastTarget(true);
            LobbyTransitionParts parts;
            // Calls PlainLabel directly because Text would use the dark ink colour, which is hard
            // to read on the dark cover.
            parts.Message = &Ui::PlainLabel(root, "Message", Vec2(900.0f, 120.0f), Vec2(0.0f, 40.0f), 26.0f, Cream);
            parts.Spinner = Ui::PlainImage(root, "Spinner", Vec2(48.0f), Vec2(0.0f, -60.0f), Vec4(1.0f, 0.86f, 0.42f, 1.0f)).Rect();
            parts.Primary = &Action(root, "Primary", "", Vec2(300.0f, 64.0f), Vec2(0.0f, -150.0f), Vec4(1.0f, 0.86f, 0.42f, 1.0f));
            parts.Secondary = &Action(root, "Secondary", "", Vec2(300.0f, 64.0f), Vec2(195.0f, -150.0f));
            view.SetParts(parts);
        });
}

std::shared_ptr<const Ui::UiViewTemplate> LeaderboardPanelTemplate() {
    return Ui::UiViewTemplate::Create<LeaderboardPanelView>(
        "Leaderboard", Ui::UiLayer::Panel, [](SceneObject& root, LeaderboardPanelView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            view.SetAnimateOpen(false);
            auto& panel = Panel(root, "Panel", Vec2(760.0f, 680.0f), Vec2(0.0f), Paper);
            auto& box = panel.Object();
            LeaderboardPanelParts parts;
            parts.Heading = &Text(box, "Heading", Vec2(400.0f, 44.0f), Vec2(0.0f, 300.0f), 28.0f);
            parts.DailyTab = &Action(box, "Daily", "单日", Vec2(150.0f, 48.0f), Vec2(-280.0f, 240.0f));
            parts.TotalTab = &Action(box, "Total", "总榜", Vec2(150.0f, 48.0f), Vec2(-120.0f, 240.0f));
            // The selection bar is a child of its tab and centred on the tab's lower edge: the tab
            // is 48 high, so the edge is at -24.
            parts.DailySelection = &Ui::PlainImage(parts.DailyTab->Object(), "Selected", Vec2(150.0f, 5.0f), Vec2(0.0f, -24.0f), Leaf).Object();
            parts.TotalSelection = &Ui::PlainImage(parts.TotalTab->Object(), "Selected", Vec2(150.0f, 5.0f), Vec2(0.0f, -24.0f), Leaf).Object();
            parts.FriendsOnly = &Choice(box, "FriendsOnly", "只看好友", Vec2(170.0f, 48.0f), Vec2(110.0f, 240.0f));
            parts.Scope = &Text(box, "Scope", Vec2(140.0f, 40.0f), Vec2(290.0f, 240.0f), 18.0f);
            auto& scroll = Engine::UiBuild::ScrollView(box, "Rows", Vec2(700.0f, 380.0f), Vec2(0.0f, 20.0f));
            // Clears the scroll view's own background so that the paper panel shows through.
            if (auto* graphic = scroll.Object().GetComponent<Engine::Image>()) graphic->SetColor(Vec4(1.0f, 1.0f, 1.0f, 0.0f));
            parts.Scroll = &scroll;
            auto& content = scroll.Content()->Object();
            // Builds one complete row and is shared by the template row, the rows made on demand
            // and the player's own row, so all of them look alike. It captures nothing, which lets
            // CloneRow keep a copy after this builder has returned.
            const auto row = [](SceneObject& parent, std::string name) -> LeaderboardRowView& {
                auto& background = Ui::PlainImage(parent, std::move(name), Vec2(700.0f, 52.0f), Vec2(0.0f), LeaderboardRowView::Background);
                auto& rowView = background.Object().AddComponent<LeaderboardRowView>();
                LeaderboardRowView::Labels labels;
                labels.Background = &background;
                labels.Badge = &Ui::PlainImage(background.Object(), "Badge", Vec2(64.0f, 40.0f), Vec2(-300.0f, 0.0f), Vec4(1.0f));
                // The rank is a child of the badge, so switching off the badge object would hide
                // the number as well.
                labels.Rank = &Text(labels.Badge->Object(), "Rank", Vec2(64.0f, 40.0f), Vec2(0.0f), 18.0f);
                labels.Name = &Text(background.Object(), "Name", Vec2(360.0f, 40.0f), Vec2(-60.0f, 0.0f), 20.0f);
                labels.Score = &Text(background.Object(), "Score", Vec2(200.0f, 40.0f), Vec2(230.0f, 0.0f), 20.0f);
                rowView.SetParts(labels);
                return rowView;
            };
            parts.RowTemplate = &row(content, "RowTemplate");
            // Despite its name it copies no existing row but builds a new one. It holds a pointer
            // to the scroll content, which has to outlive it, and a counter of its own, which is
            // why the lambda is mutable; the names run Row0, Row1 and so on.
            parts.CloneRow = [content = &content, row, count = 0]() mutable -> LeaderboardRowView& {
                auto& made = row(*content, "Row" + std::to_string(count++));
                // A new row has no data yet, so it is returned switched off and the caller
                // activates it after filling it.
                made.Object().SetActive(false);
                return made;
            };
            // The player's own row is a child of the panel, not of the scroll content, so it stays
            // in view while the list scrolls. The move to y -210 puts its top at -184, just below
            // the list's lower edge at -170.
            parts.Me = &row(box, "Me");
            parts.Me->Object().GetComponent<Engine::RectTransform>()->SetAnchoredPosition(Vec2(0.0f, -210.0f));
            parts.Empty = &Text(box, "Empty", Vec2(600.0f, 60.0f), Vec2(0.0f, 60.0f), 20.0f);
            parts.Status = &Text(box, "Status", Vec2(600.0f, 32.0f), Vec2(0.0f, -260.0f), 16.0f);
            parts.Retry = &Action(box, "Retry", "重试", Vec2(120.0f, 44.0f), Vec2(-120.0f, -305.0f));
            parts.More = &Action(box, "More", "更多", Vec2(120.0f, 44.0f), Vec2(120.0f, -305.0f));
            // The way back to the menu (Escape too, where the application gives it).
            view.SetCloseButton(&Action(box, "Close", "关闭", Vec2(120.0f, 48.0f), Vec2(300.0f, 300.0f)));
            view.SetParts(std::move(parts));
        });
}

}  // namespace Quorvane::Pellowick::App::LobbyView
