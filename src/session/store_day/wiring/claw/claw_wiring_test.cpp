// The claw machines in the running store: a guest enters a machine from 2.7 m but not from 2.9 m, nor with a tool
// in hand, knocked down or seated elsewhere, each refusal shown with the host's text; the guest then leaves and the
// machine is free again. In a store whose machines pay prizes, the guest's rewarded grab misses and the result
// card's retry is offered, answers once the grab's journalled start is settled, and buys the next play with a
// coupon on its dialog (its button named, the dialog gone once bought); an owned outfit won again pays the table's
// duplicate cash into the store's till once.

#include "session/store_day/wiring/claw/claw_wiring.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <array>
#include <functional>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/crypto/random.hpp"
#include "engine/ui/text_label.hpp"
#include "features/claw/server/claw_machine_rules.hpp"
#include "features/player/replication/player_pose_wire_contract.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "session/store_day/testing/personal_file_for_tests.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/claw/claw_aim.hpp"
#include "session/store_day/wiring/claw/claw_coupon_wiring.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_day/wiring/wardrobe/wardrobe_wiring.hpp"
#include "session/store_day/wiring/welfare_panel/welfare_panel_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Lottery::Server::ClawText;
using Features::Lottery::Shared::ClawPhase;
using Features::Lottery::Shared::ClawState;
using Features::Lottery::Shared::ClawWire;
using Testing::StoreRoom;

// Beside the stored pricing gun (-3.2, 1.05, 3.35), so a guest at the machine can pick the gun up.
constexpr Engine::Vec3 OperatorAt{-3.2f, 0.0f, 3.6f};
constexpr std::string_view Gun = "tool.pricing_gun.1";

// A machine with every prize slot laid out on its floor (the stock rules keep spare slots to rotate prizes into);
// without physics the claw touches none of them, so every grab misses.
class PrizedMachine final : public ClawMachineSite {
public:
    ClawState InitialState() const override {
        auto state = ClawMachineSite::InitialState();
        for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(ClawWire::MaximumSlots); ++slot) {
            Features::Lottery::Shared::ClawPose pose;
            pose.Id = slot;
            pose.X = -0.56f + 0.16f * static_cast<float>(slot % 8);
            pose.Y = 0.1f;
            pose.Z = -0.75f + 0.3f * static_cast<float>(slot / 8);
            state.Poses.push_back(pose);
        }
        return state;
    }
};

// A machine as the interaction sees it: the availability and enter actions it was bound with and its action text.
class PromptedMachine final : public ClawMachineSite {
public:
    void Bind(bool, std::function<bool()> available, std::function<bool()> enter, std::function<void()>) override {
        Available = std::move(available);
        Press = std::move(enter);
    }
    void SetAvailabilityText(std::string text) override { Prompt = std::move(text); }
    std::string AvailabilityText() const override { return Prompt; }

    std::function<bool()> Available;
    std::function<bool()> Press;
    std::string Prompt;
};

template <class Site>
void AddMachine(Engine::Scene scene) {
    auto& machine = scene.CreateObject("[ClawMachine]");
    machine.GetTransform().SetPosition(OperatorAt);
    machine.AddComponent<Site>().SetMachineId("claw-a");
}

Testing::StoreRoomOptions ClawOptions() {
    Testing::StoreRoomOptions options;
    options.Balance.Claw.UnlockDay = 1;
    options.ExtendScene = AddMachine<ClawMachineSite>;
    return options;
}

class ClawWiringTest : public ::testing::Test {
protected:
    void SetUp() override { Open(ClawOptions()); }

