/*
 * Lets a test play a whole room frame by frame in one process. StartHost comes first, then
 * JoinGuest for each guest, and both step the bench until the device can play. Send submits a
 * command on one device; the answer comes back through the subscription made in Bind and is read
 * from that device's results. The authorities ask for names, presence, identity checks and time
 * through callbacks, so a test changes what the host sees by assigning the public fields. The
 * order in which members are declared matters, both for building and for destroying the room.
 */
#pragma once

// A host and guests on one development network of the in-process bench. The host runs the room player, chat
// and store appearance authorities (the appearance's management check is the room players' CanManage) and a
// stand-in feature whose command 4000 publishes event 4001 with a room operation notice; every device mirrors
// chat, room players and appearance and records its command results. "host" is the room's host.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/testing/bench_room_for_tests.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"
#include "features/player/shared/player_display_name.hpp"
#include "features/social/client/chat_replica.hpp"
#include "features/social/client/room_player_replica.hpp"
#include "features/social/client/store_appearance_replica.hpp"
#include "features/social/server/chat_authority.hpp"
#include "features/social/server/room_player_authority.hpp"
#include "features/social/server/store_appearance_authority.hpp"

namespace Quorvane::Pellowick::Features::Social::Testing {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;
namespace Replication = ::Quorvane::Pellowick::Client::Replication;
namespace Entry = ::Quorvane::Pellowick::Client::Entry;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;

// A management action of another feature, reported with a notice.
class NoticedFeature final : public Commands::IAuthorityCommandHandler, public Replication::IClientDomainEventApplier {
public:
    static constexpr std::uint16_t Command = 4000;
    static constexpr std::uint16_t Event = 4001;

    std::uint16_t CommandTypeId() const override { return Command; }
    std::uint16_t EventTypeId() const override { return Event; }
    std::uint16_t SchemaVersion() const override { return 1; }
    // Accepts whatever is sent: the plan holds one event 4001 with an empty JSON object, and
    // Append adds the notice built from the sender's id, the sender's name and the payload as
    // operation text. The sender is taken from the context and not from the payload.
    Commands::AuthorityCommandPlan Plan(const Commands::AuthorityCommandContext& context,
                                        std::string_view payload) override {
        const auto plan = Commands::AuthorityCommandPlan::Accept({}, {Protocol::DomainEventRecord{Event, 1, "{}"}});
        return RoomPlayers::Server::RoomOperationNotices::Append(plan, context.TrustedSenderPlayerId(),
                                                                Name ? Name(context.TrustedSenderPlayerId()) : "",
                                                                std::string(payload));
    }
    // Nothing to change on the client, so there is nothing to undo either. That is why a single
    // instance can serve as handler on the host and as applier on every device.
    Replication::UndoAction Apply(std::string_view) override { return [] {}; }

    // May be unset, in which case the notice gets an empty name; SocialRouterRoom fills it in its
    // constructor.
    std::function<std::string(std::string_view)> Name;
};

// What one player's machine holds. The replicas exist from the start because they are registered
// while the composition is being built; the composition itself is empty until then, and Router,
// Client and IsReady use it without a check.
struct SocialDevice {
    std::string Name;
    std::shared_ptr<Chat::Client::ChatReplica> Chat = Chat::Client::ChatReplica::Create();
    std::shared_ptr<RoomPlayers::Client::RoomPlayerReplica> Players = RoomPlayers::Client::RoomPlayerReplica::Create();
    std::shared_ptr<StoreManagement::Client::StoreAppearanceReplica> Appearance =
        StoreManagement::Client::StoreAppearanceReplica::Create();
    std::optional<Runtime::RuntimeComposition> Composition;
    std::vector<Entry::ClientCommandResultNotification> Results;
    // Declared last and so destroyed first: its callback writes to Results and it listens to a
    // client owned by Composition.
    Foundation::Subscription ResultSubscription;

