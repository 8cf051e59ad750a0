// A counter built in construction mode is a checkout station: it stands in the store's scene, a player takes it
// and serves a customer there as at the initial counter, and a host that goes on from the checkpoint has the
// building, its station and its counter, which serves again. A store saved by an earlier build, with a counter
// building but no station for it, is refused before anything runs, its file left as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "content/persistence/storage/save_repository.hpp"
#include "core/crypto/random.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/checkout/scene/checkout_station_authoring.hpp"
#include "features/checkout/scene/checkout_world_presentation.hpp"
#include "features/construction/shared/construction_wire_contract.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/staff/shared/employee_records.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_player_actions.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Construction::Client::ConstructionCommandResult;
using Construction::Shared::GridPoseDto;
using Features::StoreDay::Shared::StoreDayPhase;
using Testing::Packaged;
using Testing::Room;
using Testing::TickingPlayer;

// Runs a host device, its engine scene and a scripted player together, so that counters placed by
// construction commands are tried from building to payment. BoundStore joins the three: its Frame
// advances the player's actions, the engine and the player's tick, and PlayUntil runs that frame
// inside the room's own stepping. A test first builds its counter, then waits until Counter
// returns it, and only then opens the day, takes the counter and serves, because each step reads
// state the one before it produced. Commands are answered in later frames, so results are awaited
// through replicas and completion events, with a time limit.
constexpr const char* CounterDefinition = "buildable.checkout.basic";

// Reads the device's checkout replica, not the host's authority, so after a change it may need
// some frames to turn true. The captured list is kept in a local so that both iterators belong to
// the same object.
bool HasStation(StoreRoomDevice& device, const std::string& id) {
    const auto stations = device.Store()->CheckoutReplica()->CaptureAll().Stations;
    return std::any_of(stations.begin(), stations.end(), [&](const auto& station) { return station.StationId == id; });
}

// One host's store in the engine's active scene, following the host's construction (the scene kept in `built`,
// which outlives the room's devices), with a player working a counter through the player's actions.
struct BoundStore {
    // The caller's `built` must be declared before its Room: locals are destroyed in reverse
    // order, so the scene is still there while the room's devices go down. The scene is built
    // first here because both the motion and the action places are taken from it.
    BoundStore(Engine::EngineInstance& running, Room& bench, std::unique_ptr<StoreScene::StoreScene>& built)
        : engine(running), room(bench), host(*bench.Host) {
        built = BuildStoreRoomScene(engine.Scenes().ActiveScene(), Packaged(), host.Construction().Replica());
        scene = built.get();
        auto motion = MotionOf(*scene);
        motion.Customers = scene->Customers;
        // The host gets the address of this object's own player, so a BoundStore has to stay where
        // it was constructed while the host is being stepped.
        motion.Player = &player;
        host.BindScene(engine, engine.Scenes().ActiveScene(), motion);
        actions = std::make_unique<StoreRoomPlayerActions>(host, PlacesOf(*scene));
    }
    // One simulated frame. The actions see the player at `cashier` before the engine steps, and
    // the player's tick is raised after it, so changing `cashier` moves the player from the next
    // frame on.
    void Frame() {
        now += Testing::FrameSeconds;
        actions->Tick(now, cashier, 0.0F);
        engine.Step(Testing::FrameSeconds);
        player.Ticked.Raise(static_cast<float>(Testing::FrameSeconds));
    }
    // The frame runs inside the condition, so `done` is asked once after each frame and sees that
    // frame's outcome. A `done` that sends commands therefore sends them once per frame, and one
    // that is always false makes this a plain wait of `seconds` that returns false.
    bool PlayUntil(const std::function<bool()>& done, double seconds = 20.0) {
        return room.StepUntil(
            [&] {
                Frame();
                return done();
            },
            seconds);
    }

    // The built counter's controller once the store day serves it (null until then).
    Features::Customers::Client::CheckoutStationTestController* Counter(const std::string& id) const {
        // Three things must hold: the scene has the station, the store day has bound it, and its
        // mode is ready. Moving or selling the building can make this null again, so ask anew
        // rather than keep the pointer over such a change.
        auto* station = scene->Checkouts->Station(id);
        return station != nullptr && host.Store()->IsCheckoutStationBound(station) && station->Mode().IsRuntimeReady()
                   ? station
                   : nullptr;
    }