    // The room with the machine in both devices' scenes; `beforeStart` runs once the devices exist.
    void Open(Testing::StoreRoomOptions options, const std::function<void()>& beforeStart = {}) {
        room.emplace(std::move(options));
        room->AddHost();
        room->AddGuest("guest1");
        if (beforeStart) {
            beforeStart();
        }
        room->StartHost();
        room->Join(room->Guest());
        results = room->Guest().Composition->Client()->CommandCompleted().Subscribe(
            [this](const Pellowick::Client::Entry::ClientCommandResultNotification& done) {
                if (done.Command.CommandTypeId == ClawWire::Command) {
                    reasons.push_back(done.Result.Reason);
                }
            });
        // The guest's own scene holds the machine too; its claw frames run with the room's steps.
        room->BindScene(room->Guest(), room->Options().ExtendScene);
        ASSERT_TRUE(StepUntil([&] { return Machine().has_value(); })) << "the machine reaches the guest";
    }

    bool StepUntil(const std::function<bool()>& condition, double seconds = 30.0) {
        return room->StepUntil(
            [&] {
                Frame();
                return condition();
            },
            seconds);
    }
    void StepFor(double seconds) {
        for (double at = 0.0; at < seconds; at += StoreRoom::FrameSeconds) {
            room->StepFor(StoreRoom::FrameSeconds);
            Frame();
        }
    }
    // The guest's claw frame; with `presentStores` every device's presentation (its personal progress, as the
    // window's HUD ticks it) and the host's claw frame too (the host simulates the machine nobody plays).
    void Frame() {
        if (presentStores) {
            for (auto* device : {&room->Host(), &room->Guest()}) {
                device->Store->TickPresentation(StoreRoom::FrameSeconds);
            }
            room->Host().Store->Claw().TickClaws(StoreRoom::FrameSeconds);
        }
        GuestClaw().TickClaws(StoreRoom::FrameSeconds);
    }

    ClawWiring& GuestClaw() { return room->Guest().Store->Claw(); }
    std::optional<ClawState> Machine() { return GuestClaw().Replica()->Find("claw-a"); }

    // The guest stands `metres` from the operator anchor along +x; each pose a little later than the last.
    void StandAt(float metres, float dz = 0.0f) {
        auto& router = room->Guest().Router();
        Networking::Protocol::EphemeralMessage pose;
        pose.EntityId = router.LocalPlayerId();
        pose.StateTypeId = Features::Player::Replication::PlayerPoseWireContract::StateTypeId;
        pose.StateSchemaVersion = Features::Player::Replication::PlayerPoseWireContract::SchemaVersion;
        char payload[96];
        std::snprintf(payload, sizeof payload, "{\"x\":%.3f,\"y\":0.000,\"z\":%.3f,\"yw\":0.0}",
                      static_cast<double>(OperatorAt.x + metres), static_cast<double>(OperatorAt.z + dz));
        pose.Payload = payload;
        for (int i = 0; i < 3; ++i) {
            pose.Sequence = ++poses;
            router.TrySetLatestClientEphemeral(pose);
            StepFor(0.25);
        }
    }

    // The guest asks for the machine; the host's answer ("" when accepted).
    std::string Enter() {
        reasons.clear();
        if (!GuestClaw().EnterClaw("claw-a")) {
            return "(not sent)";
        }
        EXPECT_TRUE(StepUntil([&] { return !reasons.empty(); }, 5.0));
        return reasons.empty() ? "(no answer)" : reasons.front();
    }

    std::optional<StoreRoom> room;
    Foundation::Subscription results;
    std::vector<std::string> reasons;
    std::uint64_t poses = 0;
    bool presentStores = false;
};

