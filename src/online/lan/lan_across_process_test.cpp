/*
 * These tests run a local-network room across separate processes: each host or guest is the
 * program at PWK_LAN_ROOM_PEER, spawned with a role, the bench's port and further arguments.
 * PeerProcess drives its child through stdin and signals and learns what happened from the lines
 * the child prints. Waiting consumes those lines in order, so the expectations on one process have
 * to follow the order in which it prints them. Destroying a PeerProcess kills and reaps its child,
 * so the processes end with the test even when an assertion returns early.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "online/lan/testing/lan_room_bench_for_tests.hpp"

// POSIX leaves this declaration to the program; it is passed on so that a child inherits the
// test's environment.
extern char** environ;

namespace Quorvane::Pellowick::Networking::Lan {
namespace {

using Clock = std::chrono::steady_clock;

// One room player process with its stdout read line by line.
class PeerProcess {
public:
    explicit PeerProcess(std::vector<std::string> args) {
        int out[2];
        int in[2];
        if (::pipe(out) != 0 || ::pipe(in) != 0) {
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        // The child drops the parent's ends. If it kept in[1], it would itself hold the write end
        // of its own stdin and could not see end of file there.
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        args.insert(args.begin(), PWK_LAN_ROOM_PEER);
        // posix_spawn wants a null-terminated array of mutable pointers. They point into the
        // strings of `args`, so `args` must not change from here until the spawn.
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&_pid, PWK_LAN_ROOM_PEER, &actions, nullptr, argv.data(), environ) != 0) {
            throw std::runtime_error("spawn");
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(in[0]);
        _out = out[0];
        _in = in[1];
        ::fcntl(_out, F_SETFL, O_NONBLOCK);
    }
    ~PeerProcess() {
        // Until waitpid reaps the child its pid stays taken, so signalling a host that the test
        // has already killed cannot reach an unrelated process.
        Signal(SIGCONT);
        Signal(SIGKILL);
        ::waitpid(_pid, nullptr, 0);
        ::close(_out);
        ::close(_in);
    }

    void Signal(int signal) { ::kill(_pid, signal); }
    // The `!` uses the result, because GCC's unused-result warning is not silenced by a cast to
    // void alone.
    void Write(const std::string& line) { (void)!::write(_in, line.data(), line.size()); }

    // The first line starting with `prefix` within `seconds`, or none.
    std::optional<std::string> WaitFor(const std::string& prefix, double seconds = 20.0) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        while (true) {
            // `_next` does not go back: lines passed over on the way to a match are gone for later
            // calls, and so is the matched line itself.
            for (; _next < _lines.size(); ++_next) {
                if (_lines[_next].starts_with(prefix)) {
                    return _lines[_next++];
                }
            }
            // Checked after the scan, so a line that was already read is still found once the time
            // is up.
            if (Clock::now() >= deadline) {
                return std::nullopt;
            }
            // Waits 20 ms at most, so the deadline is noticed soon even when the child prints
            // nothing.
            pollfd entry{_out, POLLIN, 0};
            ::poll(&entry, 1, 20);
            char buffer[4096];
            const auto n = ::read(_out, buffer, sizeof buffer);
            if (n > 0) {
                _partial.append(buffer, static_cast<std::size_t>(n));
                // A read may end in the middle of a line; the rest stays in `_partial` until its
                // newline arrives.
                for (auto end = _partial.find('\n'); end != std::string::npos; end = _partial.find('\n')) {
                    _lines.push_back(_partial.substr(0, end));
                    _partial.erase(0, end + 1);
                }
            }
        }
    }

private:
    pid_t _pid = -1;
    int _out = -1;
    int _in = -1;
    std::string _partial;
    std::vector<std::string> _lines;
    std::size_t _next = 0;
};

std::string Port(const Testing::LanRoomBench& bench) { return std::to_string(bench.Port); }

TEST(LanAcrossProcesses, HostAndGuestsFindJoinAgreeAndSeeTheHostGo) {
    Testing::LanRoomBench bench;
    PeerProcess host({"host", Port(bench), "host"});
    const auto ready = host.WaitFor("ready ");
    ASSERT_TRUE(ready);
    // Skips the six characters of "ready "; what remains is the session the guests must report
    // too.
    const auto session = ready->substr(6);

    auto& searcher = bench.Add("searcher");
    auto search = searcher.GetRoomsAsync("store", 0, 20);
    ASSERT_TRUE(bench.PumpUntil([&] { return search.IsCompleted(); }, 400, 0.01));
    ASSERT_EQ(search.Result().Rooms.size(), 1u);
    const auto row = search.Result().Rooms[0];
    EXPECT_EQ(row.Name, "Shop");
    EXPECT_EQ(row.Players, 1);
    EXPECT_EQ(row.Capacity, 4);
    EXPECT_EQ(row.StatusLabel, "等待中");
    // Sent before the first guest is spawned, whose row must then show the label 营业中 instead of
    // 等待中.
    host.Write("start\n");

    PeerProcess first({"guest", Port(bench), "first"});
    EXPECT_EQ(first.WaitFor("row "), "row Shop|1|4|营业中");
    EXPECT_EQ(first.WaitFor("ready "), "ready " + session);
    PeerProcess second({"guest", Port(bench), "second", "5"});
    EXPECT_EQ(second.WaitFor("ready "), "ready " + session);
    EXPECT_TRUE(host.WaitFor("counter 5"));
    EXPECT_TRUE(first.WaitFor("counter 5"));
    EXPECT_TRUE(second.WaitFor("counter 5"));

    PeerProcess third({"guest", Port(bench), "third"});
    EXPECT_TRUE(third.WaitFor("ready "));
    // Host, first, second and third fill the capacity of 4, so this one has to be refused.
    PeerProcess fifth({"guest", Port(bench), "fifth"});
    const auto refused = fifth.WaitFor("event OperationFailed");
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("房间已满。"), std::string::npos) << *refused;

    // SIGKILL leaves the host no chance to say goodbye; the guests have to notice the loss
    // themselves.
    host.Signal(SIGKILL);
    for (auto* guest : {&first, &second, &third}) {
        const auto lost = guest->WaitFor("event Disconnected", 15.0);
        ASSERT_TRUE(lost);
        EXPECT_NE(lost->find("局域网连接已断开。"), std::string::npos) << *lost;
    }
}

TEST(LanAcrossProcesses, AStoppedGuestIsDroppedAfterFifteenSecondsOfSilence) {
    Testing::LanRoomBench bench;
    PeerProcess host({"host", Port(bench), "host"});
    ASSERT_TRUE(host.WaitFor("ready "));
    PeerProcess guest({"guest", Port(bench), "guest"});
    ASSERT_TRUE(guest.WaitFor("ready "));
    // Also moves past any "players 1" printed before the guest joined, so the waits below can
    // match only a later one.
    ASSERT_TRUE(host.WaitFor("players 2"));
    guest.Signal(SIGSTOP);
    // Silence counts from the guest's last packet: up to one ping interval before the stop, and on a loaded
    // machine (a sanitizer run beside other tests) a starved guest may have sent its last one some seconds
    // earlier still. Dropped well after the stop, and within the silence and a margin after it.
    const auto stopped = Clock::now();
    const double earliest = LanRoomFacade::SilenceSeconds - 3.0 * LanRoomFacade::PingSeconds - 2.0;
    // The two waits add up to 20 seconds: no drop may show in the first part, and one must show in
    // the second.
    EXPECT_FALSE(host.WaitFor("players 1", earliest));
    EXPECT_TRUE(host.WaitFor("players 1", 20.0 - earliest));
    EXPECT_GE(Clock::now() - stopped, std::chrono::duration<double>(earliest));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Lan
