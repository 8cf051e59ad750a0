// pellowick-ad-recovery-game-for-tests SANDBOX DIRECTORY CONTEXT MARKER
//
// A game-like process for the recovery tests: it spawns the ad sandbox, plays one coupon advert through the
// rewarded-video driver with the given receipt context and, once the reward is verified, writes
// "<sandbox pid>" to MARKER and waits to be killed without claiming anything.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "features/rewarded_ads/integration/ad_sandbox_client.hpp"
#include "features/rewarded_ads/integration/rewarded_video.hpp"

using namespace Quorvane::Pellowick::Features::RewardedAds;

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: pellowick-ad-recovery-game-for-tests SANDBOX DIRECTORY CONTEXT MARKER\n");
        return 2;
    }
    const std::string context = argv[3];
    auto sandbox = std::make_shared<Integration::AdSandboxClient>(argv[1], argv[2], "verify", 200);
    Integration::RewardedVideoOptions options;
    options.Settings = Integration::MediationSettings{1, "Pellowick", "k", 7, Integration::MediationPlacementKind::Test};
    options.Registration = {1, 100, 200};
    options.ProcessApi = sandbox;
    options.ReceiptContext = [&](const Shared::RewardedAdTicket&) { return std::optional(context); };
    Integration::IsolatedMediationRewardedVideo video(std::move(options));
    std::optional<bool> verified;
    if (!video.Show({}, [&](bool ok, const std::string&) { verified = ok; })) {
        return 3;
    }
    for (int i = 0; i < 500 && !verified; ++i) {
        video.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!verified || !*verified) {
        return 4;
    }
    {
        std::ofstream marker(std::string(argv[4]) + ".tmp");
        marker << sandbox->ChildPid() << "\n";
    }
    std::rename((std::string(argv[4]) + ".tmp").c_str(), argv[4]);
    std::this_thread::sleep_for(std::chrono::seconds(60));  // killed long before
    return 5;
}