TEST_F(ClawWiringTest, TheHostRefusesAPlayerTooFarHoldingSomethingKnockedDownOrSeated) {
    auto& host = room->Host().Store->Claw();
    auto& inventory = *room->Guest().Inventory->Client();
    const auto knocked = host.KnockedDown;  // the combat's and the begging stall's answers
    const auto seated = host.SeatedElsewhere;
    struct Case {
        const char* Name;
        float Metres;
        bool Holding;
        bool Knocked;
        bool Seated;
    };
    for (const Case c : {Case{"too far", 2.9f, false, false, false},
                         Case{"holding the pricing gun", 0.0f, true, false, false},
                         Case{"knocked down", 1.0f, false, true, false},
                         Case{"seated at a begging stall", 1.0f, false, false, true}}) {
        SCOPED_TRACE(c.Name);
        host.KnockedDown = [c, knocked](std::string_view player) {
            return (c.Knocked && player == "guest1") || (knocked && knocked(player));
        };
        host.SeatedElsewhere = [c, seated](std::string_view player) {
            return (c.Seated && player == "guest1") || (seated && seated(player));
        };
        StandAt(c.Metres, c.Holding ? -0.25f : 0.0f);
        if (c.Holding) {
            ASSERT_TRUE(inventory.TryPickup(StoreRoom::NewRequestId(), Gun));
            ASSERT_TRUE(StepUntil([&] {
                return room->Host().Inventory->Authority()->GetCarry("guest1").HeldEntityId == Gun;
            }, 5.0));
        }
        StepFor(1.0);  // past the last request's wait
        EXPECT_EQ(Enter(), ClawText::Generic);
        EXPECT_EQ(GuestClaw().LastWarning(), ClawText::Generic) << "the refusal is shown";
        EXPECT_TRUE(Machine()->Owner.empty());
        if (c.Holding) {
            Features::Inventory::Shared::InventoryPositionDto at;
            at.X = OperatorAt.x + 0.5f;
            at.Y = 0.5f;
            at.Z = OperatorAt.z - 0.25f;
            ASSERT_TRUE(inventory.TryDrop(StoreRoom::NewRequestId(), Gun, at, {}, false));
            ASSERT_TRUE(StepUntil([&] {
                return room->Host().Inventory->Authority()->GetCarry("guest1").HeldEntityId.empty();
            }, 5.0));
        }
    }

    host.KnockedDown = knocked;
    host.SeatedElsewhere = seated;
    StandAt(2.7f);
    StepFor(1.0);
    EXPECT_EQ(Enter(), "");
    ASSERT_TRUE(StepUntil([&] { return Machine()->Owner == "guest1"; }, 5.0));
    EXPECT_TRUE(StepUntil([&] { return GuestClaw().PlayLoop().Simulation() != nullptr; }, 5.0))
        << "the guest runs the claw itself";

    GuestClaw().LeaveClaw();
    EXPECT_FALSE(GuestClaw().IsPlayingClaw());
    EXPECT_TRUE(StepUntil([&] { return Machine()->Owner.empty(); }, 5.0)) << "the host lets the guest go";
    EXPECT_TRUE(StepUntil([&] { return GuestClaw().PlayLoop().Leaving().empty(); }, 5.0));
    EXPECT_FALSE(room->Host().Server().Commands().IsFaulted());
}

