// Personal progress and the wardrobe over the real router: a guest uploads and imports a profile, labour,
// training and a guarded operation commit, the wardrobe equips and refuses with its texts, every device
// mirrors both, and a save and restore keep every profile.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "features/personal/client/personal_progress_replica.hpp"
#include "features/personal/client/wardrobe_replica.hpp"
#include "features/personal/server/personal_authority_for_tests.hpp"
#include "features/personal/server/wardrobe_authority.hpp"

namespace Quorvane::Pellowick::Features::Personal::Testing {
namespace {

namespace Entry = ::Quorvane::Pellowick::Client::Entry;
namespace Replication = ::Quorvane::Pellowick::Client::Replication;
using Shared::WardrobeWire;

constexpr double Frame = 1.0 / 60.0;

// Two of the items are owned from the start and the two outfits are not, so the test can get one
// equip accepted and another refused.
std::shared_ptr<const Shared::WardrobeRules> RoomWardrobe() {
    std::vector<DataTables::WardrobeItemData> rows;
    for (const auto& [id, category, owned] : std::vector<std::tuple<std::string, int, bool>>{
             {"player-beggar", 0, true}, {"headwear-none", 2, true}, {"outfit-chef", 1, false}, {"outfit-nurse", 1, false}}) {
        // Category and ownership are assigned after the helper returns, so the table above decides
        // both, whatever the helper filled in.
        auto row = Outfit(id, category == 1);
        row.Category = category;
        row.DefaultOwned = owned;
        rows.push_back(row);
    }
    return std::make_shared<const Shared::WardrobeRules>(rows);
}

// One player's runtime with the two replicas it feeds. Callbacks hold references to a device for
// as long as its runtime lives, so its address must stay fixed.
struct Device {
    std::string Name;
    std::shared_ptr<Client::PersonalProgressReplica> Personal = std::make_shared<Client::PersonalProgressReplica>();
    std::shared_ptr<Client::WardrobeReplica> Wardrobe = std::make_shared<Client::WardrobeReplica>();
    // Empty until StartHost or JoinGuest emplaces it. Ready and Start dereference it without a
    // check, so neither may run earlier.
    std::optional<Runtime::RuntimeComposition> Composition;
    // Grows by one for each completed command. Send compares its size before and after submitting
    // to find its answer.
    std::vector<Entry::ClientCommandResultNotification> Results;
    Foundation::Subscription Subscription;

    bool Ready() const {
        return Composition->Router()->SessionState() == Networking::Multiplayer::NetworkSessionState::Ready;
    }
};

class PersonalRouterRoom {
public:
    // Joins the two authorities in both directions: progress pushes wardrobe profiles into the
    // wardrobe, and the wardrobe asks progress whether a player is imported.
    PersonalRouterRoom() {
        Personal.ImportSession = [](const std::string& player) -> std::optional<std::string> {
            return "connection-" + player;
        };
        // Each profile passed here must carry a wardrobe, because it is dereferenced directly.
        Personal.SynchronizeProjections = [this](const std::vector<Shared::PersonalProgressProfile>& profiles,
                                                 const std::vector<std::string>& imported) {
            std::vector<Shared::PersonalWardrobeProfile> wardrobes;
            for (const auto& profile : profiles) {
                wardrobes.push_back(*profile.Wardrobe);
            }
            Wardrobe.SynchronizePersonalProfiles(wardrobes, imported);
        };
        // PlanRequest then refuses ImportPersonal, which leaves the synchronisation above as the
        // way a player enters the wardrobe's imported set.
        Wardrobe.DisableLegacyImport = true;
        Wardrobe.PersonalImportReady = [this](const std::string& player) { return Personal.IsImported(player); };
    }

