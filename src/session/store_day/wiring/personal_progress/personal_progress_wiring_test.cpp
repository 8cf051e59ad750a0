// Personal progress in the running store: the upload's pieces, the career cache and stocking, and a room where
// each device opens a personal session in its own personal file, uploads and imports its profile, stops for good
// on a refused piece, starts over after a reconnection, and the host asks for one checkpoint per revision.

#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/personal/ui/wardrobe_scene.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/claw/claw_coupon_wiring.hpp"
#include "session/store_day/wiring/wardrobe/wardrobe_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace Personal = Features::Personal;
using Personal::Shared::PersonalProgressWire;
using Testing::StoreRoom;

// Exercises the upload cutter on its own, without a room. The lengths sit at the piece boundaries,
// so both a lost remainder and an empty trailing piece would show.
TEST(PersonalProgressUpload, PiecesHoldAtMost1024CharactersAndShareTheUploadsIdentity) {
    struct Case {
        std::size_t Length;
        std::vector<std::size_t> Pieces;
    };
    // 1,024 characters give one full piece with nothing after it, 1,025 add a piece holding a
    // single character, and 2,049 give two full pieces and one of a single character.
    for (const Case& c : {Case{1, {1}}, Case{1024, {1024}}, Case{1025, {1024, 1}}, Case{2048, {1024, 1024}},
                         Case{2049, {1024, 1024, 1}}}) {
        SCOPED_TRACE(c.Length);
        std::string text;
        for (std::size_t i = 0; i < c.Length; ++i) {
            // The letters repeat every 26 characters, which does not divide 1,024. The second
            // piece therefore starts at 'k' (1024 % 26 = 10) instead of 'a', and swapped or
            // repeated full pieces would change the joined text.
            text += static_cast<char>('a' + i % 26);
        }
        const auto chunks = PersonalUploadChunks(text, "0123456789abcdef0123456789abcdef");
        // This must stop the test on a mismatch, because the loop below indexes the expected sizes
        // by the position of the actual pieces.
        ASSERT_EQ(chunks.size(), c.Pieces.size());
        std::string joined;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].Data.size(), c.Pieces[i]);
            EXPECT_EQ(chunks[i].Index, static_cast<std::int32_t>(i));
            EXPECT_EQ(chunks[i].Count, static_cast<std::int32_t>(chunks.size()));
            EXPECT_EQ(chunks[i].UploadId, "0123456789abcdef0123456789abcdef");
            EXPECT_EQ(chunks[i].Checksum, PersonalProgressWire::Hash(text)) << "the checksum is of the whole text";
            joined += chunks[i].Data;
        }
        EXPECT_EQ(joined, text);
    }
}

std::optional<std::vector<DataTables::WardrobeItemData>> WardrobeRows() {
    return DataTables::Testing::DefaultCatalog().Load<DataTables::WardrobeItemData>("wardrobe");
}

