// The player services over the stand-in kit, the daemon a child process: the play-time refusal, invitations,
// cloud archives shared by two daemons over one folder, and the analytics sink.

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "content/persistence/cloud/account_cloud_request_queue.hpp"
#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "online/kit_standin/standin_kit_detail.hpp"
#include "online/kit_standin/standin_kit_world_for_tests.hpp"
#include "online/standin/standin_client.hpp"
#include "online/zadezi/analytics_backend.hpp"
#include "online/zadezi/compliance_service.hpp"
#include "online/zadezi/invitation_service.hpp"
#include "online/zadezi/login_session.hpp"
#include "online/zadezi/player_social_service.hpp"
#include "online/zadezi/store_cloud.hpp"
#include "online/zadezi/zadezi_errors.hpp"
#include "standin_service.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {
namespace {

using namespace Kit::StandinDetail;
using Kit::Testing::StandinPlayer;
using Kit::Testing::StandinWorld;
using Online::Standin::StandinService;

// The invitation services and the analytics backend below are set up from this one value, so a
// changed argument here affects both tests.
ZadEziRuntimeOptions Options() {
    return ZadEziRuntimeOptions("client", "token", ZadEziRuntimeRegion::China, false, 0, false, false, true);
}

// Signs the player in through its context's login session.
void SignIn(StandinWorld& world, StandinPlayer& player) {
    // The helper returns nothing because a failed ASSERT leaves only the function it stands in: if
    // the log-in fails, the failure is recorded but the calling test still runs on to its next
    // line.
    auto session = player.Context->LoginSession().EnsureAsync(false, [] {});
    // The wait has to come first, since the outcome and the error are read off the finished task.
    ASSERT_TRUE(world.Finished(session));
    ASSERT_TRUE(session.IsCompletedSuccessfully()) << Foundation::ErrorMessage(session.Error());
}

// The order carries the proof: play is allowed first, then a refusal is pushed over another
// connection, taken once as a notice, and still in force after the notice is gone.
TEST(StandinKitServices, APushedPlayTimeRefusalIsTakenOnceAndThenRefusesPlay) {
    StandinWorld world("standin-kit-services");
    auto alice = world.Player("alice", "t-a");
    SignIn(world, *alice);
    ZadEziComplianceService compliance(alice->Context, [] { return StandinWorld::Now(); });
    auto check = compliance.EnsureAsync(StandinService::OpenIdOf("alice"));
    // Pump is called on each poll, because the service is driven from this thread; waiting on the
    // task alone would leave nobody to pump it.
    ASSERT_TRUE(world.Until([&] {
        compliance.Pump();
        return check.IsCompleted();
    }));
    ASSERT_TRUE(check.IsCompletedSuccessfully()) << Foundation::ErrorMessage(check.Error());
    // This is the baseline: without it, the exception at the end could not be put down to the
    // pushed refusal.
    EXPECT_NO_THROW(compliance.RequireAllowed());

    // A bare client plays the administrator. It logs in as carol and names alice in the push, so
    // the refusal has to find its way to a connection other than the one that asked.
    Online::Standin::StandinClient admin(world.Daemon.Port);
    ASSERT_TRUE(admin.Call("login", Object({Field("account", Text("carol")), Field("token", Text("t-c"))})).Ok);
    const auto pushed =
        admin.Call("admin.compliance", Object({Field("account", Text("alice")), Field("code", Number(1050))}));
    ASSERT_TRUE(pushed.Ok);
    // Alice has a single signed-in connection, so exactly one is reached; 0 would mean that the
    // push was lost and the wait below could not succeed.
    EXPECT_EQ(IntegerOf(pushed.Body, "reached"), 1);
    std::int32_t code = 0;
    // TryTakeRestriction fills in the code when it returns true, so the same poll that ends the
    // wait also delivers 1050.
    ASSERT_TRUE(world.Until([&] {
        compliance.Pump();
        return compliance.TryTakeRestriction(code);
    }));
    EXPECT_EQ(code, 1050);
    EXPECT_EQ(compliance.GetRestrictionMessage(code), "今日可玩时长已用完。");
    // Taking the restriction uses up the notice but not the refusal: a second take finds nothing,
    // while RequireAllowed below still throws.
    EXPECT_FALSE(compliance.TryTakeRestriction(code));
    // A try block is used instead of EXPECT_THROW because the code carried by the exception has to
    // be checked too.
    try {
        compliance.RequireAllowed();
        FAIL() << "play was allowed after the refusal";
    } catch (const ZadEziComplianceException& refused) {
        EXPECT_EQ(refused.Code(), 1050);
    }
    compliance.Dispose();
}

// Two rounds run the same steps with bob first offline and then online, so one loop covers both
// the stored and the direct delivery.
TEST(StandinKitServices, AnInvitationReachesTheFriendsInboxOnceOnlineOrAtItsNextLogIn) {
    StandinWorld world("standin-kit-services");
    auto alice = world.Player("alice", "t-a");
    auto bob = world.Player("bob", "t-b");
    ZadEziInvitationService sender(alice->Context);
    ZadEziInvitationService receiver(bob->Context);
    // Both services are initialized before either player signs in, so readiness must not depend on
    // a log-in.
    for (auto* service : {&sender, &receiver}) {
        auto ready = service->InitializeAsync(Options());
        ASSERT_TRUE(world.Finished(ready));
        ASSERT_TRUE(service->IsReady()) << service->Failure().value_or("");
    }
    // Invite answers with the text to show the player, empty on success. The number in it tells
    // the refusals apart: 13 before the log-in, 17 once signed in and connected but outside the
    // named room.
    EXPECT_EQ(sender.Invite("room-1"), "打开邀请失败（13）。");  // not signed in yet
    SignIn(world, *alice);
    // Connecting is a separate step after signing in, and the rooms created in the loop need it.
    auto connected = alice->Kit.ConnectAsync();
    ASSERT_TRUE(world.Finished(connected));
    EXPECT_EQ(sender.Invite("room-1"), "打开邀请失败（17）。");  // not in that room

    // Bob is offline: the invitation to alice's room waits for his log-in. Then he is online for the next one.
    for (int round = 0; round < 2; ++round) {
        auto created = alice->Kit.CreateRoomAsync(Kit::KitRoomConfig{4, "store", "Store", "{}", std::nullopt}, {});
        ASSERT_TRUE(world.Finished(created));
        ASSERT_TRUE(created.IsCompletedSuccessfully() && created.Result());
        const auto room = created.Result()->RoomId;
        EXPECT_EQ(sender.Invite(room), "") << room;
        // Only the first round signs bob in, and only after the invitation has gone out; in the
        // second round he is still signed in when alice invites him.
        if (round == 0) SignIn(world, *bob);
        std::string taken;
        ASSERT_TRUE(world.Until([&] { return receiver.TryTake(taken); })) << room;
        EXPECT_EQ(taken, room);
        // That nothing more arrives can only be shown by waiting for a while, so this poll has a
        // short limit of 0.3 and is expected to run out.
        EXPECT_FALSE(world.Until([&] { return receiver.TryTake(taken); }, 0.3)) << room;
        auto left = alice->Kit.LeaveRoomAsync();
        ASSERT_TRUE(world.Finished(left));
    }
    sender.Dispose();
    receiver.Dispose();
}

// A profile card asked for through the player social service is handed to the game's drawer with the player's
// name and presence; an unknown player's card draws nothing and reports the refusal; the drawn card's close reaches
// the service once.
TEST(StandinKitServices, AProfileCardIsDrawnByTheGameAndItsCloseIsTakenOnce) {
    StandinWorld world("standin-kit-services");
    // The lock and the list are declared before the player, so they are destroyed after her; the
    // drawing callback refers to both and may run while this thread is reading.
    std::mutex drawnLock;
    std::vector<Kit::StandinProfileCard> drawn;
    Kit::StandinKitOptions options{world.Daemon.Port, "alice", "t-a"};
    options.ProfileShown = [&](const Kit::StandinProfileCard& card) {
        std::lock_guard lock(drawnLock);
        drawn.push_back(card);
    };
    // The callback has to be in the options by now, because they are moved into the player here.
    StandinPlayer alice(std::move(options));
    SignIn(world, alice);
    // Returns a copy made under the lock, so the checks below never read the list while a card is
    // being added.
    const auto cards = [&] {
        std::lock_guard lock(drawnLock);
        return drawn;
    };
    ZadEziPlayerSocialService social(alice.Context);
    const auto owner = StandinService::OpenIdOf("alice");
    auto shown = social.ShowProfileAsync(owner, StandinService::OpenIdOf("bob"), [] { return true; });
    ASSERT_TRUE(world.Finished(shown));
    ASSERT_TRUE(shown.IsCompletedSuccessfully());
    // An empty result means that there is no error text to show.
    EXPECT_EQ(shown.Result(), std::nullopt);
    // The finished task does not prove that the card has been drawn, so its arrival is awaited
    // separately.
    ASSERT_TRUE(world.Until([&] { return cards().size() == 1; }));
    EXPECT_EQ(cards()[0].Name, "Bob");
    EXPECT_EQ(cards()[0].OpenId, StandinService::OpenIdOf("bob"));
    // Bob never signs in during this test, so his card must show him offline.
    EXPECT_FALSE(cards()[0].Online);
    EXPECT_FALSE(social.TakeClosed());

    alice.Kit.CloseProfile();
    ASSERT_TRUE(world.Until([&] { return social.TakeClosed(); }));
    EXPECT_FALSE(social.TakeClosed());

    auto unknown = social.ShowProfileAsync(owner, "nobody", [] { return true; });
    ASSERT_TRUE(world.Finished(unknown));
    std::optional<std::string> error;
    // The error is stored by the same call that finds it, because taking it may leave nothing for
    // a second call to return.
    ASSERT_TRUE(world.Until([&] { return (error = social.TakeError()).has_value(); }));
    EXPECT_EQ(*error, "ZadEzi 好友操作失败，请稍后重试。");
    // Still only bob's card: the refused request added none.
    EXPECT_EQ(cards().size(), 1u);
    social.Dispose();
}

TEST(StandinKitServices, ASlotArchiveUploadedThroughOneDaemonIsDownloadedByteEqualThroughAnother) {
    StandinWorld world("standin-kit-services");
    // A second daemon process works on the same state folder as the first, so whatever the reader
    // sees of the writer's archive must have passed through that folder.
    Online::Standin::Testing::StandinProcess second(PWK_PLATFORM_STANDIN_EXECUTABLE, world.State);
    ASSERT_GT(second.Port, 0);
    auto writer = world.Player("alice", "t-a");
    // The same account as the writer, but connected to the second daemon's port. Being declared
    // after that daemon, the player is destroyed before it.
    StandinPlayer reader(second.Port, "alice", "t-a");
    SignIn(world, *writer);
    SignIn(world, reader);
    const auto owner = StandinService::OpenIdOf("alice");
    const auto uploads = world.State / "uploads";
    auto queue = std::make_shared<Persistence::Cloud::AccountCloudRequestQueue>(world.Dispatcher);
    ZadEziStoreCloud writing(writer->Context, owner, uploads, queue);
    ZadEziStoreCloud reading(reader.Context, owner, uploads, queue);

    std::vector<std::uint8_t> bytes(70000);
    // The pattern runs 3, 10, 17 and so on, reaches 255 at index 36 and wraps to 6 at index 37.
    // Neighbouring bytes differ, so a download shifted by one byte would not compare equal.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // The empty last argument says that no earlier archive is being replaced; the later update
    // passes the listed one there.
    auto upload = writing.UploadAsync("pellowick_persistent1_slot_2", "Day 3", bytes, std::nullopt);
    ASSERT_TRUE(world.Finished(upload));
    ASSERT_TRUE(upload.IsCompletedSuccessfully()) << Foundation::ErrorMessage(upload.Error());

    auto listed = reading.ListAsync();
    ASSERT_TRUE(world.Finished(listed));
    ASSERT_TRUE(listed.IsCompletedSuccessfully()) << Foundation::ErrorMessage(listed.Error());
    // This must stop the test on failure, since the lines below index the first entry.
    ASSERT_EQ(listed.Result().size(), 1u);
    EXPECT_EQ(listed.Result()[0].Name, "pellowick_persistent1_slot_2");
    EXPECT_EQ(listed.Result()[0].Size, static_cast<std::int64_t>(bytes.size()));
    auto downloaded = reading.DownloadAsync(listed.Result()[0]);
    ASSERT_TRUE(world.Finished(downloaded));
    ASSERT_TRUE(downloaded.IsCompletedSuccessfully()) << Foundation::ErrorMessage(downloaded.Error());
    EXPECT_EQ(downloaded.Result(), bytes);

    // Replacing it through the reader leaves one archive with the new bytes.
    const std::vector<std::uint8_t> replaced{9, 8, 7};
    // Three bytes replace 70000, so a leftover tail of the old content would show up in the final
    // comparison.
    auto update = reading.UploadAsync("pellowick_persistent1_slot_2", "Day 4", replaced, listed.Result()[0]);
    ASSERT_TRUE(world.Finished(update));
    ASSERT_TRUE(update.IsCompletedSuccessfully()) << Foundation::ErrorMessage(update.Error());
    // The check goes back through the first daemon, which did not take the update itself and must
    // still list one archive, not two.
    auto relisted = writing.ListAsync();
    ASSERT_TRUE(world.Finished(relisted));
    ASSERT_EQ(relisted.Result().size(), 1u);
    auto again = writing.DownloadAsync(relisted.Result()[0]);
    ASSERT_TRUE(world.Finished(again));
    EXPECT_EQ(again.Result(), replaced);
}

TEST(StandinKitServices, TheAnalyticsSinkHoldsRenamedEventsWithTheirIdAndTimeAlsoThoseSentBeforeTheLogIn) {
    StandinWorld world("standin-kit-services");
    auto alice = world.Player("alice", "t-a");
    TapDbAnalyticsBackend backend(alice->Context, Options());
    // The backend must become ready without a log-in, because both events are sent before alice
    // signs in.
    ASSERT_TRUE(world.Until([&] { return backend.IsReady(); }));
    backend.SetUser("u1");
    backend.Send(AnalyticsEvent{"day_end", "u1", "uuid-1", 1700000000000, {{"stage", std::string("lobby")}}, 10});
    backend.Send(AnalyticsEvent{"join_flow", "u1", "uuid-2", 1700000000500, {{"seconds", 2.5}}, 10});
    // The stand-in takes records from a signed-in connection only: those sent before go after the log-in.
    SignIn(world, *alice);

    const auto sink = world.State / "analytics.jsonl";
    std::vector<Json::Value> records;
    // Each poll reads the whole file afresh, so the list is cleared first or records would be
    // counted twice. A file that does not exist yet simply yields no lines.
    ASSERT_TRUE(world.Until([&] {
        records.clear();
        std::ifstream in(sink);
        for (std::string line; std::getline(in, line);) {
            // A line that does not parse, such as one still being written, is skipped and read
            // again on the next poll.
            if (auto parsed = Json::Read(line); parsed.Root) records.push_back(std::move(*parsed.Root));
        }
        return records.size() == 2;
    }));
    struct Case {
        std::string Name;
        std::string Id;
        std::int64_t Timestamp;
        std::string Property;
    };
    // Event and property names gain a leading #, so day_end becomes #day_end and stage becomes
    // #stage, while event_uuid and timestamp are looked up without one. Records are matched by
    // position, so the sending order must be kept.
    const Case cases[] = {{"#day_end", "uuid-1", 1700000000000, "#stage"},
                          {"#join_flow", "uuid-2", 1700000000500, "#seconds"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& record = records[i];
        const auto* properties = record.Find("properties");
        // The lookup gives a null pointer when the field is absent, and the lines below
        // dereference it.
        ASSERT_NE(properties, nullptr);
        EXPECT_EQ(TextOf(record, "name"), cases[i].Name);
        EXPECT_EQ(TextOf(record, "user"), "u1");
        EXPECT_EQ(TextOf(*properties, "event_uuid"), cases[i].Id);
        EXPECT_EQ(IntegerOf(*properties, "timestamp"), cases[i].Timestamp);
        EXPECT_NE(properties->Find(cases[i].Property), nullptr) << cases[i].Name;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::ZadEzi