// Every device's claw gate stands closed and names the opening day until the balance's unlock day; until then
// no device offers the machine's interaction, and asking for the machine shows the notice and asks the host nothing.
TEST_F(ClawWiringTest, EveryDeviceShowsTheClawGateUntilTheUnlockDay) {
    struct Case {
        std::int32_t UnlockDay;
        bool Closed;
        const char* Notice;
    };
    for (const auto& c : {Case{1, false, nullptr}, Case{2, true, "经营完善中\n明日开放"},
                          Case{5, true, "经营完善中\n第5天开放"}}) {
        SCOPED_TRACE(c.UnlockDay);
        auto options = ClawOptions();
        options.Balance.Claw.UnlockDay = c.UnlockDay;
        options.ExtendScene = [](Engine::Scene scene) {
            AddMachine<PromptedMachine>(scene);
            auto& gate = scene.CreateObject("[ClawGate]").AddComponent<Features::Tutorial::Client::ClawOpeningGate>();
            gate.Barrier = &gate.Object().CreateChild("Barrier");
            gate.Notice = &gate.Object().AddComponent<Engine::TextLabel>();
        };
        Open(options);
        StepFor(0.5);
        for (auto* device : {&room->Host(), &room->Guest()}) {
            const auto* gate = device->Engine->Scenes().ActiveScene()
                                   .FindLastComponent<Features::Tutorial::Client::ClawOpeningGate>();
            ASSERT_NE(gate, nullptr);
            EXPECT_EQ(gate->Barrier.Get()->ActiveInHierarchy(), c.Closed) << device->Name;
            if (c.Notice != nullptr) {
                EXPECT_EQ(gate->Notice.Get()->Text(), c.Notice) << device->Name;
            }
        }
        for (auto* device : {&room->Host(), &room->Guest()}) {
            auto* machine = device->Engine->Scenes().ActiveScene().FindLastComponent<PromptedMachine>();
            ASSERT_NE(machine, nullptr);
            ASSERT_TRUE(machine->Available && machine->Press);
            EXPECT_EQ(machine->Available(), !c.Closed) << device->Name << ": the interaction is offered";
        }
        auto* machine = room->Guest().Engine->Scenes().ActiveScene().FindLastComponent<PromptedMachine>();
        EXPECT_EQ(machine->Prompt, c.Notice != nullptr ? c.Notice : ClawPlayLoop::FreePlayText);
        if (c.Closed) {
            reasons.clear();
            EXPECT_FALSE(GuestClaw().EnterClaw("claw-a"));
            EXPECT_EQ(GuestClaw().LastWarning(), c.Notice) << "asking for the machine shows the notice too";
            EXPECT_FALSE(machine->Press());
            EXPECT_EQ(GuestClaw().LastWarning(), c.Notice);
            StepFor(1.0);
            EXPECT_TRUE(reasons.empty()) << "no request reaches the host: " << reasons.front();
        }
    }
}

// A store whose machines pay prizes: the guest brings its personal progress with a few coupons, and its first
// play of the day is free.
class ClawRetryTest : public ClawWiringTest {
protected:
    static constexpr std::int64_t StartingCoupons = 3;

    void SetUp() override {
        directory = std::filesystem::temp_directory_path() / ("pwk-claw-retry-" + Crypto::NewGuidHex());
        auto options = ClawOptions();
        // Each scene also has the UI root the coupon panel opens on.
        options.ExtendScene = [](Engine::Scene scene) {
            AddMachine<PrizedMachine>(scene);
            Ui::UiSceneBuilders::BuildRoot(scene.CreateObject("UI")).Initialize({});
        };
        options.Rules.WardrobeRows =
            DataTables::Testing::DefaultCatalog().Load<DataTables::WardrobeItemData>("wardrobe");
        options.PersonalFolders = directory;
        options.SaveProtection = protection;
        presentStores = true;
        Open(std::move(options),
             [this] { Testing::GivePersonalFile(room->Guest(), directory, "guest1", protection, StartingCoupons); });
    }
    void TearDown() override {
        room.reset();
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }

    StoreDayRuntimeSession& Guest() { return *room->Guest().Store; }
    std::int32_t Stage() { return ClawCouponStage::Of(Guest().Services().LocalCouponProfile()); }

    std::filesystem::path directory;
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection =
        Persistence::Testing::RandomProtection();
};