    // The player stands at the counter's cashier point (a built counter's or the packaged one's) and works it.
    void TakeTheCounter(const std::string& id) {
        // The packaged counter has its cashier point in the scene itself, while a built one
        // carries it on its authoring component. The asserts here leave only this method, which is
        // why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        if (id == Features::Customers::Shared::CheckoutStationWireContract::DefaultStationId) {
            ASSERT_NE(scene->CashierPoint, nullptr);
            cashier = scene->CashierPoint->Position();
        } else {
            auto* station = Counter(id);
            ASSERT_NE(station, nullptr);
            const auto* authoring =
                station->Object().GetComponent<Features::Customers::Client::CheckoutStationAuthoring>();
            ASSERT_NE(authoring, nullptr);
            cashier = authoring->CashierStandPoint()->Position();
        }
        actions->SetStation(id);
        // The pose the host checks the lease against goes out first.
        ASSERT_FALSE(PlayUntil([] { return false; }, 0.5));
        // Keeps the last non-empty refusal for the failure message below. It is declared before
        // the subscription that writes to it and so outlives it.
        std::string refusal;
        auto answered = host.Store()->Client()->ReliableCommandCompleted().Subscribe(
            [&](const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
                if (!result.Result.Reason.empty()) refusal = result.Result.Reason;
            });
        // CashierStarted only tells that the attempt was begun. The player has the counter once
        // InCashierMode turns true, which needs the host's answer and therefore more frames.
        ASSERT_EQ(actions->Interact(), StoreRoomPlayerAction::CashierStarted);
        ASSERT_TRUE(PlayUntil([&] { return actions->InCashierMode(); }))
            << "the host gives the player the counter (refused: " << refusal << ")";
    }

    // The day open: a finished one is followed by the next, whose products are priced and which is opened.
    void OpenTheDay() {
        const auto phase = [&] { return host.Store()->Replica()->Capture().Phase; };
        // A day that is already open is left alone, so the method can be called whatever phase the
        // store is in, a restored one included.
        if (phase() == StoreDayPhase::Open) {
            return;
        }
        if (phase() != StoreDayPhase::Preparation) {
            // The request is repeated every frame under a new id and its return value is ignored;
            // only the replica showing Preparation ends the wait.
            ASSERT_TRUE(PlayUntil([&] {
                host.Store()->Client()->TryPrepareNextDay(Crypto::NewRandomHexId128());
                return phase() == StoreDayPhase::Preparation;
            }, 60.0));
        }
        Testing::PriceThePackagedProducts(host);
        ASSERT_TRUE(host.Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128()));
        ASSERT_TRUE(PlayUntil([&] { return phase() == StoreDayPhase::Open; }));
    }

    // Serves the head customer step by step until one more customer paid at counter `id` than before.
    void ServeOneCustomerAt(const std::string& id) {
        // CaptureSales takes no station, so a higher count alone does not tell where the sale was
        // made. `came` adds that a customer was seen at counter `id`: with 3 transactions before,
        // the wait ends at 4 or more, and only if that station had a customer by then.
        const auto sales = [&] { return host.Store()->CustomerReplica()->CaptureSales().Transactions; };
        const auto before = sales();
        bool came = false;
        int frames = 0;
        ASSERT_TRUE(PlayUntil(
            [&] {
                std::vector<Features::Customers::Shared::CustomerEntityStateDto> waiting;
                host.Store()->CustomerReplica()->CopyStationCustomers(id, &waiting);
                // Stays true once set, because the customer may have left the station's list by
                // the frame in which the sale is counted.
                came = came || !waiting.empty();
                // Interacts on frames 15, 30, 45 and so on, whether or not a customer is there
                // yet. The frames between let one step be answered before the next is tried.
                if (++frames % 15 == 0) {
                    actions->Interact();
                }
                return came && sales() > before;
            },
            150.0))
            << "a customer queued at the built counter: " << came;
    }

    // The engine, the room and the host belong to the caller and must outlive this object.
    Engine::EngineInstance& engine;
    Room& room;
    StoreRoomDevice& host;
    TickingPlayer player;
    // Not owned: it points into the caller's `built`.
    StoreScene::StoreScene* scene = nullptr;
    // Declared after the player and the scene pointer, so it is destroyed before them.
    std::unique_ptr<StoreRoomPlayerActions> actions;
    // World position handed to the actions each frame; it is the origin until TakeTheCounter sets
    // it.
    Engine::Vec3 cashier{0.0F};
    // Simulated seconds, counted from zero for each BoundStore and independent of real time.
    double now = 0.0;
};

