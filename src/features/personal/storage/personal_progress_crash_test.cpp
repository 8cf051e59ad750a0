// A writer killed at any point of a write leaves the previous or the new personal progress file.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "features/personal/storage/personal_store_fixtures_for_tests.hpp"

// Starts a separate writer program on one folder, kills it at a random moment and reopens the
// folder to see which write survived, for up to 24 rounds. KilledWriter owns the child process and
// the pipe, and turns the child's lines into the numbers of the last write begun and ended. The
// value loaded after a kill must be one of those two, and it becomes the starting point of the
// next round.
extern char** environ;

namespace Quorvane::Pellowick::Features::Personal::Storage {
namespace {

using namespace std::chrono_literals;

// The child writer, its "B n" / "E n" progress read from a pipe.
class KilledWriter {
public:
    KilledWriter(const std::filesystem::path& directory, std::vector<std::string> variables) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        std::string program = PWK_PERSONAL_CRASH_WRITER;
        std::string folder = directory.string();
        // These pointers lead into the local strings, which must stay alive and unchanged until
        // the child has called execve.
        std::vector<char*> argv{program.data(), folder.data(), nullptr};
        for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
        // Collected only after the list has stopped growing, because growth could move the strings
        // and leave the pointers dangling.
        std::vector<char*> envp;
        for (auto& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        // The arguments and environment are ready before the fork, so the child makes nothing but
        // plain system calls until execve.
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent has closed its own write end, so reading reports the end of the pipe once the
        // child is dead.
        _out = fds[0];
    }
    ~KilledWriter() {
        if (_pid > 0) Kill();
        ::close(_out);
    }

    // Waits up to the timeout for the first output, then takes whatever else is ready without
    // waiting.
    void Pump(std::chrono::milliseconds timeout) {
        pollfd entry{_out, POLLIN, 0};
        while (::poll(&entry, 1, static_cast<int>(timeout.count())) > 0) {
            char buffer[4096];
            const auto count = ::read(_out, buffer, sizeof buffer);
            // Zero is the end of the pipe. poll keeps reporting a closed pipe as ready, so without
            // this return the loop would spin.
            if (count <= 0) return;
            _partial.append(buffer, static_cast<std::size_t>(count));
            // A read can stop in the middle of a line, so the rest is kept for the next one: "B
            // 4\nE" sets Begun to 4 and leaves "E".
            for (auto end = _partial.find('\n'); end != std::string::npos; end = _partial.find('\n')) {
                const auto line = _partial.substr(0, end);
                _partial.erase(0, end + 1);
                (line[0] == 'B' ? Begun : Ended) = std::stoll(line.substr(2));
            }
            timeout = 0ms;
        }
    }

    int Kill() {
        ::kill(_pid, SIGKILL);
        int status = 0;
        ::waitpid(_pid, &status, 0);
        // Tells the destructor that the child is already reaped, so it is not killed twice.
        _pid = -1;
        return status;
    }

    long long Begun = 0;
    long long Ended = 0;

private:
    pid_t _pid = -1;
    int _out = -1;
    std::string _partial;
};

TEST(PersonalProgressCrash, AKilledWriterLeavesThePreviousOrTheNewFile) {
    Persistence::Testing::ScratchDirectory directory;
    const auto encryption = Persistence::Testing::RandomKey();
    const auto authentication = Persistence::Testing::RandomKey();
    const std::vector<std::string> variables{
        "PELLOWICK_SAVE_ENCRYPTION_KEY=" + Persistence::Testing::ToBase64(encryption),
        "PELLOWICK_SAVE_AUTHENTICATION_KEY=" + Persistence::Testing::ToBase64(authentication)};
    const auto protection =
        std::make_shared<const Persistence::Serialization::SaveFileProtection>(encryption, authentication);

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> writes(1, 3);
    std::uniform_int_distribution<int> pause(0, 20'000);  // microseconds after that write began
    long long committed = 0;
    // Bounds both the rounds and the wait for a write to begin, so a stuck child cannot hang the
    // test.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (int round = 0; round < 24 && std::chrono::steady_clock::now() < deadline; ++round) {
        long long begun = 0;
        long long ended = 0;
        {
            KilledWriter writer(directory.Path(), variables);
            // Starts from the value on disk, so a child killed before it reports anything is still
            // judged correctly.
            writer.Begun = writer.Ended = committed;
            const auto target = committed + writes(random);
            while (writer.Begun < target && std::chrono::steady_clock::now() < deadline) writer.Pump(100ms);
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            const int status = writer.Kill();
            // A child that exited by itself, for instance with 127 after a failed execve, would
            // prove nothing about being killed.
            ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with status " << status;
            // Lines sent just before the kill are still in the pipe; without them the two numbers
            // could lag behind the file.
            writer.Pump(0ms);
            begun = writer.Begun;
            ended = writer.Ended;
        }
        auto store = Testing::OpenStore(directory.Path(), protection);
        if (committed == 0 && !store->HasFiles()) continue;  // killed inside the very first write
        const auto snapshot = store->Capture();
        const auto written = snapshot.Profile.Statistics.LaborExperience;
        // Killed between "B 7" and "E 7", the file may hold 6 or 7; killed after "E 7" and before
        // the next begins, it must hold 7.
        ASSERT_TRUE(written == begun || written == ended)
            << "round " << round << ": loaded " << written << ", ended " << ended << ", begun " << begun;
        ASSERT_TRUE(store->VerifyDurableContents()) << "round " << round << ": the primary file was not the one loaded";
        committed = written;
    }
    // Fails if no round got a write onto the disk, which the skip above would otherwise hide.
    EXPECT_GT(committed, 0);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Storage