TEST(PersonalProgressCareers, TheCacheEmptiesAt128EntriesAndStockingFollowsTheCareer) {
    StoreDayRules rules;
    rules.WardrobeRows = WardrobeRows();
    auto inventory = std::make_shared<Session::Inventory::InventoryRuntimeSession>(Testing::PackagedWorld());
    StoreDayRuntimeSession session(Testing::CustomerBalance(), Testing::Products(), inventory, Testing::StoreBalance(),
                                   rules);
    auto& personal = session.PersonalProgress();
    ASSERT_TRUE(personal.CareerRules().has_value());
    EXPECT_FALSE(personal.ResolveCareer("", 10).has_value()) << "no career without an outfit";

    // One outfit at experiences 0 to 127 makes 128 separate entries, so the experience is part of
    // the key. That is exactly CareerCacheEntries: the cache is full here but has not been emptied
    // yet.
    for (std::int32_t experience = 0; experience < 128; ++experience) {
        ASSERT_TRUE(personal.ResolveCareer("outfit-chef", experience).has_value());
    }
    EXPECT_EQ(personal.CareerCacheSize(), 128u);
    personal.ResolveCareer("outfit-chef", 5);
    EXPECT_EQ(personal.CareerCacheSize(), 128u) << "a cached key is a hit";
    // Experience 500 lies outside the 0 to 127 already cached, so it misses. The full cache is
    // emptied first and the new entry is added after, which leaves 1. Results are returned by
    // value, so a caller's copy outlives the emptying.
    personal.ResolveCareer("outfit-chef", 500);
    EXPECT_EQ(personal.CareerCacheSize(), 1u) << "a new key with a full cache starts it over";

    const auto interval = session.StoreBalance().CareerProgress.RestockIntervalMilliseconds;
    const auto bare = personal.StockingProfile(std::nullopt, 0);
    EXPECT_EQ(bare.UnitsPerClick(), 1);
    EXPECT_EQ(bare.ExtraChancePercent(), 0);
    // The interval is compared only when the career row holds a positive one. For zero or less
    // this test leaves the profile's interval open.
    if (interval > 0) {
        EXPECT_EQ(bare.IntervalMilliseconds(), interval);
    }
    // The expected restocking is read from the resolved career rather than written as numbers, so
    // changing the career table does not break this test.
    const auto career = *personal.ResolveCareer("outfit-chef", 2000);
    const auto stocked = personal.StockingProfile(std::string("outfit-chef"), 2000);
    EXPECT_EQ(stocked.UnitsPerClick(), career.RestockUnitsPerAction);
    EXPECT_EQ(stocked.ExtraChancePercent(), career.RestockExtraChancePercent);
}

// A directory of its own for each device's personal file, removed with the test.
class PersonalProgressRoomTest : public ::testing::Test {
protected:
    // The scene and transport hooks are set before the devices are added, since adding them is
    // what uses the options. The tips are subscribed before any test calls Start, so the first tip
    // of a session is recorded as well. ExtendScene is reached from here and not from a
    // constructor, so a derived fixture's override is the one that runs.
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("pwk-personal-" + Crypto::NewGuidHex());
        Testing::StoreRoomOptions options;
        options.Rules.WardrobeRows = WardrobeRows();
        options.ExtendScene = [this](Engine::Scene scene) { ExtendScene(scene); };
        // The endpoint is passed on unchanged. It is only remembered under the device's name, so
        // that a test can cut and restore that device's connection.
        options.WrapTransport = [this](const std::string& device,
                                       std::shared_ptr<Networking::Loopback::DevelopmentWireEndpoint> endpoint) {
            endpoints[device] = endpoint;
            return std::shared_ptr<Networking::Transport::IWireTransport>(endpoint);
        };
        options.PersonalFolders = root;
        options.SaveProtection = protection;
        room.emplace(std::move(options));
        room->AddHost();
        room->AddGuest("guest1");
        for (auto* device : {&room->Host(), &room->Guest()}) {
            auto& personal = device->Store->PersonalProgress();
            // The device's name is copied into the handler, which outlives the loop variable. Only
            // error and success tips are recorded. Reading a device without tips through the map's
            // index yields an empty list, which the tests rely on for their "no errors" checks.
            tips.push_back(personal.TipShown().Subscribe([this, name = device->Name](std::string_view text,
                                                                                     Ui::UiTipKind kind) {
                if (kind == Ui::UiTipKind::Error) {
                    errors[name].emplace_back(text);
                } else if (kind == Ui::UiTipKind::Success) {
                    successes[name].emplace_back(text);
                }
            }));
        }
    }

    // What a test adds to every device's store scene.
    virtual void ExtendScene(Engine::Scene /*scene*/) {}

    void TearDown() override {
        // The room goes first, so its devices are gone before their files are deleted. The error
        // code overload keeps a failed removal from throwing out of the teardown.
        room.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    PersonalProgressWiring& Host() { return room->Host().Store->PersonalProgress(); }
    PersonalProgressWiring& Guest() { return room->Guest().Store->PersonalProgress(); }

    // Each device's per-frame personal step (the bench renders no frames).
    void Tick(bool guest = true) {
        Host().Tick(room->Bench().Now());
        if (guest) {
            Guest().Tick(room->Bench().Now());
        }
    }
    // The personal steps run before each check, so the condition sees the state they leave behind.
    // Without `tickGuest` only the host's step runs. A test that must look before the guest acts
    // calls the room's own StepUntil instead.
    bool StepUntil(const std::function<bool()>& condition, double seconds = 10.0, bool tickGuest = true) {
        return room->StepUntil([&] {
            Tick(tickGuest);
            return condition();
        }, seconds);
    }
    void Start() {
        room->StartHost();
        room->Join(room->Guest());
    }

    // A profile whose upload takes several pieces: gift receipts are digests, which do not compress.
    void LargeGuestProfile() {
        GuestProfile([](Personal::Shared::PersonalProgressProfile& profile) {
            for (int i = 0; i < 48; ++i) {
                profile.GiftReceipts.push_back(PersonalProgressWire::Hash("gift-" + std::to_string(i)));
            }
        });
    }

    // The guest's personal file written beforehand with `edit` applied to its profile.
    void GuestProfile(const std::function<void(Personal::Shared::PersonalProgressProfile&)>& edit) {
        // Call this before Start: the personal session is opened from this store once the guest is
        // ready. The directory, player and protection match the guest's own personal folder, and
        // the hook looks at `failWrites` on each call, so a test can switch failures on and off
        // while the room runs.
        auto store = std::make_shared<PersonalProgressWiring::Store>(
            root / "guest1" / "PersonalProgress", "guest1", room->Guest().Store->Wardrobe().Rules(),
            std::make_shared<const DataTables::CareerProgressRuleData>(
                room->Guest().Store->StoreBalance().CareerProgress),
            [this](const std::filesystem::path&) {
                // An input-output error is one of the failures the personal file's handling
                // recovers from. An exception of another kind could propagate out of the tick
                // instead of pausing operations.
                if (failWrites) {
                    throw Foundation::IoError("the disk is full");
                }
            },
            std::string("guest1"), protection);
        // Starting from a captured snapshot keeps everything `edit` does not touch as the store
        // itself set it up.
        auto snapshot = store->Capture();
        edit(snapshot.Profile);
        Personal::Storage::PersonalProgressContents contents;
        contents.Snapshot = snapshot;
        store->Write(contents);
        Guest().ConfigurePersonalStore(store);
    }

    std::filesystem::path root;
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection =
        Persistence::Testing::RandomProtection();
    std::optional<StoreRoom> room;
    std::map<std::string, std::shared_ptr<Networking::Loopback::DevelopmentWireEndpoint>> endpoints;
    std::vector<Foundation::Subscription> tips;
    std::map<std::string, std::vector<std::string>> errors;
    std::map<std::string, std::vector<std::string>> successes;
    bool failWrites = false;  // the guest's personal file refuses every write while set (GuestProfile's store)
};

