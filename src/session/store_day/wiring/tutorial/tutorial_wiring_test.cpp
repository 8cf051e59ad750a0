// The shared tutorial in the running store: the milestones each committed event proves, the guidance line of
// every step, the opening reminder of a later day, where a new store starts, and a host and a guest following one
// store's milestones.

#include "session/store_day/wiring/tutorial/tutorial_wiring.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "features/checkout/shared/checkout_records.hpp"
#include "features/customers/shared/customer_entity_records.hpp"
#include "features/inventory/shared/inventory_commit_record.hpp"
#include "features/orders/shared/orders_records.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/street_population/street_population_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using Features::Tutorial::Shared::Has;
using Features::Tutorial::Shared::TutorialMilestone;
using M = TutorialMilestone;
using Op = Features::Inventory::Shared::InventoryOperationKind;

// Wraps a single event in a commit, so each table row tests one event alone. A payload of nullopt
// is passed through as it is, which is how the null payload row is made.
Networking::Protocol::CommitMessage CommitOf(std::uint16_t typeId, std::optional<std::string> payload) {
    Networking::Protocol::CommitMessage commit;
    commit.Events.push_back(Networking::Protocol::DomainEventRecord{typeId, 1, std::move(payload)});
    return commit;
}

// The commit carries a world item only when a content id is given, and only the pickup rows give
// one. A pickup of "tool.pricing_gun" and one of "tool.broom" therefore differ in nothing but the
// ContentId that TutorialEvidence has to tell apart.
std::string Inventory(Op operation, std::int32_t transferred = 0, std::string gun = {}) {
    Features::Inventory::Shared::InventoryCommitDto commit;
    commit.Operation = operation;
    commit.TransferredQuantity = transferred;
    if (!gun.empty()) {
        commit.WorldCarryable = Features::Inventory::Shared::NetworkCarryableStateDto{};
        commit.WorldCarryable->ContentId = gun;
    }
    return RecordJson::Write(commit);
}

// Both the id and the removed flag count: the rows below expect "counter.7" to prove
// CheckoutBuilt, but not once it is removed, and not for the id "checkout.initial".
std::string Station(std::string id, bool removed) {
    Features::Customers::Shared::CheckoutStationStateDto station;
    station.StationId = std::move(id);
    station.Removed = removed;
    return RecordJson::Write(station);
}

std::string Order(std::int32_t delivered) {
    Features::Orders::Shared::OrderCommitDto commit;
    commit.Order = Features::Orders::Shared::OrderStateDto{};
    // The order has a fixed two boxes, so the argument alone sets the stage: 0 delivered is an
    // order just placed, 1 delivered is half way. Only the first is expected to prove Ordered.
    commit.Order->BoxCount = 2;
    commit.Order->DeliveredBoxes = delivered;
    return RecordJson::Write(commit);
}

// Customer state and sales totals travel in the same payload, and each argument moves one of them.
// Waiting with 0 transactions has to prove CustomerReady only, and 1 transaction without waiting
// FirstCheckout only.
std::string Customer(bool waiting, std::int64_t transactions) {
    Features::Customers::Shared::CustomerEntityCommitDto commit;
    commit.Customer = Features::Customers::Shared::CustomerEntityStateDto{};
    // Without waiting, the phase keeps the default of the record, which the "customer shopping, no
    // sale" row expects to prove nothing.
    if (waiting) {
        commit.Customer->Phase = Features::Customers::Shared::CustomerActivityPhase::WaitingForCheckout;
    }
    commit.Sales = Features::Customers::Shared::CustomerSalesSummaryDto{};
    commit.Sales->Transactions = transactions;
    return RecordJson::Write(commit);
}