    // Returns void because the fatal ASSERT macros need it. JoinGuest returns a reference and so
    // has to use EXPECT_TRUE.
    void StartHost() {
        auto options = std::make_shared<Runtime::RuntimeLaunchOptions>(
            Runtime::RuntimeLaunchOptions::CreateHost("host", "host-instance", "1.0.0", "1", "catalog-a"));
        auto& host = NewDevice("host");
        host.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateHost(
            options, Endpoint("host"),
            [this](Pellowick::Server::Entry::AuthorityServerEntry& server) {
                Personal.Register(server);
                Wardrobe.Register(server);
                server.Commands().RegisterHandler(Labor);
                // Wardrobe restore throws without a registered server or once a session is active,
                // so the hook has to run after Register and before Start.
                if (RestoreSaves) {
                    RestoreSaves();
                }
            },
            [&host](Replication::ClientReplicaRegistry& registry) { Register(host, registry); }, Bench.Clock()));
        Start(host);
        // Waits for both views, the router being ready and the server listing the host as a ready
        // peer, before gameplay is started.
        ASSERT_TRUE(StepUntil([&] {
            return host.Ready() && host.Composition->Server()->Peers().IsReady("host", options->ClientInstanceId);
        }));
        std::string reason;
        ASSERT_TRUE(host.Composition->Router()->TryStartGameplay("StorePrototype", reason)) << reason;
    }

    // Throws if StartHost has not created the device yet.
    Device& Host() { return *_devices.at("host"); }

    Device& JoinGuest(const std::string& name) {
        auto options = std::make_shared<Runtime::RuntimeLaunchOptions>();
        options->Topology = Runtime::RuntimeTopology::Guest;
        options->ClientInstanceId = name + "-instance";
        // These three values repeat what StartHost passes for the host. Change them in both places
        // together.
        options->BuildVersion = "1.0.0";
        options->AssetCatalogVersion = "1";
        options->AssetCatalogHash = "catalog-a";
        auto& guest = NewDevice(name);
        guest.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateGuest(
            options, Endpoint(name), [&guest](Replication::ClientReplicaRegistry& registry) { Register(guest, registry); },
            Bench.Clock()));
        Start(guest);
        guest.Composition->Router()->BeginGuestHandshake("host", "", 0);
        // Being ready is not enough here: the guest must also have seen gameplay start, since the
        // test submits commands straight away.
        EXPECT_TRUE(StepUntil([&] { return guest.Ready() && guest.Composition->Router()->ClientGameplayStarted(); }));
        return guest;
    }

    bool StepUntil(const std::function<bool()>& condition, double seconds = 20.0) {
        // Two seconds come to about 120 steps of 1/60. The added step makes up for a quotient that
        // truncates just below the whole number.
        return Bench.StepUntil(condition, static_cast<std::int32_t>(seconds / Frame) + 1);
    }

    // Submits from the device and steps until it is answered, then until every device caught up.
    Networking::Protocol::CommandResultMessage Send(Device& device, std::uint16_t type, std::uint16_t schema,
                                                    const std::string& payload) {
        // Taken before submitting, so an answer to an earlier command cannot be mistaken for this
        // one.
        const auto seen = device.Results.size();
        EXPECT_TRUE(device.Composition->Client()->TrySubmitIntent(Entry::ClientIntent{type, schema, payload}));
        StepUntil([&] { return device.Results.size() > seen; });
        // The wait above drops its result, so the size is checked again. This turns a timeout into
        // a test failure and keeps back() off a vector without a new entry.
        if (device.Results.size() <= seen) {
            ADD_FAILURE() << "no answer to command " << type;
            return {};
        }
        // Running out of time here is not a failure in itself; the expectations that follow a Send
        // have to catch a device that lags behind.
        StepUntil([&] { return CaughtUp(); }, 2.0);
        return device.Results.back().Result;
    }

    // Compares the whole wardrobe state on each device but not personal progress, which is why the
    // test waits separately for the guest's profile and coupon balance.
    bool CaughtUp() const {
        for (const auto& [name, device] : _devices) {
            if (!device->Wardrobe->IsReady() || device->Wardrobe->Snapshot() != Wardrobe.Capture()) {
                return false;
            }
        }
        return true;
    }

