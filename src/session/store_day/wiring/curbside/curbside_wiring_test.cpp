// The curbside car in the running store: no car before its unlock day, then a car on day 2 whose order the guest
// sees as the host has it, the units it needs kept off the customers' shelves, players near the car within 10 m,
// the refusal a player far from the car gets and one action at a time, the claimed carton holding the day's
// completion until the car has left; the car on the host's road; returned and salvaged boxes laid out at the
// handover point; a departing car giving way to a moving lane car; the carrier named on the order panel by the
// room's display name.

#include "session/store_day/wiring/curbside/curbside_wiring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "features/curbside/scene/curbside_hud_view.hpp"
#include "features/curbside/scene/curbside_kerb.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/traffic/traffic_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Curbside::Shared::CurbsideAction;
using Features::Curbside::Shared::CurbsideLine;
using Features::Curbside::Shared::CurbsidePhase;
using Features::Curbside::Shared::CurbsideRequest;
using Features::Curbside::Shared::CurbsideState;
using Features::StoreDay::Shared::StoreDayPhase;
using Features::Traffic::Shared::TrafficRoute;

const Engine::Vec3 Stop{6.0f, 0.0f, -18.0f};
const Engine::Vec3 Handover{6.0f, 0.0f, -16.5f};
const TrafficRoute East{-40.0f, 40.0f, -21.0f, 0.0f, 8.0f, 40.0f, 2.0f, 1.0f, 1.5f, 1};

// The car's kerb in front of the store: it comes in from the west along the eastbound lane, stops at `Stop` and
// leaves east along it (with the traffic: the lane car and the curbside car each stop for the other ahead of
// them); one lane car on that lane.
void AddCurbside(Engine::Scene scene) {
    Features::Curbside::Client::CurbsideKerbLayout kerb;
    kerb.Arrival = {{-30.0f, 0.0f, -21.0f}, {-2.0f, 0.0f, -20.0f}, Stop};
    kerb.Departure = {Stop, {12.0f, 0.0f, -21.0f}, {30.0f, 0.0f, -21.0f}};
    kerb.Handover = Handover;
    Features::Curbside::Client::BuildCurbsideKerb(scene, kerb);

    auto& street = scene.CreateObject("[Traffic]");
    auto& root = street.CreateChild("Car");
    StreetTrafficSceneRoot::Car lane;
    lane.Root = &root;
    lane.Body = &root.CreateChild("Body");
    lane.Wheels = {&root.CreateChild("Wheel")};
    lane.Setup.Route = East;
    street.AddComponent<StreetTrafficSceneRoot>().Configure({lane}, Features::Traffic::Client::StreetCrosswalks{});
}

Testing::StoreRoomOptions CurbsideOptions(bool scene = true) {
    Testing::StoreRoomOptions options;
    auto& rules = options.Balance.Curbside;
    rules.UnlockDay = 2;
    rules.FirstArrivalMilliseconds = 1000;
    rules.ApproachMilliseconds = 2000;
    rules.DepartureMilliseconds = 2000;
    options.BindScene = scene;
    if (scene) {
        options.ExtendScene = AddCurbside;
    }
    return options;
}

// A pose of the guest as its player sends it; the host keeps the latest.
struct Poses {
    Testing::StoreRoom& Room;
    Testing::StoreDevice& Host;
    Testing::StoreDevice& Guest;
    std::uint64_t Sequence = 0;

    void StandAt(float x, float y, float z) {
        const std::string pose = "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
                                 ",\"z\":" + std::to_string(z) + ",\"n\":\"小林\"}";
        ASSERT_TRUE(Guest.Router().TrySetLatestClientEphemeral(
            Networking::Protocol::EphemeralMessage{"", ++Sequence, 1000, 2, pose}));
        ASSERT_TRUE(Room.StepUntil([&] {
            float px = 0.0f;
            float py = 0.0f;
            float pz = 0.0f;
            return Host.Inventory->Positions()->TryGetPlayerPosition(Guest.Name, px, py, pz) &&
                   std::abs(px - x) < 1e-3f && std::abs(pz - z) < 1e-3f;
        }));
    }
};