TEST(TutorialGuidanceTest, EachCommittedEventProvesItsMilestoneAndNothingElse) {
    struct Case {
        const char* Name;
        std::uint16_t TypeId;
        std::optional<std::string> Payload;
        M Expected;
    };
    // Rows that expect None sit beside a row that differs in one fact, such as a restock of 1 unit
    // against 0. Price and opening rows send "{}", so for those the type id is enough. The text
    // "[1,2" is cut-off JSON: it must yield None and must not throw, since an exception would end
    // the test before the later rows.
    const Case cases[] = {
        {"shelf created", 310, Inventory(Op::ShelfCreated), M::ShelfBuilt},
        {"pricing gun picked up", 310, Inventory(Op::Pickup, 0, "tool.pricing_gun"), M::GunPickedUp},
        {"another tool picked up", 310, Inventory(Op::Pickup, 0, "tool.broom"), M::None},
        {"restock of one unit", 310, Inventory(Op::Restock, 1), M::Stocked},
        {"restock of nothing", 310, Inventory(Op::Restock, 0), M::None},
        {"box disposed", 310, Inventory(Op::BoxDisposed), M::BoxDisposed},
        {"employee disposed a box", 310, Inventory(Op::EmployeeBoxDisposed), M::BoxDisposed},
        {"cart's empty boxes disposed", 310, Inventory(Op::CartEmptyBoxesDisposed), M::BoxDisposed},
        {"box dropped", 310, Inventory(Op::Drop), M::None},
        {"price committed", 312, std::string("{}"), M::PriceConfirmed},
        {"store day opened", 320, std::string("{}"), M::Opened},
        {"customer waiting", 321, Customer(true, 0), M::CustomerReady},
        {"first sale", 321, Customer(false, 1), M::FirstCheckout},
        {"customer shopping, no sale", 321, Customer(false, 0), M::None},
        {"a placed counter", 323, Station("counter.7", false), M::CheckoutBuilt},
        {"the initial counter", 323, Station("checkout.initial", false), M::None},
        {"a removed counter", 323, Station("counter.7", true), M::None},
        {"an order placed", 340, Order(0), M::Ordered},
        {"an order half delivered", 340, Order(1), M::None},
        {"an inventory payload that is not a commit", 310, std::string("[1,2"), M::None},
        {"a null payload", 321, std::nullopt, M::None},
        {"an unrelated event", 999, std::string("{}"), M::None},
    };
    // The whole mask is compared, so a row also fails when its event proves a milestone too many.
    // EXPECT lets the loop go on after a failure, and the streamed name tells which row it was.
    for (const auto& c : cases) {
        EXPECT_EQ(TutorialEvidence(CommitOf(c.TypeId, c.Payload)), c.Expected) << c.Name;
    }
    auto both = CommitOf(320, std::string("{}"));
    // An absent record stands between two real ones on purpose: the scan has to step over it and
    // still reach the shelf event behind it.
    both.Events.push_back(std::nullopt);
    both.Events.push_back(Networking::Protocol::DomainEventRecord{310, 31, Inventory(Op::ShelfCreated)});
    EXPECT_EQ(TutorialEvidence(both), M::Opened | M::ShelfBuilt) << "one commit proves every milestone it carries";
}

