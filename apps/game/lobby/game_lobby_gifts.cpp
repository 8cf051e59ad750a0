/*
 * Checks the gift service's address, feeds the settings panel's gift area, and finds the signed-in
 * account's progress and gift records for a store. A code requested on the panel leaves through
 * the gift panel's own event, and PresentLobbyGifts puts the service's state back on that panel
 * through a short-lived, read-only adapter. A store gets another adapter, from AccountGifts by way
 * of StoreAccountGifts, which shares ownership of the personal progress. AccountPersonal also
 * tries to bring in progress left in the profile's folder before it returns the account's service.
 */
#include "lobby/game_lobby_gifts.hpp"

#include <cctype>
#include <cstdio>
#include <utility>

#include "app/controller/profile_personal_move.hpp"
#include "core/foundation/errors.hpp"
#include "lobby/game_lobby.hpp"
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
    // Has to return a record and has none to give, so it throws with a text that sends the player
    // to a store. The two void writers below simply do nothing.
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
        // The limit of five digits and the digit check come before std::stoul, which would throw
        // on text without a number or on one too large. A colon with nothing after it is refused
        // too, so an empty `port` further down means that no colon was given.
        bool digits = !port.empty() && port.size() <= 5;
        for (const char c : port) digits = digits && std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (!digits || std::stoul(std::string(port)) == 0 || std::stoul(std::string(port)) > 65535) {
            refusal = "the port is not a number from 1 to 65535";
            return std::nullopt;
        }
    }
    // An exact match, not a prefix: "127.0.0.1.example" is refused.
    if (host != "127.0.0.1" && host != "localhost") {
        refusal = "the host must be 127.0.0.1 or localhost";
        return std::nullopt;
    }
    return std::string(Scheme) + std::string(host) + (port.empty() ? "" : ":" + std::string(port));
}

GameLobbyGiftPanel::GameLobbyGiftPanel(Settings::SettingsPanelView& panel,
                                       std::function<void(const std::string&)> said)
    : _panel(&panel), _said(std::move(said)) {
    // The panel's event is passed on through this object's own, so the controller listens here and
    // not to the view. The handler captures `this`, which is why the subscription is kept as a
    // member.
    _forward = panel.GiftRequested().Subscribe([this](const std::string& code) { _requested.Raise(code); });
}

void GameLobbyGiftPanel::PresentLobbyGifts(Features::Personal::Sync::AccountGiftService& gifts) {
    auto* panel = _panel.Get();
    if (panel == nullptr) return;
    // Lives on the stack, so the pointer handed to Present is good for this call only.
    LobbyGifts lobby(gifts);
    Session::StoreDay::AccountGiftPresentation::Present(panel, &lobby, true, {}, {}, false, std::nullopt);
    // An empty text is remembered but not said, so the same outcome is said again if the message
    // was cleared and presented in between.
    if (gifts.Message() != _lastMessage) {
        _lastMessage = gifts.Message();
        if (_said && !_lastMessage.empty()) _said(_lastMessage);
    }
}

namespace {

// The account's gift adapter with the personal progress it adapts held for as long as a store uses it.
struct HeldAccountGifts {
    HeldAccountGifts(std::shared_ptr<Features::Personal::Sync::PersonalProgressService> personal,
                     Features::Personal::Sync::AccountGiftService& gifts)
        : Personal(std::move(personal)), Gifts(gifts, *Personal) {}
    // Must stay declared before Gifts: members are built in this order and destroyed in reverse,
    // and Gifts is constructed over *Personal.
    std::shared_ptr<Features::Personal::Sync::PersonalProgressService> Personal;
    Session::StoreDay::AccountGiftsOf Gifts;
};

}  // namespace

std::shared_ptr<Session::StoreDay::IAccountGifts> StoreAccountGifts(
    std::shared_ptr<Features::Personal::Sync::PersonalProgressService> personal,
    Features::Personal::Sync::AccountGiftService* gifts) {
    if (!personal || gifts == nullptr) return nullptr;
    auto held = std::make_shared<HeldAccountGifts>(std::move(personal), *gifts);
    // Shares ownership of the whole holder while pointing at its Gifts member, so the progress
    // lives as long as the store keeps this pointer.
    return std::shared_ptr<Session::StoreDay::IAccountGifts>(held, &held->Gifts);
}

// Null when nobody is signed in or the account has no progress service. Each obstacle to the move
// after that returns the account's service unchanged, so an old folder never keeps the player from
// their progress.
std::shared_ptr<Features::Personal::Sync::PersonalProgressService> GameLobby::AccountPersonal() {
    auto* account = _controller != nullptr && SignedIn() ? _controller->PersonalAccount() : nullptr;
    auto service = account != nullptr ? account->ProgressService() : nullptr;
    if (!service || !_roomComposition) return service;
    // The single-player store's file an earlier version kept in the profile's folder, under the development
    // host's id: its progress goes into the account's file once.
    std::string refusal;
    const auto folders = App::Profile::ResolveProfile(_accountName, refusal);
    if (!folders) return service;
    const auto earlierDirectory = folders->Root / "personal" / "PersonalProgress";
    std::error_code missing;
    // The error_code overload reports a missing or unreadable folder as false instead of throwing,
    // as this test stands outside the try block.
    if (!std::filesystem::is_directory(earlierDirectory, missing)) return service;
    try {
        auto earlier = _roomComposition->CreatePersonalStore(earlierDirectory, App::Controller::ProfilePersonalPlayerId,
                                                             App::Controller::ProfilePersonalPlayerId);
        if (!earlier) return service;
        const auto move = App::Controller::MoveProfilePersonalIn(*earlier, earlierDirectory, *service);
        using Outcome = App::Controller::ProfilePersonalMove::Outcome;
        if (move.Result == Outcome::Moved) {
            std::printf("pellowick-game: lobby: the profile's personal progress moved into the account's file (%s)\n",
                        move.Detail.c_str());
        } else if (move.Result == Outcome::Kept) {
            std::printf("pellowick-game: lobby: the profile's personal progress stays in %s: %s\n",
                        earlierDirectory.string().c_str(), move.Detail.c_str());
        }
    } catch (const std::exception& failure) {
        // Nothing of either file was changed: the account's progress is played, the profile's kept.
        std::fprintf(stderr, "pellowick-game: the profile's personal progress could not be moved: %s\n",
                     failure.what());
    }
    std::fflush(stdout);
    return service;
}

// Reads the progress service directly, without the move that AccountPersonal attempts. A missing
// progress or gift service comes back as null from StoreAccountGifts.
std::shared_ptr<Session::StoreDay::IAccountGifts> GameLobby::AccountGifts() const {
    auto* account = _controller != nullptr && SignedIn() ? _controller->PersonalAccount() : nullptr;
    if (account == nullptr) return nullptr;
    return StoreAccountGifts(account->ProgressService(), account->Gifts());
}

}  // namespace Quorvane::Pellowick::Apps::Game
