/*
 * Kills a saving child process at random moments and checks that a whole save remains on disk.
 * CrashWriter starts the child with its stdout on a pipe, and Progress turns the piped lines into
 * the last revision begun and the last one ended. After a kill the test drains the pipe, loads the
 * slot through its own repository, and accepts just those two revisions. The loaded one is the
 * starting point of the next round, whose child resumes from the same directory.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <thread>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "content/persistence/storage/save_crash_for_tests.hpp"
#include "content/persistence/storage/save_repository.hpp"

extern char** environ;

namespace Quorvane::Pellowick::Persistence::Storage {
namespace {

using namespace std::chrono_literals;

struct Progress {
    std::int64_t LastBegun = 0;
    std::int64_t LastEnded = 0;
    std::string Partial;

    void Feed(const char* data, std::size_t size) {
        Partial.append(data, size);
        // A read can end in the middle of a line, so the rest waits in Partial for the next call.
        // If "B 12" and its newline arrive together with "E 1", LastBegun becomes 12 and "E 1" is
        // kept.
        for (auto end = Partial.find('\n'); end != std::string::npos; end = Partial.find('\n')) {
            const auto line = Partial.substr(0, end);
            Partial.erase(0, end + 1);
            const auto revision = std::stoll(line.substr(2));
            (line[0] == 'B' ? LastBegun : LastEnded) = revision;
        }
    }
};

class CrashWriter {
public:
    CrashWriter(const std::filesystem::path& directory, const std::vector<std::string>& environment) {
        int fds[2];
        if (::pipe(fds) != 0) {
            throw std::runtime_error("pipe failed");
        }
        std::vector<std::string> arguments{PWK_SAVE_CRASH_WRITER, directory.string()};
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> variables(environment);
        for (char** entry = environ; *entry != nullptr; ++entry) {
            variables.emplace_back(*entry);
        }
        // Pointers are taken after the string list is complete, as growth could move the strings.
        // Everything is built before fork, so the child has just system calls to make.
        std::vector<char*> envp;
        for (auto& variable : variables) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent's copy of the write end is closed by now; while it was open, the pipe would
        // not report end of file after the child's death.
        _out = fds[0];
    }
    ~CrashWriter() {
        if (_pid > 0) {
            Kill();
        }
        ::close(_out);
    }

    // Reads what the child printed, waiting at most `timeout` for the first byte.
    void Pump(Progress& progress, std::chrono::milliseconds timeout) {
        pollfd entry{_out, POLLIN, 0};
        while (::poll(&entry, 1, static_cast<int>(timeout.count())) > 0) {
            char buffer[4096];
            const auto count = ::read(_out, buffer, sizeof buffer);
            if (count <= 0) {
                return;
            }
            progress.Feed(buffer, static_cast<std::size_t>(count));
            // Once something has arrived, later turns take what is already there without waiting.
            timeout = 0ms;
        }
    }

    // Also waits for the child, so that it has ended before the slot is loaded.
    int Kill() {
        ::kill(_pid, SIGKILL);
        int status = 0;
        ::waitpid(_pid, &status, 0);
        // Keeps the destructor from signalling a process number that the system may have given out
        // again.
        _pid = -1;
        return status;
    }

private:
    pid_t _pid = -1;
    int _out = -1;
};

TEST(SaveCrashTest, AKilledWriterLeavesThePreviousOrTheNewSave) {
    Testing::ScratchDirectory directory;
    // The child gets these keys through its environment and the test uses them directly; both
    // sides need the same pair to read the same saves.
    const auto encryption = Testing::RandomKey();
    const auto authentication = Testing::RandomKey();
    const std::vector<std::string> environment{
        "PELLOWICK_SAVE_ENCRYPTION_KEY=" + Testing::ToBase64(encryption),
        "PELLOWICK_SAVE_AUTHENTICATION_KEY=" + Testing::ToBase64(authentication)};
    auto protection = std::make_shared<const Serialization::SaveFileProtection>(encryption, authentication);
    const SaveRepository repository(std::make_shared<AtomicLocalSaveStore>(directory.Path()),
                                    std::make_shared<const Serialization::PersistenceJsonCodec>(64, protection));

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> saves(1, 3);       // kill during or after the n-th save of the round
    std::uniform_int_distribution<int> pause(0, 20'000);  // microseconds after that save began
    std::int64_t committed = 0;
    int kills = 0;
    int interruptedWrites = 0;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (int round = 0; round < 24 && std::chrono::steady_clock::now() < deadline; ++round) {
        Progress progress;
        // Revisions go on from the stored one: with committed at 5 and a draw of 2 the target is
        // 7, and the waiting ends once "B 7" has been read.
        progress.LastBegun = progress.LastEnded = committed;
        {
            CrashWriter writer(directory.Path(), environment);
            const auto target = committed + saves(random);
            while (progress.LastBegun < target && std::chrono::steady_clock::now() < deadline) {
                writer.Pump(progress, 100ms);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            const int status = writer.Kill();
            ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with status " << status;
            ++kills;
            // Lines the child printed before it died are still in the pipe and must count, or the
            // loaded revision could be newer than the progress known here.
            writer.Pump(progress, 0ms);
        }
        const auto loaded = repository.Load(Testing::CrashSlotId);
        if (!loaded.Success && committed == 0 && !loaded.HasStoredData) {
            continue;  // killed during the very first save: still nothing, as before
        }
        ASSERT_TRUE(loaded.Success) << "round " << round << ": " << loaded.Detail;
        const auto revision = loaded.Document->Revision;
        // After a kill inside save 7 the slot may hold 6, or 7 if the commit was done but "E 7"
        // was not yet printed.
        ASSERT_TRUE(revision == progress.LastEnded || revision == progress.LastBegun)
            << "round " << round << ": loaded " << revision << ", last ended " << progress.LastEnded << ", last begun "
            << progress.LastBegun;
        ASSERT_EQ(*loaded.Document, Testing::CrashDocument(revision));
        EXPECT_EQ(loaded.Source, SaveLoadSource::Primary);
        interruptedWrites += progress.LastBegun > progress.LastEnded ? 1 : 0;
        committed = revision;
    }
    EXPECT_GE(kills, 20);
    EXPECT_GT(committed, 0);
    RecordProperty("InterruptedWrites", interruptedWrites);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Persistence::Storage
