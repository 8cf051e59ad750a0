// The two save policies' paths and refusals, the ZadEzi policy's refusal of a redirected account directory, the
// bundle's required members, and the Wi-Fi multicast lock's life.

#include "app/services/game_save_policies.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/services/lan_wifi_reception.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/foundation/error_message_for_tests.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::App::Services {
namespace {

using Foundation::Testing::MessageOf;
using Persistence::Storage::SaveGeneration;

// H("alice") of the save generation.
const std::string AliceHash = SaveGeneration::IdentityHash("alice");

// Runs one table over both policies: each row names a policy, a root, an id and which of the two
// directories to ask for, then gives either the expected path or the refusal text.
TEST(GameSavePolicies, NameTheAccountAndWardrobeDirectoriesAndRefuseBlankIdentities) {
    Persistence::Testing::ScratchDirectory scratch;
    const auto root = scratch.Path();
    // The folder names are spelled out here and only the hash comes from SaveGeneration, so a
    // changed layout on disk fails the test instead of moving the expectation along with it.
    const auto generation = root / "Stores" / "Generations" / "persistent1";
    const ZadEziSavePolicy zadEzi;
    const SteamSavePolicy steam;
    struct Row {
        // Points at the policies declared above, which outlive the rows.
        const IGameSavePolicy* Policy;
        std::string Root;
        std::string Id;
        bool Wardrobe;
        std::filesystem::path Expected;  // empty when refused
        std::string Refusal;
    };
    const std::vector<Row> rows{
        {&zadEzi, root.string(), "alice", false, generation / "ZadEziAccounts" / AliceHash, ""},
        {&zadEzi, root.string(), "alice", true, generation / "ZadEziAccounts" / AliceHash / "PersonalWardrobe", ""},
        {&steam, root.string(), "alice", false, generation / "SteamAccounts" / AliceHash, ""},
        {&steam, root.string(), "alice", true, generation / "SteamAccounts" / AliceHash / "PersonalWardrobe", ""},
        {&zadEzi, " ", "alice", false, {}, "Persistent root is required."},
        {&steam, "", "alice", true, {}, "Persistent root is required."},
        {&zadEzi, root.string(), " \t", true, {}, "Verified save identity is required."},
        {&steam, root.string(), "", false, {}, "Verified save identity is required."},
        // The root is checked before the identity.
        {&zadEzi, "", "", false, {}, "Persistent root is required."},
    };
    for (const auto& row : rows) {
        // Wrapped in a lambda so that the same call can be compared directly or run inside
        // MessageOf, which needs to see it throw.
        const auto call = [&] {
            return row.Wardrobe ? row.Policy->PersonalWardrobeDirectory(row.Root, row.Id)
                                : row.Policy->AccountDirectory(row.Root, row.Id);
        };
        const auto label = row.Root + "|" + row.Id + (row.Wardrobe ? "|wardrobe" : "");
        // An empty Refusal marks a row that must succeed; Expected is not read for the others.
        if (row.Refusal.empty()) {
            EXPECT_EQ(call(), row.Expected) << label;
        } else {
            EXPECT_EQ(MessageOf([&] { call(); }), row.Refusal) << label;
        }
    }
    EXPECT_FALSE(zadEzi.RequiresSelectedStore());
    EXPECT_TRUE(steam.RequiresSelectedStore());
    // Naming a directory creates nothing.
    EXPECT_FALSE(std::filesystem::exists(root / "Stores"));
}

// Covers the legacy scope's slot id, directory and blank-id refusal for ZadEzi, and its absence
// for Steam.
TEST(GameSavePolicies, OnlyZadEziHasTheEarlierPerPlayerStoreSave) {
    Persistence::Testing::ScratchDirectory scratch;
    const auto legacy = ZadEziSavePolicy().LegacyPlayerScope(scratch.Path(), "player-7");
    // Has to stop the test on failure, because the next lines dereference the optional.
    ASSERT_TRUE(legacy.has_value());
    EXPECT_EQ(legacy->SlotId(), "store");
    // The legacy save sits in ZadEziDirectory, named by a different helper from the
    // AccountDirectory that current saves use.
    EXPECT_EQ(legacy->DirectoryPath(), SaveGeneration::ZadEziDirectory(scratch.Path(), "player-7"));
    EXPECT_EQ(MessageOf([&] { ZadEziSavePolicy().LegacyPlayerScope(scratch.Path(), " "); }),
              "A verified local player identity is required.");
    EXPECT_FALSE(SteamSavePolicy().LegacyPlayerScope(scratch.Path(), "player-7").has_value());
}

// Sets up home as a link to real, then an account directory that is a link to outside, to tell a
// linked root, which is accepted, from a link below it, which is refused.
TEST(GameSavePolicies, ZadEziRefusesALinkBelowTheRootButNotALinkedRoot) {
    Persistence::Testing::ScratchDirectory scratch;
    const auto real = scratch.Path() / "real";
    const auto outside = scratch.Path() / "outside";
    std::filesystem::create_directories(real);
    // With this folder in place, the wardrobe path under the linked account ends in a real
    // directory, so its refusal must come from the linked parent and not from the last component.
    std::filesystem::create_directories(outside / "PersonalWardrobe");
    const auto linkedRoot = scratch.Path() / "home";
    std::filesystem::create_directory_symlink(real, linkedRoot);
    const ZadEziSavePolicy policy;

    // A root reached through a link (a linked home folder) is fine, and the path is named through it.
    const auto account = policy.AccountDirectory(linkedRoot, "alice");
    // The result keeps home in it; returning the resolved form under real would fail here.
    EXPECT_EQ(account, SaveGeneration::AccountDirectory(linkedRoot, "alice"));

    // The account directory itself a link to elsewhere: refused through either form of the root.
    std::filesystem::create_directories(account.parent_path());
    // The path goes through home, so the link is created physically under real. That is why both
    // roots in the loop below meet the same link.
    std::filesystem::create_directory_symlink(outside, account);
    for (const auto& root : {linkedRoot, real}) {
        EXPECT_EQ(MessageOf([&] { policy.AccountDirectory(root, "alice"); }),
                  "Account save directory must not be redirected.")
            << root;
        EXPECT_EQ(MessageOf([&] { policy.PersonalWardrobeDirectory(root, "alice"); }),
                  "Account save directory must not be redirected.")
            << root;
    }
    // Another account is not affected; the desktop store's policy only names paths.
    EXPECT_NO_THROW(policy.AccountDirectory(linkedRoot, "bob"));
    EXPECT_EQ(SteamSavePolicy().AccountDirectory(linkedRoot, "alice"),
              SaveGeneration::SteamAccountDirectory(linkedRoot, "alice"));
}

// Complements the test above: here the account directory is real and only the folder inside it is
// a link.
TEST(GameSavePolicies, TheWardrobeFolderItselfMayNotBeALink) {
    Persistence::Testing::ScratchDirectory scratch;
    const ZadEziSavePolicy policy;
    const auto account = policy.AccountDirectory(scratch.Path(), "alice");
    // Naming the directory did not create it, and the link below needs an existing parent.
    std::filesystem::create_directories(account);
    std::filesystem::create_directories(scratch.Path() / "elsewhere");
    std::filesystem::create_directory_symlink(scratch.Path() / "elsewhere", account / "PersonalWardrobe");
    // The account lookup checks the path down to the account directory and not its children, so
    // the linked wardrobe folder does not affect it.
    EXPECT_NO_THROW(policy.AccountDirectory(scratch.Path(), "alice"));
    EXPECT_EQ(MessageOf([&] { policy.PersonalWardrobeDirectory(scratch.Path(), "alice"); }),
              "Account save directory must not be redirected.");
}

// --- the bundle ---

class NoPlatform final : public Networking::Platform::IOnlinePlatformService {
public:
    // The bundle's constructor only tests the platform pointer for null, so this double has to
    // satisfy the interface and little more.
    NoPlatform() : _profile(Networking::Transport::TransportLimits(), 10.0, 0.0, 0.2) {}
    Networking::Platform::OnlinePlatform Platform() const override {
        return Networking::Platform::OnlinePlatform::ZadEzi;
    }
    Networking::Platform::OnlinePlatformCapabilities Capabilities() const override { return {}; }
    const Networking::Platform::OnlineRuntimeProfile& Profile() const override { return _profile; }
    void Start() override {}
    void Pump() override {}
    Networking::Platform::OnlineRuntimeOptions CreateRuntimeOptions(bool, bool) override {
        throw Foundation::InvalidOperationError("none");
    }
    std::unique_ptr<Networking::ZadEzi::IOnlineRoomFacade> CreateRoomFacade() override { return nullptr; }
    bool TryTakeInvitation(std::string&) override { return false; }
    std::string Invite(const std::string&) override { return "none"; }
    void Dispose() override {}

private:
    // Kept as a member because Profile() returns a reference, which must stay valid after the
    // call.
    Networking::Platform::OnlineRuntimeProfile _profile;
};

TEST(GameOnlineServicesBundle, RefusesAMissingPlatformOrSavePolicyAndMakesAnalyticsWhenGivenNone) {
    // Answers the name of the argument the constructor refused, or an empty string when
    // construction succeeds. Parts come in by value, so the caller's copy survives the move; any
    // other exception escapes and fails the test.
    const auto paramOf = [](GameOnlineServicesParts parts) -> std::string {
        try {
            GameOnlineServices services(std::move(parts));
        } catch (const Foundation::ArgumentNullError& error) {
            return error.ParamName();
        }
        return "";
    };
    // Each refused bundle lacks exactly one required part, so the reported name cannot depend on
    // the order of the constructor's checks.
    GameOnlineServicesParts missingPlatform;
    missingPlatform.Saves = std::make_shared<ZadEziSavePolicy>();
    EXPECT_EQ(paramOf(missingPlatform), "platform");
    GameOnlineServicesParts missingSaves;
    missingSaves.Platform = std::make_shared<NoPlatform>();
    EXPECT_EQ(paramOf(missingSaves), "saves");

    GameOnlineServicesParts parts;
    parts.Platform = std::make_shared<NoPlatform>();
    parts.Saves = std::make_shared<SteamSavePolicy>();
    GameOnlineServices services(std::move(parts));
    // Asserted, since the next check calls through this pointer.
    ASSERT_NE(services.Analytics(), nullptr);
    // A service with no backend refuses events and never raises.
    EXPECT_FALSE(services.Analytics()->Track("lobby_open", {}));
    EXPECT_TRUE(services.Saves().RequiresSelectedStore());
    // Only analytics gets a default: an omitted factory stays an empty function, which tests
    // false, and an omitted queue stays null. Callers have to test both before use.
    EXPECT_FALSE(services.CreateCloud());
    EXPECT_EQ(services.CloudQueue(), nullptr);
}

// --- the Wi-Fi multicast lock ---

struct LockLog {
    // The fakes write here by reference, so the counts can still be read after the lock and its
    // bridge are gone.
    int Acquired = 0;
    int Released = 0;
    int Freed = 0;
    // IsHeld answers this value whatever Acquire or Release did, so a row can have a lock that was
    // acquired and yet reports that it is not held.
    bool Held = true;
    bool FailAcquire = false;
    bool FailRelease = false;
};

// Counts only calls that succeed, because each failure switch throws before its counter moves.
// Freed is counted in the destructor, which shows that the owner really let the lock go.
class FakeLock final : public IMulticastLock {
public:
    explicit FakeLock(LockLog& log) : _log(log) {}
    ~FakeLock() override { ++_log.Freed; }
    // Fails the test if the lock is ever asked to count references.
    void SetReferenceCounted(bool counted) override { EXPECT_FALSE(counted); }
    void Acquire() override {
        if (_log.FailAcquire) throw MulticastBridgeError("java.lang.SecurityException");
        ++_log.Acquired;
    }
    bool IsHeld() override { return _log.Held; }
    void Release() override {
        if (_log.FailRelease) throw MulticastBridgeError("java.lang.RuntimeException");
        ++_log.Released;
    }

private:
    LockLog& _log;
};

// Hands out a FakeLock on the shared log, or throws before any lock exists, in which case even
// Freed stays 0.
class FakeBridge final : public IWifiMulticastBridge {
public:
    explicit FakeBridge(LockLog& log, bool noWifi = false) : _log(log), _noWifi(noWifi) {}
    std::unique_ptr<IMulticastLock> CreateMulticastLock(const std::string& tag) override {
        EXPECT_EQ(tag, "pellowick-lan");
        if (_noWifi) throw MulticastBridgeError("no wifi service");
        return std::make_unique<FakeLock>(_log);
    }

private:
    LockLog& _log;
    bool _noWifi;
};

// Drives one reception per row through construction, two Dispose calls and destruction, then
// compares the counts and warnings.
TEST(LanWifiReception, ReleasesAHeldLockOnceAndFreesItWhateverHappens) {
    struct Row {
        std::string Name;
        bool Held;
        bool FailAcquire;
        bool FailRelease;
        bool NoWifi;
        // Filled in the order Acquired, Released, Freed, so {1, 0, 1} means acquired, not
        // released, freed.
        LockLog Expected;  // Held and the failure switches unused
        std::vector<std::string> Warnings;
    };
    // In "release fails" Acquire counts 1, Release throws before counting and the destructor still
    // runs, giving {1, 0, 1} and one warning. In "acquire fails" the lock already exists when
    // Acquire throws, so it is freed all the same: {0, 0, 1}.
    const std::vector<Row> rows{
        {"held", true, false, false, false, {1, 1, 1}, {}},
        {"not held", false, false, false, false, {1, 0, 1}, {}},
        {"release fails", true, false, true, false, {1, 0, 1}, {LanWifiReception::ReleaseWarning}},
        {"acquire fails", false, true, false, false, {0, 0, 1}, {LanWifiReception::UnavailableWarning}},
        {"no wifi", true, false, false, true, {0, 0, 0}, {LanWifiReception::UnavailableWarning}},
    };
    for (const auto& row : rows) {
        LockLog log;
        log.Held = row.Held;
        log.FailAcquire = row.FailAcquire;
        log.FailRelease = row.FailRelease;
        FakeBridge bridge(log, row.NoWifi);
        // Declared outside the block below because the reception's callback writes to it by
        // reference.
        std::vector<std::string> warnings;
        {
            LanWifiReception reception(&bridge, [&](const std::string& line) { warnings.push_back(line); });
            // Follows from whether acquiring succeeded and not from IsHeld: the "not held" row
            // expects true here as well.
            EXPECT_EQ(reception.HasLock(), !row.FailAcquire && !row.NoWifi) << row.Name;
            reception.Dispose();
            // The second call must change nothing; another release would make the "held" row's
            // count 2, and another attempt in "release fails" would add a second warning.
            reception.Dispose();
            EXPECT_FALSE(reception.HasLock()) << row.Name;
        }
        // Read after the block, so anything the reception's destructor did is counted too.
        EXPECT_EQ(log.Acquired, row.Expected.Acquired) << row.Name;
        EXPECT_EQ(log.Released, row.Expected.Released) << row.Name;
        EXPECT_EQ(log.Freed, row.Expected.Freed) << row.Name;
        EXPECT_EQ(warnings, row.Warnings) << row.Name;
    }
    // No bridge (a desktop build): no lock, nothing said.
    std::vector<std::string> warnings;
    // A null bridge is a valid argument, unlike the "no wifi" row, where a bridge exists but fails
    // and a warning is due.
    LanWifiReception none(nullptr, [&](const std::string& line) { warnings.push_back(line); });
    EXPECT_FALSE(none.HasLock());
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Services