TEST_F(PersonalProgressRoomTest, EachDeviceUploadsInPiecesImportsAndKeepsItsProfileInItsFile) {
    LargeGuestProfile();
    Start();
    ASSERT_TRUE(StepUntil([&] { return !Guest().UploadChunks().empty(); }));
    EXPECT_GE(Guest().UploadChunks().size(), 2u) << "the profile takes several pieces";
    ASSERT_TRUE(StepUntil([&] { return Guest().Imported() && Host().Imported(); }));

    auto* authority = Host().Authority();
    ASSERT_NE(authority, nullptr);
    EXPECT_EQ(Guest().Authority(), nullptr) << "a guest runs no authority";
    EXPECT_TRUE(authority->IsImported("guest1"));
    EXPECT_TRUE(authority->IsImported(Testing::HostId));
    // 48 is the number of receipts LargeGuestProfile adds, and the profile was checked above to
    // need at least two pieces.
    EXPECT_EQ(authority->Profile("guest1")->GiftReceipts.size(), 48u) << "every piece arrived";
    EXPECT_TRUE(room->Host().Store->Wardrobe().Authority()->HasImportedProfile("guest1"))
        << "the wardrobe takes the imported profile";
    EXPECT_TRUE(Guest().CouponImported());
    EXPECT_FALSE(Guest().PersonalBusy());

    // The replicated profile is written back to the personal file, under the open session.
    ASSERT_TRUE(StepUntil([&] { return Guest().SavedRevision().has_value(); }));
    const auto local = Guest().LocalProgress();
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(*Guest().SavedRevision(), local->Revision);
    const auto* inPlace = Guest().FindLocalProgress();
    ASSERT_NE(inPlace, nullptr);
    EXPECT_EQ(inPlace->Revision, local->Revision);
    EXPECT_EQ(inPlace->GiftReceipts.size(), local->GiftReceipts.size());
    EXPECT_EQ(Guest().PersonalStore()->Load().SessionId, Guest().SessionId());
    EXPECT_TRUE(errors["guest1"].empty());
}

