/*
 * Connects a store session to its optional services: personal progress, analytics, gifts and
 * rewarded adverts, in that order. The constructor does all the wiring and skips what the settings
 * or folders don't allow; adverts come last because it returns early when their program or folder
 * is missing. The free functions choose folders, find the advert program and supply the
 * identifiers that the wiring uses. The advert client and the render interval are shared between
 * this object and the callbacks it hands out, and the destructor disposes of the video.
 */
#include "session/store_room/store_room_services.hpp"

#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "features/personal/shared/wire.hpp"
#include "features/rewarded_ads/integration/ad_sandbox_client.hpp"
#include "features/rewarded_ads/integration/rewarded_video.hpp"
#include "features/rewarded_ads/shared/ad_recovery_receipt.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_room/store_room_gifts.hpp"
#include "session/store_day/wiring/analytics/analytics_wiring.hpp"
#include "session/store_day/wiring/gifts/gifts_wiring.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

namespace Ads = Features::RewardedAds;

// The stand-in advert network's registration: the game's media, a test space apart from the production and the
// reserved ones.
constexpr Ads::Integration::MediationRegistration Registration{1, 100, 200};

// The media id is taken from Registration, so the settings and the registration can't disagree
// about it.
Ads::Integration::MediationSettings StandInMediation() {
    return {Registration.ExpectedMediaId, "Pellowick", "local-sandbox", 7,
            Ads::Integration::MediationPlacementKind::Test};
}

// Tells whether an id can be used as a folder name as it stands. Only ASCII letters, digits, '-',
// '_' and '.' pass, so a/b is refused for its slash; "." and ".." are refused because they name
// other folders.
bool SafeName(std::string_view id) {
    if (id.empty() || id == "." || id == "..") {
        return false;
    }
    for (const char c : id) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        if (!plain) {
            return false;
        }
    }
    return true;
}

// The regular file check is needed because a directory can have execute permission too. With the
// error_code overload a path that can't be examined gives false instead of an exception.
bool IsProgram(const std::filesystem::path& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// The advert process's folder: the one given, else <personal>/ads, else (too long for the socket's address, or no
// personal folder) a new one under the temporary directory.
std::filesystem::path AdFolder(const StoreRoomServiceSettings& settings, const std::filesystem::path& personal) {
    if (!settings.AdDirectory.empty()) {
        return settings.AdDirectory;
    }
    // A socket address holds a limited path, 108 bytes on Linux. The file name takes 14 with its
    // terminator, leaving 94, and the strict comparison below accepts folders of up to 93
    // characters.
    constexpr std::size_t socketRoom = sizeof(sockaddr_un::sun_path) - sizeof("/sandbox.sock");
    if (!personal.empty() && (personal / "ads").string().size() < socketRoom) {
        return personal / "ads";
    }
    // mkdtemp creates the folder and overwrites the six X characters in place, so afterwards the
    // string holds the real path. On failure the empty path tells the constructor to go without
    // adverts.
    std::string pattern = (std::filesystem::temp_directory_path() / "pellowick-ads-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

}  // namespace

std::filesystem::path PersonalFolderOf(const std::filesystem::path& saveDirectory, std::string_view playerId) {
    if (SafeName(playerId)) {
        return saveDirectory / "personal" / std::string(playerId);
    }
    // An id that can't be a folder name is written as the hex of its bytes: a/b becomes id-612f62.
    std::string name = "id-";
    // Read as unsigned so that a byte above 127 stays two digits; a negative char would widen to
    // eight and be cut off by the buffer, which has room for two and the terminator.
    for (const unsigned char c : playerId) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(c));
        name += hex;
    }
    return saveDirectory / "personal" / name;
}

Ads::Integration::MediationSettings StoreRoomAdSettings() { return StandInMediation(); }

Ads::Integration::MediationRegistration StoreRoomAdRegistration() { return Registration; }

std::filesystem::path AdSandboxBesideExecutable() {
    std::error_code error;
    // The link gives the running program's real location, whatever the working directory is. If it
    // can't be read, the empty result later counts as no advert program.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    // Installed, the programs share a folder; in a build tree each has its own under apps/.
    for (const auto& beside : {self.parent_path() / "pellowick-ad-sandbox",
                               self.parent_path().parent_path() / "ad-sandbox" / "pellowick-ad-sandbox"}) {
        // The shared folder is tried first. For a program at /b/apps/store/store the second
        // candidate is /b/apps/ad-sandbox/pellowick-ad-sandbox.
        if (IsProgram(beside)) {
            return beside;
        }
    }
    return {};
}

