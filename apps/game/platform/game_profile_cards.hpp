#pragma once

// The platform stand-in's profile cards in the window: the stand-in has no card of its own, so the kit hands each
// card the game asked for to GameProfileCards (on its callback thread); the room's store takes it on the main
// thread and draws it as a GameProfileCardView (the player's name and presence, 关闭), whose close tells the kit,
// which reports it to the profile service as the platform's card would.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "online/kit_standin/standin_kit.hpp"
#include "presentation/ui/ui_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameProfileCards final {
public:
    using Card = Networking::Kit::StandinProfileCard;

    // Any thread: a card to draw; a newer one replaces one not yet taken.
    void Shown(Card card);
    // Main thread: the card waiting to be drawn, once.
    std::optional<Card> Take();
    // The kit whose cards these are (a connection of the account's); its close goes there.
    void SetKit(std::weak_ptr<Networking::Kit::StandinKit> kit);
    // The drawn card was closed: the kit reports it (nothing once the kit is gone).
    void Closed();

private:
    std::mutex _mutex;
    std::optional<Card> _waiting;
    std::weak_ptr<Networking::Kit::StandinKit> _kit;
};

struct GameProfileCardParts {
    Engine::TextLabel* Name = nullptr;
    Engine::TextLabel* Presence = nullptr;
    Engine::Button* Close = nullptr;
};

class GameProfileCardView final : public Ui::UiView {
public:
    static constexpr const char* OnlineText = "在线";
    static constexpr const char* OfflineText = "离线";

    // Template: before the view is initialised.
    void SetParts(GameProfileCardParts parts) { _parts = parts; }
    const GameProfileCardParts& Parts() const noexcept { return _parts; }

    // Writes the card and keeps `closed`, called once when the view closes (关闭 or any other way).
    void Present(const GameProfileCards::Card& card, std::function<void()> closed);

protected:
    void OnInitialized() override;
    void OnClosing() override;

private:
    GameProfileCardParts _parts;
    std::function<void()> _closed;
};

// The catalog of the code-built card, on the Modal layer.
std::shared_ptr<const Ui::UiViewCatalog> GameProfileCardCatalog();

}  // namespace Quorvane::Pellowick::Apps::Game