TEST_F(PersonalProgressRoomTest, ARefusedPieceStopsTheUploadForTheRestOfTheSessionWithOneTip) {
    LargeGuestProfile();
    Start();
    // Let the first piece through, then start another upload of the guest's on the host: the next piece no
    // longer belongs to the upload the host holds.
    ASSERT_TRUE(room->StepUntil([&] {
        // The check stands before Tick on purpose. Once the first piece is acknowledged, the
        // guest's step must not run again, because it would send the second piece. The fixture's
        // StepUntil ticks first and could miss this moment.
        if (Guest().NextChunk() == 1) {
            return true;  // acknowledged, the next piece not sent yet
        }
        Tick();
        return false;
    }, 10.0));
    // A complete upload in itself: index 0 of 1, with a checksum that matches its text. The host
    // can therefore take it as the start of a new upload in place of the one it holds.
    Personal::Shared::PersonalProgressChunk foreign{Crypto::NewGuidHex(), PersonalProgressWire::Hash("x"), "x", 0, 1};
    // Puts the id in lower case whatever case the generator gives. The cast to unsigned char keeps
    // the argument within the range tolower is defined for.
    for (auto& c : foreign.UploadId) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // It goes through the guest's own client, so the host counts it as an upload of the same
    // player.
    ASSERT_TRUE(room->Guest().Composition->Client()->TrySubmitIntent(
        {PersonalProgressWire::Chunk, PersonalProgressWire::Schema,
         Networking::Protocol::Mapping::RecordJson::Write(foreign)}));
    // The room is stepped without personal steps, so the foreign piece is dealt with before the
    // guest can send its next one.
    ASSERT_TRUE(room->StepUntil([&] { return room->Settled(); }, 5.0));

    ASSERT_TRUE(StepUntil([&] { return Guest().LoadFailed(); }));
    // Three seconds exceed the 2 s retry delay of a refused intent, and the frames after them give
    // the guest 40 steps in which to send. An upload that merely waited before retrying would move
    // on here and fail the check below.
    room->StepFor(3.0);
    for (int i = 0; i < 40; ++i) {
        Tick();
        room->StepFor(StoreRoom::FrameSeconds);
    }
    // The index stays at 1 because it counts acknowledged pieces: piece 0 was accepted and piece 1
    // was refused.
    EXPECT_EQ(Guest().NextChunk(), 1u) << "no further piece after the refusal";
    EXPECT_FALSE(Guest().Imported());
    EXPECT_FALSE(Host().Authority()->IsImported("guest1"));
    EXPECT_TRUE(Guest().PersonalBusy());
    EXPECT_FALSE(Guest().SavedRevision().has_value()) << "nothing is saved";
    ASSERT_EQ(errors["guest1"].size(), 1u) << "the host's reason is shown once";
    EXPECT_EQ(errors["guest1"].front(), "请重新上传个人进度");
}

TEST_F(PersonalProgressRoomTest, AReconnectedGuestOpensANewSessionAndIsImportedAgain) {
    Start();
    ASSERT_TRUE(StepUntil([&] { return Guest().Imported(); }));
    // This and the upload id are copies. The accessors return references to members that the
    // reconnection replaces, so a kept reference would compare the new value with itself.
    const auto firstSession = Guest().SessionId();
    const auto firstUpload = Guest().UploadChunks().front().UploadId;
    ASSERT_TRUE(firstSession.has_value());

    endpoints.at("guest1")->SetConnected(false);
    ASSERT_TRUE(StepUntil([&] { return !room->Guest().IsReady(); }, 60.0));
    EXPECT_FALSE(Guest().SessionId().has_value()) << "the session ends with readiness";
    // The host must notice the loss too, either by dropping the import or by counting fewer than
    // two peers (itself and the guest). Joining earlier could meet the old connection still in
    // place.
    ASSERT_TRUE(StepUntil([&] { return !Host().Authority()->IsImported("guest1") ||
                                       room->Host().Server().Peers().Snapshot().size() < 2; }, 60.0));
    endpoints.at("guest1")->SetConnected(true);
    room->Join(room->Guest());

    ASSERT_TRUE(StepUntil([&] { return Guest().Imported(); }, 20.0));
    ASSERT_TRUE(Guest().SessionId().has_value());
    EXPECT_NE(*Guest().SessionId(), *firstSession);
    EXPECT_NE(Guest().UploadChunks().front().UploadId, firstUpload) << "a new upload";
    EXPECT_TRUE(Host().Authority()->IsImported("guest1")) << "the new handshake counts as a new import session";
    EXPECT_TRUE(errors["guest1"].empty());
}

