/*
 * Builds the widget trees of the player list panel and of its HUD launcher in code, and bundles
 * both as a view catalog. Each template holds a function that receives a root object and its view,
 * creates the children and hands the view pointers to those it has to drive. The panel's pointers
 * are gathered in one parts structure, row by row, and passed on at the end. Siblings are created
 * back to front, so the order of the calls is also the drawing order. Object names matter as well,
 * since children are looked up by path.
 */
#include "features/social/room_players/room_players_templates.hpp"

#include <string>

#include "engine/ui/image.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/social/room_players/room_player_icon.hpp"
#include "features/social/room_players/room_players_launcher_view.hpp"
#include "features/social/room_players/room_players_panel_view.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {
namespace {

namespace UiBuild = Engine::UiBuild;
using Engine::Vec2;
using Engine::Vec4;

Vec4 Ink() { return {0.13f, 0.2f, 0.17f, 1.0f}; }
Vec4 Paper() { return {0.97f, 0.97f, 0.94f, 1.0f}; }
Vec4 Soft() { return {0.85f, 0.89f, 0.83f, 1.0f}; }
Vec4 Green() { return {0.35f, 0.56f, 0.41f, 1.0f}; }

Engine::TextLabel& Label(Engine::SceneObject& parent, std::string name, std::string_view text, Vec2 size, Vec2 at,
                         float fontSize = 24.0f) {
    auto& label = UiBuild::Label(parent, std::move(name), text, size, at);
    label.SetColor(Ink());
    label.SetFontSize(fontSize);
    return label;
}

// Works only for buttons made by UiBuild::Button, whose text is a child named "Label"; the result
// of the lookup is used unchecked.
Engine::TextLabel* ButtonLabel(Engine::Button& button) {
    return button.Object().FindChild("Label")->GetComponent<Engine::TextLabel>();
}

Engine::Button& Button(Engine::SceneObject& parent, std::string name, std::string_view text, Vec2 size, Vec2 at,
                       Vec4 color) {
    auto& button = UiBuild::Button(parent, std::move(name), text, size, at);
    button.TargetGraphic()->SetColor(color);
    // The exact comparison of floats holds because callers pass Green() itself. A green written
    // with slightly different numbers would get the dark text instead of the light one.
    ButtonLabel(button)->SetColor(color == Green() ? Paper() : Ink());
    return button;
}

// For decoration: T is a graphic component, put on a new rectangle of its own.
template <class T>
T& Plain(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 at = Vec2(0.0f)) {
    auto& rect = UiBuild::Rect(parent, std::move(name), size, at);
    auto& graphic = rect.Object().AddComponent<T>();
    // These graphics lie on top of buttons. As raycast targets, the portrait or the kick icon
    // would take the click meant for the button beneath.
    graphic.SetRaycastTarget(false);
    return graphic;
}

// Fills every field of the parts, as the view requires all of them. Positions count from the row's
// centre, so x runs from -360 to 360.
RoomPlayerRowParts BuildRow(Engine::SceneObject& rows, int index) {
    RoomPlayerRowParts p;
    // The step of 94 leaves a gap of 10 between rows 84 high: row 0 sits at y = 190, row 1 at 96
    // and row 4 at 190 - 376 = -186. Its lower edge at -228 still lies inside the 470 high list,
    // which ends at -235.
    auto& root = UiBuild::Rect(rows, "Row " + std::to_string(index), Vec2(720.0f, 84.0f),
                               Vec2(0.0f, 190.0f - 94.0f * static_cast<float>(index)));
    Engine::SceneObject& row = root.Object();
    p.Root = &row;
    p.Background = &Plain<Engine::Image>(row, "Background", Vec2(720.0f, 84.0f));

    // The avatar: the profile's border behind the portrait (or the placeholder), its face mark and arrow.
    auto& avatar = UiBuild::Button(row, "Avatar", "", Vec2(72.0f), Vec2(-310.0f, 0.0f));
    avatar.TargetGraphic()->SetColor(Soft());
    p.Avatar = &avatar;
    // The button comes with a text child even for an empty text; the pictures take its place.
    ButtonLabel(avatar)->Object().SetActive(false);
    // At 70 against the portrait's 62, a rim of 4 shows on each side.
    auto& border = Plain<Engine::Image>(avatar.Object(), "ProfileBorder", Vec2(70.0f));
    border.SetColor(Green());
    p.ProfileBorder = &border.Object();
    auto& portrait = Plain<Engine::RawImage>(avatar.Object(), "Portrait", Vec2(62.0f));
    p.Portrait = &portrait;
    // A new row starts with the placeholder; the portrait has no picture yet.
    portrait.Object().SetActive(false);
    auto& placeholder = Plain<RoomPlayerIcon>(avatar.Object(), "Placeholder", Vec2(56.0f));
    placeholder.SetSymbol(RoomPlayerIcon::Symbol::Person);
    placeholder.SetColor({0.53f, 0.57f, 0.53f, 1.0f});
    p.Placeholder = &placeholder;
    // Centred at 26 with a size of 20, the mark reaches from 16 to 36 and so ends flush with the
    // lower right corner of the 72 wide avatar.
    auto& face = Plain<Engine::Image>(avatar.Object(), "ProfileFace", Vec2(20.0f), Vec2(26.0f, -26.0f));
    face.SetColor(Paper());
    p.ProfileFace = &face.Object();
    // A child of the face, so hiding the face hides the arrow too; the separate pointer is there
    // for its colour.
    p.ProfileArrow = &Label(face.Object(), "ProfileArrow", "›", Vec2(20.0f), Vec2(0.0f), 18.0f);

    p.Name = &Label(row, "Name", "", Vec2(220.0f, 40.0f), Vec2(-150.0f, 0.0f), 26.0f);
    // The badge is two siblings, background first and text over it, so both have to be shown and
    // hidden together.
    auto& badge = Plain<Engine::Image>(row, "HostBackground", Vec2(64.0f, 32.0f), Vec2(0.0f, 0.0f));
    badge.SetColor({0.96f, 0.83f, 0.5f, 1.0f});
    p.HostBadgeBackground = &badge.Object();
    p.HostBadge = &Label(row, "Host", "房主", Vec2(64.0f, 32.0f), Vec2(0.0f, 0.0f), 20.0f).Object();

    p.Signal = &Plain<RoomPlayerIcon>(row, "Signal", Vec2(34.0f, 30.0f), Vec2(64.0f, 0.0f));
    // High enough for two lines, such as "响应" above "86 ms".
    p.Network = &Label(row, "Network", "", Vec2(90.0f, 64.0f), Vec2(130.0f, 0.0f), 18.0f);

    auto& selling = UiBuild::Button(row, "Selling", "", Vec2(62.0f, 32.0f), Vec2(226.0f, 12.0f));
    ButtonLabel(selling)->Object().SetActive(false);
    p.Selling = &selling;
    // The button's own graphic serves as the track. Were it not an Image, the cast would give null
    // and the view would report missing parts at initialisation.
    p.SellingTrack = dynamic_cast<Engine::Image*>(selling.TargetGraphic());
    auto& knob = Plain<Engine::Image>(selling.Object(), "Knob", Vec2(24.0f));
    knob.SetColor(Paper());
    // Anchors and pivot at the top left make the view's KnobOn and KnobOff offsets from the
    // track's corner. Off at x = 4 the knob covers 4 to 28, on at 34 it covers 34 to 58, which
    // leaves a margin of 4 on both sides of the 62 wide track.
    knob.Rect()->SetAnchors(Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f));
    knob.Rect()->SetPivot(Vec2(0.0f, 1.0f));
    p.SellingKnob = knob.Rect();
    // Placed in the row and not in the button, below the track.
    p.SellingLabel = &Label(row, "Selling Label", "可售卖", Vec2(90.0f, 24.0f), Vec2(226.0f, -24.0f), 18.0f);

