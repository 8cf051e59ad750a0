// A writer killed in the middle of appending leaves at most a temporary file; every finished record still reads.
//
// The writer is this test binary started again with PWK_ANALYTICS_JOURNAL_WRITER naming a journal folder: before
// any test runs it appends (and removes old) events there until it is killed.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/analytics/analytics_fixtures_for_tests.hpp"
#include "app/analytics/file_analytics_journal.hpp"

extern char** environ;

namespace Quorvane::Pellowick::Analytics {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWriterVariable = "PWK_ANALYTICS_JOURNAL_WRITER";
constexpr std::string_view kEnv = "production";
constexpr std::string_view kUser = "killed-writer";

std::int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

AnalyticsEvent WriterEvent(int index) {
    return Testing::MakeEvent("kill_probe", std::string(kUser),
                              std::to_string(::getpid()) + "-" + std::to_string(index), NowMilliseconds(),
                              {{"index", std::int64_t{index}}, {"note", std::string(200, 'x')}});
}

// Appends for at most a minute (an orphaned writer ends on its own), keeping the newest 200 of its events.
[[noreturn]] void RunWriter(const char* root) {
    FileAnalyticsJournal journal(root);
    const auto until = NowMilliseconds() + 60'000;
    std::vector<AnalyticsEvent> written;
    for (int index = 0; NowMilliseconds() < until; ++index) {
        written.push_back(WriterEvent(index));
        journal.Append(kEnv, written.back(), NowMilliseconds());
        if (written.size() > 200) {
            journal.Remove(kEnv, written.front());
            written.erase(written.begin());
        }
    }
    std::_Exit(0);
}

// In the writer process this takes over before main.
const bool kWriterMode = [] {
    if (const char* root = std::getenv(kWriterVariable)) RunWriter(root);
    return false;
}();

pid_t StartWriter(const fs::path& root) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
    variables.push_back(std::string(kWriterVariable) + "=" + root.string());
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = "/proc/self/exe";
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    return pid;
}

struct Census {
    int Records = 0;
    int Temporary = 0;
};

Census Count(const fs::path& partition) {
    Census census;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(partition, error)) {
        const auto extension = entry.path().extension();
        if (extension == ".event") ++census.Records;
        if (extension == ".tmp") ++census.Temporary;
    }
    return census;
}

TEST(FileJournalKill, AKilledWriterLeavesWholeRecordsAndAtMostATemporaryFile) {
    ASSERT_FALSE(kWriterMode);
    Testing::TemporaryFolder folder;
    const auto partition = folder.Path() / JournalPartitionName(kEnv, kUser);
    std::mt19937 random(12345);
    for (int round = 0; round < 4; ++round) {
        const auto pid = StartWriter(folder.Path());
        ASSERT_GT(pid, 0);
        // Let it write a while, then kill it at an arbitrary moment.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const int wanted = Count(partition).Records + 20;
        while (Count(partition).Records < wanted && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20'000));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself";

        // At most one temporary file per killed writer, and every record decodes.
        const auto census = Count(partition);
        EXPECT_GE(census.Records, wanted) << "round " << round;
        EXPECT_LE(census.Temporary, round + 1) << "round " << round;
        FileAnalyticsJournal reader(folder.Path());
        const auto events = reader.Read(kEnv, kUser, NowMilliseconds(), 100'000);
        EXPECT_EQ(static_cast<int>(events.size()), census.Records) << "round " << round;
        EXPECT_EQ(reader.CorruptCount(), 0) << "round " << round;
        for (const auto& event : events) {
            ASSERT_EQ(event.Properties.size(), 2u);
            EXPECT_EQ(std::get<std::string>(event.Properties[1].second), std::string(200, 'x'));
        }
    }

    // The left temporary files are young and stay; once older than the minimum age a later clean-up removes them.
    const auto now = NowMilliseconds();
    FileAnalyticsJournal reader(folder.Path());
    for (const auto& entry : fs::directory_iterator(partition)) {
        if (entry.path().extension() != ".tmp") continue;
        const std::chrono::sys_time<std::chrono::milliseconds> old{
            std::chrono::milliseconds(now - FileAnalyticsJournal::TemporaryMinimumAgeMilliseconds - 1'000)};
        fs::last_write_time(entry.path(), std::chrono::file_clock::from_sys(old));
    }
    const auto records = Count(partition).Records;
    EXPECT_EQ(static_cast<int>(reader.Read(kEnv, kUser, now, 100'000).size()), records);
    EXPECT_EQ(Count(partition).Temporary, 0);
    EXPECT_EQ(reader.CorruptCount(), 0);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Analytics
