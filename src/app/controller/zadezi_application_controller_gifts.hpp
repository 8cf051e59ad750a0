#pragma once

// The controller's gift codes in the lobby: the signed-in account's gift service (of its personal progress) runs
// its lobby rewards, and the settings panel the UI root holds is bound to redeem typed codes while the player is
// in the lobby outside any room. The controller owns it and its public gift operations delegate here. Internal to
// the controller. Main thread.

#include <string>

#include "app/controller/zadezi_controller_service_ports.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::App::Controller {

class ZadEziApplicationController;

class ZadEziControllerGifts final {
public:
    explicit ZadEziControllerGifts(ZadEziApplicationController& controller);
    ZadEziControllerGifts(const ZadEziControllerGifts&) = delete;
    ZadEziControllerGifts& operator=(const ZadEziControllerGifts&) = delete;

    // In the lobby, not in a room, with personal progress, while no transition or sign-out runs.
    bool LobbyActive() const;
    // At most every 0.5 s: the gift service's lobby rewards, then the settings panel's gift area bound and
    // shown in the lobby (released outside it).
    void Tick();
    // Releases the settings panel's gift area.
    void Unbind();
    // Redeems one code in the lobby (without network only the tip); the gift service shows the outcome, a
    // failure is logged.
    void Redeem(const std::string& code);

private:
    Foundation::Threading::Task<void> RedeemAsync(std::string code);

    ZadEziApplicationController& _controller;
    // The settings panel whose GiftRequested is bound to Redeem, and that binding.
    IZadEziGiftPanel* _view = nullptr;
    Foundation::Subscription _subscription;
    // Real seconds before which Tick does nothing.
    double _tickAt = 0.0;
};

}  // namespace Quorvane::Pellowick::App::Controller
