/*
 * Shows the account's gifts on the lobby's settings panel and checks the address of a local gift
 * service. The panel's gift requests are raised again as this class's own event, and each
 * presentation wraps the service in an adapter that passes the reads through and has no store to
 * bind. The service's message goes to the caller's callback when it has changed, so presenting
 * again does not repeat it.
 */
#include "game_lobby_gifts.hpp"

#include <cctype>
#include <utility>

#include "core/foundation/errors.hpp"
#include "session/store_day/wiring/gifts/account_gift_presentation.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// The gift service as the lobby's gift tab reads it: the lobby binds no store cash, so nothing is bound, confirmed
// or written here.
class LobbyGifts final : public Session::StoreDay::IAccountGifts {
public:
    explicit LobbyGifts(Features::Personal::Sync::AccountGiftService& gifts) : _gifts(gifts) {}

    bool Available() const override { return _gifts.Available(); }
    bool CanRedeem() const override { return _gifts.CanRedeem(); }
    std::string Message() const override { return _gifts.Message(); }
    std::vector<Record> Records() override { return _gifts.Records(); }
    std::vector<Record> HistoryRecords() override { return _gifts.HistoryRecords(); }
    Record BindStore(const std::string&, const std::string&, const std::string&) override {
        throw Foundation::InvalidOperationError("请在店铺中领取");
    }
    void ConfirmStore(const std::string&, const std::string&) override {}
    void SaveAccountGift(const Record&) override {}
    bool PersonalConflict() const override { return false; }

private:
    Features::Personal::Sync::AccountGiftService& _gifts;
};

}  // namespace

// Returns the address without its trailing slash, or nullopt with the reason in `refusal`, which
// is left alone on success. What follows the host is not split off, so a path stays part of the
// host or port and is refused by their checks.
std::optional<std::string> LocalGiftServiceUrl(std::string_view value, std::string& refusal) {
    constexpr std::string_view Scheme = "http://";
    if (!value.starts_with(Scheme)) {
        refusal = "only an http:// address on 127.0.0.1 or localhost is accepted";
        return std::nullopt;
    }
    std::string_view rest = value.substr(Scheme.size());
    if (rest.ends_with('/')) rest.remove_suffix(1);
    std::string_view host = rest;
    std::string_view port;
    if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        // The length is limited before any conversion, so stoul sees one to five digits and cannot
        // throw: 65536 passes here and fails the range check, and a colon with nothing after it is
        // refused.
        bool digits = !port.empty() && port.size() <= 5;
        for (const char c : port) digits = digits && std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (!digits || std::stoul(std::string(port)) == 0 || std::stoul(std::string(port)) > 65535) {
            refusal = "the port is not a number from 1 to 65535";
            return std::nullopt;
        }
    }
    if (host != "127.0.0.1" && host != "localhost") {
        refusal = "the host must be 127.0.0.1 or localhost";
        return std::nullopt;
    }
    return std::string(Scheme) + std::string(host) + (port.empty() ? "" : ":" + std::string(port));
}

GameLobbyGiftPanel::GameLobbyGiftPanel(Settings::SettingsPanelView& panel,
                                       std::function<void(const std::string&)> said)
    : _panel(&panel), _said(std::move(said)) {
    _forward = panel.GiftRequested().Subscribe([this](const std::string& code) { _requested.Raise(code); });
}

void GameLobbyGiftPanel::PresentLobbyGifts(Features::Personal::Sync::AccountGiftService& gifts) {
    auto* panel = _panel.Get();
    if (panel == nullptr) return;
    // The adapter lives on the stack, so the pointer given to Present is good for this call alone.
    LobbyGifts lobby(gifts);
    Session::StoreDay::AccountGiftPresentation::Present(panel, &lobby, true, {}, {}, false, std::nullopt);
    if (gifts.Message() != _lastMessage) {
        // An empty message is remembered too, though not said, so the same text after a gap is
        // said again.
        _lastMessage = gifts.Message();
        if (_said && !_lastMessage.empty()) _said(_lastMessage);
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
