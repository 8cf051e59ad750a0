#pragma once

// Gift codes in the lobby: the gift-code service's address from the installation's setting, and the settings
// panel's gift area as the application controller binds it (its redeem button, the account's gift records and the
// service's outcome text).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/controller/zadezi_controller_service_ports.hpp"
#include "engine/core/object_ref.hpp"
#include "presentation/settings/settings_panel_view.hpp"
#include "session/store_day/wiring/gifts/account_gifts.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// The setting naming the gift-code service's origin ("http://127.0.0.1:8123").
inline constexpr const char* GiftServiceUrlSetting = "PELLOWICK_GIFT_SERVICE_URL";

// The service's origin when `value` is a plain http origin on this machine (127.0.0.1 or localhost, an optional
// port, no path, query or credentials; one trailing slash dropped); otherwise none, with the reason in `refusal`.
std::optional<std::string> LocalGiftServiceUrl(std::string_view value, std::string& refusal);

// The account's gift records as a store the lobby chose uses them: the lobby's gift-code service over the
// account's personal progress, binding store cash to that store and confirming it there. Keeps `personal` alive;
// `gifts` (the service of the same account) must outlive the store. Null when either is missing.
std::shared_ptr<Session::StoreDay::IAccountGifts> StoreAccountGifts(
    std::shared_ptr<Features::Personal::Sync::PersonalProgressService> personal,
    Features::Personal::Sync::AccountGiftService* gifts);

// The gift area of a settings panel on the lobby's UI root. `said` hears the gift service's text whenever it
// changes (the outcome of a redemption among them).
class GameLobbyGiftPanel final : public App::Controller::IZadEziGiftPanel {
public:
    GameLobbyGiftPanel(Settings::SettingsPanelView& panel, std::function<void(const std::string&)> said);

    Foundation::Event<const std::string&>& GiftRequested() override { return _requested; }
    // Shows the service's state and the account's records, as the lobby lists them; nothing once the panel is gone.
    void PresentLobbyGifts(Features::Personal::Sync::AccountGiftService& gifts) override;
    // Whether this is the gift area of `panel`.
    bool Shows(const Settings::SettingsPanelView* panel) const { return panel != nullptr && _panel.Get() == panel; }

private:
    Engine::ObjectRef<Settings::SettingsPanelView> _panel;
    std::function<void(const std::string&)> _said;
    Foundation::Event<const std::string&> _requested;
    Foundation::Subscription _forward;
    std::string _lastMessage;
};

}  // namespace Quorvane::Pellowick::Apps::Game
