#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "features/events/shared/event_day_rules.hpp"
#include "features/events/shared/random_event_rules.hpp"
#include "session/store_room/store_room_content.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Features::Customers::Server::ThiefEventId;

const DataTables::SpecialEventBusinessData& ThiefNight(const StoreRoomContent& content) {
    for (const auto& special : content.Balance.SpecialEvents) {
        for (const auto& effect : special.Effects) {
            if (effect.Business && effect.Business->ThiefMaximum > 0) {
                return *effect.Business;
            }
        }
    }
    throw std::runtime_error("The packaged store table has no thief waves.");
}

// A copy of the packaged data directory whose random-event table is `randomEvents`.
std::filesystem::path DataWithRandomEvents(const std::string& randomEvents) {
    const auto directory = std::filesystem::temp_directory_path() / ("pwk-content-" + Crypto::NewRandomHexId128());
    std::filesystem::copy(PWK_SOURCE_DATA_DIR, directory, std::filesystem::copy_options::recursive);
    std::ofstream(directory / "tables" / "random-events.json", std::ios::trunc) << randomEvents;
    return directory;
}

// The packaged random-event and thief tables reach the store day's rules with their rows as written.
TEST(StoreRoomContent, PackagedRandomEventsReachTheStoreDay) {
    const auto content = LoadStoreRoomContent(PWK_SOURCE_DATA_DIR, 0);
    ASSERT_NE(content.Rules.RandomEvents, nullptr);
    const auto& rules = *content.Rules.RandomEvents;
    const auto thief = rules.Get(ThiefEventId);
    EXPECT_TRUE(thief.Enabled);
    EXPECT_EQ(thief.ChanceBasisPoints, 300);
    EXPECT_EQ(thief.StartMilliseconds, 60000);
    EXPECT_EQ(thief.EndMilliseconds, 420000);
    EXPECT_EQ(thief.CooldownMilliseconds, 90000);
    EXPECT_EQ(thief.MaximumPerDay, 3);
    const auto behaviour = rules.GetThief(ThiefEventId);
    EXPECT_EQ(behaviour.WalkSpeedMillimetersPerSecond, 1100);
    EXPECT_EQ(behaviour.EscapeSpeedMillimetersPerSecond, 3200);
    EXPECT_EQ(behaviour.ObservationMilliseconds, 4000);
    EXPECT_EQ(behaviour.TakeMilliseconds, 2500);
    // No thief before the first arrival day; from then on the store may get one.
    EXPECT_FALSE(rules.CanOccurOnDay(ThiefEventId, 3));
    EXPECT_TRUE(rules.CanOccurOnDay(ThiefEventId, 4));
    EXPECT_EQ(behaviour.CalculateStolenUnits(4, 30), 1);
    EXPECT_EQ(behaviour.CalculateStolenUnits(6, 30), 2);
    EXPECT_EQ(ThiefNight(content).ThiefStartMilliseconds, 60000);
}

// The packaged licence and progression tables make the pages' licence catalogue: the same licences as the store
// day's rules, over the packaged products.
TEST(StoreRoomContent, TheLicenceCatalogueHoldsThePackagedLicences) {
    const auto content = LoadStoreRoomContent(PWK_SOURCE_DATA_DIR, 0);
    ASSERT_NE(content.Licences, nullptr);
    EXPECT_NO_THROW(content.Licences->ValidateData());
    std::vector<std::string> products;
    for (const auto& product : content.Products->Products()) {
        products.push_back(product->ProductId());
    }
    const auto rules = content.Licences->CreateRules(products);
    ASSERT_NE(rules, nullptr);
    ASSERT_TRUE(content.Rules.LicenceRules.has_value());
    const auto& licences = *content.Rules.LicenceRules;
    ASSERT_EQ(content.Licences->Rows().size(), licences.size());
    for (std::size_t i = 0; i < licences.size(); ++i) {
        EXPECT_EQ(content.Licences->Rows()[i].LicenseId, licences[i].LicenseId);
    }
}