TEST_F(ClawRetryTest, AfterAMissTheCardsRetryAnswersAndBuysTheNextPlay) {
    ASSERT_TRUE(room->Host().Store->Claw().PaysPrizes());
    ASSERT_TRUE(StepUntil([&] {
        const auto machine = Machine();
        return Guest().PersonalProgress().Imported() && !Guest().Services().CouponsBusy() && machine &&
               machine->RewardsEnabled && !machine->Stock.empty() && Stage() == ClawCouponStage::Free;
    })) << "the guest's progress is imported and the machine stocked";
    StandAt(1.0f);
    StepFor(1.0);
    ASSERT_EQ(Enter(), "") << GuestClaw().LastWarning();
    ASSERT_TRUE(StepUntil([&] { return GuestClaw().PlayLoop().Simulation() != nullptr; }, 5.0));

    // The free play's grab is journalled in the guest's personal file; the claw holds nothing (this machine has no
    // physics) and the host settles a miss.
    GuestClaw().GrabClaw();
    ASSERT_TRUE(StepUntil([&] {
        const auto* play = GuestClaw().PlayLoop().Simulation();
        return play != nullptr && play->State().Phase == ClawPhase::Result;
    }, 30.0)) << (reasons.empty() ? std::string() : reasons.back());
    EXPECT_EQ(GuestClaw().PlayLoop().Simulation()->State().Result, Features::Lottery::Shared::ClawResult::Missed);
    ASSERT_TRUE(StepUntil([&] { return Stage() == ClawCouponStage::RetryForSale; }, 10.0))
        << "the miss offers a retry for a coupon";
    EXPECT_TRUE(GuestClaw().RetryShown());
    EXPECT_TRUE(StepUntil([&] { return !GuestClaw().RetryPending(); }, 10.0))
        << "the card's retry waits only while the grab's start is being settled";

    // Pressed, the retry stands the guest up and opens the coupons on the claw retry's dialog, its button named
    // beside its cost; pressed, the host takes the purchase and the dialog goes (it would only say that no chance
    // is left to buy); the next play starts.
    GuestClaw().RetryClaw();
    EXPECT_FALSE(GuestClaw().IsPlayingClaw());
    ASSERT_EQ(Guest().WelfarePanel().Selection(), Features::RewardedAds::Shared::CouponBenefit::ClawRetry);
    ASSERT_TRUE(StepUntil([&] { return Machine()->Owner.empty() && !Guest().Services().CouponsBusy(); }, 5.0));
    auto* ui = room->Guest().Engine->Scenes().ActiveScene().FindLastComponent<Ui::InGameUiRoot>();
    Features::RewardedAds::UI::CouponWelfareView* panel = nullptr;
    ASSERT_TRUE(ui != nullptr && ui->TryGet(panel) && panel->DialogShown()) << "the retry opens its dialog";
    const auto& dialog = panel->Parts().Dialog;
    EXPECT_TRUE(dialog.ActionName->Object().ActiveInHierarchy());
    EXPECT_EQ(dialog.ActionName->Text(), "兑换");
    EXPECT_EQ(dialog.Title->Text(), "抓取续玩");
    ASSERT_TRUE(StepUntil([&] { return dialog.Action->IsInteractable(); }, 5.0)) << dialog.Note->Text();
    dialog.Action->Press();
    ASSERT_TRUE(StepUntil([&] { return Stage() == ClawCouponStage::RetryBought; }, 10.0))
        << (reasons.empty() ? std::string() : reasons.back());
    EXPECT_EQ(Guest().Services().LocalCouponProfile()->Balance, StartingCoupons - 1);
    EXPECT_TRUE(StepUntil([&] { return !panel->DialogShown(); }, 5.0))
        << "the bought retry's dialog stays, saying: " << dialog.Note->Text();
    ASSERT_TRUE(StepUntil([&] { return Machine()->Phase == ClawPhase::Idle; }, 10.0)) << "the claw comes home";
    ASSERT_EQ(Enter(), "") << GuestClaw().LastWarning();
    EXPECT_TRUE(StepUntil([&] {
        const auto* play = GuestClaw().PlayLoop().Simulation();
        return play != nullptr && play->State().Phase == ClawPhase::Aiming;
    }, 5.0)) << "the bought retry plays";
    EXPECT_FALSE(room->Host().Server().Commands().IsFaulted());
}