    // Both callbacks return constants, so each room gets the same answers however long the test
    // takes.
    Server::PersonalProgressAuthority Personal{TestCatalog(), HashOf("store"), [] { return 1; },
                                               [] { return std::int64_t{1'767'225'600'000}; }};
    Server::WardrobeAuthority Wardrobe{RoomWardrobe()};
    std::shared_ptr<LaborFeature> Labor = std::make_shared<LaborFeature>();
    // Runs on the host after registration, before the session starts.
    std::function<void()> RestoreSaves;

private:
    static void Register(Device& device, Replication::ClientReplicaRegistry& registry) {
        device.Personal->Register(registry);
        device.Wardrobe->Register(registry);
    }
    void Start(Device& device) {
        // Subscribed before the bench starts the runtime, so no result can arrive unseen. The
        // subscription is kept in the device it writes to.
        device.Subscription = device.Composition->Client()->CommandCompleted().Subscribe(
            [&device](const Entry::ClientCommandResultNotification& notification) { device.Results.push_back(notification); });
        Bench.AddKernel(device.Name, device.Composition->Kernel());
        // Runs again for each device that joins, at which point the host has already been started.
        Bench.StartAll();
    }
    // The map owns devices through pointers, so references handed out stay valid as more join. A
    // name used twice gives back the first device and drops the new one.
    Device& NewDevice(const std::string& name) {
        auto device = std::make_unique<Device>();
        device->Name = name;
        return *_devices.emplace(name, std::move(device)).first->second;
    }
    std::shared_ptr<Networking::Transport::IWireTransport> Endpoint(const std::string& name) {
        return Bench.DevelopmentNetwork()->CreateEndpoint(name, "network.development." + name,
                                                          Networking::Loopback::DevelopmentNetworkConditions::Direct());
    }

    // Declared before the bench, which stops and disposes the runtimes first.
    std::map<std::string, std::unique_ptr<Device>> _devices;

public:
    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Development, Frame};
};

using Networking::Protocol::CommandResultStatus;