    auto& kick = UiBuild::Button(row, "Kick", "", Vec2(52.0f), Vec2(318.0f, 0.0f));
    kick.TargetGraphic()->SetColor(Soft());
    ButtonLabel(kick)->Object().SetActive(false);
    auto& kickIcon = Plain<RoomPlayerIcon>(kick.Object(), "Icon", Vec2(36.0f));
    kickIcon.SetSymbol(RoomPlayerIcon::Symbol::Kick);
    kickIcon.SetColor({0.75f, 0.32f, 0.24f, 1.0f});
    p.Kick = &kick;
    return p;
}

}  // namespace

std::shared_ptr<const Ui::UiViewTemplate> RoomPlayersPanelTemplate(
    std::shared_ptr<const RoomPlayerAvatarSource> avatars) {
    return Ui::UiViewTemplate::Create<RoomPlayersPanelView>(
        "RoomPlayersPanel", Ui::UiLayer::Panel,
        [avatars](Engine::SceneObject& root, RoomPlayersPanelView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            view.SetBlocksGameplayInput(true);
            view.SetAvatarSource(avatars);
            auto& backdrop = UiBuild::Image(root, "Backdrop", Vec2(0.0f));
            // Stretching makes the zero size fill the root, whatever the screen's size.
            backdrop.Rect()->Stretch();
            backdrop.SetColor({0.0f, 0.0f, 0.0f, 0.55f});

            RoomPlayersPanelParts parts;
            auto& frame = UiBuild::Image(root, "Frame", Vec2(780.0f, 680.0f));
            frame.SetColor(Paper());
            Engine::SceneObject& body = frame.Object();
            Label(body, "Title", "房间玩家", Vec2(240.0f, 50.0f), Vec2(-250.0f, 300.0f), 32.0f);
            parts.Count = &Label(body, "Count", "", Vec2(120.0f, 50.0f), Vec2(-80.0f, 300.0f), 26.0f);
            view.SetCloseButton(&Button(body, "Close", "关闭", Vec2(120.0f, 56.0f), Vec2(300.0f, 300.0f), Soft()));

            auto& rows = UiBuild::Rect(body, "Rows", Vec2(720.0f, 470.0f), Vec2(0.0f, 20.0f));
            // This loop decides how many players the view can show, and the count's second number
            // when no capacity is set.
            for (int i = 0; i < RoomPlayersPanelRows; ++i) {
                parts.Rows.push_back(BuildRow(rows.Object(), i));
            }

            parts.InviteFriends =
                &Button(body, "InviteFriends", "邀请好友", Vec2(200.0f, 60.0f), Vec2(-220.0f, -290.0f), Green());
            parts.CopyRoomCode =
                &Button(body, "CopyRoomCode", "复制房间码", Vec2(200.0f, 60.0f), Vec2(0.0f, -290.0f), Soft());
            parts.CopyRoomCodeLabel = ButtonLabel(*parts.CopyRoomCode);
            parts.ReturnHome =
                &Button(body, "ReturnHome", "返回大厅", Vec2(200.0f, 60.0f), Vec2(220.0f, -290.0f), Soft());

            // Created after the frame and stretched over the whole root, so it covers the list and
            // the room buttons while it is showing.
            auto& confirmation = UiBuild::Image(root, "Confirmation", Vec2(0.0f));
            confirmation.Rect()->Stretch();
            confirmation.SetColor({0.0f, 0.0f, 0.0f, 0.4f});
            parts.Confirmation = &confirmation.Object();
            auto& box = UiBuild::Image(confirmation.Object(), "Box", Vec2(560.0f, 260.0f));
            box.SetColor(Paper());
            parts.ConfirmationText = &Label(box.Object(), "Text", "", Vec2(500.0f, 100.0f), Vec2(0.0f, 50.0f), 26.0f);
            // The label stays empty here because the view writes it for each question: removing a
            // player or returning to the lobby.
            parts.Confirm = &Button(box.Object(), "Confirm", "", Vec2(200.0f, 60.0f), Vec2(110.0f, -70.0f), Green());
            parts.ConfirmLabel = ButtonLabel(*parts.Confirm);
            parts.Cancel = &Button(box.Object(), "Cancel", "取消", Vec2(200.0f, 60.0f), Vec2(-110.0f, -70.0f), Soft());
            // Comes last, when the structure is complete; the move leaves `parts` without its
            // rows.
            view.SetParts(std::move(parts));
        });
}