TEST_F(PersonalProgressRoomTest, AfterStayingInTheRoomTheSessionGoesOnAndNewProgressIsSaved) {
    GuestProfile([](Personal::Shared::PersonalProgressProfile& profile) { profile.HasManualCheckout = true; });
    Start();
    ASSERT_TRUE(StepUntil([&] { return Guest().Imported() && Guest().SavedRevision().has_value(); }));
    const auto session = Guest().SessionId();

    // The departure asks, ends the session in the file, and the player answers "留在房间".
    ASSERT_EQ(Guest().PreservePersonalDeparture(), PersonalProgressWiring::DepartureSafety::Settled);
    EXPECT_FALSE(Guest().PersonalStore()->Load().SessionId.has_value()) << "the departure ended it in the file";
    // The host still holds the imported session while the file no longer names it. After the
    // cancel, the next save writes that same session back into the file instead of opening a new
    // one.
    Guest().CancelPersonalDeparture();
    EXPECT_FALSE(Guest().SessionClosed());

    // Progress made after staying (the trial hint, a journalled personal operation) reaches the file.
    ASSERT_TRUE(StepUntil([&] { return !Guest().PersonalBusy(); }));
    ASSERT_TRUE(room->Guest().Store->ClawCoupons().TryMarkTrialHintShown());
    ASSERT_TRUE(StepUntil([&] {
        // All parts are needed before the file is read: the hint has come back from the host,
        // exactly that revision is saved, and the operation's receipt has cleared the journal. An
        // empty saved revision never equals a number, so "not saved yet" counts as false.
        const auto local = Guest().LocalProgress();
        return local && local->TrialHintShown && Guest().SavedRevision() == local->Revision &&
               !Guest().Journal()->Pending();
    }));
    const auto saved = Guest().PersonalStore()->Load();
    EXPECT_TRUE(saved.TrialHintShown);
    EXPECT_EQ(saved.SessionId, session) << "the session the host imported goes on";
    EXPECT_TRUE(Host().Authority()->IsImported("guest1"));
    EXPECT_TRUE(errors["guest1"].empty());
}

TEST_F(PersonalProgressRoomTest, ACareerTrainedWithACouponIsAnnouncedOnceItsReceiptIsSaved) {
    GuestProfile([](Personal::Shared::PersonalProgressProfile& profile) {
        // Owning the outfit and holding a coupon clear two of the reasons that block training.
        // With a balance of 2, spending exactly one leaves 1, so a coupon taken twice would show
        // as 0.
        profile.Wardrobe->Owned.push_back("outfit-fire");
        profile.Coupons->Balance = 2;
    });
    Start();
    ASSERT_TRUE(StepUntil([&] { return Guest().Imported() && Guest().SavedRevision().has_value(); }));
    const auto display = Guest().CareerDisplay("outfit-fire");
    ASSERT_TRUE(display.CanTrain) << display.BlockReason;
    ASSERT_GE(display.TrainingExperience, 1);

    ASSERT_TRUE(Guest().TrainCareer("outfit-fire"));
    // The room is not stepped between the two calls, so the first operation cannot have been
    // answered and is still pending in the journal.
    EXPECT_FALSE(Guest().TrainCareer("outfit-fire")) << "one personal operation at a time";
    EXPECT_EQ(Guest().CareerDisplay("outfit-fire").BlockReason, "个人进度同步中");
    ASSERT_TRUE(StepUntil([&] { return !Guest().Journal()->Pending(); }));
    const auto local = Guest().LocalProgress();
    ASSERT_TRUE(local.has_value());
    // The profile was given no experience for this outfit, so the total equals what the single
    // training added.
    EXPECT_EQ(local->Experience("outfit-fire"), display.TrainingExperience);
    EXPECT_EQ(local->Coupons->Balance, 1);
    const auto trained = "职业培养 +" + std::to_string(display.TrainingExperience) + " XP";
    EXPECT_EQ(std::count(successes["guest1"].begin(), successes["guest1"].end(), trained), 1);
    EXPECT_TRUE(errors["guest1"].empty());
}