// The steps depend on each other: import opens training and equipping, training and labour set the
// figures checked later, and the save is taken after all of them.
TEST(PersonalRouterRoomTest, AGuestsProgressAndWardrobeTravelTheRealRouter) {
    PersonalRouterRoom room;
    room.StartHost();
    auto& guest = room.JoinGuest("guest");

    // Upload in pieces, then import.
    auto profile = PersonalHost::ChefProfile("guest");
    // Must be the string that the ImportSession hook builds for this player.
    profile.SessionId = "connection-guest";
    const auto text = Shared::PersonalProgressCodec::Encode(profile);
    // The first 32 characters of the text's hash. The import below reuses them as its request id,
    // which ties it to these pieces.
    const auto uploadId = HashOf(text).substr(0, 32);
    const auto pieces = Shared::SplitTransferText(text);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Each piece carries the hash of the whole text, its own index and the total count. Send
        // waits for an answer, so the pieces go out in order.
        const Shared::PersonalProgressChunk chunk{uploadId, HashOf(text), pieces[i], static_cast<std::int32_t>(i),
                                                  static_cast<std::int32_t>(pieces.size())};
        const auto sent = room.Send(guest, PersonalProgressWire::Chunk, 4, RecordJson::Write(chunk));
        ASSERT_EQ(sent.Status, CommandResultStatus::Accepted) << sent.Reason;
    }
    Shared::PersonalProgressRequest import;
    import.RequestId = uploadId;
    import.SessionId = profile.SessionId;
    const auto imported = room.Send(guest, PersonalProgressWire::Import, 4, RecordJson::Write(import));
    ASSERT_EQ(imported.Status, CommandResultStatus::Accepted) << imported.Reason;
    ASSERT_TRUE(room.Personal.IsImported("guest"));
    EXPECT_TRUE(room.Wardrobe.HasImportedProfile("guest"));
    // Send waits for the wardrobe replicas only, so the personal replica needs its own wait before
    // it is read.
    ASSERT_TRUE(room.StepUntil([&] { return guest.Personal->Profile("guest").has_value(); }, 2.0));
    // Three coupons before training; the later wait for a balance of 2 shows that training spent
    // one.
    EXPECT_EQ(guest.Personal->Profile("guest")->Coupons->Balance, 3);

    // Coupon training, then labour reported on the host.
    Shared::PersonalProgressRequest train;
    train.RequestId = "train-1";
    train.OutfitId = "outfit-chef";
    train.SessionId = profile.SessionId;
    train.OperationSequence = 1;
    train.ExpectedRevision = 0;
    // Training brings the outfit to 20 on the authority, and the ten restocked units below then
    // bring it to 40.
    train.ExpectedExperience = 20;
    const auto trained = room.Send(guest, PersonalProgressWire::Train, 4, RecordJson::Write(train));
    ASSERT_EQ(trained.Status, CommandResultStatus::Accepted) << trained.Reason;
    EXPECT_EQ(room.Personal.Experience("guest", "outfit-chef"), 20);
    Labor::CareerLaborRecord work;
    work.ActorPlayerId = "guest";
    work.Kind = Labor::CareerActionKind::Restock;
    work.Units = 10;
    // The host submits this while the record names the guest as actor, so the experience must go
    // to the actor and not to the sender.
    const auto worked = room.Send(room.Host(), LaborCommand, 1, Shared::LaborJson(work));
    ASSERT_EQ(worked.Status, CommandResultStatus::Accepted) << worked.Reason;
    EXPECT_EQ(room.Personal.Experience("guest", "outfit-chef"), 40);
    ASSERT_TRUE(room.StepUntil([&] { return guest.Personal->Profile("guest")->Coupons->Balance == 2; }, 2.0));

    // The wardrobe equips, refuses with its texts, and replicates to every device.
    const auto wear = [](std::string item) {
        Shared::WardrobeRequest request;
        request.SessionId = "connection-guest";
        // Built before the move below empties the item. The refused equip and the purchase of the
        // same outfit therefore share one request id.
        request.RequestId = "wear-" + item;
        request.ItemId = std::move(item);
        return RecordJson::Write(request);
    };
    // Not owned by default, so this reaches the ownership check in PlanEquip. The purchase after
    // it is refused whatever the item is.
    const auto refused = room.Send(guest, WardrobeWire::Equip, 4, wear("outfit-nurse"));
    EXPECT_EQ(refused.Status, CommandResultStatus::Rejected);
    EXPECT_EQ(refused.Reason, "尚未拥有该服装");
    EXPECT_EQ(room.Send(guest, WardrobeWire::Buy, 4, wear("outfit-nurse")).Reason, "服装通过娃娃机抓取获得");
    const auto equipped = room.Send(guest, WardrobeWire::Equip, 4, wear("player-beggar"));
    ASSERT_EQ(equipped.Status, CommandResultStatus::Accepted) << equipped.Reason;
    EXPECT_EQ(room.Wardrobe.Capture().Look("guest").OutfitId, "player-beggar");
    for (auto* device : {&room.Host(), &guest}) {
        ASSERT_TRUE(room.StepUntil([&] { return device->Wardrobe->Snapshot().Look("guest").OutfitId == "player-beggar"; },
                                   2.0))
            << device->Name;
    }
    // The equip went through the wardrobe authority, yet the personal authority has to report the
    // same outfit.
    EXPECT_EQ(room.Personal.Outfit("guest"), "player-beggar");

    // A save and restore keep every profile.
    const auto personalSave = room.Personal.CaptureSavePayload();
    const auto wardrobeSave = room.Wardrobe.CaptureSavePayload();
    // Captured with no step since the saves, so payloads and expected states describe the same
    // moment.
    const auto personalState = room.Personal.Capture();
    const auto wardrobeState = room.Wardrobe.Capture();

    PersonalRouterRoom restored;
    // Captures locals by reference, which holds because StartHost calls it while they are still in
    // scope.
    restored.RestoreSaves = [&] {
        restored.Personal.Restore(Shared::ReadSaveJson(personalSave));
        Shared::WardrobeSave save;
        ASSERT_TRUE(RecordJson::TryReadObject(wardrobeSave, save));
        // The day and count matter only when there is no save, so the values given here do not
        // affect the result.
        restored.Wardrobe.Restore(save, 1, 0);
    };
    restored.StartHost();
    // Compared after the host has started gameplay, so the start itself must not alter the
    // restored state either.
    EXPECT_EQ(restored.Personal.Capture(), personalState);
    EXPECT_EQ(restored.Wardrobe.Capture(), wardrobeState);
    // The guest uploads nothing this time. Its profile and the balance of 2 can come only from the
    // restored save.
    auto& back = restored.JoinGuest("guest");
    ASSERT_TRUE(restored.StepUntil([&] { return back.Personal->Profile("guest").has_value(); }, 2.0));
    EXPECT_EQ(back.Personal->Profile("guest")->Coupons->Balance, 2);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Testing
