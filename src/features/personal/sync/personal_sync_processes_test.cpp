// Two processes of one account, each a device with its own folder, synchronising over one directory cloud:
// they follow each other, running at once they never lose a copy, and the cloud's fault switches leave the
// local copy kept for the next run.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "features/personal/cloud/directory_account_cloud.hpp"
#include "features/personal/sync/personal_progress_service.hpp"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace Quorvane::Pellowick::Features::Personal::Sync {
namespace {

struct Outcome {
    // Stays -1 for a child that did not exit normally, for example one ended by a signal.
    int Status = -1;
    std::vector<std::pair<int, long long>> Syncs;  // state and labour after each "sync"
};

// The child device process; its output read when it is finished.
class DeviceProcess {
public:
    DeviceProcess(const std::filesystem::path& device, const std::filesystem::path& cloud,
                  const std::vector<std::string>& steps, std::vector<std::string> variables) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        // The first argument is the path of the child program, which is also what execve runs.
        std::vector<std::string> arguments{PWK_PERSONAL_SYNC_DEVICE, device.string(), cloud.string()};
        arguments.insert(arguments.end(), steps.begin(), steps.end());
        // Adds the inherited environment after the given variables. The vector was taken by value,
        // so the caller's list of keys does not grow.
        for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            // These arrays only point into the strings built before the fork, and execve needs a
            // null pointer at the end of each.
            std::vector<char*> argv;
            for (auto& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (auto& variable : variables) envp.push_back(variable.data());
            envp.push_back(nullptr);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        // Only the read end is kept. The write end is closed above because read reports the end of
        // the output only when no process holds that end open.
        _out = fds[0];
    }
    // A copy would be a second owner of the same child and pipe, and both would try to close and
    // reap them.
    DeviceProcess(const DeviceProcess&) = delete;
    DeviceProcess& operator=(const DeviceProcess&) = delete;
    ~DeviceProcess() {
        // Reaps a child that the test did not finish itself, for instance after a failed
        // assertion. Finish sets _pid to -1, so it is not run twice.
        if (_pid > 0) Finish();
    }

    Outcome Finish() {
        std::string text;
        char buffer[512];
        // The output is drained before waitpid; a child blocked on a full pipe would never exit if
        // the parent waited first.
        for (auto got = ::read(_out, buffer, sizeof buffer); got > 0; got = ::read(_out, buffer, sizeof buffer)) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(_out);
        Outcome outcome;
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _pid = -1;
        // A child that could not start the program exits with 127, so that case differs from the
        // program's own 1 and 2.
        outcome.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::istringstream lines(text);
        // Takes both labels of a line in turn and is otherwise ignored: "state S labor 11" yields
        // the pair (S, 11).
        std::string word;
        int state = 0;
        long long labor = 0;
        while (lines >> word >> state >> word >> labor) outcome.Syncs.emplace_back(state, labor);
        return outcome;
    }

private:
    pid_t _pid = -1;
    int _out = -1;
};

// The child prints the state as an integer, so the expected values are converted in the same way.
constexpr int Synced = static_cast<int>(PersonalSyncState::Synced);
constexpr int Pending = static_cast<int>(PersonalSyncState::Pending);
constexpr int Conflict = static_cast<int>(PersonalSyncState::Conflict);

class PersonalSyncProcesses : public ::testing::Test {
protected:
    // Waits for the child to end, so consecutive Run calls never overlap.
    Outcome Run(const Persistence::Testing::ScratchDirectory& device, const std::vector<std::string>& steps) {
        return DeviceProcess(device.Path(), _cloud.Path(), steps, _keys).Finish();
    }
    std::size_t Archives() {
        Cloud::DirectoryAccountCloud cloud(_cloud.Path(), "account-a");
        auto listed = cloud.ListAsync();
        // A listing that failed gives 99, which cannot pass for the single archive the tests
        // expect.
        return listed.IsCompleted() && !listed.IsFaulted() ? listed.Result().size() : 99;
    }

