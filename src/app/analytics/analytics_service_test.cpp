/*
 * Checks AnalyticsService through its public calls, and MemoryAnalyticsBackend on its own. A
 * Service ties together a scripted backend, an optional journal and a clock that moves only when a
 * test changes Now, so waits are exact and need no sleeping. The usual path is Track or
 * TrackCritical, then Pump, then a look at Backend->Sent, at what the queue or journal still holds
 * and at the counters. Counters add up over a test, so a step put in the middle changes the
 * numbers expected after it.
 */
#include "app/analytics/analytics_service.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/analytics/analytics_factory.hpp"
#include "app/analytics/analytics_fixtures_for_tests.hpp"
#include "app/analytics/file_analytics_journal.hpp"

namespace Quorvane::Pellowick::Analytics {
namespace {

using Testing::MemoryJournal;
using Testing::ScriptedBackend;

// A service over a scripted backend on a hand-driven clock, with the factory's five common properties.
struct Service {
    // Without the common properties an event with no fields and no user is estimated at 512 bytes,
    // which lets a test reach the event count limit before the byte limit.
    explicit Service(std::shared_ptr<IAnalyticsJournal> journal = nullptr, bool common = true)
        : Journal(std::move(journal)),
          Analytics(
              Backend,
              common ? GameAnalyticsFactory::CommonProperties("zadezi", {"1.4.0", false, {}, {}})
                     : AnalyticsProperties{},
              [this] { return Now; }, Journal) {}