TEST_F(PersonalProgressRoomTest, APersonalFileThatCannotBeWrittenPausesOperationsWithOneTipAndResumes) {
    GuestProfile([](Personal::Shared::PersonalProgressProfile& profile) { profile.HasManualCheckout = true; });
    Start();
    ASSERT_TRUE(StepUntil([&] { return Guest().Imported() && !Guest().PersonalBusy(); }));
    auto& trials = room->Guest().Store->ClawCoupons();

    // Staging fails: nothing is sent, operations wait until a save succeeds again.
    failWrites = true;
    // The operation is written to the file's journal before it is sent. When that write throws,
    // the call answers false, nothing stays pending and no request reaches the host.
    EXPECT_FALSE(trials.TryMarkTrialHintShown());
    EXPECT_EQ(errors["guest1"], std::vector<std::string>{std::string(PersonalProgressWiring::StagingFailedText)});
    EXPECT_FALSE(Guest().Journal()->Pending());
    EXPECT_TRUE(Guest().PersonalBusy());
    // Recovery comes with a later tick: a failed save is tried again after 3 s, well within the 10
    // s this wait allows.
    failWrites = false;
    ASSERT_TRUE(StepUntil([&] { return !Guest().PersonalBusy(); }));

    // The host's answer cannot be written: one tip however many retries, then the file catches up.
    ASSERT_TRUE(trials.TryMarkTrialHintShown());
    // The order matters. The operation has just been staged while writes still worked, so only
    // saving the host's answer fails. Setting the flag one line earlier would repeat the staging
    // failure above.
    failWrites = true;
    ASSERT_TRUE(StepUntil([&] { return Guest().SaveFailed(); }));
    // The pause and the ten ticks one second apart cover several 3 s retry periods, so a tip shown
    // on each failed attempt would appear more than once.
    room->StepFor(7.0);
    for (int i = 0; i < 10; ++i) {
        Tick();
        room->StepFor(1.0);
    }
    failWrites = false;
    ASSERT_TRUE(StepUntil([&] { return !Guest().SaveFailed() && !Guest().Journal()->Pending(); }));
    EXPECT_TRUE(Guest().PersonalStore()->Load().TrialHintShown);
    EXPECT_EQ(errors["guest1"], (std::vector<std::string>{std::string(PersonalProgressWiring::StagingFailedText),
                                                          std::string(PersonalProgressWiring::SaveFailedText)}));
}