// A machine whose prizes lie on the pile within the claw's reach, 8 by 6 across [-0.26, 0.26], and whose claw closes
// on slot `Catch` and drops it into the chute, as the physics would once the claw is over it.
class CatchingMachine final : public ClawMachineSite {
public:
    std::int32_t Catch = -1;

    ClawState InitialState() const override {
        auto state = ClawMachineSite::InitialState();
        for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(ClawWire::MaximumSlots); ++slot) {
            Features::Lottery::Shared::ClawPose pose;
            pose.Id = slot;
            pose.X = -0.26f + 0.52f / 7.0f * static_cast<float>(slot % 8);
            pose.Y = 0.8f;
            pose.Z = -0.26f + 0.52f / 5.0f * static_cast<float>(slot / 8);
            state.Poses.push_back(pose);
        }
        return state;
    }
    std::int32_t FindContact() override { return Catch; }
    std::int32_t CollectedPrize() const override { return Catch; }
};

// A store whose machines pay prizes, and a guest who already owns every outfit without a career the machine can
// hold (their duplicates pay all of the table's cash, no experience).
class StoreRoomClaw : public ClawWiringTest {
protected:
    void SetUp() override {
        directory = std::filesystem::temp_directory_path() / ("pwk-claw-duplicate-" + Crypto::NewGuidHex());
        auto options = ClawOptions();
        options.ExtendScene = AddMachine<CatchingMachine>;
        options.Rules.WardrobeRows = Rows();
        options.PersonalFolders = directory;
        options.SaveProtection = protection;
        presentStores = true;
        Open(std::move(options),
             [this] { Testing::GivePersonalFile(room->Guest(), directory, "guest1", protection, 1, CareerLess()); });
    }
    void TearDown() override {
        room.reset();
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }

    static std::vector<DataTables::WardrobeItemData> Rows() {
        return DataTables::Testing::DefaultCatalog().Load<DataTables::WardrobeItemData>("wardrobe");
    }
    static std::vector<std::string> CareerLess() {
        std::vector<std::string> outfits;
        for (const auto& row : Rows()) {
            if (row.Category != 2 && row.Available && !row.Hidden && !row.DefaultOwned && !row.BetaUnlockLocked &&
                row.DropWeight > 0 && !row.Career.Enabled && row.Rarity < 4) {
                outfits.push_back(row.Id);
            }
        }
        return outfits;
    }
    // The table's duplicate cash of a rarity.
    std::int64_t DuplicateCents(std::int32_t rarity) {
        const auto& claw = room->Host().Store->StoreBalance().Claw;
        const std::array<std::int64_t, 4> cents{claw.DuplicateRewardCents, claw.RareDuplicateRewardCents,
                                                claw.EpicDuplicateRewardCents, claw.UncommonDuplicateRewardCents};
        return cents.at(static_cast<std::size_t>(rarity));
    }
    std::int64_t Cash() {
        return room->Host().Store->EconomyAuthority()->GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary);
    }

    std::filesystem::path directory;
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection =
        Persistence::Testing::RandomProtection();
};