    std::int64_t Now = Testing::kNow;
    std::shared_ptr<ScriptedBackend> Backend = std::make_shared<ScriptedBackend>();
    std::shared_ptr<IAnalyticsJournal> Journal;
    // Must stay the last member. It is built from Backend and Journal, and its destructor pumps
    // once more and can call the clock lambda, which reads Now; members are built in declaration
    // order and destroyed in reverse.
    AnalyticsService Analytics;
};

// The names are distinct and match no common property, so the result has exactly count entries and
// only their number can refuse the event. 43 of them add 10 x 106 + 33 x 112 = 4756 estimated
// bytes, and with the 1382 of a bare event the total of 6138 stays under 8192.
AnalyticsFields Fields(int count) {
    AnalyticsFields fields;
    for (int i = 0; i < count; ++i) fields.emplace("field_" + std::to_string(i), std::int32_t{i});
    return fields;
}

std::string Repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(AnalyticsService, EventsAreValidatedBeforeTheyAreQueued) {
    const double inf = std::numeric_limits<double>::infinity();
    // Limits come in pairs, the last accepted value and the first refused one. 43 fields join five
    // common properties to make 48. 256 of 店 take 768 bytes, so that text adds 32 + 6 + 4608 to
    // the estimate and still fits, at 6028 bytes.
    const struct {
        const char* what;
        std::string name;
        AnalyticsFields fields;
        bool accepted;
    } cases[] = {
        {"one letter, underscore, digit", "a_1", {}, true},
        {"48 characters", std::string(48, 'a'), {}, true},
        {"49 characters", std::string(49, 'a'), {}, false},
        {"leading digit", "1a", {}, false},
        {"upper case", "Lobby", {}, false},
        {"empty", "", {}, false},
        {"a common property's name", "ok", {{"platform", std::string("steam")}}, false},
        {"43 of the caller's", "ok", Fields(43), true},
        {"44 of the caller's", "ok", Fields(44), false},
        {"invalid property name", "ok", {{"Bad", true}}, false},
        {"text of 256", "ok", {{"t", std::string(256, 'x')}}, true},
        {"text of 257", "ok", {{"t", std::string(257, 'x')}}, false},
        {"256 units of Chinese", "ok", {{"t", Repeat("店", 256)}}, true},
        {"257 units of Chinese", "ok", {{"t", Repeat("店", 257)}}, false},
        {"text not UTF-8", "ok", {{"t", std::string("\xFF")}}, false},
        {"9e15", "ok", {{"n", std::int64_t{9'000'000'000'000'000}}}, true},
        {"-9e15", "ok", {{"n", -9e15}}, true},
        {"above 9e15", "ok", {{"n", std::uint64_t{9'000'000'000'000'001}}}, false},
        {"NaN", "ok", {{"n", std::nan("")}}, false},
        {"infinity", "ok", {{"n", -inf}}, false},
    };
    for (const auto& [what, name, fields, accepted] : cases) {
        // A fresh service for each case, so that the counters start at 0 and a refusal must count
        // exactly once.
        Service service;
        EXPECT_EQ(service.Analytics.Track(name, fields), accepted) << what;
        EXPECT_EQ(service.Analytics.DroppedCount(), accepted ? 0 : 1) << what;
        EXPECT_EQ(service.Analytics.PendingCount(), accepted ? 1u : 0u) << what;
    }
}

TEST(AnalyticsService, EventsCarryTheCommonPropertiesFirstAndAnEstimate) {
    Service service;
    service.Analytics.SetUser("abc");
    ASSERT_TRUE(service.Analytics.Track("day_end", {{"money", std::uint64_t{12}}, {"note", std::string("店")}}));
    service.Analytics.Pump(8);
    ASSERT_EQ(service.Backend->Sent.size(), 1u);
    const auto& event = service.Backend->Sent[0];
    EXPECT_EQ(event.UserId, "abc");
    EXPECT_EQ(event.Timestamp, Testing::kNow);
    EXPECT_EQ(event.Id.size(), 32u);
    ASSERT_EQ(event.Properties.size(), 7u);
    const std::vector<std::string> keys{"schema_version", "build_version", "environment", "platform",
                                        "app_session_id", "money",         "note"};
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(event.Properties[i].first, keys[i]);
    // std::get throws if another type is held, so this also shows that the uint64_t was turned
    // into an int64_t.
    EXPECT_EQ(std::get<std::int64_t>(event.Properties[5].second), 12);
    // 512 + 6 x 3 (user), then per entry 32 + 6 x key length + the value (6 x UTF-8 bytes of a text, else 32).
    std::int64_t expected = 512 + 18;
    expected += 32 + 6 * 14 + 32;      // schema_version
    expected += 32 + 6 * 13 + 6 * 5;   // build_version "1.4.0"
    expected += 32 + 6 * 11 + 6 * 10;  // environment "production"
    expected += 32 + 6 * 8 + 6 * 6;    // platform "zadezi"
    expected += 32 + 6 * 14 + 6 * 32;  // app_session_id
    expected += 32 + 6 * 5 + 32;       // money
    expected += 32 + 6 * 4 + 6 * 3;    // note
    // The sum is 530 + 148 + 140 + 158 + 116 + 308 + 94 + 74 = 1568; the note is one character but
    // counts as three bytes.
    EXPECT_EQ(event.EstimatedBytes, expected);
    EXPECT_EQ(service.Analytics.SubmittedCount(), 1);

    // Too large an estimate is refused as oversize.
    EXPECT_FALSE(service.Analytics.Track("big", {{"a", std::string(256, 'x')},
                                                 {"b", std::string(256, 'x')},
                                                 {"c", std::string(256, 'x')},
                                                 {"d", std::string(256, 'x')},
                                                 {"e", std::string(256, 'x')}}));
    // Each field adds 32 + 6 + 1536 = 1574, so five of them bring the 1400 bytes of user and
    // common properties to 9270, over the limit of 8192; four would make 7696 and pass.
    EXPECT_EQ(service.Analytics.OversizeCount(), 1);
    EXPECT_EQ(service.Analytics.DroppedCount(), 1);
}

TEST(AnalyticsService, TheQueueIsBoundedAndDeliveredInBatches) {
    {
        // The queued bytes bind first with the common properties (about 1,400 estimated bytes an event).
        Service service;
        // Each event is estimated at 1382 bytes: 189 of them make 261,198, and one more would pass
        // 262,144. The loop ends at that first refusal, which is the one counted in
        // QueueFullCount.
        int accepted = 0;
        while (service.Analytics.Track("tick", {})) ++accepted;
        EXPECT_EQ(service.Analytics.QueueFullCount(), 1);
        service.Analytics.Pump(1);
        ASSERT_EQ(service.Backend->Sent.size(), 1u);
        EXPECT_EQ(accepted, 262'144 / service.Backend->Sent[0].EstimatedBytes);
    }
    Service service(nullptr, false);  // 512 estimated bytes an event: the count binds first
    // 256 x 512 = 131,072 bytes, half of the byte limit, so the 257th event is refused by the
    // count.
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(service.Analytics.Track("tick", {}));
    EXPECT_FALSE(service.Analytics.Track("tick", {}));
    EXPECT_EQ(service.Analytics.QueueFullCount(), 1);
    EXPECT_EQ(service.Analytics.DroppedCount(), 1);

    service.Backend->Ready = false;
    // Pump returns before it touches the queue while the backend is not ready, so nothing is lost.
    service.Analytics.Pump(8);
    EXPECT_EQ(service.Analytics.PendingCount(), 256u);
    service.Backend->Ready = true;
    service.Analytics.Pump(8);
    EXPECT_EQ(service.Analytics.PendingCount(), 248u);
    service.Analytics.Pump(100);
    EXPECT_EQ(service.Analytics.PendingCount(), 216u);
    service.Backend->Fail = true;  // a failed ordinary event is lost
    service.Analytics.Pump(8);
    EXPECT_EQ(service.Analytics.PendingCount(), 208u);
    EXPECT_EQ(service.Analytics.FailedCount(), 8);
    // 8 + 32 from the two pumps that worked; the 8 failed events are not included.
    EXPECT_EQ(service.Analytics.SubmittedCount(), 40);

    // Disposal pumps 32 more, counts the rest as dropped and refuses everything after.
    service.Backend->Fail = false;
    service.Analytics.Dispose();
    EXPECT_EQ(service.Analytics.SubmittedCount(), 72);
    // Of the 208 still queued 32 are sent and 176 dropped; the 1 is the event refused by the full
    // queue.
    EXPECT_EQ(service.Analytics.DroppedCount(), 1 + 176);
    EXPECT_EQ(service.Analytics.PendingCount(), 0u);
    EXPECT_EQ(service.Backend->Users.back(), "");
    EXPECT_FALSE(service.Analytics.Track("tick", {}));
    EXPECT_EQ(service.Analytics.DroppedCount(), 177);
}

TEST(AnalyticsService, CriticalEventsGoToTheJournalOnly) {
    const auto journal = std::make_shared<MemoryJournal>();
    Service service(journal);
    // Three refusals by value: a time that is not positive, an id over 128 units and a blank id.
    // They fail before the journal is asked.
    EXPECT_FALSE(service.Analytics.TrackCritical("purchase", "p-1", 0, {}));
    EXPECT_FALSE(service.Analytics.TrackCritical("purchase", std::string(129, 'x'), 5, {}));
    EXPECT_FALSE(service.Analytics.TrackCritical("purchase", " \t", 5, {}));
    EXPECT_EQ(service.Analytics.DroppedCount(), 3);
    EXPECT_TRUE(service.Analytics.TrackCritical("purchase", std::string(128, 'x'), 5, {}));
    EXPECT_TRUE(service.Analytics.TrackCritical("purchase", "p-2", 7, {{"coins", std::int32_t{3}}}));
    EXPECT_EQ(service.Analytics.PendingCount(), 0u);
    ASSERT_EQ(journal->Stored.size(), 2u);
    EXPECT_EQ(journal->Stored.at("p-2").Timestamp, 7);

    journal->RefuseAppends = true;
    EXPECT_FALSE(service.Analytics.TrackCritical("purchase", "p-3", 7, {}));
    EXPECT_EQ(service.Analytics.PersistenceFailedCount(), 1);
    EXPECT_EQ(service.Analytics.DroppedCount(), 4);

    // Replay sends at most 4 per pump and removes what went out.
    for (int i = 0; i < 5; ++i) {
        const auto id = "q" + std::to_string(i);
        // Put straight into the store under the empty user, which is the service's own, so replay
        // accepts them. With the two appended above there are 7: the pumps send 4, then 3.
        journal->Stored.emplace(id, Testing::MakeEvent("q", "", id));
    }
    service.Analytics.Pump(8);
    EXPECT_EQ(service.Backend->Sent.size(), 4u);
    EXPECT_EQ(journal->Stored.size(), 3u);
    service.Analytics.Pump(8);  // the read came back full: poll again at once
    EXPECT_EQ(journal->Stored.size(), 0u);
    const int reads = journal->Reads;
    service.Analytics.Pump(8);  // fewer than asked: the next read waits a second
    EXPECT_EQ(journal->Reads, reads);
    // The poll time is inclusive: a read is due exactly 1000 ms after the short one.
    service.Now += 1'000;
    service.Analytics.Pump(8);
    EXPECT_EQ(journal->Reads, reads + 1);

    // Without a journal a critical event waits in the queue.
    Service plain;
    EXPECT_TRUE(plain.Analytics.TrackCritical("purchase", "p-1", 5, {}));
    EXPECT_EQ(plain.Analytics.PendingCount(), 1u);
}

TEST(AnalyticsService, ReplayFailuresBackOffUntilASendSucceeds) {
    const auto journal = std::make_shared<MemoryJournal>();
    Service service(journal);
    journal->Stored.emplace("e", Testing::MakeEvent("e", "", "e"));
    journal->FailReads = true;
    // Entry i is 1000 << i, cut to 60,000: the seventh would be 64,000.
    const std::int64_t waits[] = {1'000, 2'000, 4'000, 8'000, 16'000, 32'000, 60'000, 60'000};
    service.Analytics.Pump(8);  // the first failure
    for (std::size_t i = 0; i < std::size(waits); ++i) {
        const int reads = journal->Reads;
        // Stops one millisecond short of the deadline, then steps onto it, so a wait that is too
        // short and one that is too long both fail.
        service.Now += waits[i] - 1;
        service.Analytics.Pump(8);
        EXPECT_EQ(journal->Reads, reads) << "failure " << i + 1;
        service.Now += 1;
        service.Analytics.Pump(8);
        EXPECT_EQ(journal->Reads, reads + 1) << "failure " << i + 1;
    }
    // One failure before the loop and one in each of its eight passes.
    EXPECT_EQ(service.Analytics.PersistenceFailedCount(), 9);

    // A success clears the count: the next failure waits one second again.
    service.Now += 60'000;
    journal->FailReads = false;
    service.Analytics.Pump(8);
    EXPECT_EQ(service.Backend->Sent.size(), 1u);
    journal->Stored.emplace("f", Testing::MakeEvent("f", "", "f"));
    service.Backend->Fail = true;
    // The last read returned one event of the four asked for, so the journal is not polled again
    // for a second.
    service.Now += 1'000;
    service.Analytics.Pump(8);  // the send fails: the event stays
    EXPECT_EQ(journal->Stored.size(), 1u);
    EXPECT_EQ(service.Analytics.FailedCount(), 1);
    service.Backend->Fail = false;
    // Enough only because the earlier success set the count back to 0; carried on from nine
    // failures, the wait would be 60 s.
    service.Now += 1'000;
    service.Analytics.Pump(8);
    EXPECT_EQ(journal->Stored.size(), 0u);

    // An event of another user stops the replay: nothing is sent or removed.
    journal->IgnoreUser = true;
    journal->Stored.emplace("g", Testing::MakeEvent("g", "someone", "g"));
    // This one belongs to the current user but is read after g, so it is held back too.
    journal->Stored.emplace("h", Testing::MakeEvent("h", "", "h"));
    const auto sent = service.Backend->Sent.size();
    const auto failures = service.Analytics.PersistenceFailedCount();
    service.Now += 1'000;
    service.Analytics.Pump(8);
    EXPECT_EQ(service.Backend->Sent.size(), sent);
    EXPECT_EQ(journal->Stored.size(), 2u);
    EXPECT_EQ(service.Analytics.PersistenceFailedCount(), failures + 1);
}

TEST(AnalyticsService, TheUserReachesTheIdentityBackendOnceAChange) {
    Service service;
    service.Analytics.SetUser("u1");
    service.Analytics.SetUser("u1");
    EXPECT_EQ(service.Backend->Users, (std::vector<std::string>{"u1"}));
    ASSERT_TRUE(service.Analytics.Track("tick", {}));
    service.Analytics.SetUser("");
    EXPECT_EQ(service.Analytics.PendingCount(), 1u);  // Pump(0) sends nothing
    EXPECT_EQ(service.Backend->Users, (std::vector<std::string>{"u1", ""}));
    EXPECT_EQ(service.Analytics.UserId(), "");
}

TEST(AnalyticsService, WithoutABackendEverythingIsRefusedUncounted) {
    AnalyticsService service(nullptr, {}, nullptr, nullptr);
    EXPECT_FALSE(service.Track("tick", {}));
    EXPECT_FALSE(service.TrackCritical("tick", "id", 5, {}));
    service.Pump(8);
    service.Dispose();
    for (const auto& [name, value] : service.CaptureDiagnostics()) EXPECT_EQ(value, 0) << name;
}

TEST(AnalyticsService, DiagnosticsNameEveryCounterInOrder) {
    Testing::TemporaryFolder folder;
    const auto journal = std::make_shared<FileAnalyticsJournal>(folder.Path());
    Service service(journal);
    EXPECT_FALSE(service.Analytics.TrackCritical("old", "o", 1, {}));  // older than a week
    const auto diagnostics = service.Analytics.CaptureDiagnostics();
    const std::vector<std::string> names{"rejected",
                                         "oversize",
                                         "memory_queue_full",
                                         "sdk_submission_exception",
                                         "persistence_failure",
                                         "sdk_submitted_not_ingested",
                                         "journal_expired",
                                         "journal_full",
                                         "journal_corrupt",
                                         "journal_io_failure"};
    ASSERT_EQ(diagnostics.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(diagnostics[i].first, names[i]);
    // One refused event shows in three counters: the journal's own expiry, the failed persistence
    // and the rejection.
    EXPECT_EQ(diagnostics[0].second, 1);
    EXPECT_EQ(diagnostics[4].second, 1);
    EXPECT_EQ(diagnostics[6].second, 1);

    // A critical event through the file journal comes back to the backend, numbers as doubles.
    ASSERT_TRUE(service.Analytics.TrackCritical("buy", "b-1", Testing::kNow, {{"coins", std::int32_t{4}}}));
    service.Analytics.Pump(8);
    ASSERT_EQ(service.Backend->Sent.size(), 1u);
    // The caller's fields follow the five common ones, so back() is coins; Submit stored it as an
    // int64_t, and the double comes from the journal's round trip.
    EXPECT_EQ(std::get<double>(service.Backend->Sent[0].Properties.back().second), 4.0);
    EXPECT_TRUE(journal->Read(service.Analytics.Environment(), "", Testing::kNow, 10).empty());
}

TEST(MemoryAnalyticsBackend, KeepsTheNewest128WhileReady) {
    MemoryAnalyticsBackend backend;
    // The ids run from 0 to 128, so the last send pushes out 0.
    for (int i = 0; i < 129; ++i) backend.Send(Testing::MakeEvent("e", "", std::to_string(i)));
    const auto held = backend.Capture();
    ASSERT_EQ(held.size(), 128u);
    EXPECT_EQ(held.front().Id, "1");
    EXPECT_EQ(held.back().Id, "128");
    backend.SetReady(false);
    backend.Send(Testing::MakeEvent("e", "", "late"));
    EXPECT_EQ(backend.Capture().back().Id, "128");
    backend.Dispose();
    EXPECT_TRUE(backend.Capture().empty());
    EXPECT_FALSE(backend.IsReady());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Analytics