TEST(CurbsideWiringTest, ACarOnDayTwoReservesItsUnitsAndHoldsTheDayWhileItsCartonIsClaimed) {
    auto options = CurbsideOptions();
    options.ExtendScene = [](Engine::Scene scene) {
        AddCurbside(scene);
        Ui::UiSceneBuilders::BuildRoot(scene.CreateObject("UI"));
    };
    Testing::StoreRoom room(std::move(options));
    auto& host = room.AddHost();
    auto* hostUi = host.Engine->Scenes().ActiveScene().FindLastComponent<Ui::InGameUiRoot>();
    ASSERT_NE(hostUi, nullptr);
    hostUi->Initialize({});
    auto& guest = room.AddGuest("guest1");
    room.StartHost();
    room.Join(guest);
    auto& wiring = host.Store->Curbside();
    auto* authority = wiring.Authority();
    ASSERT_NE(authority, nullptr);
    ASSERT_NE(wiring.Scene(), nullptr);
    ASSERT_NE(wiring.Presentation(), nullptr);

    // Day 1 closes at once, so its customers leave the shelves stocked for the car.
    room.PriceAndOpen(guest);
    ASSERT_TRUE(room.StepUntil([&] { return guest.Store->Replica()->Phase() == StoreDayPhase::Open; }));
    ASSERT_TRUE(guest.Store->Client()->TryCloseStoreDay(Testing::StoreRoom::NewRequestId()));
    ASSERT_TRUE(room.StepUntil([&] { return host.Store->Replica()->Phase() == StoreDayPhase::Completed; }, 240.0));
    EXPECT_EQ(authority->Capture().Serial, 0) << "no car before the unlock day";
    ASSERT_TRUE(room.StepUntil([&] {
        return room.Settled() && guest.Store->Replica()->Phase() == StoreDayPhase::Completed;
    }));
    ASSERT_TRUE(host.Store->Client()->TryPrepareNextDay(Testing::StoreRoom::NewRequestId()));
    ASSERT_TRUE(guest.Store->Client()->TryPrepareNextDay(Testing::StoreRoom::NewRequestId()));
    ASSERT_TRUE(room.StepUntil([&] { return host.Store->Replica()->Capture().DayNumber == 2; }));
    ASSERT_TRUE(guest.Store->Client()->TryOpenStoreDay(Testing::StoreRoom::NewRequestId()));
    ASSERT_TRUE(room.StepUntil([&] { return authority->Capture().Phase == CurbsidePhase::Waiting; }, 60.0))
        << "stock " << wiring.World()->Stock().size() << " spawn " << wiring.World()->CanSpawn() << " phase "
        << static_cast<int>(authority->Capture().Phase) << " serial " << authority->Capture().Serial;

    // The waiting car stands on the host's road at its stop, in the lane cars' and trucks' way where it reaches it.
    const auto parked = host.Store->Traffic().CurbsideObstacle();
    ASSERT_TRUE(parked.has_value());
    EXPECT_NEAR(parked->X, Stop.x, 1e-3f);
    EXPECT_NEAR(parked->Z, Stop.z, 1e-3f);
    EXPECT_EQ(parked->HalfX, TrafficWiring::CurbsideHalfLength);
    EXPECT_EQ(parked->HalfZ, TrafficWiring::CurbsideHalfWidth);
    EXPECT_FALSE(guest.Store->Traffic().CurbsideObstacle().has_value()) << "a guest runs no road";

    // The order's units are kept off the customers' shelves; the guest sees the order as the host has it.
    const auto order = authority->Capture();
    ASSERT_FALSE(order.Lines.empty());
    auto* inventory = host.Store->InventoryAuthority();
    for (const auto& line : order.Lines) {
        EXPECT_EQ(wiring.ReservedUnits(line.ProductId), line.Required);
        std::int32_t shelved = 0;
        for (const auto& shelf : inventory->CaptureEmployeeInventory().Shelves) {
            for (const auto& lane : shelf.Lanes) {
                shelved += lane.ProductId == line.ProductId ? lane.Quantity : 0;
            }
        }
        EXPECT_EQ(inventory->UnreservedShelfUnits(line.ProductId), shelved - line.Required);
    }
    EXPECT_EQ(wiring.ReservedUnits("product.none"), 0);
    ASSERT_TRUE(room.StepUntil([&] { return room.Settled(); }));
    EXPECT_EQ(guest.Store->Curbside().Replica()->State(), authority->Capture());
    EXPECT_EQ(host.Store->Services().CurbsideOf(2), authority->Capture());

    // 10.01 m from the car's stop is too far: the claim is refused with the text the player sees, and a second
    // action before the first result is refused locally.
    Poses poses{room, host, guest};
    poses.StandAt(Stop.x + 10.01f, Stop.y, Stop.z);
    EXPECT_FALSE(wiring.World()->NearCar(guest.Name));
    std::vector<std::string> refused;
    auto results = guest.Composition->Client()->CommandCompleted().Subscribe(
        [&](const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
            if (result.Command.CommandTypeId == Features::Curbside::Shared::CurbsideWire::Command &&
                result.Completion == Pellowick::Client::Commands::ClientCommandCompletion::Rejected) {
                refused.push_back(result.Result.Reason);
            }
        });
    auto& client = guest.Store->Curbside();
    const CurbsideRequest claim{order.Serial, CurbsideAction::Claim, "", "", "", 0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(client.SubmitCurbside(claim));
    EXPECT_FALSE(client.SubmitCurbside(claim));
    ASSERT_TRUE(room.StepUntil([&] { return !client.CommandPending(); }));
    EXPECT_EQ(refused, std::vector<std::string>{"请空手靠近汽车接单"});

    // At 10 m the claim goes through: the carrier's hands are full, and the day cannot complete.
    poses.StandAt(Stop.x + 10.0f, Stop.y, Stop.z);
    EXPECT_TRUE(wiring.World()->NearCar(guest.Name));
    ASSERT_TRUE(client.SubmitCurbside(claim));
    ASSERT_TRUE(room.StepUntil([&] { return authority->Capture().BoxIssued; }));
    EXPECT_EQ(refused.size(), 1u);
    EXPECT_TRUE(authority->BlocksSettlement());
    EXPECT_FALSE(wiring.World()->EmptyHands(guest.Name)) << "the carton's carrier";
    // The host's order panel names the carrier as the room knows the guest.
    const auto panelStatus = [&] {
        Features::Curbside::Client::CurbsideHudView* panel = nullptr;
        if (!hostUi->TryGet(panel) || !panel->IsOpen()) {
            return std::string();
        }
        for (auto* label : panel->Object().GetComponentsInChildren<Engine::TextLabel>(false)) {
            if (label->Object().Name() == "Status") {
                return label->Text();
            }
        }
        return std::string();
    };
    EXPECT_TRUE(room.StepUntil([&] {
        host.Engine->Step(Testing::StoreRoom::FrameSeconds);
        return panelStatus() == "小林 · 拣货中";
    })) << panelStatus();

    // The day runs out with the claimed carton at the car: it waits for the car, and settles once it has gone.
    ASSERT_TRUE(room.StepUntil([&] {
        return host.Store->Customers()->Runtime().Statistics().State ==
               Features::StoreDay::Server::CustomerBusinessDayState::Completed;
    }, 240.0));
    room.StepFor(2.0);
    ASSERT_TRUE(authority->BlocksSettlement()) << "the car still waits for its carton";
    EXPECT_NE(host.Store->StoreDayAuthority()->CaptureSnapshot().Phase, StoreDayPhase::Completed);
    ASSERT_TRUE(room.StepUntil([&] { return host.Store->Replica()->Phase() == StoreDayPhase::Completed; }, 400.0));
    const auto gone = authority->Capture();
    EXPECT_EQ(gone.Outcome, "expired");
    EXPECT_FALSE(gone.BlocksSettlement());
}

TEST(CurbsideWiringTest, ReturnedAndSalvagedBoxesStandInRowsOfThreeAtTheHandoverPoint) {
    Testing::StoreRoom room(CurbsideOptions());
    auto& host = room.AddHost();
    room.StartHost();
    auto& wiring = host.Store->Curbside();
    std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> cola;
    ASSERT_TRUE(host.Store->Products()->TryGet("product.cola", cola));
    const std::int32_t capacity = cola->ShelfCapacity();
    ASSERT_GE(capacity, 2);

    // Two full boxes and one unit of cola, then one of water: four boxes, the fourth starting the second row.
    CurbsideState order;
    order.Serial = 7;
    order.Lines = {CurbsideLine{"product.cola", 2 * capacity + 1, 2 * capacity + 1, 100, 50},
                   CurbsideLine{"product.water", 2, 1, 100, 50}};
    std::vector<CurbsideWiring::Box> boxes;
    ASSERT_TRUE(wiring.TryReturnBoxes(order, ".return.", Handover, boxes));
    struct Expected {
        const char* Id;
        const char* Product;
        std::int32_t Quantity;
        float Dx;
        float Dy;
    };
    const std::vector<Expected> expected = {
        {"curbside.7.return.0", "product.cola", capacity, 0.0f, 0.4f},
        {"curbside.7.return.1", "product.cola", capacity, 0.95f, 0.4f},
        {"curbside.7.return.2", "product.cola", 1, 1.9f, 0.4f},
        {"curbside.7.return.3", "product.water", 1, 0.0f, 0.9f},
    };
    ASSERT_EQ(boxes.size(), expected.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(expected[i].Id);
        EXPECT_EQ(boxes[i].BoxEntityId, expected[i].Id);
        EXPECT_EQ(boxes[i].ProductId, expected[i].Product);
        EXPECT_EQ(boxes[i].Quantity, expected[i].Quantity);
        EXPECT_FLOAT_EQ(boxes[i].X, Handover.x + expected[i].Dx);
        EXPECT_FLOAT_EQ(boxes[i].Y, Handover.y + expected[i].Dy);
        EXPECT_FLOAT_EQ(boxes[i].Z, Handover.z);
    }

    // A product the catalog does not know: the return is refused, while the salvage leaves the known units as
    // loose boxes at the handover point and writes the rest off.
    order.Lines.push_back(CurbsideLine{"product.unknown", 1, 1, 100, 50});
    const auto refused = wiring.World()->ReturnGoods(order);
    ASSERT_FALSE(refused.Accepted());
    EXPECT_EQ(refused.Detail(), CurbsideWiring::UnknownProduct);
    const auto salvage = wiring.World()->SalvageGoods(order);
    ASSERT_TRUE(salvage.Accepted()) << salvage.Detail();
    host.Server().Commands().EnqueueSystemPlan("curbside-salvage-test", salvage);
    ASSERT_TRUE(room.StepUntil([&] { return room.Settled(); }));
    std::vector<std::string> salvaged;
    for (const auto& box : host.Store->InventoryAuthority()->Capture().Boxes) {
        if (box.BoxEntityId.starts_with("curbside.7.salvage.")) {
            salvaged.push_back(box.BoxEntityId + ":" + box.ProductId);
        }
    }
    std::sort(salvaged.begin(), salvaged.end());
    EXPECT_EQ(salvaged, (std::vector<std::string>{"curbside.7.salvage.0:product.cola", "curbside.7.salvage.1:product.cola",
                                                  "curbside.7.salvage.2:product.cola",
                                                  "curbside.7.salvage.3:product.water"}));
}

TEST(CurbsideWiringTest, ADepartingCarGivesWayToAMovingLaneCar) {
    Testing::StoreRoom room(CurbsideOptions());
    auto& host = room.AddHost();
    room.StartHost();
    auto& wiring = host.Store->Curbside();
    auto* flow = host.Store->Traffic().Flow();
    ASSERT_NE(flow, nullptr);
    CurbsideState leaving;
    leaving.Serial = 1;
    leaving.Phase = CurbsidePhase::Departing;
    leaving.DurationMilliseconds = 10000;
    leaving.RemainingMilliseconds = 10000;
    // Just pulling out, the car looks a little way along its route; the lane car at x = 0 (travel 0) is behind it,
    // near enough to give way to when it moves and out of the way when it stands; at x = 30 (travel 3,750 ms) it
    // is too far ahead to matter.
    struct Case {
        const char* Name;
        double Travel;
        float Speed;
        std::int64_t AirborneUntil;
        bool Advances;
    };
    const Case cases[] = {
        {"a moving car close by", 0.0, 8.0f, 0, false},
        {"the same car standing", 0.0, 0.0f, 0, true},
        {"a moving car far along the lane", 3750.0, 8.0f, 0, true},
        {"a car thrown into the air", 0.0, 8.0f, 5000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto& car = flow->Cars().front();
        car.TravelMilliseconds = c.Travel;
        car.Speed = c.Speed;
        car.AirborneUntil = c.AirborneUntil;
        EXPECT_EQ(wiring.CanAdvanceCurbside(leaving, 1000), c.Advances);
    }
}

TEST(CurbsideWiringTest, TheOrderPanelNamesTheCarrierByTheNameTheRoomKnows) {
    Testing::StoreRoom room(CurbsideOptions());
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    room.StartHost();
    room.Join(guest);
    // The guest's player sends its name with its poses, as every player does.
    ASSERT_TRUE(guest.Router().TrySetLatestClientEphemeral(
        Networking::Protocol::EphemeralMessage{"", 1, 1000, 2, R"({"x":0,"y":0,"z":0,"n":"小林"})"}));
    ASSERT_TRUE(room.StepUntil([&] {
        return host.Router().FindAuthorityEphemeralState(guest.Name, 1000) != nullptr;
    }));
    const struct {
        const char* Name;
        std::string PlayerId;
        std::string Shown;
    } cases[] = {
        {"a team-mate whose name the room knows", guest.Name, "小林"},
        {"a player the room has no name for", "player.unseen", std::string(CurbsideWiring::UnknownCarrier)},
        {"nobody carrying", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(host.Store->Curbside().CarrierName(c.PlayerId), c.Shown);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
