#include "store/game_pricing.hpp"

namespace Quorvane::Pellowick::Apps::Game {

GamePricing::GamePricing(Session::StoreRoom::StoreRoomPricing* pricing, Ui::InGameUiRoot& root,
                         Features::Player::Client::PlayerFeatureRoot& player)
    : _pricing(pricing), _root(&root), _player(&player) {
    // The panel blocks gameplay while it is up: the root tells each change.
    _blocking = root.GameplayInputBlockingChanged().Subscribe([this](bool blocked) { Apply(blocked); });
    Apply(root.IsGameplayInputBlocked());
}

GamePricing::~GamePricing() {
    _blocking.Reset();
    if (_blocked) {
        if (auto* player = _player.Get()) {
            player->SetUiInputBlocked(false);
        }
    }
}

Features::Pricing::Client::PricingPanelView* GamePricing::OpenPanel() const {
    auto* controller = _pricing != nullptr ? _pricing->Controller() : nullptr;
    auto* panel = controller != nullptr ? controller->Panel() : nullptr;
    return panel != nullptr && panel->IsOpen() ? panel : nullptr;
}

void GamePricing::Apply(bool blocked) {
    auto* player = _player.Get();
    if (player == nullptr) {
        return;
    }
    if (!_blocked && blocked && OpenPanel() != nullptr) {
        _blocked = true;
        player->SetUiInputBlocked(true);
    } else if (_blocked && !blocked) {
        // Given back only once nothing else blocks gameplay (another view that came up over the panel keeps it).
        _blocked = false;
        player->SetUiInputBlocked(false);
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