TEST_F(PersonalProgressRoomTest, TheDepartureSettlesWhenNothingIsOutstandingOrAfterFiveSeconds) {
    GuestProfile([](Personal::Shared::PersonalProgressProfile& profile) { profile.HasManualCheckout = true; });
    Start();
    const auto settled = [&] {
        const auto local = Guest().LocalProgress();
        return !Guest().PersonalBusy() && local && Guest().SavedRevision() == local->Revision;
    };
    ASSERT_TRUE(StepUntil(settled));

    // An operation the host has not answered yet (the room is not stepped meanwhile) holds the settlement.
    const double now = room->Bench().Now();
    ASSERT_TRUE(room->Guest().Store->ClawCoupons().TryMarkTrialHintShown());
    // Time is a parameter here, so the test passes later instants without stepping the room. The
    // host therefore gets no chance to answer, and the operation stays outstanding throughout the
    // settlement.
    EXPECT_FALSE(Guest().BeginPersonalDeparture(now));
    try {
        Guest().BeginPersonalDeparture(now);
        ADD_FAILURE() << "a second settlement while one runs";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_EQ(error.what(), std::string(PersonalProgressWiring::DepartureRunningText));
    }
    EXPECT_FALSE(Guest().PollPersonalDeparture(now + 1.0));
    // The limit is inclusive: at exactly 5 s after Begin the settlement ends even though the
    // operation is still pending.
    EXPECT_TRUE(Guest().PollPersonalDeparture(now + PersonalProgressWiring::DepartureSettleSeconds))
        << "after 5 s anyway";
    EXPECT_TRUE(Guest().BeginPersonalDeparture(now + 6.0)) << "already settled";
    EXPECT_FALSE(Guest().PersonalStore()->Load().SessionId.has_value());

    // The player stays; a later departure with nothing outstanding settles at its first poll.
    Guest().CancelPersonalDeparture();
    // The room steps again, so the answer left open by the departure can arrive. `settled` must
    // come first, since it establishes that there is a profile before the hint is read from it.
    ASSERT_TRUE(StepUntil([&] { return settled() && Guest().LocalProgress()->TrialHintShown; }));
    const double later = room->Bench().Now();
    EXPECT_FALSE(Guest().BeginPersonalDeparture(later));
    EXPECT_TRUE(Guest().PollPersonalDeparture(later));
    EXPECT_TRUE(Guest().PersonalStore()->Load().TrialHintShown) << "the answer that came after staying is kept";
    EXPECT_TRUE(errors["guest1"].empty());
}

TEST(PersonalProgressCareers, TheTrainingBlockReasonIsTheFirstThatApplies) {
    const auto profile = [](bool owned, std::int32_t boosts, std::int32_t balance) {
        Personal::Shared::PersonalProgressProfile p;
        p.Wardrobe.emplace();
        if (owned) {
            p.Wardrobe->Owned.push_back("outfit-fire");
        }
        p.Coupons.emplace();
        p.Coupons->Balance = balance;
        // The boosts belong to day 100. With three boosts and a limit of 3, training is blocked
        // when today is 100, while on day 101 the same count no longer applies.
        p.BoostDate = 100;
        p.BoostsToday = boosts;
        return p;
    };
    struct Case {
        const char* Name;
        std::optional<Personal::Shared::PersonalProgressProfile> Local;
        std::int32_t Training, Today;
        bool Busy;
        std::string Reason;
    };
    // The rows follow the order in which the reasons are tested. Each row passes the checks before
    // its own, so "busy", the last reason, has an owned outfit, experience to gain, one boost of
    // three and five coupons. A training experience of 0 means the outfit is at its top.
    const Case cases[] = {
        {"no profile", std::nullopt, 10, 100, false, "获得服装后可培养"},
        {"not owned", profile(false, 0, 5), 10, 100, false, "获得服装后可培养"},
        {"at its top", profile(true, 0, 5), 0, 100, false, "已满星"},
        {"limit today", profile(true, 3, 5), 10, 100, false, "今日培养已达 3 次"},
        {"limit was yesterday", profile(true, 3, 5), 10, 101, false, ""},
        {"no coupon", profile(true, 1, 0), 10, 100, false, "广告券不足"},
        {"busy", profile(true, 1, 5), 10, 100, true, "个人进度同步中"},
        {"can train", profile(true, 1, 5), 10, 100, false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PersonalProgressWiring::CareerBlockReason(c.Local ? &*c.Local : nullptr, "outfit-fire", c.Training,
                                                            c.Today, 3, c.Busy),
                  c.Reason)
            << c.Name;
    }
}