// A shorter or longer business day keeps each event time's share of the day: the thief's window, its cooldown, the
// special event's waves, which still fit the day, and the first-store events' open times. On a longer day the
// waves come no further apart than the event rules allow (a minute, members 5 s apart), so the day still loads.
TEST(StoreRoomContent, DayLengthKeepsTheEventTimesShareOfTheDay) {
    struct Case {
        std::int32_t DaySeconds;
        std::int32_t Start, End, Cooldown;
        std::int32_t WaveStart, WaveEnd, WaveInterval, MemberInterval;
    };
    // The packaged day is 480 s.
    for (const Case& c : {Case{60, 7500, 52500, 11250, 7500, 52500, 7500, 625},
                          Case{120, 15000, 105000, 22500, 15000, 105000, 15000, 1250},
                          Case{480, 60000, 420000, 90000, 60000, 420000, 60000, 5000},
                          Case{600, 75000, 525000, 112500, 75000, 525000, 60000, 5000},
                          Case{3600, 450000, 3150000, 675000, 450000, 3150000, 60000, 5000}}) {
        SCOPED_TRACE(c.DaySeconds);
        const auto content = LoadStoreRoomContent(PWK_SOURCE_DATA_DIR, c.DaySeconds);
        ASSERT_NE(content.Rules.RandomEvents, nullptr);
        const auto thief = content.Rules.RandomEvents->Get(ThiefEventId);
        EXPECT_EQ(thief.StartMilliseconds, c.Start);
        EXPECT_EQ(thief.EndMilliseconds, c.End);
        EXPECT_EQ(thief.CooldownMilliseconds, c.Cooldown);
        const auto& waves = ThiefNight(content);
        EXPECT_EQ(waves.ThiefStartMilliseconds, c.WaveStart);
        EXPECT_EQ(waves.ThiefEndMilliseconds, c.WaveEnd);
        EXPECT_EQ(waves.ThiefIntervalMilliseconds, c.WaveInterval);
        EXPECT_EQ(waves.ThiefMemberIntervalMilliseconds, c.MemberInterval);
        // The first-store events wait and rest for the same share of the day (480 s: 90 s, 30 s and 120 s), so a
        // short day still gets its first litter and its first thief.
        const auto& onboarding = content.Balance.Onboarding;
        EXPECT_EQ(onboarding.FirstLitterOpenMilliseconds, 90000 * c.DaySeconds / 480);
        EXPECT_EQ(onboarding.FirstLitterAfterCheckoutMilliseconds, 30000 * c.DaySeconds / 480);
        EXPECT_EQ(onboarding.FirstEventQuietMilliseconds, 120000 * c.DaySeconds / 480);
        // The store day makes the special event's rules from these; they must hold on this day too.
        for (const auto& special : content.Balance.SpecialEvents) {
            EXPECT_NO_THROW(Features::SpecialEvents::Shared::SpecialEventWire::Validate(special)) << special.EventId;
        }
        const auto* table =
            dynamic_cast<const Features::RandomEvents::Shared::RandomEventRules*>(content.Rules.RandomEvents.get());
        ASSERT_NE(table, nullptr);
        const auto night = table->WithThiefWave(waves.ThiefMaximum, waves.ThiefStartMilliseconds,
                                                waves.ThiefEndMilliseconds, waves.ThiefIntervalMilliseconds,
                                                waves.ThiefWaveSizes.value(), waves.ThiefMemberIntervalMilliseconds);
        EXPECT_EQ(night.ThiefWaveSizes(), waves.ThiefWaveSizes);
        EXPECT_EQ(night.Get(ThiefEventId).ChanceBasisPoints, 10000);
    }
}

// Rows the random-event rules refuse stop the store's content from loading, naming the tables and the rule.
TEST(StoreRoomContent, RefusedRandomEventRowsStopTheLoad) {
    const auto directory = DataWithRandomEvents(R"({"schemaVersion": 1, "rows": [
        {"EventId": "event.thief", "Kind": 1, "Enabled": true, "ChanceBasisPoints": 6000, "StartMilliseconds": 0,
         "EndMilliseconds": 1000, "CooldownMilliseconds": 0, "MaximumPerDay": 1},
        {"EventId": "event.thief-b", "Kind": 1, "Enabled": true, "ChanceBasisPoints": 6000, "StartMilliseconds": 0,
         "EndMilliseconds": 1000, "CooldownMilliseconds": 0, "MaximumPerDay": 1}]})");
    try {
        LoadStoreRoomContent(directory, 0);
        ADD_FAILURE() << "the content loaded";
    } catch (const std::exception& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("random-event tables"), std::string::npos) << text;
        EXPECT_NE(text.find("at most 10000"), std::string::npos) << text;
    }
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