    Persistence::Testing::ScratchDirectory _cloud;
    Persistence::Testing::ScratchDirectory _phone;
    Persistence::Testing::ScratchDirectory _tablet;
    // Generated once for each fixture object and given to both devices, so that each can read the
    // other's uploads.
    std::vector<std::string> _keys{
        "PELLOWICK_SAVE_ENCRYPTION_KEY=" + Persistence::Testing::ToBase64(Persistence::Testing::RandomKey()),
        "PELLOWICK_SAVE_AUTHENTICATION_KEY=" + Persistence::Testing::ToBase64(Persistence::Testing::RandomKey())};
};

TEST_F(PersonalSyncProcesses, TwoProcessesOfOneAccountFollowEachOtherAndNeverLoseACopy) {
    using Syncs = std::vector<std::pair<int, long long>>;
    EXPECT_EQ(Run(_phone, {"work=3", "sync"}).Syncs, (Syncs{{Synced, 3}}));
    EXPECT_EQ(Run(_tablet, {"sync"}).Syncs, (Syncs{{Synced, 3}}));
    EXPECT_EQ(Run(_phone, {"work=7", "sync"}).Syncs, (Syncs{{Synced, 7}}));
    EXPECT_EQ(Run(_tablet, {"sync"}).Syncs, (Syncs{{Synced, 7}}));

    // Both change on their own lineage and synchronise at once: one copy reaches the cloud, the other device
    // keeps its own and is asked to choose; nothing is overwritten.
    DeviceProcess phone(_phone.Path(), _cloud.Path(), {"work=11", "sync", "sync"}, _keys);
    // Both children are started before either is finished, so their runs can overlap. Each
    // synchronises twice and only the last result is judged, because the first depends on how the
    // race went.
    DeviceProcess tablet(_tablet.Path(), _cloud.Path(), {"work=13", "sync", "sync"}, _keys);
    const auto phoneRun = phone.Finish();
    const auto tabletRun = tablet.Finish();
    // Status 0 means that both sync steps printed a line, which makes the calls to back() below
    // valid.
    ASSERT_EQ(phoneRun.Status, 0);
    ASSERT_EQ(tabletRun.Status, 0);
    const auto phoneLast = phoneRun.Syncs.back();
    const auto tabletLast = tabletRun.Syncs.back();
    EXPECT_EQ(phoneLast.second, 11);
    EXPECT_EQ(tabletLast.second, 13);
    // Exactly one device may end Synced. If both did while keeping 11 and 13, one copy would have
    // been overwritten in the cloud.
    EXPECT_TRUE((phoneLast.first == Synced && tabletLast.first == Conflict) ||
                (phoneLast.first == Conflict && tabletLast.first == Synced))
        << phoneLast.first << " " << tabletLast.first;
    const bool phoneWon = phoneLast.first == Synced;
    auto& loser = phoneWon ? _tablet : _phone;
    // The sync is repeated because the conflict has to be found in the same process that resolves
    // it.
    EXPECT_EQ(Run(loser, {"sync", "resolve-cloud"}).Status, 0);
    const auto settled = Run(loser, {"sync"}).Syncs;
    // The loser takes the winner's labour: if the phone won, the tablet now reports 11.
    EXPECT_EQ(settled, (Syncs{{Synced, phoneWon ? 11 : 13}}));
    EXPECT_EQ(Archives(), 1u);
}

TEST_F(PersonalSyncProcesses, EveryFaultSwitchKeepsTheLocalCopyForTheNextRun) {
    using Syncs = std::vector<std::pair<int, long long>>;
    ASSERT_EQ(Run(_phone, {"work=1", "sync"}).Syncs, (Syncs{{Synced, 1}}));
    const std::vector<std::pair<std::string, int>> cases = {
        {"fault=latency", Synced},       {"fault=misreport", Synced}, {"fault=duplicate", Synced},
        {"fault=failing-call", Pending}, {"fault=silent", Pending},
    };
    // Raised before use, so the cases write 2 to 6 and never repeat the 1 that is already in the
    // cloud.
    long long labor = 1;
    for (const auto& [fault, state] : cases) {
        ++labor;
        // The fault lives in this child's cloud object, so the plain sync that follows in a new
        // process runs without it.
        const auto run = Run(_phone, {fault, "work=" + std::to_string(labor), "sync"});
        // A Pending run must still report the new labour, which shows that the local copy was
        // kept.
        EXPECT_EQ(run.Syncs, (Syncs{{state, labor}})) << fault;
        EXPECT_EQ(Run(_phone, {"sync"}).Syncs, (Syncs{{Synced, labor}})) << fault;
        EXPECT_EQ(Archives(), 1u) << fault;
        EXPECT_EQ(Run(_tablet, {"sync"}).Syncs, (Syncs{{Synced, labor}})) << fault;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Sync
