// The ZadEzi bundle over the scripted kit: built without client settings with the kit options failing at first
// use, the platform's pacing, independent profile services, the cloud factories' one queue and uploads folder,
// redirected upload folders refused, and platform refusals reaching the store slots with their code.

#include "app/services/game_online_platform_factory.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/foundation/error_message_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "online/kit/scripted_kit.hpp"

namespace Quorvane::Pellowick::App::Services {
namespace {

using Foundation::Testing::MessageOf;
using Foundation::Threading::Task;
using Networking::Kit::Testing::KitCall;
using Networking::Kit::Testing::ScriptedKit;

// Written out here and not taken from the factory's constant, so a changed message fails these
// tests.
constexpr const char* Unavailable = "ZadEzi configuration is unavailable.";
// Both the kit's current account and the owner handed to the cloud factories and profile calls.
constexpr const char* Owner = "owner-1";

// An id and a token are enough for the settings to yield runtime options.
ZadEziClientSettings Settings() {
    ZadEziClientSettings settings;
    settings.ClientId = "client";
    settings.ClientToken = "token";
    return settings;
}

// The scripted kit behind the factory, a dispatcher on a hand-driven clock and a persistent data folder.
struct ServicesWorld {
    // In seconds, moved only by Advance. The dispatcher's clock reads it through `this`, so a
    // world must stay where it was built, and Now is declared before the dispatcher that uses it.
    double Now = 0.0;
    Foundation::Threading::Dispatcher Dispatcher{[this] { return Now; }};
    // Built over Dispatcher and so declared after it, which also makes it go first.
    Foundation::Threading::Dispatcher::Scope Scope{Dispatcher};
    std::shared_ptr<ScriptedKit> Kit = std::make_shared<ScriptedKit>();
    Persistence::Testing::ScratchDirectory Scratch;
    std::vector<std::string> Warnings;

    ServicesWorld() { Kit->SetCurrentAccount(Networking::Kit::Testing::MakeAccount(Owner)); }