std::string StoreRoomStoreKey(std::string_view owner, std::string_view slotId) {
    return Features::Personal::Shared::PersonalProgressWire::StoreKey("local", owner, slotId);
}

StoreRoomServices::StoreRoomServices(StoreDay::StoreDayRuntimeSession& store, const StoreRoomServiceSettings& settings,
                                     const std::filesystem::path& personal,
                                     std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection,
                                     const std::string& storeKey, std::string_view slotId) {
    auto& progress = store.PersonalProgress();
    // Without a personal folder, personal progress is left unconfigured and the protection is not
    // used.
    if (!personal.empty()) {
        std::filesystem::create_directories(personal);
        progress.ConfigurePersonalDirectory(personal, std::move(protection));
        progress.ConfigureCareerStoreKey(storeKey);
    }
    // With analytics off the id stays unset. With it on, an id from the settings wins over the
    // slot's.
    std::optional<std::string> storeId;
    if (settings.Analytics) storeId = settings.AnalyticsStoreId ? *settings.AnalyticsStoreId : std::string(slotId);
    store.Analytics().ConfigureAnalytics(settings.Analytics, std::move(storeId));
    // Gifts need all of these together: an origin that LocalGiftServiceOrigin accepts, a personal
    // folder, a client id and a key. If one is missing, gifts are not configured.
    if (const auto origin = LocalGiftServiceOrigin(settings.GiftService);
        origin && !personal.empty() && !settings.GiftClientId.empty() && !settings.GiftServiceKey.empty()) {
        _gifts = std::make_shared<StoreRoomGifts>(store, *origin, settings.GiftClientId, settings.GiftServiceKey);
        // The client id is copied into the callback, which may be called after the settings object
        // is gone.
        store.Gifts().ConfigureGifts([id = settings.GiftClientId] { return id; });
        store.Gifts().ConfigureAccountGifts(_gifts);
    }
    if (!IsProgram(settings.AdSandbox)) {
        return;  // the earn button says adverts are unavailable
    }
    _adDirectory = AdFolder(settings, personal);
    if (_adDirectory.empty()) {
        return;
    }
    // AdFolder only names the folder in its first two cases, so it may still have to be created;
    // for the temporary one this changes nothing.
    std::filesystem::create_directories(_adDirectory);
    _sandbox = std::make_shared<Ads::Integration::AdSandboxClient>(settings.AdSandbox.string(), _adDirectory.string(),
                                                                   "verify", settings.AdVideoMilliseconds);
    Ads::Integration::RewardedVideoOptions options;
    options.Settings = StandInMediation();
    options.Registration = Registration;
    options.HasMultiplayerRoom = true;
    options.ProcessApi = _sandbox;
    options.InternetReachable = [] { return true; };  // the stand-in runs on this machine
    // The continuity factory holds this plain pointer, so the client must outlive any use of the
    // factory; _sandbox keeps it alive while this object exists.
    auto* sandbox = _sandbox.get();
    options.ContinuityFactory = [sandbox] { return Ads::Integration::RewardedAdContinuity::Create(*sandbox, true); };
    // The lease's getter and setter work on the same render interval through this copied pointer,
    // so what one writes the other reads.
    auto interval = _renderInterval;
    options.RenderingLeaseFactory = [interval] {
        return std::make_unique<Ads::Integration::RewardedAdRenderingLease>(
            [interval] { return *interval; }, [interval](std::int32_t value) { *interval = value; },
            [] { return 60; }, [] { return 60.0; });
    };
    // The receipt names this player, store and account, so a reward a lost round left behind is claimed here only;
    // each round's end and gap events go to the store's telemetry.
    store.RewardedAds().ConnectRewardedVideo(options);
    // The options are moved away here, so ConnectRewardedVideo has to come before this and nothing
    // may read them afterwards.
    _video = std::make_shared<Ads::Integration::IsolatedMediationRewardedVideo>(std::move(options));
    store.RewardedAds().ConfigureRewardedVideo(_video);
    store.RewardedAds().ConfigureAdRewardReceipts(_sandbox);
    // This callback holds a share of the client and so keeps it alive on its own.
    store.RewardedAds().ConfigureAdRoomTimeout(
        [client = _sandbox] { return Ads::Integration::RewardedAdContinuity::ConsumeRoomTimeout(*client); });
}

StoreRoomServices::~StoreRoomServices() {
    // The video is null when the constructor returned early. It is disposed of explicitly because
    // the store was handed the same shared pointer, so dropping this one need not end it.
    if (_video) {
        _video->Dispose();
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