TEST(TutorialGuidanceTest, TheGuidanceLineFollowsTheStepAndWhatTheDeviceSees) {
    // Each mask extends the one before, because the guidance shows the earliest step still
    // missing. A row that starts from beforeGun has shelf, counter, order, stocking and disposal
    // behind it, so its line must be the one about the pricing gun.
    const M beforeStock = M::ShelfBuilt | M::CheckoutBuilt | M::Ordered;
    const M beforeDispose = beforeStock | M::Stocked;
    const M beforeGun = beforeDispose | M::BoxDisposed;
    const M beforeWait = beforeGun | M::GunPickedUp | M::PriceConfirmed | M::Opened;
    // Both readiness flags are set here because the line is empty without them, as the first two
    // rows check. The other facts keep their defaults until a row changes them.
    const auto in = [](M progress) {
        TutorialHintInputs inputs;
        inputs.ClientReady = true;
        inputs.TutorialReady = true;
        inputs.Progress = progress;
        return inputs;
    };
    // The inputs are taken by value and the changed copy is returned, so a row can adjust one fact
    // without touching another row.
    const auto with = [](TutorialHintInputs inputs, auto&& change) {
        change(inputs);
        return inputs;
    };
    struct Case {
        const char* Name;
        TutorialHintInputs Inputs;
        std::string_view Text;
    };
    // The same device fact can call for different lines at different steps: a held box with units
    // means stocking in beforeStock, but in beforeDispose it means emptying the box first. A boss
    // call or a board agreement replaces the line of the step, and the call still speaks when
    // M::All has left the tutorial with nothing to say.
    const Case cases[] = {
        {"client not ready", with(in(M::None), [](auto& i) { i.ClientReady = false; }), ""},
        {"tutorial not ready", with(in(M::None), [](auto& i) { i.TutorialReady = false; }), ""},
        {"build a shelf", in(M::None), "放置一座货架"},
        {"then a counter", in(M::ShelfBuilt), "放置一台收银台"},
        {"order", in(M::ShelfBuilt | M::CheckoutBuilt), "打开管理，订购一箱商品"},
        {"stock from the held box", with(in(beforeStock), [](auto& i) { i.Held = TutorialHeld::BoxWithUnits; }),
         "拿着货箱，对准货架上货"},
        {"pick up a box", with(in(beforeStock), [](auto& i) { i.LooseBoxWithUnits = true; }), "拿起货箱，将商品放上货架"},
        {"empty box held, nothing else, an order on its way",
         with(in(beforeStock),
              [](auto& i) {
                  // Neither the held box nor the loose one has anything to shelve, so the
                  // undelivered order decides and the line is about waiting. The next row has no
                  // such order and gets the plain stocking line.
                  i.Held = TutorialHeld::EmptyBox;
                  i.LooseEmptyBox = true;
                  i.OrderUndelivered = true;
              }),
         "等待货物送达"},
        {"no box and every order delivered", in(beforeStock), "将商品放上货架"},
        {"dispose the held empty box", with(in(beforeDispose), [](auto& i) { i.Held = TutorialHeld::EmptyBox; }),
         "拿着空箱，对准店外垃圾桶丢弃"},
        {"shelve the rest first", with(in(beforeDispose), [](auto& i) { i.Held = TutorialHeld::BoxWithUnits; }),
         "先把箱内剩余商品放上货架"},
        {"put the other thing down",
         with(in(beforeDispose), [](auto& i) { i.Held = TutorialHeld::SomethingElse; }), "先放下手持物，再拿起空货箱"},
        {"pick up an empty box", with(in(beforeDispose), [](auto& i) { i.LooseEmptyBox = true; }),
         "拿起空货箱，丢入店外垃圾桶"},
        {"no empty box to be seen", in(beforeDispose), "将空货箱丢入店外垃圾桶"},
        {"pricing gun", in(beforeGun), "到杂物间拿起定价枪"},
        {"price", in(beforeGun | M::GunPickedUp), "用定价枪对准商品，确认售价"},
        {"open", in(beforeGun | M::GunPickedUp | M::PriceConfirmed), "把店门旁窗上的营业牌翻到OPEN，开始营业"},
        {"wait at the counter", in(beforeWait), "到收银台等待顾客"},
        {"a customer waits already", with(in(beforeWait), [](auto& i) { i.CustomerWaitingAtCounter = true; }),
         "为顾客扫码并完成收款"},
        {"checkout, nobody at the counter", in(beforeWait | M::CustomerReady), "等待顾客到台，完成收款"},
        {"checkout, a customer waits",
         with(in(beforeWait | M::CustomerReady), [](auto& i) { i.CustomerWaitingAtCounter = true; }),
         "为顾客扫码并完成收款"},
        {"complete", in(M::All), ""},
        {"the boss calls over any step", with(in(beforeStock), [](auto& i) { i.BossCallDue = true; }),
         "接听杂物间的老板电话"},
        {"the boss calls after the tutorial", with(in(M::All), [](auto& i) { i.BossCallDue = true; }),
         "接听杂物间的老板电话"},
        {"the board's first agreement over any step",
         with(in(beforeStock), [](auto& i) { i.BoardAgreementDue = true; }),
         "到杂物间黑板领取采购协议"},
        {"the call before the board",
         with(in(M::All),
              [](auto& i) {
                  // With both due at once, the call has to win over the board.
                  i.BossCallDue = true;
                  i.BoardAgreementDue = true;
              }),
         "接听杂物间的老板电话"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TutorialHintText(c.Inputs), c.Text) << c.Name;
    }
}