    GameOnlinePlatformEnvironment Environment(std::filesystem::path root = {}) {
        GameOnlinePlatformEnvironment environment;
        // An empty root stands for the scratch folder; the redirection test passes its own.
        environment.PersistentDataDirectory = root.empty() ? Scratch.Path() : root;
        environment.Dispatcher = &Dispatcher;
        // Every bundle made from one world shares this kit, so its call counts add up across
        // bundles. The empty detach function takes the path on which KitRuntime skips the call.
        environment.ConnectKit = [kit = Kit] { return GamePlatformKit{kit->Services(), kit, {}}; };
        // Writes into this world, so the world must outlive the bundle; each test declares it
        // first.
        environment.Warn = [this](const std::string& line) { Warnings.push_back(line); };
        return environment;
    }
    // Flushing the kit may post work to the dispatcher, and that work may call the kit again, so
    // the two alternate until a round runs nothing. The limit of 1000 rounds ends the loop when
    // work keeps posting more; it then returns without an error.
    void Drain() {
        for (int round = 0; round < 1000; ++round) {
            Kit->Flush();
            if (Dispatcher.RunPending() == 0) return;
        }
    }
    // The first drain lets work already due run, and set its timers, at the old time; the second
    // runs what the move made due. From 0, Advance(2.0) leaves Now at 2.
    void Advance(double seconds) {
        Drain();
        Now += seconds;
        Drain();
    }
    // Gives "pending" for a task still open after a drain, the message for a faulted one and an
    // empty string for other completed tasks, so comparing with "" also proves that the task
    // finished. It does not move the clock.
    template <class T>
    std::string FailureOf(const Task<T>& task) {
        Drain();
        if (!task.IsCompleted()) return "pending";
        return task.IsFaulted() ? Foundation::ErrorMessage(task.Error()) : "";
    }
};

// Failures arrive in two ways here: logout and the update check return faulted tasks, read by
// FailureOf, while the leaderboard factory, the gift id and the runtime options throw at the call,
// caught by MessageOf.
TEST(GameOnlinePlatformFactory, WithoutClientSettingsTheBundleIsBuiltAndKitOptionsFailAtFirstUse) {
    ServicesWorld world;
    const auto services = GameOnlinePlatformFactory::Create(nullptr, nullptr, world.Environment());
    EXPECT_EQ(services.DisplayName(), "ZadEzi");
    EXPECT_EQ(services.FriendsUnavailableMessage(), "请在手机版查看好友房间；双方需授权 ZadEzi 好友信息。");
    EXPECT_EQ(services.EmptyFriendsMessage(), "暂无可加入的好友房间\n双方需授权好友信息，且房主已选择「好友」");
    EXPECT_FALSE(services.Saves().RequiresSelectedStore());
    const auto capabilities = services.Platform()->Capabilities();
    EXPECT_TRUE(capabilities.SupportsAccountLogout && capabilities.SupportsLeaderboards &&
                capabilities.SupportsCloudSave && capabilities.SupportsSocialProfiles &&
                capabilities.SupportsFriendsDirectory && capabilities.SupportsInvitations);
    ASSERT_TRUE(services.Account() && services.PlayAccess() && services.CloudQueue() && services.CreateCloud() &&
                services.CreatePersonalCloud() && services.CreateLeaderboards() && services.CreateSocialProfiles() &&
                services.CheckStartupUpdate() && services.GiftClientId());
    EXPECT_FALSE(services.RedeemGift());  // no web client in this environment

    EXPECT_EQ(world.FailureOf(services.Account()->LogoutAsync({})), Unavailable);
    // The first pair of parentheses fetches the stored factory, the second runs it.
    EXPECT_EQ(MessageOf([&] { services.CreateLeaderboards()(); }), Unavailable);
    EXPECT_EQ(world.FailureOf(services.CheckStartupUpdate()({})), Unavailable);
    EXPECT_EQ(MessageOf([&] { services.GiftClientId()(); }), Unavailable);
    EXPECT_EQ(MessageOf([&] { services.Platform()->CreateRuntimeOptions(false, false); }), Unavailable);
    // Zero calls show that the options failed before the kit was asked to do anything.
    EXPECT_EQ(world.Kit->Calls(KitCall::Initialize), 0);
    EXPECT_EQ(world.Kit->Calls(KitCall::Logout), 0);
    // Without settings analytics stay in memory: events are taken.
    EXPECT_TRUE(services.Analytics()->Track("lobby_open", {}));
}

TEST(GameOnlinePlatformFactory, ThePlatformIsPacedAsTheTableSaysWithTheSettingsEphemeralRate) {
    const auto plain = GameOnlinePlatformFactory::ZadEziProfile(nullptr);
    const auto& limits = plain.TransportLimits();
    // Compares the whole set of limits, so a change to one value in the factory must be made here
    // too.
    EXPECT_EQ(limits,
              Networking::Transport::TransportLimits(4096, 4096, 30.0, 3.0, 8, 1024, 1048576, 256, 524288, 256));
    EXPECT_EQ(plain.EphemeralSendRateHz(), 10.0);
    EXPECT_EQ(plain.PlayerPoseSampleRateHz(), 0.0);
    EXPECT_EQ(plain.CommitBatchIntervalSeconds(), 0.2);
    Runtime::ProjectRuntimeSettings runtime;
    // 15 is exact as a float, so the comparison with the double 15.0 below can be an equality.
    runtime.SetEphemeralSendRateHz(15.0f);
    EXPECT_EQ(GameOnlinePlatformFactory::ZadEziProfile(&runtime).EphemeralSendRateHz(), 15.0);

    const auto steam = GameOnlinePlatformFactory::SteamProfile();
    EXPECT_EQ(steam.TransportLimits(),
              Networking::Transport::TransportLimits(2048, 2000, 200.0, 32.0, 32, 1024, 1048576, 256, 524288, 256));
    EXPECT_EQ(steam.EphemeralSendRateHz(), 20.0);
    EXPECT_EQ(steam.PlayerPoseSampleRateHz(), 20.0);
    EXPECT_EQ(steam.CommitBatchIntervalSeconds(), 0.05);
}

// Calls CreateSteam directly, since Create picks the platform at compile time and gives ZadEzi in
// this build.
TEST(GameOnlinePlatformFactory, TheDesktopStoresBundleHasItsTextsAndPolicyAndNoFurtherServices) {
    ServicesWorld world;
    const auto services = GameOnlinePlatformFactory::CreateSteam(nullptr, world.Environment());
    EXPECT_EQ(services.DisplayName(), "Steam");
    EXPECT_EQ(services.FriendsUnavailableMessage(), "好友房间暂不可用。");
    EXPECT_EQ(services.EmptyFriendsMessage(), "暂无可加入的好友房间");
    EXPECT_TRUE(services.Saves().RequiresSelectedStore());
    EXPECT_EQ(services.Platform()->Platform(), Networking::Platform::OnlinePlatform::Steam);
    // The chain is false only if each part is empty, so one service added to this bundle fails it.
    EXPECT_FALSE(services.Account() || services.PlayAccess() || services.CloudQueue() || services.CreateCloud() ||
                 services.CreatePersonalCloud() || services.CreateLeaderboards() || services.CreateSocialProfiles() ||
                 services.CheckStartupUpdate() || services.GiftClientId() || services.RedeemGift());
    // The store's client is not part of this build.
    EXPECT_ANY_THROW(services.Platform()->Start());
}

TEST(GameOnlinePlatformFactory, TwoProfileServicesAreIndependentAndTheAccountAndUpdateCheckUseTheSettings) {
    ServicesWorld world;
    const auto settings = Settings();
    const auto services = GameOnlinePlatformFactory::Create(&settings, nullptr, world.Environment());
    auto first = services.CreateSocialProfiles()();
    auto second = services.CreateSocialProfiles()();
    ASSERT_NE(first.get(), second.get());
    // Letters, digits, hyphen, underscore and equals sign pass as an identity; a space does not.
    EXPECT_TRUE(first->IsValidIdentity("Ab-3_x="));
    EXPECT_FALSE(first->IsValidIdentity("has space"));
    // Disposed before the second service is used, so state shared between the two would show in
    // the next call.
    first->Dispose();
    auto shown = second->ShowProfileAsync(Owner, "target-9", [] { return true; });
    world.Drain();
    ASSERT_TRUE(shown.IsCompletedSuccessfully()) << Foundation::ErrorMessage(shown.Error());
    // The result is a message for the player, and an empty optional means there is nothing to
    // tell.
    EXPECT_EQ(shown.Result(), std::nullopt);
    EXPECT_EQ(world.Kit->ShownProfiles(), std::vector<std::string>{"target-9"});
    // The disposed service still completes its task, with a closing message as the result and not
    // as a fault.
    auto refused = first->ShowProfileAsync(Owner, "target-9", [] { return true; });
    world.Drain();
    EXPECT_EQ(refused.Result(), std::optional<std::string>("好友服务已关闭。"));

    // The id comes from Settings() through the provider that threw in the test without settings.
    EXPECT_EQ(services.GiftClientId()(), "client");
    EXPECT_EQ(world.FailureOf(services.Account()->LogoutAsync({})), "");
    EXPECT_EQ(world.Kit->Calls(KitCall::Logout), 1);
    // An empty failure shows that the check completed; the call count below shows that it reached
    // the kit.
    EXPECT_EQ(world.FailureOf(services.CheckStartupUpdate()({})), "");
    EXPECT_EQ(world.Kit->Calls(KitCall::UpdateCheck), 1);
    EXPECT_TRUE(world.Warnings.empty());
    second->Dispose();
}

TEST(GameOnlinePlatformFactory, BothCloudFactoriesShareOneQueueAndUploadFromTheDirectorysUploadsFolder) {
    ServicesWorld world;
    const auto settings = Settings();
    const auto services = GameOnlinePlatformFactory::Create(&settings, nullptr, world.Environment());
    const auto slotsDirectory = world.Scratch.Path() / "accounts" / "a";
    const auto personalDirectory = world.Scratch.Path() / "accounts" / "b";
    auto slots = services.CreateCloud()(Owner, slotsDirectory);
    auto personal = services.CreatePersonalCloud()(Owner, personalDirectory);
    // An empty list of archives, so both listings succeed with nothing in them.
    world.Kit->SetArchives(std::vector<Networking::Kit::KitArchive>{});

    // A listing of one held while the other's waits at the bundle's queue.
    world.Kit->HangNext(KitCall::CloudList);
    // The hang set above applies to the next listing only, so this one must start first to be the
    // one held.
    auto held = slots->ListAsync();
    world.Drain();
    auto waiting = personal->ListAsync();
    world.Drain();
    // The held listing has left the queue for the kit, so only the personal one is counted. With a
    // queue for each factory nothing would be waiting.
    EXPECT_EQ(services.CloudQueue()->WaitingCount(), 1);
    EXPECT_FALSE(waiting.IsCompleted());
    // Ending the held call lets the queue pass on the second listing, and one drain completes
    // both.
    world.Kit->ReleaseHung(KitCall::CloudList);
    world.Drain();
    EXPECT_EQ(world.FailureOf(held), "");
    EXPECT_EQ(world.FailureOf(waiting), "");

    const std::vector<std::uint8_t> bytes{1, 2, 3};
    auto slotUpload = slots->UploadAsync("pellowick_persistent1_slot_1", "Day 2", bytes, std::nullopt);
    // Work timed within these two seconds runs before the next upload starts, so the paths below
    // come in a known order, slot first.
    world.Advance(2.0);
    auto personalUpload = personal->UploadAsync("owner_personal_v1", "", bytes, std::nullopt);
    world.Advance(2.0);
    EXPECT_EQ(world.FailureOf(slotUpload), "");
    EXPECT_EQ(world.FailureOf(personalUpload), "");
    const auto paths = world.Kit->UploadPaths();
    ASSERT_EQ(paths.size(), 2u);
    // The kit is given the folder as the caller named it, below the directory passed to each
    // factory.
    EXPECT_EQ(std::filesystem::path(paths[0]).parent_path(), slotsDirectory / "Uploads");
    EXPECT_EQ(std::filesystem::path(paths[1]).parent_path(), personalDirectory / "Uploads");
}

TEST(GameOnlinePlatformFactory, AnUploadsFolderRedirectedBelowTheRootIsRefusedAndALinkedRootIsNot) {
    ServicesWorld world;
    const auto real = world.Scratch.Path() / "real";
    const auto outside = world.Scratch.Path() / "outside";
    const auto linkedRoot = world.Scratch.Path() / "home";
    std::filesystem::create_directories(real / "account");
    std::filesystem::create_directories(outside);
    // `home` leads to `real`, and the Uploads folder in `real/account` leads on to `outside`,
    // which is not below either root.
    std::filesystem::create_directory_symlink(real, linkedRoot);
    std::filesystem::create_directory_symlink(outside, real / "account" / "Uploads");
    const auto settings = Settings();
    world.Kit->SetArchives(std::vector<Networking::Kit::KitArchive>{});
    const std::vector<std::uint8_t> bytes{4, 5};

    // Through `home` the folder is first rebased to real/account/Uploads, through `real` it is
    // already there; in both cases the link at its end remains and is refused.
    for (const auto& root : {linkedRoot, real}) {
        const auto services = GameOnlinePlatformFactory::Create(&settings, nullptr, world.Environment(root));
        auto slots = services.CreateCloud()(Owner, root / "account");
        auto personal = services.CreatePersonalCloud()(Owner, root / "account");
        // FailureOf drains without moving the clock, so the refusal has to come before any timed
        // wait.
        EXPECT_EQ(world.FailureOf(slots->UploadAsync("pellowick_persistent1_slot_1", "", bytes, std::nullopt)),
                  "Cloud upload folder must not be redirected.")
            << root;
        EXPECT_EQ(world.FailureOf(personal->UploadAsync("owner_personal_v1", "", bytes, std::nullopt)),
                  "Cloud upload folder must not be redirected.")
            << root;
    }
    // Four uploads were tried, two clouds under two roots, and none reached the kit or left a file
    // in `outside`.
    EXPECT_EQ(world.Kit->Calls(KitCall::CloudCreate), 0);
    EXPECT_TRUE(std::filesystem::is_empty(outside));

    // An ordinary folder under the linked root uploads.
    std::filesystem::create_directories(real / "other");
    // The root is still given through its link: home/other/Uploads becomes real/other/Uploads,
    // which has no link below the root and is accepted.
    const auto services = GameOnlinePlatformFactory::Create(&settings, nullptr, world.Environment(linkedRoot));
    auto slots = services.CreateCloud()(Owner, linkedRoot / "other");
    auto upload = slots->UploadAsync("pellowick_persistent1_slot_1", "", bytes, std::nullopt);
    world.Advance(2.0);
    EXPECT_EQ(world.FailureOf(upload), "");
    // The refused uploads added nothing to the count, so this single call is the accepted one.
    EXPECT_EQ(world.Kit->Calls(KitCall::CloudCreate), 1);
}

TEST(GameOnlinePlatformFactory, APlatformRefusalReachesTheStoreSlotsWithItsCode) {
    ServicesWorld world;
    const auto settings = Settings();
    const auto services = GameOnlinePlatformFactory::Create(&settings, nullptr, world.Environment());
    auto slots = services.CreateCloud()(Owner, world.Scratch.Path() / "account");
    // Set before the listing starts, because it applies to the next call of that kind.
    world.Kit->FailNext(KitCall::CloudList, 1234);
    auto listing = slots->ListAsync();
    world.Drain();
    ASSERT_TRUE(listing.IsFaulted());
    // The pointer is null when the error is of another type, so this checks that the kit's failure
    // arrives as the slots' own exception.
    const auto* refused = Foundation::ErrorAs<Slots::StoreCloudException>(listing.Error());
    ASSERT_NE(refused, nullptr) << Foundation::ErrorMessage(listing.Error());
    // The number given to the kit comes through unchanged.
    EXPECT_EQ(refused->Code(), std::optional<std::int32_t>(1234));
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Services