    Networking::Multiplayer::MultiplayerSessionRouter& Router() const { return *Composition->Router(); }
    Entry::ClientEntry& Client() const { return *Composition->Client(); }
    bool IsReady() const {
        return Composition->Router()->SessionState() == Networking::Multiplayer::NetworkSessionState::Ready;
    }
};

// Many callbacks hold this object's address, so a room must stay where it was built.
class SocialRouterRoom {
public:
    static constexpr double FrameSeconds = 1.0 / 60.0;
    static constexpr const char* HostId = Runtime::Testing::BenchRoom::HostId;

    // `restore` runs on the host's appearance authority after registration, before the session starts.
    explicit SocialRouterRoom(std::function<void(StoreManagement::Server::StoreAppearanceAuthority&)> restore = {})
        : _restore(std::move(restore)) {
        Feature->Name = [this](std::string_view id) { return DisplayName(id); };
    }

    // Returns the name exactly as the test stored it, outer spaces included, and an empty string
    // for an unknown id.
    std::string DisplayName(std::string_view id) const {
        const auto found = Names.find(std::string(id));
        return found == Names.end() ? std::string() : found->second;
    }

    // Bind needs the client, so it follows the emplace, and the kernel must be on the bench before
    // StartAll. The registration callback keeps a reference to host, which relies on the device
    // staying at its address when guests are added later.
    void StartHost() {
        auto& host = _devices.Add(HostId);
        host.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateHost(
            Runtime::Testing::BenchRoom::HostOptions(), Runtime::Testing::BenchRoom::Endpoint(Bench, HostId),
            [this](Pellowick::Server::Entry::AuthorityServerEntry& server) {
                Players.Register(&server);
                Chat.Register(&server);
                Appearance.Register(&server);
                server.Commands().RegisterHandler(Feature);
                // The authority must already be registered and the session not yet running: a
                // Restore after the start throws.
                if (_restore) {
                    _restore(Appearance);
                }
            },
            [this, &host](Replication::ClientReplicaRegistry& registry) { Register(host, registry); }, Bench.Clock()));
        Bind(host);
        Bench.AddKernel(HostId, host.Composition->Kernel());
        Bench.StartAll();
        // Frames of the start go through this room's StepUntil, so the room player authority is
        // ticked here too.
        Runtime::Testing::BenchRoom::StartHostGameplay(
            *host.Composition, [&host] { return host.IsReady(); },
            [this](const std::function<bool()>& condition) { return StepUntil(condition); });
    }

    SocialDevice& JoinGuest(const std::string& name) {
        auto& guest = _devices.Add(name);
        guest.Composition.emplace(Runtime::RuntimeCompositionFactory::CreateGuest(
            Runtime::Testing::BenchRoom::GuestOptions(name), Runtime::Testing::BenchRoom::Endpoint(Bench, name),
            [this, &guest](Replication::ClientReplicaRegistry& registry) { Register(guest, registry); },
            Bench.Clock()));
        Bind(guest);
        Bench.AddKernel(name, guest.Composition->Kernel());
        // Runs again for every joiner, so it also meets runtimes that were started before.
        Bench.StartAll();
        // Must come before the wait, whose frames tick the room player authority: without the
        // entry it would be told that the joining guest is absent.
        Roster.insert(name);
        Runtime::Testing::BenchRoom::BeginHandshake(*guest.Composition);
        // EXPECT and not ASSERT, because the function returns a reference and ASSERT needs a void
        // function; a failed join is recorded and the test goes on.
        EXPECT_TRUE(StepUntil([&] { return guest.IsReady() && guest.Router().ClientGameplayStarted(); }));
        return guest;
    }

    SocialDevice& Device(const std::string& name) { return _devices.At(name); }
    SocialDevice& Host() { return Device(HostId); }
    std::vector<SocialDevice*> Devices() { return _devices.All(); }