// Rooms are locals of the test bodies, so they are gone before TearDown deletes the save directory
// they write to.
class StoreRoomBuiltCounterTest : public Engine::Testing::EngineTest {
protected:
    void TearDown() override {
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    // An empty scene made the active one in place of the left store's, which is unloaded: the next store is built
    // into it.
    void EnterAFreshScene(const std::string& name) {
        // Taken before the switch, since ActiveScene() names the new scene afterwards. The new
        // scene is loaded beside the old one and made active before the old one is unloaded, so
        // there is an active scene throughout.
        const Engine::Scene left = _engine.Scenes().ActiveScene();
        _engine.Scenes().Register(name, [](Engine::Scene) {});
        auto loading = _engine.Scenes().LoadAdditiveAsync(name);
        ASSERT_TRUE(loading.has_value());
        // Loading advances only as the engine steps. The 60 frames bound the wait, and the assert
        // after the loop tells a finished load from one that ran out of frames.
        for (int frame = 0; frame < 60 && !loading->IsCompleted(); ++frame) {
            _engine.Step(Testing::FrameSeconds);
        }
        ASSERT_TRUE(loading->IsCompletedSuccessfully());
        ASSERT_TRUE(_engine.Scenes().SetActiveScene(loading->Result()));
        auto unloading = _engine.Scenes().UnloadAsync(left);
        ASSERT_TRUE(unloading.has_value());
        for (int frame = 0; frame < 60 && !unloading->IsCompleted(); ++frame) {
            _engine.Step(Testing::FrameSeconds);
        }
    }

    // GoogleTest constructs a new fixture for each test, so each gets a directory of its own under
    // a random name, and no test finds another's checkpoint.
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("store-room-built-counter-" + Crypto::NewRandomHexId128());
};

// Places a counter at the first of a few spots of the store floor where its queue and cashier places are open (a
// counter built where they are not is sold again); its building's id.
std::string BuildACounter(BoundStore& store) {
    // Tries the spots in order and keeps the first counter the host calls operational. The id is
    // empty if none is, so callers check it before going on.
    auto& construction = store.host.Construction();
    std::vector<ConstructionCommandResult> results;
    auto listening = construction.Client()->Completed().Subscribe(
        [&](const ConstructionCommandResult& result) { results.push_back(result); });
    // Waits for an exact number of answers, which works because one command is outstanding at a
    // time. Callers compute the count after sending: with 0 results they wait for 1, which relies
    // on the answer arriving in a later frame and not within the call itself.
    const auto answered = [&](std::size_t count) { return store.PlayUntil([&] { return results.size() == count; }); };
    for (const GridPoseDto& pose : {GridPoseDto("store.main", -8, 0, 0), GridPoseDto("store.main", 0, 0, 0),
                                    GridPoseDto("store.main", -6, 2, 0)}) {
        // A copy of the buildings from before the placement. The new building is then the one with
        // the counter's definition whose id is not in it.
        const auto before = construction.Replica()->Instances();
        construction.Client()->Place({Crypto::NewRandomHexId128(), CounterDefinition, pose});
        if (!answered(results.size() + 1) || !results.back().Succeeded) {
            continue;
        }
        std::string built;
        // The command's answer and the replica's update are separate events, so the building is
        // looked for over further frames.
        store.PlayUntil([&] {
            for (const auto& [id, instance] : construction.Replica()->Instances()) {
                if (!before.contains(id) && instance.DefinitionId == CounterDefinition) {
                    built = id;
                }
            }
            return !built.empty();
        });
        // A placement can succeed and still leave the counter unusable, so the host's authority is
        // asked as well.
        if (construction.Authority()->IsFacilityOperational(built)) {
            return built;
        }
        // Sold so that the rejected counter does not stay in the store beside the next attempt.
        // Waiting for the sale's answer keeps the result count in step for the next placement.
        construction.Client()->Sell({"", Crypto::NewRandomHexId128(), built});
        answered(results.size() + 1);
    }
    // A fatal assert cannot be used in a function that returns a value, so the failure is recorded
    // and an empty id returned.
    ADD_FAILURE() << "no open spot for the counter: " << (results.empty() ? "nothing answered" : results.back().Detail);
    return {};
}

// The building's id is the only thing carried from the first store to the second: the restored one
// must know the counter under the same id, and serving there again shows that more than its record
// came back.
TEST_F(StoreRoomBuiltCounterTest, ABuiltCounterServesItsCustomersAndComesBackWithItsStationFromTheCheckpoint) {
    std::string counter;
    {
        std::unique_ptr<StoreScene::StoreScene> scene;
        Room room(directory);
        BoundStore store(_engine, room, scene);
        counter = BuildACounter(store);
        ASSERT_FALSE(counter.empty());
        // Its station on the host and in every replica, its counter in the scene, served by the store day.
        EXPECT_TRUE(room.Host->Store()->CanRelocateCheckoutStation(counter));
        // Checks two sides: the replica lists the station, and the scene's controller for it is
        // bound and ready.
        ASSERT_TRUE(store.PlayUntil([&] { return HasStation(*room.Host, counter) && store.Counter(counter) != nullptr; }))
            << "the built counter is a bound checkout station";
        EXPECT_NE(store.scene->Checkouts->Counter(counter)->GetComponent<Features::Interaction::InteractionTarget>(),
                  nullptr)
            << "aimed at and taken as the initial counter is";

        ASSERT_NO_FATAL_FAILURE(store.OpenTheDay());
        ASSERT_NO_FATAL_FAILURE(store.TakeTheCounter(counter));
        ASSERT_NO_FATAL_FAILURE(store.ServeOneCustomerAt(counter));
        // The player gives the counter up, and the end of cashier mode is awaited, before the
        // checkpoint is taken.
        ASSERT_EQ(store.actions->Drop(), StoreRoomPlayerAction::CashierEnded);
        ASSERT_TRUE(store.PlayUntil([&] { return !store.actions->InCashierMode(); }));
        ASSERT_TRUE(room.SaveCheckpoint());
    }

    // The inner block has ended by now, so the first room and its scene object are gone before a
    // second store opens the same directory.
    ASSERT_NO_FATAL_FAILURE(EnterAFreshScene("Restored"));
    std::unique_ptr<StoreScene::StoreScene> scene;
    Room restored(directory, true);
    ASSERT_TRUE(restored.Host->Restored().has_value()) << "the store goes on from its checkpoint";
    // Asked before any frame has been stepped, so the building comes from the restore itself.
    EXPECT_TRUE(restored.Host->Construction().Authority()->TryGetBuildable(counter).has_value());
    BoundStore store(_engine, restored, scene);
    ASSERT_TRUE(store.PlayUntil([&] { return HasStation(*restored.Host, counter) && store.Counter(counter) != nullptr; }))
        << "the restored counter is a bound checkout station again";
    ASSERT_NO_FATAL_FAILURE(store.OpenTheDay());
    ASSERT_NO_FATAL_FAILURE(store.TakeTheCounter(counter));
    ASSERT_NO_FATAL_FAILURE(store.ServeOneCustomerAt(counter));
}

// A hired cashier staffs a built counter: with the player at the packaged counter, the employee takes the
// building's station and a customer pays there to the employee.
TEST_F(StoreRoomBuiltCounterTest, AHiredCashierStaffsABuiltCounterWhileThePlayerServesThePackagedOne) {
    std::unique_ptr<StoreScene::StoreScene> scene;
    Room room(directory, false, Testing::TestSaveProtection(), false, 1, {3});
    BoundStore store(_engine, room, scene);
    const std::string counter = BuildACounter(store);
    ASSERT_FALSE(counter.empty());
    ASSERT_TRUE(store.PlayUntil([&] { return store.Counter(counter) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(store.OpenTheDay());
    // With the player working the packaged counter, the built one is left for the employee.
    ASSERT_NO_FATAL_FAILURE(
        store.TakeTheCounter(std::string(Features::Customers::Shared::CheckoutStationWireContract::DefaultStationId)));

    Features::Employees::Shared::EmployeeRequest hire;
    hire.RequestId = Crypto::NewRandomHexId128();
    hire.Action = Features::Employees::Shared::EmployeeAction::Hire;
    hire.Role = Features::Employees::Shared::EmployeeRole::Cashier;
    // Submitting is retried each frame until it is accepted, always with the same request id, so
    // the attempts stand for one hire.
    ASSERT_TRUE(store.PlayUntil([&] { return room.Host->Store()->Employees().Client()->Submit(hire); }, 5.0));
    // The station of the first cashier on the staff list, or an empty string if there is no
    // cashier.
    const auto cashierAt = [&] {
        for (const auto& employee : room.Host->Store()->Employees().Authority()->Capture().Employees) {
            if (employee.Role == Features::Employees::Shared::EmployeeRole::Cashier) {
                return employee.StationId;
            }
        }
        return std::string();
    };
    ASSERT_TRUE(store.PlayUntil([&] { return cashierAt() == counter; }, 30.0))
        << "the cashier went to " << cashierAt();
    // Being assigned to the station comes before standing at it, so the walk has a wait and a
    // limit of its own.
    ASSERT_TRUE(store.PlayUntil([&] { return room.Host->Store()->Employees().Authority()->HasCashierAtStation(counter); },
                                60.0))
        << "the cashier stands at the built counter";
    // A customer pays at the built counter, served by the employee alone.
    const auto paidThere = [&] {
        std::vector<Features::Customers::Shared::CustomerEntityStateDto> waiting;
        room.Host->Store()->CustomerReplica()->CopyStationCustomers(counter, &waiting);
        return std::any_of(waiting.begin(), waiting.end(), [](const auto& customer) {
            return customer.CheckoutStage == Features::Customers::Shared::CustomerCheckoutStage::Completed;
        });
    };
    EXPECT_TRUE(store.PlayUntil(paidThere, 150.0)) << "a customer paid at the built counter";
}

// Three commands are sent one after another, and results[0], [1] and [2] are the answers to the
// preview, the move and the sale. Each is awaited before the next is sent, so the indexes hold.
TEST_F(StoreRoomBuiltCounterTest, MovingABuiltCounterTakesItsCounterAlongAndSellingItTakesItsStation) {
    std::unique_ptr<StoreScene::StoreScene> scene;
    Room room(directory);
    BoundStore store(_engine, room, scene);
    const std::string counter = BuildACounter(store);
    ASSERT_FALSE(counter.empty());
    ASSERT_TRUE(store.PlayUntil([&] { return store.Counter(counter) != nullptr; }));
    auto& construction = room.Host->Construction();
    std::vector<ConstructionCommandResult> results;
    auto listening = construction.Client()->Completed().Subscribe(
        [&](const ConstructionCommandResult& result) { results.push_back(result); });

    // The customers pay on the building's queue side (-z unturned), the cashier stands on the other.
    const auto sides = [&] {
        auto* built = store.scene->Checkouts->Counter(counter);
        const auto* authoring = built->GetComponent<Features::Customers::Client::CheckoutStationAuthoring>();
        const auto* presentation = built->GetComponent<Features::Customers::Client::CheckoutWorldPresentation>();
        return std::pair{presentation->CheckoutPoint()->Position().z, authoring->CashierStandPoint()->Position().z};
    };
    EXPECT_LT(sides().first, sides().second);
    const auto stood = store.scene->Checkouts->Counter(counter)->GetTransform().Position();
    // A copy of the present pose, so that only the turn changes and the counter stays on its grid
    // cell.
    auto pose = construction.Replica()->TryGet(counter)->Pose;
    // The preview is sent under a lease id chosen here, and the move below names the same id.
    construction.Client()->MovePreview({Crypto::NewRandomHexId128(), counter, std::string("lease.move"), true, false});
    ASSERT_TRUE(store.PlayUntil([&] { return results.size() == 1; }));
    ASSERT_TRUE(results[0].Succeeded) << results[0].Detail;
    // Two quarter turns make 180 degrees, which reverses the order of the two sides along z: the
    // customers' z was the smaller one and must become the larger.
    pose.QuarterTurns = 2;
    construction.Client()->Move({"lease.move", Crypto::NewRandomHexId128(), counter, pose});
    ASSERT_TRUE(store.PlayUntil([&] { return results.size() == 2; }));
    ASSERT_TRUE(results[1].Succeeded) << results[1].Detail;
    // The counter may be absent for some frames while the scene follows the building, so null
    // means not yet. More than 0.1 from the old position shows the turned counter and not the one
    // still standing there.
    ASSERT_TRUE(store.PlayUntil([&] {
        auto* moved = store.scene->Checkouts->Counter(counter);
        return moved != nullptr && glm::distance(moved->GetTransform().Position(), stood) > 0.1F &&
               store.Counter(counter) != nullptr;
    })) << "the counter turned with its building and is served again";
    EXPECT_GT(sides().first, sides().second) << "turned about, the queue side is +z";
    EXPECT_TRUE(HasStation(*room.Host, counter));

    // The move ended the lease: the sale needs none.
    construction.Client()->Sell({"", Crypto::NewRandomHexId128(), counter});
    ASSERT_TRUE(store.PlayUntil([&] { return results.size() == 3; }));
    ASSERT_TRUE(results[2].Succeeded) << results[2].Detail;
    // Once the replica has dropped the station, the scene's counter must be gone too, and the host
    // must no longer offer the station for relocation.
    ASSERT_TRUE(store.PlayUntil([&] { return !HasStation(*room.Host, counter); })) << "the station goes with it";
    EXPECT_EQ(store.scene->Checkouts->Counter(counter), nullptr);
    EXPECT_FALSE(room.Host->Store()->CanRelocateCheckoutStation(counter));
}

// A real checkpoint is written first and then edited, so that the building without a station is
// the one thing wrong with it.
TEST_F(StoreRoomBuiltCounterTest, AnEarlierBuildsCounterWithoutAStationIsRefusedAndItsFileKept) {
    {
        Room room(directory);
        ASSERT_TRUE(room.SaveCheckpoint());
    }
    // What an earlier build saved: a counter building, and no station for it.
    {
        // The codec uses the same test protection as the device settings below, so the edited file
        // can be read and the refusal concerns its content.
        const Persistence::Storage::SaveRepository repository(
            std::make_shared<Persistence::Storage::AtomicLocalSaveStore>(directory),
            std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>(64, Testing::TestSaveProtection()));
        const auto loaded = repository.Load("store-1");
        ASSERT_TRUE(loaded.Success);
        auto document = *loaded.Document;
        // Only the construction section is rewritten. The checkout section keeps the stations it
        // was saved with, so the two no longer agree about counter.earlier.
        for (auto& section : document.Sections) {
            if (section.TypeId != Construction::Shared::ConstructionWireTypeIds::SaveSection) {
                continue;
            }
            Construction::Shared::ConstructionStoreSaveDto construction;
            ASSERT_TRUE(Networking::Protocol::Mapping::RecordJson::TryReadObject(section.Payload, construction));
            construction.Instances.push_back({"counter.earlier", CounterDefinition, GridPoseDto("store.main", 6, -2, 0),
                                              150000});
            section.Payload = Networking::Protocol::Mapping::RecordJson::Write(construction);
        }
        repository.Save("store-1", document);
    }
    const auto file = directory / "store-1.save";
    // Read after the edited save and before the restore, so the comparison at the end covers just
    // what the refused device did.
    const auto before = Persistence::Testing::ReadFile(file);
    StoreRoomSettings settings;
    settings.SaveDirectory = directory;
    settings.RestoreCheckpoint = true;
    settings.SaveProtection = Testing::TestSaveProtection();
    try {
        // The restore happens in the constructor, so a refusal arrives as an exception and the
        // line after it is reached only if the store was accepted.
        StoreRoomDevice refused(Packaged(), settings);
        ADD_FAILURE() << "the earlier store was restored";
    } catch (const std::exception& failure) {
        // The exact message is compared so that some other failure, such as an unreadable file,
        // does not pass for this refusal.
        EXPECT_STREQ(failure.what(), "Saved checkout does not match construction.");
    }
    EXPECT_EQ(Persistence::Testing::ReadFile(file), before) << "the refused store's file is kept byte for byte";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