TEST(TutorialGuidanceTest, TheDoorPanelIsTheOpeningReminderOfALaterDayOnly) {
    struct Case {
        const char* Name;
        bool Ready;
        std::int32_t Day;
        bool Preparation;
        bool HintTarget;
        bool Reminds;
    };
    // The first row is the only one that reminds. Each row after it changes exactly one input, so
    // a failure points at the condition that was dropped.
    const Case cases[] = {
        {"day 2 in preparation, nothing else to point at", true, 2, true, false, true},
        {"day 1", true, 1, true, false, false},
        {"day 2 open", true, 2, false, false, false},
        {"the hint points elsewhere", true, 2, true, true, false},
        {"client not ready", false, 2, true, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TutorialOpeningReminder(c.Ready, c.Day, c.Preparation, c.HintTarget), c.Reminds) << c.Name;
    }
}

// A new store's tutorial starts from what the store starts with; the packaged store (stocked shelves beside its own
// counter, full starter boxes) starts at the pricing gun.
TEST(TutorialWiringTest, ANewStoreStartsFromWhatItsStoreHolds) {
    using World = Features::Inventory::Shared::InventorySnapshotDto;
    // The second lane is left without a product, so a shelf counts as stocked through one filled
    // lane and need not be full.
    const auto shelf = [](std::string product, std::int32_t quantity) {
        Features::Inventory::Shared::ShelfFixtureStateDto fixture;
        // The id is built before the product is moved into the lane; in the reverse order it would
        // read a string that was already moved from.
        fixture.ShelfEntityId = "shelf." + product;
        fixture.Lanes.push_back({"lane.1", std::move(product), quantity, 12, 0});
        fixture.Lanes.push_back({"lane.2", "", 0, 0, 0});
        return fixture;
    };
    const auto box = [](std::int32_t remaining) {
        Features::Inventory::Shared::ProductBoxStateDto state;
        // The id comes from the remaining quantity, so two boxes of 24 share "box.24". The rows
        // here depend on what is left in the boxes, not on distinct ids.
        state.BoxEntityId = "box." + std::to_string(remaining);
        state.ProductId = "product.cola";
        state.RemainingQuantity = remaining;
        state.Capacity = 24;
        return state;
    };
    struct Case {
        const char* Name;
        World Store;
        // The mask is written as a plain number and compared after a cast, so the test also pins
        // the numeric values of the milestones, not just their names.
        std::uint32_t Milestones;
        Features::Tutorial::Shared::TutorialStep Step;
    };
    using Step = Features::Tutorial::Shared::TutorialStep;
    World packaged;
    packaged.Shelves = {shelf("product.juice", 4), shelf("product.cola", 12)};
    packaged.Boxes = {box(24), box(24), box(10)};
    // A copy of the packaged store with one box of 0 units added. That box alone takes 512 out of
    // the expected mask and moves the step back from PickUpGun to DisposeBox.
    World emptied = packaged;
    emptied.Boxes.push_back(box(0));
    World bare;
    bare.Shelves = {shelf("", 0)};
    // The step is the first one whose milestone is missing, not the one after the highest bit. The
    // bare store has 1, 2 and 512, yet it starts at Order because 4 and 8 are absent; with no
    // shelves only 512 is left and it starts at Build.
    const std::vector<Case> cases = {
        {"the packaged store", packaged, 1 | 2 | 4 | 8 | 512, Step::PickUpGun},
        {"an empty box among the starter boxes", emptied, 1 | 2 | 4 | 8, Step::DisposeBox},
        {"shelves with nothing on them and no boxes", bare, 1 | 2 | 512, Step::Order},
        {"no shelves at all", World{}, 512, Step::Build},
    };
    for (const auto& c : cases) {
        const auto milestones = TutorialWiring::NewStoreMilestones(c.Store);
        EXPECT_EQ(static_cast<std::uint32_t>(milestones), c.Milestones) << c.Name;
        EXPECT_EQ(Features::Tutorial::Shared::TutorialWire::Step(milestones), c.Step) << c.Name;
    }
}

