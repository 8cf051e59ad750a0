/*
 * Passes a profile card between threads through a single mutex-guarded slot and builds the modal
 * view that shows it. Shown fills the slot and Take empties it, while Present gives the view its
 * text and a callback that runs on closing. Closed reaches the kit through a weak pointer, so this
 * object never keeps the kit alive.
 */
#include "platform/game_profile_cards.hpp"

#include <string>
#include <utility>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/widgets/ui_plain_parts.hpp"

namespace Quorvane::Pellowick::Apps::Game {

void GameProfileCards::Shown(Card card) {
    std::lock_guard lock(_mutex);
    _waiting = std::move(card);
}

std::optional<GameProfileCards::Card> GameProfileCards::Take() {
    std::lock_guard lock(_mutex);
    // Moving from the optional alone would leave it engaged, so the exchange resets it and a
    // second Take returns nothing.
    return std::exchange(_waiting, std::nullopt);
}

void GameProfileCards::SetKit(std::weak_ptr<Networking::Kit::StandinKit> kit) {
    std::lock_guard lock(_mutex);
    _kit = std::move(kit);
}

void GameProfileCards::Closed() {
    std::shared_ptr<Networking::Kit::StandinKit> kit;
    {
        // The lock covers only the pointer copy. CloseProfile runs after it is released, so a call
        // back into Shown from there cannot deadlock, and the local shared pointer keeps the kit
        // alive meanwhile.
        std::lock_guard lock(_mutex);
        kit = _kit.lock();
    }
    if (kit) kit->CloseProfile();
}

void GameProfileCardView::OnInitialized() {
    BindButton(_parts.Close, [this] { CloseSelf(); });
}

void GameProfileCardView::Present(const GameProfileCards::Card& card, std::function<void()> closed) {
    _closed = std::move(closed);
    if (_parts.Name != nullptr) _parts.Name->SetText(card.Name.empty() ? std::string("玩家") : card.Name);
    if (_parts.Presence != nullptr) _parts.Presence->SetText(card.Online ? OnlineText : OfflineText);
}

void GameProfileCardView::OnClosing() {
    // The callback is cleared before it runs, so closing again, even from inside it, finds nothing
    // to call.
    if (auto closed = std::exchange(_closed, nullptr)) closed();
}

std::shared_ptr<const Ui::UiViewCatalog> GameProfileCardCatalog() {
    using Engine::Vec2;
    using Engine::Vec4;
    auto card = Ui::UiViewTemplate::Create<GameProfileCardView>(
        "GameProfileCard", Ui::UiLayer::Modal, [](Engine::SceneObject& root, GameProfileCardView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            const Vec4 ink{32 / 255.0f, 49 / 255.0f, 47 / 255.0f, 1.0f};
            auto& panel =
                Ui::PlainImage(root, "Panel", Vec2(420.0f, 260.0f), Vec2(0.0f), Vec4(0.97f, 0.95f, 0.89f, 0.98f));
            panel.SetRaycastTarget(true);
            auto& box = panel.Object();
            GameProfileCardParts parts;
            Ui::PlainLabel(box, "Title", Vec2(380.0f, 40.0f), Vec2(0.0f, 90.0f), 20.0f, ink).SetText("玩家名片");
            parts.Name = &Ui::PlainLabel(box, "Name", Vec2(380.0f, 50.0f), Vec2(0.0f, 35.0f), 30.0f, ink);
            parts.Presence = &Ui::PlainLabel(box, "Presence", Vec2(380.0f, 36.0f), Vec2(0.0f, -15.0f), 20.0f, ink);
            Engine::TextLabel* label = nullptr;
            parts.Close = &Ui::InkedButton(box, "Close", Vec2(200.0f, 56.0f), Vec2(0.0f, -85.0f), ink, label);
            // The caption is reachable only through the pointer InkedButton fills in, so this must
            // follow that call.
            label->SetText("关闭");
            if (auto* graphic = parts.Close->TargetGraphic()) graphic->SetColor(Vec4(1.0f, 0.86f, 0.42f, 1.0f));
            // OnInitialized binds the close button from these parts, so they have to be stored by
            // then.
            view.SetParts(parts);
        });
    return std::make_shared<Ui::UiViewCatalog>("GameProfileCard",
                                               std::vector<Ui::UiViewCatalog::Entry>{{std::move(card), false}});
}

}  // namespace Quorvane::Pellowick::Apps::Game
