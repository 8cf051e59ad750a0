#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "core/protocol/wire_codec.hpp"
#include "online/lan/lan_rules.hpp"
#include "online/lan/testing/lan_room_bench_for_tests.hpp"

namespace Quorvane::Pellowick::Networking::Lan {
namespace {

using namespace ZadEzi;
using Testing::LanRoomBench;
using Testing::Loopback;
using Testing::TakeNotifications;
using Kind = ZadEziSdkNotificationKind;

// The store id and room name are fixed because the searches below look for them; capacity counts
// the host, so Shop(2) has room for one guest.
ZadEziCreateRoomRequest Shop(std::int32_t capacity = 4) { return {"store", "Shop", capacity, "{}", 0, ""}; }

// Builds address, port and room id in the form a search result carries. The host must be in a
// room, since CurrentRoom() is dereferenced, and a host that opens a new room needs a new address
// because the old one names the old room.
std::string AddressOf(const LanRoomBench& bench, const LanRoomFacade& host) {
    return "127.0.0.1:" + std::to_string(bench.Port) + "/" + host.CurrentRoom()->RoomId();
}

// Maps as a failed join whatever really failed; the port test passes a create error through it as
// well.
std::string ErrorText(const LanRoomFacade& facade, const std::exception_ptr& error) {
    return facade.MapException(error, ZadEziTransportOperation::JoinRoom).Message;
}

// Keeps order and duplicates, so comparing the result with a list checks the number and sequence
// of notifications as well as their kinds.
std::vector<Kind> Kinds(const std::vector<ZadEziSdkNotification>& notes) {
    std::vector<Kind> kinds;
    for (const auto& note : notes) {
        kinds.push_back(note.Kind);
    }
    return kinds;
}

// Pumps until the join has an outcome, good or bad, and leaves the judgement to the caller. The
// check inside is an EXPECT because an ASSERT cannot be used in a function that returns a value;
// after a timeout the caller therefore gets an unfinished task.
RoomTask<ZadEziRoomInfo> Join(LanRoomBench& bench, LanRoomFacade& guest, const std::string& address) {
    auto task = guest.JoinRoomAsync({address, 0, "{\"g\":1}"});
    EXPECT_TRUE(bench.PumpUntil([&] { return task.IsCompleted(); }));
    return task;
}

TEST(LanRoomFacade, GuestsFindTheRoomJoinAndFollowTheRoster) {
    LanRoomBench bench;
    auto& host = bench.Add("host");
    auto& first = bench.Add("first");
    auto& second = bench.Add("second");
    ASSERT_TRUE(host.CreateRoomAsync(Shop()).IsCompletedSuccessfully());
    EXPECT_TRUE(host.IsHost());
    EXPECT_EQ(host.LocalAddress(), "127.0.0.1:" + std::to_string(bench.Port));

    auto search = first.GetRoomsAsync("store", 0, 20);
    // Asked while the first search is still running, this one finishes along with it. It names
    // another store and still finds the room, so the store id does not narrow a LAN search.
    auto again = first.GetRoomsAsync("farm", 0, 20);
    ASSERT_TRUE(bench.PumpUntil([&] { return search.IsCompleted(); }, 400, 0.01));
    EXPECT_TRUE(again.IsCompletedSuccessfully());
    auto page = search.Result();
    ASSERT_EQ(page.Rooms.size(), 1u);
    EXPECT_EQ(page.Rooms[0].Name, "Shop");
    EXPECT_EQ(page.Rooms[0].Players, 1);
    EXPECT_EQ(page.Rooms[0].Capacity, 4);
    EXPECT_EQ(page.Rooms[0].StatusLabel, "等待中");
    EXPECT_EQ(page.Rooms[0].Id, AddressOf(bench, host));
    EXPECT_EQ(again.Result().Rooms.size(), 1u);

    auto joined = Join(bench, first, page.Rooms[0].Id);
    ASSERT_TRUE(joined.IsCompletedSuccessfully()) << ErrorText(first, joined.Error());
    EXPECT_EQ(joined.Result().Players().size(), 2u);
    ASSERT_TRUE(Join(bench, second, page.Rooms[0].Id).IsCompletedSuccessfully());
    // The joining guest completes before the earlier guest has necessarily heard of it. Waiting
    // for three players at the first guest ensures its PlayerEntered is queued before the
    // notifications are taken.
    ASSERT_TRUE(bench.PumpUntil([&] { return first.CurrentRoom()->Players().size() == 3; }));

    // The host hears of both guests but not of itself, and in join order, so entry 0 belongs to
    // the first guest and carries the properties that Join sent.
    auto hostNotes = TakeNotifications(host);
    EXPECT_EQ(Kinds(hostNotes), (std::vector{Kind::PlayerEntered, Kind::PlayerEntered}));
    EXPECT_EQ(hostNotes[0].Player->CustomProperties, "{\"g\":1}");
    auto firstNotes = TakeNotifications(first);
    // An ASSERT, since the next line indexes the list. The guest is told of the player who came
    // after it, not of its own entry.
    ASSERT_EQ(Kinds(firstNotes), std::vector{Kind::PlayerEntered});
    EXPECT_EQ(firstNotes[0].PlayerId, "second");

    (void)first.UpdatePlayerStatusAsync(1);
    // The roster is in join order: host 0, first 1, second 2. Reading index 1 at the second guest
    // shows that the status travelled from one guest through the host to another.
    ASSERT_TRUE(bench.PumpUntil([&] { return second.CurrentRoom()->Players()[1].CustomStatus == 1; }));
    EXPECT_EQ(Kinds(TakeNotifications(host)), std::vector{Kind::PlayerStatusChanged});

    (void)host.SendCustomMessageAsync("to all", ZadEziRecipientMode::BroadcastToOthers, {});
    (void)second.SendCustomMessageAsync("to host", ZadEziRecipientMode::BroadcastToOthers, {});
    // Collected outside the condition because taking empties the queues; a message that arrives in
    // one step would otherwise be lost if the other side's had not come yet.
    std::vector<ZadEziSdkNotification> atFirst, atHost;
    ASSERT_TRUE(bench.PumpUntil([&] {
        for (auto& n : TakeNotifications(first)) atFirst.push_back(n);
        for (auto& n : TakeNotifications(host)) atHost.push_back(n);
        return !atHost.empty() && std::ranges::any_of(atFirst, [](auto& n) { return n.Kind == Kind::MessageReceived; });
    }));
    EXPECT_EQ(atHost.back().Message, "to host");
    EXPECT_EQ(atHost.back().PlayerId, "second");
    EXPECT_EQ(atFirst.back().Message, "to all");
    EXPECT_EQ(atFirst.back().PlayerId, "host");

    host.SetGameStarted(true);
    // A member can search while it sits in a room, and the host answers with the new label and the
    // current count of three.
    auto later = second.GetRoomsAsync("store", 0, 20);
    ASSERT_TRUE(bench.PumpUntil([&] { return later.IsCompleted(); }));
    ASSERT_EQ(later.Result().Rooms.size(), 1u);
    EXPECT_EQ(later.Result().Rooms[0].StatusLabel, "营业中");
    EXPECT_EQ(later.Result().Rooms[0].Players, 3);
}

// Every refused join must fault with the host's specific text, leave the guest without a room and
// leave no trace in the host's notifications.
TEST(LanRoomFacade, JoinRefusalsReachTheGuestWithTheirTexts) {
    LanRoomBench bench;
    auto& host = bench.Add("host");
    auto& guest = bench.Add("guest");
    auto& late = bench.Add("late");
    auto& other = bench.Add("other", "v2");
    ASSERT_TRUE(host.CreateRoomAsync(Shop(2)).IsCompletedSuccessfully());
    ASSERT_TRUE(Join(bench, guest, AddressOf(bench, host)).IsCompletedSuccessfully());

    struct Case {
        LanRoomFacade* Guest;
        std::string Address;
        std::string_view Text;
    };
    // The room is full throughout, with host and guest in two seats, so the cases also fix the
    // order of checks. The v2 player hears of its version and the caller with a wrong room id
    // hears that the room has ended; both checks therefore come before the one for a free seat.
    const Case cases[] = {
        {&late, AddressOf(bench, host), Texts::RoomFull},
        {&other, AddressOf(bench, host), Texts::VersionMismatch},
        {&late, "127.0.0.1:" + std::to_string(bench.Port) + "/" + std::string(32, 'f'), Texts::RoomEnded},
    };
    for (const auto& c : cases) {
        auto task = Join(bench, *c.Guest, c.Address);
        ASSERT_TRUE(task.IsFaulted());
        EXPECT_EQ(ErrorText(*c.Guest, task.Error()), c.Text);
        EXPECT_FALSE(c.Guest->CurrentRoom());
    }
    // An address with three parts fails while it is being parsed, so the task is faulted on return
    // and no pumping is needed.
    auto bad = late.JoinRoomAsync({"10.0.0", 0, ""});
    ASSERT_TRUE(bad.IsFaulted());
    const auto mapped = late.MapException(bad.Error(), ZadEziTransportOperation::JoinRoom);
    EXPECT_EQ(mapped.Kind, ZadEziFailureKind::InvalidConfiguration);
    EXPECT_EQ(Foundation::ErrorMessage(bad.Error()), "请输入有效的局域网 IP 地址。");
    // One entry, from the guest that got in; the three refused joins added nothing.
    EXPECT_EQ(Kinds(TakeNotifications(host)), std::vector{Kind::PlayerEntered});
}

TEST(LanRoomFacade, KickIsDeliveredBeforeTheCloseAndRememberedForTheRoom) {
    LanRoomBench bench;
    auto& host = bench.Add("host");
    auto& kicked = bench.Add("kicked");
    auto& away = bench.Add("away");
    ASSERT_TRUE(host.CreateRoomAsync(Shop()).IsCompletedSuccessfully());
    const auto address = AddressOf(bench, host);
    ASSERT_TRUE(Join(bench, kicked, address).IsCompletedSuccessfully());
    ASSERT_TRUE(Join(bench, away, address).IsCompletedSuccessfully());
    // The kicked player must have heard of the other guest before its queue is drained, or that
    // PlayerEntered would turn up in the exact comparison after the kick.
    ASSERT_TRUE(bench.PumpUntil([&] { return kicked.CurrentRoom()->Players().size() == 3; }));
    TakeNotifications(kicked);

    ASSERT_TRUE(host.KickPlayerAsync("kicked").IsCompletedSuccessfully());
    ASSERT_TRUE(bench.PumpUntil([&] { return !kicked.CurrentRoom(); }));
    // PlayerKicked stands alone: the close that follows the kick is not reported as a Disconnected
    // on top.
    EXPECT_EQ(Kinds(TakeNotifications(kicked)), std::vector{Kind::PlayerKicked});
    auto retry = Join(bench, kicked, address);
    ASSERT_TRUE(retry.IsFaulted());
    EXPECT_EQ(ErrorText(kicked, retry.Error()), Texts::Removed);

    // Kicked while away: still refused when it comes back.
    (void)away.LeaveRoomAsync();
    ASSERT_TRUE(bench.PumpUntil([&] { return host.CurrentRoom()->Players().size() == 1; }));
    // Kicking a player who is no longer in the roster succeeds, because the host records the id
    // and not just the removal of a seat.
    ASSERT_TRUE(host.KickPlayerAsync("away").IsCompletedSuccessfully());
    auto back = Join(bench, away, address);
    ASSERT_TRUE(back.IsFaulted());
    EXPECT_EQ(ErrorText(away, back.Error()), Texts::Removed);

    // The host cannot kick itself. Leaving and creating again starts a room with no kicked ids, so
    // the player refused above gets in, using an address built from the new room.
    EXPECT_TRUE(host.KickPlayerAsync("host").IsFaulted());
    (void)host.LeaveRoomAsync();
    ASSERT_TRUE(host.CreateRoomAsync(Shop()).IsCompletedSuccessfully());
    EXPECT_TRUE(Join(bench, kicked, AddressOf(bench, host)).IsCompletedSuccessfully());
}

TEST(LanRoomFacade, AnIdStaysBoundToItsSeatUntilTheDepartedPlayersRemovalHasRun) {
    LanRoomBench bench;
    auto& host = bench.Add("host");
    auto& guest = bench.Add("guest");
    auto& impostor = bench.Add("guest");  // another device claiming the same id
    ASSERT_TRUE(host.CreateRoomAsync(Shop()).IsCompletedSuccessfully());
    const auto address = AddressOf(bench, host);
    ASSERT_TRUE(Join(bench, guest, address).IsCompletedSuccessfully());

    // While the real guest is connected, the second device is turned away and the seat stays with
    // its holder. The refusal is not retryable, unlike the timeout in JoinTimeOuts.
    auto connected = Join(bench, impostor, address);
    ASSERT_TRUE(connected.IsFaulted());
    EXPECT_EQ(ErrorText(impostor, connected.Error()), Texts::AlreadyMember);
    EXPECT_FALSE(impostor.MapException(connected.Error(), ZadEziTransportOperation::JoinRoom).IsRetryable)
        << "the host's refusal stands";

    (void)guest.LeaveRoomAsync();
    ASSERT_TRUE(bench.PumpUntil([&] { return host.CurrentRoom()->Players().size() == 1; }));
    // Taken once the host has seen the departure, since the hold on the id is measured from about
    // there.
    const double leftAt = bench.Clock;
    auto departed = Join(bench, impostor, address);
    ASSERT_TRUE(departed.IsFaulted());
    EXPECT_EQ(ErrorText(impostor, departed.Error()), Texts::AlreadyMember) << "just departed";
    bench.Clock += 30.0;  // a pause of the host's application runs no hold out
    auto paused = Join(bench, impostor, address);
    ASSERT_TRUE(paused.IsFaulted());
    EXPECT_EQ(ErrorText(impostor, paused.Error()), Texts::AlreadyMember) << "after a pause";

    // Once the session's lease and removal have had their time, the id is free again.
    const double pausedFor = 30.0;
    // The 30 seconds of pause are subtracted because the host does not count them. With a hold of
    // H seconds the loop ends once Clock passes leftAt + 30 + H; 400 steps of 0.1 allow up to 40
    // seconds for it.
    ASSERT_TRUE(bench.PumpUntil([&] { return bench.Clock - leftAt - pausedFor > LanRoomFacade::DepartureHoldSeconds; },
                                400, 0.1));
    EXPECT_TRUE(Join(bench, impostor, address).IsCompletedSuccessfully());
}

TEST(LanRoomFacade, LosingTheHostDisconnectsTheGuest) {
    LanRoomBench bench;
    auto& host = bench.Add("host");
    auto& guest = bench.Add("guest");
    ASSERT_TRUE(host.CreateRoomAsync(Shop()).IsCompletedSuccessfully());
    ASSERT_TRUE(Join(bench, guest, AddressOf(bench, host)).IsCompletedSuccessfully());
    host.Dispose();
    ASSERT_TRUE(bench.PumpUntil([&] { return !guest.CurrentRoom(); }));
    // One Disconnected and nothing else, in contrast to a kick, which reports PlayerKicked.
    EXPECT_EQ(Kinds(TakeNotifications(guest)), std::vector{Kind::Disconnected});
    EXPECT_EQ(guest.MapSdkError(0, "", ZadEziTransportOperation::None).Message, "局域网连接已断开。");
}

// Silence is counted in time the host has spent pumping, not in raw clock difference, so one large
// jump must cost nobody a seat while many small steps without a word from the guest must.
TEST(LanRoomFacade, SilentGuestIsDroppedAfterFifteenSecondsButAPauseDropsNothing) {
    LanRoomBench bench;
    auto& host = bench.Add("host");
    auto& guest = bench.Add("guest");
    ASSERT_TRUE(host.CreateRoomAsync(Shop()).IsCompletedSuccessfully());
    ASSERT_TRUE(Join(bench, guest, AddressOf(bench, host)).IsCompletedSuccessfully());
    TakeNotifications(host);

    bench.Clock += 30.0;  // the application was in the background
    // Meant to run out: 100 steps of 0.5 are 50 seconds in which both sides are pumped, over three
    // times the limit, and the host must report nothing.
    ASSERT_FALSE(bench.PumpUntil([&] { return !TakeNotifications(host).empty(); }, 100, 0.5));
    EXPECT_TRUE(guest.CurrentRoom());

    // Steps of one second count as silence where the 30-second jump did not. The guest keeps its
    // seat through second 14 and must be gone by second 20, which leaves some slack around the
    // limit of fifteen.
    for (int second = 1; second <= 20; ++second) {  // the guest stops pumping
        bench.Clock += 1.0;
        host.Pump();
        if (second <= 14) {
            ASSERT_EQ(host.CurrentRoom()->Players().size(), 2u) << second;
        }
    }
    EXPECT_EQ(host.CurrentRoom()->Players().size(), 1u);
    EXPECT_EQ(Kinds(TakeNotifications(host)), std::vector{Kind::PlayerLeft});
}

TEST(LanRoomFacade, APauseDoesNotShortenASearch) {
    LanRoomBench bench;
    auto& host = bench.Add("host");
    auto& guest = bench.Add("guest");
    ASSERT_TRUE(host.CreateRoomAsync(Shop()).IsCompletedSuccessfully());
    auto search = guest.GetRoomsAsync("store", 0, 20);
    // This pump gets the search under way before the clock jumps, so that the pause falls in the
    // middle of it.
    guest.Pump();
    bench.Clock += 30.0;
    host.Pump();
    guest.Pump();
    EXPECT_FALSE(search.IsCompleted());
    // A single step of 1.1 seconds does not end the search either. It finishes in the small steps
    // below, at most 50 of 0.05, or 2.5 seconds, and still has the host's room.
    bench.Clock += 1.1;
    host.Pump();
    guest.Pump();
    EXPECT_FALSE(search.IsCompleted());
    ASSERT_TRUE(bench.PumpUntil([&] { return search.IsCompleted(); }, 50, 0.05));
    EXPECT_EQ(search.Result().Rooms.size(), 1u);
}

TEST(LanRoomFacade, JoinTimeOuts) {
    LanRoomBench bench;
    auto& guest = bench.Add("guest");
    {  // connects, but no welcome comes
        // A bare listener stands in for the host: the system completes the connection, but nobody
        // reads the request or answers it. The join gives up after five seconds. The listener is
        // destroyed at the end of the block, which frees the port for the next one.
        auto listener = LanSocket::Listen({Loopback, bench.Port}, 8);
        auto join = guest.JoinRoomAsync({"127.0.0.1:" + std::to_string(bench.Port), 0, ""});
        ASSERT_TRUE(bench.PumpUntil([&] { return join.IsCompleted(); }, 100, 0.1));
        EXPECT_GE(bench.Clock, 5.0);
        EXPECT_LT(bench.Clock, 6.0);
        // The exception's own text differs from the mapped one that a player is shown, so both are
        // checked.
        EXPECT_EQ(Foundation::ErrorMessage(join.Error()), "无法连接房主，请检查局域网。");
        EXPECT_EQ(ErrorText(guest, join.Error()), "局域网连接失败，请检查 Wi-Fi 和房主地址。");
        EXPECT_TRUE(guest.MapException(join.Error(), ZadEziTransportOperation::JoinRoom).IsRetryable);
    }
    {  // the connect hangs: the host's accept queue is full
        auto listener = LanSocket::Listen({Loopback, bench.Port}, 0);
        // The fillers occupy the accept queue and must stay alive until the join has failed;
        // closing them could let the connection through.
        std::vector<LanSocket> fillers;
        for (int i = 0; i < 4; ++i) {
            fillers.push_back(LanSocket::StartConnect({Loopback, bench.Port}));
        }
        // The system sets up connections in real time, which the bench clock does not move, so
        // this wait has to be a real one.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The first block has already used up some five seconds of the same clock, so the
        // ten-second limit is measured from here.
        const auto start = bench.Clock;
        auto join = guest.JoinRoomAsync({"127.0.0.1:" + std::to_string(bench.Port), 0, ""});
        ASSERT_TRUE(bench.PumpUntil([&] { return join.IsCompleted(); }, 200, 0.1));
        EXPECT_GE(bench.Clock - start, 10.0);
        EXPECT_EQ(ErrorText(guest, join.Error()), "连接超时，请检查局域网和房主地址。");
    }
}

TEST(LanRoomFacade, PortInUseIsReportedWithItsText) {
    LanRoomBench bench;
    auto& first = bench.Add("first");
    auto& second = bench.Add("second");
    ASSERT_TRUE(first.CreateRoomAsync(Shop()).IsCompletedSuccessfully());
    auto task = second.CreateRoomAsync(Shop());
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_EQ(ErrorText(second, task.Error()), "本地房间端口被占用，请关闭其他房间后重试。");
    // A failed create leaves the facade outside the host role.
    EXPECT_FALSE(second.IsHost());
    EXPECT_TRUE(second.CreateRoomAsync(Shop(5)).IsFaulted());
}

TEST(LanRoomFacade, SendsReplaceEphemeralFramesAndNeedARecipient) {
    LanRoomBench bench;
    auto& host = bench.Add("host");
    auto& guest = bench.Add("guest");
    auto& gone = bench.Add("gone");
    ASSERT_TRUE(host.CreateRoomAsync(Shop()).IsCompletedSuccessfully());
    ASSERT_TRUE(Join(bench, guest, AddressOf(bench, host)).IsCompletedSuccessfully());
    // This player joins and leaves again so that the host is later asked to send to an id it once
    // knew but no longer has a connection for.
    ASSERT_TRUE(Join(bench, gone, AddressOf(bench, host)).IsCompletedSuccessfully());
    (void)gone.LeaveRoomAsync();
    ASSERT_TRUE(bench.PumpUntil([&] { return host.CurrentRoom()->Players().size() == 2; }));
    TakeNotifications(guest);

    const std::vector<std::string> toGuest{"guest"};
    const auto ephemeral = Transport::TransportPriority::Ephemeral;
    // The four sends below run without a pump between them, so e1 is still waiting when e2 takes
    // its place. Reliable messages are never replaced and keep their order.
    const auto reliable = Transport::TransportPriority::Reliable;
    (void)host.SendMessageAsync("e1", ZadEziRecipientMode::SelectedPlayers, toGuest, ephemeral);
    (void)host.SendMessageAsync("e2", ZadEziRecipientMode::SelectedPlayers, toGuest, ephemeral);
    (void)host.SendMessageAsync("r1", ZadEziRecipientMode::SelectedPlayers, toGuest, reliable);
    (void)host.SendMessageAsync("r2", ZadEziRecipientMode::SelectedPlayers, toGuest, reliable);
    std::vector<std::string> messages;
    // Stops at three messages, and the comparison below is the real check: had e1 gone out too,
    // the list would begin e1, e2 and not match. Other kinds are skipped because news of the
    // departed player may still arrive.
    bench.PumpUntil([&] {
        for (auto& note : TakeNotifications(guest)) {
            if (note.Kind == Kind::MessageReceived) {
                messages.push_back(note.Message);
            }
        }
        return messages.size() >= 3;
    });
    EXPECT_EQ(messages, (std::vector<std::string>{"e2", "r1", "r2"}));

    auto toGone = host.SendMessageAsync("x", ZadEziRecipientMode::SelectedPlayers, {"gone"}, reliable);
    ASSERT_TRUE(toGone.IsFaulted());
    EXPECT_EQ(Foundation::ErrorMessage(toGone.Error()), "LAN recipient disconnected.");
    EXPECT_TRUE(
        host.SendCustomMessageAsync(std::string(4097, 'x'), ZadEziRecipientMode::BroadcastToOthers, {}).IsFaulted());
}

// A member holds its seat only by speaking the session: until the session has welcomed its Hello it gets no
// broadcast (a message meant for it alone still reaches it, as the session's Welcome does), and a member
// without a Hello five seconds after its welcome is removed; the lobby's roster reaches it meanwhile.
TEST(LanRoomFacade, AMemberWithoutASessionHelloGetsNoBroadcastAndIsRemoved) {
    LanRoomBench bench;
    // Set before the facades are added, as a facade receives this option when it is constructed.
    bench.AwaitSessionHello = true;
    auto& host = bench.Add("host");
    auto& speaker = bench.Add("speaker");
    auto& silent = bench.Add("silent");
    ASSERT_TRUE(host.CreateRoomAsync(Shop()).IsCompletedSuccessfully());
    ASSERT_TRUE(Join(bench, speaker, AddressOf(bench, host)).IsCompletedSuccessfully());
    const Networking::Protocol::JsonWireCodec codec;
    const auto hello = codec.Encode(Networking::Protocol::WireEnvelope(
        "", 0, 1, Networking::Protocol::WireMessageKind::Hello, 1, 1, Networking::Protocol::WireFlags::None, "{}"));
    (void)speaker.SendCustomMessageAsync(hello, ZadEziRecipientMode::BroadcastToOthers, {});
    // The Welcome must not go out before the host has the Hello, because the two together open
    // broadcasts to the speaker. The wait also discards the PlayerEntered queued before it.
    ASSERT_TRUE(bench.PumpUntil([&] {
        const auto kinds = Kinds(TakeNotifications(host));
        return std::ranges::find(kinds, Kind::MessageReceived) != kinds.end();
    }));
    const auto welcome = codec.Encode(Networking::Protocol::WireEnvelope(
        "s", 1, 1, Networking::Protocol::WireMessageKind::Welcome, 2, 1, Networking::Protocol::WireFlags::None, "{}"));
    (void)host.SendCustomMessageAsync(welcome, ZadEziRecipientMode::SelectedPlayers, {"speaker"});
    ASSERT_TRUE(Join(bench, silent, AddressOf(bench, host)).IsCompletedSuccessfully());
    ASSERT_TRUE(bench.PumpUntil([&] { return speaker.CurrentRoom()->Players().size() == 3; }));
    ASSERT_EQ(silent.CurrentRoom()->Players().size(), 3u) << "the welcome's room reaches a member without a Hello";
    TakeNotifications(speaker);
    TakeNotifications(silent);

    (void)host.SendCustomMessageAsync("to all", ZadEziRecipientMode::BroadcastToOthers, {});
    (void)host.SendCustomMessageAsync("to silent", ZadEziRecipientMode::SelectedPlayers, {"silent"});
    std::vector<std::string> heardBySpeaker;
    std::vector<std::string> heardBySilent;
    // The condition never holds, so all 50 steps run. Stopping at the first expected message would
    // leave no time for a broadcast that wrongly reaches the silent member to show up.
    bench.PumpUntil([&] {
        for (auto& note : TakeNotifications(speaker)) {
            if (note.Kind == Kind::MessageReceived) {
                heardBySpeaker.push_back(note.Message);
            }
        }
        for (auto& note : TakeNotifications(silent)) {
            if (note.Kind == Kind::MessageReceived) {
                heardBySilent.push_back(note.Message);
            }
        }
        return false;
    }, 50);
    EXPECT_EQ(heardBySpeaker, std::vector<std::string>{"to all"});
    EXPECT_EQ(heardBySilent, std::vector<std::string>{"to silent"});

    // 100 steps of 0.1 give ten seconds, twice the time a member has for its Hello. The speaker,
    // which sent one, must outlast it.
    ASSERT_TRUE(bench.PumpUntil([&] { return host.CurrentRoom()->Players().size() == 2; }, 100, 0.1));
    EXPECT_GE(bench.Clock, LanRoomFacade::SessionHelloSeconds);
    EXPECT_FALSE(silent.CurrentRoom());
    EXPECT_TRUE(speaker.CurrentRoom());
    const auto& players = host.CurrentRoom()->Players();
    EXPECT_TRUE(std::ranges::any_of(players, [](const auto& p) { return p.PlayerId == "speaker"; }));
}

// A session message of `kind` (a Hello before any session, else under one).
std::string SessionMessage(Networking::Protocol::WireMessageKind kind) {
    using namespace Networking::Protocol;
    const bool hello = kind == WireMessageKind::Hello;
    // The number of the kind is passed again as the message type, which gives the same pairs as
    // the envelopes written out in the test above: Hello with 1, Welcome with 2.
    return JsonWireCodec().Encode(WireEnvelope(hello ? "" : "s", hello ? 0 : 1, 1, kind,
                                               static_cast<std::uint16_t>(kind), 1, WireFlags::None, "{}"));
}

// The session's release ends a membership at once. A player the session synchronised (its Ready went out) comes
// back at once under its id from its address; one released before that leaves the address refused for a while.
// A released player's connection stays a moment for what it is still told.
TEST(LanRoomFacade, TheSessionsReleaseEndsAMembershipAndANeverSynchronisedOneCoolsItsAddress) {
    using Networking::Protocol::WireMessageKind;
    LanRoomBench bench;
    bench.AwaitSessionHello = true;
    auto& host = bench.Add("host");
    auto& player = bench.Add("player");
    ASSERT_TRUE(host.CreateRoomAsync(Shop()).IsCompletedSuccessfully());
    // The address carries no room id, so it stays usable for every rejoin here.
    const auto join = [&] { return Join(bench, player, "127.0.0.1:" + std::to_string(bench.Port)); };
    // Plays both ends of the session's opening: the player says Hello, the host waits for it and
    // then sends the given answers in order. Whether Ready is among them decides how a later
    // release treats the address. A failed ASSERT leaves the lambda, not the test.
    const auto takeIn = [&](std::vector<WireMessageKind> answers) {
        // Drains earlier messages, so that the wait below can be ended by this Hello alone.
        TakeNotifications(host);
        (void)player.SendCustomMessageAsync(SessionMessage(WireMessageKind::Hello),
                                            ZadEziRecipientMode::BroadcastToOthers, {});
        ASSERT_TRUE(bench.PumpUntil([&] {
            const auto kinds = Kinds(TakeNotifications(host));
            return std::ranges::find(kinds, Kind::MessageReceived) != kinds.end();
        }));
        for (auto kind : answers) {
            (void)host.SendCustomMessageAsync(SessionMessage(kind), ZadEziRecipientMode::SelectedPlayers, {"player"});
        }
    };
    // The roster shrinks within the call, before any pump, whereas the player learns of it over
    // its connection and needs pumping to lose its room.
    const auto release = [&] {
        host.Release("player");
        EXPECT_EQ(host.CurrentRoom()->Players().size(), 1u) << "the seat is free at once";
        ASSERT_TRUE(bench.PumpUntil([&] { return !player.CurrentRoom(); }));
    };

    ASSERT_TRUE(join().IsCompletedSuccessfully());
    takeIn({WireMessageKind::Welcome, WireMessageKind::Ready});
    release();
    ASSERT_TRUE(join().IsCompletedSuccessfully()) << "a synchronised player rejoins at once";

    takeIn({WireMessageKind::Welcome});
    release();
    auto refused = join();
    ASSERT_TRUE(refused.IsFaulted());
    EXPECT_EQ(ErrorText(player, refused.Error()), Texts::HostRefused);
    // 62 steps of 0.5 are 31 seconds. One jump of that length would be taken for a pause and not
    // count towards the cool-down.
    bench.PumpUntil([] { return false; }, 62, 0.5);  // past the cool-down, in steps no pause is made of
    ASSERT_TRUE(join().IsCompletedSuccessfully());

    // What the room tells a released player right after (a kick that follows the session's removal) still
    // reaches it before its connection closes.
    takeIn({WireMessageKind::Welcome, WireMessageKind::Ready});
    TakeNotifications(player);
    host.Release("player");
    ASSERT_TRUE(host.KickPlayerAsync("player").IsCompletedSuccessfully());
    std::vector<Kind> heard;
    ASSERT_TRUE(bench.PumpUntil([&] {
        // Taken before the room is checked, so that notifications from the very step in which the
        // connection closes are still collected.
        std::ranges::copy(Kinds(TakeNotifications(player)), std::back_inserter(heard));
        return !player.CurrentRoom();
    }));
    EXPECT_NE(std::ranges::find(heard, Kind::PlayerKicked), heard.end());
}

TEST(LanRoomFacade, FullNotificationQueueEndsTheRoomWithOneDisconnected) {
    LanRoomBench bench;
    auto& host = bench.Add("host");
    auto& guest = bench.Add("guest");
    ASSERT_TRUE(host.CreateRoomAsync(Shop()).IsCompletedSuccessfully());
    ASSERT_TRUE(Join(bench, guest, AddressOf(bench, host)).IsCompletedSuccessfully());
    // The host's queue is deliberately never drained. PlayerEntered and the 1,023 messages of this
    // loop fill it to exactly 1,024; the regular pumping moves them across in batches of 64, with
    // steps so small that no timeout comes near.
    for (int sent = 1; sent < 1024 && guest.CurrentRoom(); ++sent) {  // with PlayerEntered, 1,024 queued
        (void)guest.SendCustomMessageAsync("m", ZadEziRecipientMode::BroadcastToOthers, {});
        if (sent % 64 == 0) {
            bench.PumpUntil([] { return false; }, 10, 0.001);
        }
    }
    bench.PumpUntil([] { return false; }, 30, 0.001);
    // Full is not yet too full: nothing has been dropped and the room stands. The next message is
    // the one that tips it over.
    ASSERT_EQ(host.DroppedNotificationCount(), 0);
    ASSERT_TRUE(host.CurrentRoom());
    (void)guest.SendCustomMessageAsync("one more", ZadEziRecipientMode::BroadcastToOthers, {});
    ASSERT_TRUE(bench.PumpUntil([&] { return host.DroppedNotificationCount() == 1; }, 100, 0.001));
    EXPECT_FALSE(host.CurrentRoom());
    // The 1,024 waiting notifications are gone too; a single Disconnected replaces them.
    EXPECT_EQ(Kinds(TakeNotifications(host)), std::vector{Kind::Disconnected});
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Lan
