/*
 * Puts a yes-or-no question to the player and passes the reply to a callback at most once per
 * Present. Both buttons lead to Answer, which empties the stored callback before closing the view,
 * while OnClosing reports false for a callback still stored at that moment. The template function
 * builds the widgets in code and gives their pointers to the view through SetParts, so they are in
 * place when OnInitialized binds the buttons.
 */
#include "app/lobby_view/lobby_invite_confirm_view.hpp"

#include <string>
#include <utility>

#include "app/controller/zadezi_lobby_invitations.hpp"
#include "app/lobby_view/lobby_view_helpers.hpp"
#include "engine/core/scene_object.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/widgets/ui_plain_parts.hpp"

namespace Quorvane::Pellowick::App::LobbyView {

void LobbyInviteConfirmView::OnInitialized() {
    BindButton(_parts.Accept, [this] { Answer(true); });
    BindButton(_parts.Cancel, [this] { Answer(false); });
}

void LobbyInviteConfirmView::Present(bool host, std::function<void(bool)> answer) {
    _answer = std::move(answer);
    Parts::Write(_parts.Message, Controller::ZadEziLobbyInvitations::ConfirmationMessage(host));
}

void LobbyInviteConfirmView::Answer(bool accepted) {
    // Must come before CloseSelf: with the member emptied, OnClosing finds nothing to decline, so
    // an accept cannot be preceded by a false.
    auto answer = std::exchange(_answer, nullptr);
    CloseSelf();
    // Runs last, from the local, so the view is already closed. A repeated Answer finds an empty
    // function and does nothing.
    if (answer) answer(accepted);
}

void LobbyInviteConfirmView::OnClosing() {
    if (auto answer = std::exchange(_answer, nullptr)) answer(false);
}

std::shared_ptr<const Ui::UiViewTemplate> LobbyInviteConfirmViewTemplate() {
    using Engine::Vec2;
    using Engine::Vec4;
    return Ui::UiViewTemplate::Create<LobbyInviteConfirmView>(
        "LobbyInviteConfirm", Ui::UiLayer::Modal, [](Engine::SceneObject& root, LobbyInviteConfirmView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            const Vec4 ink{32 / 255.0f, 49 / 255.0f, 47 / 255.0f, 1.0f};
            auto& panel =
                Ui::PlainImage(root, "Panel", Vec2(640.0f, 300.0f), Vec2(0.0f), Vec4(0.97f, 0.95f, 0.89f, 0.98f));
            panel.SetRaycastTarget(true);
            auto& box = panel.Object();
            LobbyInviteConfirmParts parts;
            parts.Message = &Ui::PlainLabel(box, "Message", Vec2(580.0f, 150.0f), Vec2(0.0f, 50.0f), 22.0f, ink);
            // Both buttons are 220 wide and are placed at x = -130 and 130, which leaves a gap of
            // 260 - 220 = 40.
            const auto button = [&box, ink](std::string name, std::string caption, float x,
                                            Vec4 face) -> Engine::Button& {
                Engine::TextLabel* label = nullptr;
                auto& made = Ui::InkedButton(box, std::move(name), Vec2(220.0f, 60.0f), Vec2(x, -90.0f), ink, label);
                label->SetText(caption);
                if (auto* graphic = made.TargetGraphic()) graphic->SetColor(face);
                return made;
            };
            parts.Accept = &button("Accept", "加入好友", -130.0f, Vec4(1.0f, 0.86f, 0.42f, 1.0f));
            parts.Cancel = &button("Cancel", "留在这里", 130.0f, Vec4(1.0f, 0.98f, 0.93f, 1.0f));
            view.SetParts(parts);
        });
}

}  // namespace Quorvane::Pellowick::App::LobbyView