std::shared_ptr<const Ui::UiViewTemplate> RoomPlayersLauncherTemplate() {
    return Ui::UiViewTemplate::Create<RoomPlayersLauncherView>(
        "RoomPlayersLauncher", Ui::UiLayer::Hud, [](Engine::SceneObject& root, RoomPlayersLauncherView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            auto& open = UiBuild::Button(root, "Open", "", Vec2(96.0f), Vec2(-184.0f, -72.0f));
            // With both anchors at the top right, the position (-184, -72) counts from that corner
            // and the button keeps its distance at any screen size.
            open.Object().GetComponent<Engine::RectTransform>()->SetAnchors(Vec2(1.0f), Vec2(1.0f));
            open.TargetGraphic()->SetColor(Paper());
            ButtonLabel(open)->Object().SetActive(false);
            auto& icon = Plain<RoomPlayerIcon>(open.Object(), "Icon", Vec2(64.0f));
            icon.SetSymbol(RoomPlayerIcon::Symbol::Players);
            icon.SetColor(Green());
            view.SetOpenButton(&open);
        });
}

std::shared_ptr<const Ui::UiViewCatalog> RoomPlayersCatalog(std::shared_ptr<const RoomPlayerAvatarSource> avatars) {
    return std::make_shared<const Ui::UiViewCatalog>(
        "RoomPlayers", std::vector<Ui::UiViewCatalog::Entry>{{RoomPlayersPanelTemplate(std::move(avatars))},
                                                              {RoomPlayersLauncherTemplate()}});
}

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
