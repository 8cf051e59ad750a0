// The lobby's home coupons: the application controller's coupon rewards configured with what the window has for
// them (game_lobby.hpp, ConfigureHomeCoupons): the rooms' tables for the coupon rules and the milestone outfits,
// an advert process of the lobby's own for the home video and its receipts (the video drawn over the lobby while
// it plays, as in the stores), and the coupon welfare panel on the lobby's UI root; that advert process is also the source of the controller's advert gap telemetry. Also whether
// the controller's transition overlay covers the screen (the rooms' stores block gameplay input meanwhile).

#include <sys/un.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/controller/home_coupon_welfare_panel.hpp"
#include "app/controller/zadezi_application_controller_home_coupons.hpp"
#include "app/lobby_view/lobby_transition_view.hpp"
#include "features/rewarded_ads/integration/ad_sandbox_client.hpp"
#include "features/rewarded_ads/integration/rewarded_ad_continuity.hpp"
#include "features/rewarded_ads/integration/rewarded_video.hpp"
#include "features/rewarded_ads/ui/ad_video_overlay.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"
#include "lobby/game_lobby.hpp"
#include "store/game_store_ui.hpp"
#include "session/store_room/store_room_services.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

namespace Ads = Features::RewardedAds;

// The lobby's advert folder: the profile's "lobby-ads", or a new one under the temporary directory when that path
// is too long for the advert process's socket.
std::filesystem::path LobbyAdFolder(const std::filesystem::path& profile) {
    constexpr std::size_t room = sizeof(sockaddr_un::sun_path) - sizeof("/sandbox.sock");
    if (!profile.empty() && (profile / "lobby-ads").string().size() < room) return profile / "lobby-ads";
    std::string pattern = (std::filesystem::temp_directory_path() / "pellowick-lobby-ads-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

// The lobby's advert process as the controller's gap telemetry source: its batches are read and acknowledged only
// while that process runs (a lobby that never shows an advert starts none for its telemetry).
class LobbyAdGapSource final : public Ads::Integration::IAdGapEventSource {
public:
    explicit LobbyAdGapSource(std::shared_ptr<Ads::Integration::AdSandboxClient> sandbox)
        : _sandbox(std::move(sandbox)), _source(*_sandbox) {}
    std::optional<Ads::Shared::AdGapBatch> ReadPending(const std::string& stream) override {
        return _sandbox->ChildPid() != 0 ? _source.ReadPending(stream) : std::nullopt;
    }
    bool Acknowledge(const std::string& stream, const std::string& batchId) override {
        return _sandbox->ChildPid() != 0 && _source.Acknowledge(stream, batchId);
    }
    Ads::Shared::AdRuntimeEnvironment ReadEnvironment() override { return _source.ReadEnvironment(); }

private:
    std::shared_ptr<Ads::Integration::AdSandboxClient> _sandbox;
    Ads::Integration::AdSandboxGapSource _source;
};

}  // namespace

void GameLobby::ConfigureHomeCoupons() {
    if (_controller == nullptr || !_roomComposition) return;
    App::Controller::ZadEziHomeCouponServices services;
    const std::weak_ptr<GameRoomComposition> composition = _roomComposition;
    services.CreateLobbyCoupons = [composition](Features::Personal::Storage::PersonalProgressStore& store)
        -> std::unique_ptr<App::Controller::LobbyCouponRewards> {
        const auto tables = composition.lock();
        return tables ? tables->CreateLobbyCoupons(store) : nullptr;
    };
    services.LobbyWardrobeRules = [composition]() -> std::shared_ptr<const Features::Personal::Shared::WardrobeRules> {
        const auto tables = composition.lock();
        return tables ? tables->LobbyWardrobeRules() : nullptr;
    };
    // The milestones' outfit art from the store's wardrobe catalog (no thumbnails are packaged: empty for each).
    services.OutfitThumbnail = [composition](const std::string& outfit) {
        const auto tables = composition.lock();
        if (!tables) return std::string();
        for (const auto& entry : tables->LobbyWardrobeVisuals()) {
            if (entry.Id == outfit) return entry.Thumbnail;
        }
        return std::string();
    };
    // The home video through an advert process of the lobby's own (none beside the game: no adverts).
    const auto program = Session::StoreRoom::AdSandboxBesideExecutable();
    std::string refusal;
    const auto folders = App::Profile::ResolveProfile(_accountName, refusal);
    const auto directory = program.empty() ? std::filesystem::path() : LobbyAdFolder(folders ? folders->Root : "");
    if (!directory.empty()) {
        std::error_code made;
        std::filesystem::create_directories(directory, made);
        auto sandbox = std::make_shared<Ads::Integration::AdSandboxClient>(program.string(), directory.string(),
                                                                           "verify", GameStoreUi::AdvertMilliseconds);
        services.Receipts = sandbox;
        // The advert process's gap records reach the analytics journal through the controller's one pump.
        _controller->ServiceSources().CreateAdGapSource =
            [sandbox]() -> std::unique_ptr<Ads::Integration::IAdGapEventSource> {
            return std::make_unique<LobbyAdGapSource>(sandbox);
        };
        // The panel's opening readies the game's input for an advert, as the advert process asks.
        services.PrepareGameInput = [sandbox] {
            Ads::Integration::RewardedAdContinuity::PrepareGameInput(*sandbox, [](const std::string& warning) {
                std::fprintf(stderr, "pellowick-game: lobby: %s\n", warning.c_str());
            });
        };
        services.CreateHomeVideo = [this, sandbox, composition](
                                       App::Controller::ZadEziHomeCouponServices::ReceiptContext context)
            -> std::unique_ptr<Ads::Integration::IRewardedVideo> {
            const auto tables = composition.lock();
            if (!tables) return nullptr;
            Ads::Integration::RewardedVideoOptions options;
            // The advert settings the store's tables offer the lobby, registered as every store's adverts are.
            options.Settings = tables->LobbyAdsSettings();
            options.Registration = Session::StoreRoom::StoreRoomAdRegistration();
            options.HasMultiplayerRoom = false;
            options.ProcessApi = sandbox;
            options.InternetReachable = [] { return true; };  // the stand-in runs on this machine
            options.ReceiptContext = std::move(context);
            // Drawn over the lobby while it plays.
            return std::make_unique<Ads::UI::OverlaidRewardedVideo>(
                std::make_unique<Ads::Integration::IsolatedMediationRewardedVideo>(std::move(options)), sandbox, _root);
        };
    }
    // The welfare panel on the lobby's UI root; one adapter per panel for as long as the panel lives.
    services.ShowWelfare = [this]() -> std::shared_ptr<App::Controller::IHomeCouponPanel> {
        if (_root == nullptr) return nullptr;
        auto& view = _root->Show<Ads::UI::CouponWelfareView>();
        if (!_homeWelfare || _homeWelfareView.Get() != &view) {
            _homeWelfare = std::make_shared<App::Controller::HomeCouponWelfarePanel>(view);
            _homeWelfareView = &view;
        }
        return _homeWelfare;
    };
    _controller->HomeCoupons().Configure(std::move(services));
    std::printf("pellowick-game: lobby: home coupons over the rooms' tables, adverts %s\n",
                directory.empty() ? "unavailable" : "over the lobby's advert process");
    std::fflush(stdout);
}

bool GameLobby::TransitionShown() const {
    App::LobbyView::LobbyTransitionView* view = nullptr;
    return _root != nullptr && _root->TryGet(view) && view->IsOpen();
}

}  // namespace Quorvane::Pellowick::Apps::Game