// A host and a guest: the committed prices and the opening reach both devices' milestones, the street's tutorial
// customer follows the host's milestones, and each device's guidance line follows its step.
TEST(TutorialWiringTest, HostAndGuestFollowTheStoresMilestones) {
    Testing::StoreRoomOptions options;
    // No scene is bound on either device, so the guidance below is computed without one.
    options.BindScene = false;
    Testing::StoreRoom room(options);
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    room.StartHost();
    room.Join(guest);
    auto& hostTutorial = host.Store->Tutorial();
    auto& guestTutorial = guest.Store->Tutorial();
    // Only the host owns an authority. The guest knows the milestones through its replica alone,
    // which is why the checks on the guest read Replica().
    ASSERT_NE(hostTutorial.Authority(), nullptr);
    EXPECT_EQ(guestTutorial.Authority(), nullptr);
    // The guest's progress is compared only after its replica reports ready, as the state needs
    // some steps to arrive.
    ASSERT_TRUE(room.StepUntil([&] { return guestTutorial.Replica()->IsReady(); }));
    // A new store starts from the packaged store's shelves, counter and stock: the next step is the pricing gun.
    const auto start = TutorialWiring::NewStoreMilestones(room.World());
    EXPECT_EQ(guestTutorial.Replica()->Progress(), start);
    // The line is refreshed by a tick, so every read of Hint() in this test follows one.
    guestTutorial.TickPresentation(0.0);
    EXPECT_EQ(guestTutorial.Hint(), "到杂物间拿起定价枪");

    bool bossCalls = true;
    // The lambda holds the flag by reference, so setting bossCalls to false later is enough to end
    // the call without installing the service again.
    guest.Store->Services().BossCallDue = [&] { return bossCalls; };
    guestTutorial.TickPresentation(0.0);
    EXPECT_EQ(guestTutorial.Hint(), "接听杂物间的老板电话") << "a mandatory call overrides the tutorial";
    bossCalls = false;

    room.PriceAndOpen(guest);
    // The wait is on the guest, the far end of the path: its actions must be committed on the host
    // and come back as milestones before this holds.
    ASSERT_TRUE(room.StepUntil([&] {
        return Has(guestTutorial.Replica()->Progress(), M::PriceConfirmed | M::Opened);
    }));
    EXPECT_EQ(hostTutorial.Authority()->Progress(), host.Store->Tutorial().Replica()->Progress());
    EXPECT_TRUE(Has(hostTutorial.Authority()->Progress(), M::PriceConfirmed | M::Opened));
    // Progress only gains milestones here, so those the store started with must still be set after
    // the price and the opening.
    EXPECT_TRUE(Has(hostTutorial.Authority()->Progress(), start)) << "the packaged store's milestones stay";
    const auto progress = host.Store->Services().TutorialMilestones();
    ASSERT_TRUE(progress.has_value());
    EXPECT_EQ(*progress, hostTutorial.Authority()->Progress());
    // The expectation is derived from the progress just read, so it holds whether or not a first
    // checkout has happened by now.
    EXPECT_EQ(host.Store->CustomerEntityAuthority()->NeedsTutorialFirstCustomer(),
              !Has(*progress, M::FirstCheckout));
    guestTutorial.TickPresentation(0.0);
    // Which line is due depends on whether a customer has reached the counter by this step, so the
    // text is recomputed from the guest's own inputs and not written out.
    EXPECT_EQ(guestTutorial.Hint(), TutorialHintText(guestTutorial.CaptureHintInputs()));
    EXPECT_FALSE(guestTutorial.Hint().empty());
    EXPECT_FALSE(guestTutorial.HighlightsDoorPanel()) << "day 1";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