TEST_F(StoreRoomClaw, AnOwnedOutfitWonAgainPaysItsDuplicateCashOnce) {
    auto& guest = *room->Guest().Store;
    ASSERT_TRUE(StepUntil([&] {
        const auto machine = Machine();
        return guest.PersonalProgress().Imported() && !guest.Services().CouponsBusy() && machine &&
               machine->RewardsEnabled && !machine->Stock.empty() &&
               ClawCouponStage::Of(guest.Services().LocalCouponProfile()) == ClawCouponStage::Free;
    })) << "the guest's progress is imported and the machine stocked";
    // The claw will close on a stocked outfit the guest owns already.
    const auto owned = CareerLess();
    std::optional<Features::Lottery::Shared::ClawSavedPrize> prize;
    const auto save = room->Host().Store->Claw().Authority()->CaptureSave();
    const auto pile = Machine()->Poses;
    const auto at = [&](std::int32_t slot) {
        const auto& pose = pile.at(static_cast<std::size_t>(slot));
        return Engine::Vec2(pose.X, pose.Z);
    };
    for (const auto& stocked : save.Machines.at(0).Prizes) {
        if (std::find(owned.begin(), owned.end(), stocked.OutfitId) != owned.end() &&
            !ClawWire::OverChute(at(stocked.Id).x, at(stocked.Id).y)) {
            prize = stocked;
            break;
        }
    }
    ASSERT_TRUE(prize) << "the machine holds an outfit without a career";
    ASSERT_TRUE(room->Host().Store->Services().WardrobeAuthority->OwnsOutfit("guest1", prize->OutfitId));
    auto* machine = room->Guest().Engine->Scenes().ActiveScene().FindLastComponent<CatchingMachine>();
    ASSERT_NE(machine, nullptr);
    machine->Catch = prize->Id;
    const auto cents = DuplicateCents(prize->Rarity);
    ASSERT_GT(cents, 0);
    const auto before = Cash();

    StandAt(1.0f);
    StepFor(1.0);
    ASSERT_EQ(Enter(), "") << GuestClaw().LastWarning();
    ASSERT_TRUE(StepUntil([&] { return GuestClaw().PlayLoop().Simulation() != nullptr; }, 5.0));
    // The guest steers the claw over the prize, grabs, and the claw brings it to the chute.
    const auto axes = ClawAim::Axes(*machine);
    ASSERT_TRUE(StepUntil([&] {
        const auto& aim = GuestClaw().PlayLoop().Simulation()->State();
        const auto stick = ClawAim::Stick({aim.X, aim.Z}, at(prize->Id), axes);
        GuestClaw().SteerClaw(stick);
        return stick == Engine::Vec2(0.0f);
    }, 10.0));
    GuestClaw().GrabClaw();
    ASSERT_TRUE(StepUntil([&] {
        const auto* play = GuestClaw().PlayLoop().Simulation();
        return play != nullptr && play->State().Phase == ClawPhase::Result;
    }, 30.0)) << (reasons.empty() ? std::string() : reasons.back()) << " warned: " << GuestClaw().LastWarning();

    // The result card's state: the outfit, paid as the table's cash for its rarity, into the store's till.
    const auto result = GuestClaw().PlayLoop().Simulation()->State();
    EXPECT_EQ(result.Result, Features::Lottery::Shared::ClawResult::Awarded);
    EXPECT_EQ(result.ResultOutfit, prize->OutfitId);
    EXPECT_EQ(result.ResultCashCents, cents);
    EXPECT_EQ(Cash(), before + cents);
    EXPECT_FALSE(Machine()->IsInStock(prize->Id));
    const auto snapshot = room->Host().Store->Services().WardrobeAuthority->Capture();
    const auto* wardrobe = snapshot.Profile("guest1");
    ASSERT_NE(wardrobe, nullptr);
    EXPECT_EQ(wardrobe->LastRewardId, prize->ReceiptId);
    EXPECT_EQ(wardrobe->LastDuplicateCashCents, cents);
    EXPECT_EQ(wardrobe->LastDuplicateExperience, 0) << "an outfit without a career takes no experience";
    // Once: completions still under way are refused without paying again or showing anything, and the attempt is
    // closed.
    StepFor(3.0);
    EXPECT_EQ(Cash(), before + cents);
    EXPECT_EQ(GuestClaw().LastWarning(), "");
    EXPECT_TRUE(GuestClaw().IsPlayingClaw());
    const auto coupons = room->Host().Store->Services().CouponAuthority->Profile("guest1");
    ASSERT_TRUE(coupons);
    EXPECT_TRUE(coupons->ClawAttemptId.empty());
    EXPECT_EQ(coupons->ClosedClawAttempts.size(), 1U);
    EXPECT_FALSE(room->Host().Server().Commands().IsFaulted());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