TEST_F(PersonalProgressRoomTest, TheHostAsksForOneCheckpointPerPersonalRevision) {
    std::vector<std::uint32_t> requested;
    // The handler refers to `requested`, which is declared first and is therefore destroyed after
    // the subscription.
    const auto asked = room->Host().Checkpoint->CheckpointRequested().Subscribe(
        [this, &requested] { requested.push_back(Host().Authority()->Revision()); });
    Start();
    // The room is not stepped between these ticks, so the authority's revision stays the same. The
    // first tick has no earlier request to compare with and asks, and the other four find the
    // revision already asked for.
    for (int i = 0; i < 5; ++i) {
        Host().Tick(room->Bench().Now());
    }
    ASSERT_EQ(requested.size(), 1u) << "an unchanged revision asks nothing more";
    ASSERT_TRUE(StepUntil([&] { return Guest().Imported() && Host().Imported() && room->Settled(); }));
    // These ticks come after the room has settled, so the last revision has been asked for before
    // the final comparison.
    for (int i = 0; i < 5; ++i) {
        Host().Tick(room->Bench().Now());
    }
    ASSERT_GE(requested.size(), 2u);
    for (std::size_t i = 1; i < requested.size(); ++i) {
        EXPECT_NE(requested[i], requested[i - 1]) << "one request per revision";
    }
    EXPECT_EQ(requested.back(), Host().Authority()->Revision());
}

TEST_F(PersonalProgressRoomTest, WithTheEmployeesOnTheStoreConfiguresAndImportsThroughTheChain) {
    // A second room with employee rules: the employees' augmenter and the personal one share the chain.
    Testing::StoreRoomOptions options;
    options.Rules.WardrobeRows = WardrobeRows();
    options.Rules.EmployeeRules = DataTables::Testing::DefaultCatalog().Load<DataTables::EmployeeRuleData>("employees");
    options.PersonalFolders = root;
    options.SaveProtection = protection;
    // The first room is destroyed before its replacement is built, because both keep their
    // personal files below the same root. The tip handlers were attached to the first room's
    // devices, so `errors` and `successes` record nothing in this test.
    room.reset();
    room.emplace(std::move(options));
    ASSERT_NO_THROW(room->AddHost());
    room->AddGuest("guest1");
    Start();
    ASSERT_TRUE(StepUntil([&] { return Guest().Imported() && Host().Imported(); }));
    EXPECT_EQ(Host().Authority()->RefusedPlans(), 0);
    EXPECT_TRUE(room->Host().Store->IsRunning(StoreDayFeature::Employees));
}

// The host's store scene (the one device of the room with a scene) holds the wardrobe's art with the fire fighter's title.
class PersonalProgressTitlesTest : public PersonalProgressRoomTest {
protected:
    // Runs while SetUp adds the host, before the wiring looks for the scene's wardrobe catalog.
    // Only one outfit gets an entry, which leaves the other outfit in the test to the fallback
    // word.
    void ExtendScene(Engine::Scene scene) override {
        auto& art = scene.CreateObject("[WardrobeArt]").AddComponent<Personal::Client::WardrobeVisualCatalog>();
        Personal::Client::WardrobeVisualEntry fire;
        fire.Id = "outfit-fire";
        fire.Title = "消防员装";
        art.Entries.push_back(fire);
    }
};

TEST_F(PersonalProgressTitlesTest, ANewCareerTierIsAnnouncedWithTheOutfitsTitleFromTheScenesWardrobeArt) {
    Start();
    ASSERT_TRUE(StepUntil([&] { return Host().Imported() && Host().LocalProgress().has_value(); }));
    ASSERT_TRUE(Host().OutfitTitle) << "binding the scene fills the title from its wardrobe art";
    const auto before = *Host().LocalProgress();
    auto after = before;
    const auto& thresholds = room->Host().Store->StoreBalance().CareerProgress.TierExperienceThresholds;
    ASSERT_FALSE(thresholds.empty());
    // A first threshold of 0 would otherwise give an experience of 0, the same as before the
    // change and so no new tier. With 0 the value becomes 1, with 50 it stays 50.
    const auto firstTier = std::max(1, thresholds.front());  // the least experience of a tier above none
    // Only the careers differ between the two profiles. Presenting them directly needs no save,
    // and the tips come from the change alone.
    after.Careers = {{"outfit-fire", firstTier}, {"outfit-without-art", firstTier}};
    Host().PresentPersonalCommit(before, after);
    const auto& shown = successes[room->Host().Name];
    const auto starts = [&](std::string_view prefix) {
        return std::count_if(shown.begin(), shown.end(), [&](const std::string& tip) { return tip.starts_with(prefix); });
    };
    EXPECT_EQ(starts("消防员装  ★"), 1) << testing::PrintToString(shown);
    EXPECT_EQ(starts("职业  ★"), 1) << "an outfit without art keeps the plain word";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
