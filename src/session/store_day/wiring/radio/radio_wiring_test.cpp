// The shared radio in the running store: two players switching at once, a late joiner's position and where a
// device starts the looping clip.

#include "session/store_day/wiring/radio/radio_wiring.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

#include "session/store_day/testing/store_day_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Radio::Server::RadioAuthority;
using Features::Radio::Shared::RadioWire;
using Testing::StoreRoom;

// Runs a host and one guest in a real room and collects the outcome of their radio commands. The
// room owns both devices and guest merely points into it. The results are declared after the room,
// so the subscriptions are dropped before the devices they listen to are destroyed.
class RadioWiringTest : public ::testing::Test {
protected:
    void Start(bool joinGuest) {
        room.AddHost();
        guest = &room.AddGuest("guest1");
        room.StartHost();
        // Without the join the guest exists but stays outside, which lets a test run the radio
        // clock before it comes in.
        if (joinGuest) {
            room.Join(*guest);
        }
        Follow(room.Host());
        Follow(*guest);
    }
    void Follow(Testing::StoreDevice& device) {
        results.push_back(device.Composition->Client()->CommandCompleted().Subscribe(
            [this, &device](const Pellowick::Client::Entry::ClientCommandResultNotification& done) {
                // Results of other commands are skipped, so waiting for two reasons means waiting
                // for two radio answers. An empty reason stands for an accepted switch.
                if (done.Command.CommandTypeId == RadioWire::Command) {
                    reasons.emplace_back(device.Name, done.Result.Reason);
                }
            }));
    }
    RadioWiring& Radio(Testing::StoreDevice& device) { return device.Store->Radio(); }

    StoreRoom room;
    Testing::StoreDevice* guest = nullptr;
    std::vector<Foundation::Subscription> results;
    std::vector<std::pair<std::string, std::string>> reasons;
};

TEST_F(RadioWiringTest, OfTwoSwitchesAtOnceTheSecondIsRefusedAndEveryDevicePlaysTheFirst) {
    Start(true);
    ASSERT_TRUE(room.StepUntil([&] { return Radio(*guest).Replica()->IsReady(); }));
    // This refusal must not start the 0.3 s spacing, because the guest's next choice, made at
    // once, has to be sent.
    EXPECT_FALSE(Radio(*guest).SelectRadio("radio.000000")) << "an unknown track is refused before sending";

    // The room is not stepped between the two choices, so both are made against the same revision
    // and the host can accept just one.
    ASSERT_TRUE(Radio(room.Host()).SelectRadio("radio.249202"));
    ASSERT_TRUE(Radio(*guest).SelectRadio("radio.582876"));
    EXPECT_FALSE(Radio(*guest).SelectRadio("")) << "a second choice within 0.3 s is refused before sending";
    ASSERT_TRUE(room.StepUntil([&] { return reasons.size() == 2 && room.Settled(); }, 10.0));

    // The winner is read from the authority because either command may arrive first.
    const auto winner = Radio(room.Host()).Authority()->Capture().TrackId;
    std::multiset<std::string> outcome;
    for (const auto& [device, reason] : reasons) {
        outcome.insert(reason);
        if (reason.empty()) {
            EXPECT_EQ(winner, device == "host" ? "radio.249202" : "radio.582876");
        }
    }
    // A multiset counts duplicates, so two accepted switches or two stale ones would fail here.
    EXPECT_EQ(outcome, (std::multiset<std::string>{"", std::string(RadioAuthority::Stale)}));
    EXPECT_EQ(Radio(*guest).Replica()->Capture().TrackId, winner);
    EXPECT_EQ(Radio(room.Host()).Replica()->Capture().TrackId, winner);
    // One accepted switch gives revision 1; the refused one must not advance it.
    EXPECT_EQ(Radio(*guest).Replica()->Capture().Revision, 1);
}

TEST_F(RadioWiringTest, ADeviceJoiningLateStartsAtTheRoomsPosition) {
    Start(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the radio clock is the real monotonic one
    room.Join(*guest);
    ASSERT_TRUE(room.StepUntil([&] { return Radio(*guest).Replica()->IsReady(); }));
    const auto joined = Radio(*guest).Replica()->Capture();
    const auto hosted = Radio(room.Host()).Authority()->Capture();
    EXPECT_EQ(joined.TrackId, RadioWire::StartTrack);
    // The sleep sets the lower bound: a guest starting the song from zero would fail.
    EXPECT_GE(joined.PositionSeconds, 0.6);
    EXPECT_NEAR(joined.PositionSeconds, hosted.PositionSeconds, 0.5);
}

TEST(RadioMusicStartTest, TheRoomsPositionWrapsInTheLoopingClip) {
    struct Case {
        double Position;
        double Clip;
        double Start;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 130 s in a 120 s clip wraps to 10 and 240 s lands on 0, not 120. A negative position gives 0
    // rather than wrapping to 117.
    for (const auto& c : {Case{130.0, 120.0, 10.0}, Case{42.5, 120.0, 42.5}, Case{240.0, 120.0, 0.0},
                          Case{5.0, 0.0, 0.0}, Case{nan, 120.0, 0.0}, Case{-3.0, 120.0, 0.0}}) {
        EXPECT_DOUBLE_EQ(RadioWiring::MusicStart(c.Position, c.Clip), c.Start) << c.Position << " in " << c.Clip;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