    // Steps (ticking the room player authority once a frame, as the store-day session does) until true.
    bool StepUntil(const std::function<bool()>& condition, double seconds = 20.0) {
        return Bench.StepUntil(
            [&] {
                // Runs before the condition, so the condition sees what this frame's tick has
                // changed.
                Players.Tick();
                return condition();
            },
            static_cast<std::int32_t>(seconds / FrameSeconds) + 1);
    }
    // The condition is never true, so every frame is used up; the false result is expected and
    // dropped.
    void StepFor(double seconds) {
        StepUntil([] { return false; }, seconds);
    }

    // Submits from the device and steps until it is answered; the answer.
    Entry::ClientCommandResultNotification Send(SocialDevice& device, std::uint16_t type, const std::string& payload) {
        // Taken before the submit, so an earlier answer is not mistaken for this one. Answers are
        // told apart by count alone, so a device should have one command open at a time.
        const auto seen = device.Results.size();
        EXPECT_TRUE(device.Client().TrySubmitIntent(Entry::ClientIntent{type, 1, payload}));
        StepUntil([&] { return device.Results.size() > seen; });
        if (device.Results.size() <= seen) {
            ADD_FAILURE() << "no answer to command " << type;
            return {};
        }
        return device.Results.back();
    }

    std::int64_t Revision() { return Host().Composition->Server()->Commands().Revision(); }

    std::map<std::string, std::string> Names{{HostId, "Hana"}};
    // The transparent comparison lets contains take a string_view; Names has none, so DisplayName
    // builds a string for its lookup.
    std::set<std::string, std::less<>> Roster{HostId};
    // While this is false, a seller who leaves the roster loses the selling right for good.
    bool IdentitiesVerified = false;
    // Stepping frames does not move this time; it changes only when a test assigns it.
    std::int64_t UtcNow = 1'700'000'000'000;
    RoomPlayers::Server::RoomPlayerAuthority Players{[] { return std::string(HostId); },
                                                     [this](std::string_view id) { return Roster.contains(id); },
                                                     [this] { return IdentitiesVerified; }};
    Chat::Server::ChatAuthority Chat{[this](std::string_view id) { return DisplayName(id); },
                                     [](std::string_view name) {
                                         return Player::Shared::PlayerDisplayName::Normalize(name);
                                     }};
    // Players must be declared earlier, since its management check is fetched while this member is
    // being built.
    StoreManagement::Server::StoreAppearanceAuthority Appearance{Players.ManagementCheck(), [this] { return UtcNow; }};
    std::shared_ptr<NoticedFeature> Feature = std::make_shared<NoticedFeature>();

private:
    void Register(SocialDevice& device, Replication::ClientReplicaRegistry& registry) {
        device.Chat->Register(&registry);
        device.Players->Register(&registry);
        device.Appearance->Register(&registry);
        registry.RegisterEventApplier(Feature);
        // The replica's own state: the router's session state reads Synchronizing while it handles a message.
        device.Players->ReceiveNotices = [&device] {
            // Registration runs before the composition has been stored, so the first test answers
            // false until then and keeps Client from being called on an empty optional.
            return device.Composition && device.Client().Replication().State() == Replication::ClientSyncState::Ready;
        };
    }
    // Call it once the composition is in place; results completed before the subscription would
    // not be recorded.
    void Bind(SocialDevice& device) {
        device.ResultSubscription = device.Composition->Client()->CommandCompleted().Subscribe(
            [&device](const Entry::ClientCommandResultNotification& notification) {
                device.Results.push_back(notification);
            });
    }

    std::function<void(StoreManagement::Server::StoreAppearanceAuthority&)> _restore;
    // Declared before the bench, which stops and disposes the runtimes first.
    Runtime::Testing::BenchRoomDevices<SocialDevice> _devices;

public:
    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Development, FrameSeconds};
};

}  // namespace Quorvane::Pellowick::Features::Social::Testing
