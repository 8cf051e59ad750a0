/*
 * Checks the name rules, the paths derived from the environment and the life of the folder lock,
 * using real files and forked processes. The fixture gives its tests a fresh temporary directory
 * and removes it afterwards. The two fork tests use pipes to learn how far the child has got, so
 * the lock is probed only once the child is in the intended state.
 */
#include "app/profile/player_profile.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace Quorvane::Pellowick::App::Profile {
namespace {

class ProfileFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the path needs a writable string and is read
        // back from it.
        std::string pattern = (std::filesystem::temp_directory_path() / "pwk-profile-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(_root); }

    std::filesystem::path _root;
};

TEST(PlayerProfileNames, OnlyPlainFolderNamesAreProfiles) {
    struct Case {
        std::string name;
        bool valid;
    };
    // The last two cases pin the limit: 32 bytes pass, 33 fail. The non-ASCII name fails because
    // its bytes lie outside the allowed ranges.
    const Case cases[] = {{"host", true},          {"guest-2", true},          {"A.b_c", true},
                          {"", false},             {".", false},               {"..", false},
                          {".hidden", false},      {"a/b", false},             {"../host", false},
                          {"with space", false},   {"玩家", false},            {std::string(32, 'x'), true},
                          {std::string(33, 'x'), false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidProfileName(c.name), c.valid) << c.name;
    }
}

TEST_F(ProfileFolderTest, AProfileLivesUnderTheDataHome) {
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied because the setenv below may invalidate the pointer that getenv returned.
    const std::string kept = previous ? previous : "";
    setenv("XDG_DATA_HOME", _root.c_str(), 1);
    std::string error;
    const auto folders = ResolveProfile("host", error);
    ASSERT_TRUE(folders) << error;
    EXPECT_EQ(folders->Root, _root / "pellowick" / "profiles" / "host");
    EXPECT_EQ(folders->Saves, folders->Root / "saves");
    EXPECT_FALSE(ResolveProfile("../host", error));
    EXPECT_NE(error.find("--pwk-profile="), std::string::npos);
    if (previous) {
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

TEST_F(ProfileFolderTest, OneHolderAtATimeAndTheRefusalNamesTheProfileSwitch) {
    std::string error;
    auto first = PersistentFolderLock::Acquire(_root / "host", error);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(PersistentFolderLock::Acquire(_root / "host", error));
    EXPECT_EQ(error, FolderInUseMessage(_root / "host"));
    EXPECT_NE(error.find("--pwk-profile=NAME"), std::string::npos);
    // Another folder is another player.
    EXPECT_TRUE(PersistentFolderLock::Acquire(_root / "guest", error)) << error;
    // Destroying the holder closes its descriptor, so the folder can be taken again although the
    // lock file still exists.
    first.reset();
    EXPECT_TRUE(PersistentFolderLock::Acquire(_root / "host", error)) << error;
}

TEST_F(ProfileFolderTest, AnotherProcessIsRefusedUntilTheHolderEnds) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string childError;
        auto held = PersistentFolderLock::Acquire(_root / "host", childError);
        const char state = held ? 'y' : 'n';
        (void)!write(ready[1], &state, 1);
        pause();  // killed below: the lock must go with the process
        _exit(0);
    }
    // With the parent's write end closed, a child that dies before writing gives end of file here
    // instead of a read that blocks forever.
    close(ready[1]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    ASSERT_EQ(state, 'y');
    std::string error;
    EXPECT_FALSE(PersistentFolderLock::Acquire(_root / "host", error));
    kill(child, SIGKILL);
    // The kernel closes the killed child's descriptors as it exits; waiting for that exit ensures
    // the lock is gone before the next Acquire.
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(PersistentFolderLock::Acquire(_root / "host", error)) << error;
}

TEST_F(ProfileFolderTest, AChildProgramDoesNotKeepTheLock) {
    std::string error;
    auto held = PersistentFolderLock::Acquire(_root / "host", error);
    ASSERT_TRUE(held) << error;
    // The pipe's write end closes when the child's exec succeeds: its end of file says the program runs.
    int execed[2];
    ASSERT_EQ(pipe2(execed, O_CLOEXEC), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The program sleeps long enough to be still running while the parent takes the lock
        // again.
        execl("/bin/sleep", "sleep", "3", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(execed[1]);
    char ignored = 0;
    // Between fork and exec the child shares the lock's open file description, so a reset in that
    // window would not free the folder. Reading 0 bytes means the child's copy of the write end
    // has closed, and the lock's close-on-exec descriptor goes the same way.
    ASSERT_EQ(read(execed[0], &ignored, 1), 0);
    close(execed[0]);
    held.reset();
    EXPECT_TRUE(PersistentFolderLock::Acquire(_root / "host", error)) << error;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST_F(ProfileFolderTest, ALinkInPlaceOfTheLockFileIsNotFollowed) {
    std::filesystem::create_directories(_root / "host");
    std::filesystem::create_symlink(_root / "elsewhere", _root / "host" / PersistentFolderLock::LockFileName);
    std::string error;
    EXPECT_FALSE(PersistentFolderLock::Acquire(_root / "host", error));
    // The link dangles, so an open with O_CREAT that followed it would have created this target;
    // its absence shows the link was refused.
    EXPECT_FALSE(std::filesystem::exists(_root / "elsewhere"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Profile
