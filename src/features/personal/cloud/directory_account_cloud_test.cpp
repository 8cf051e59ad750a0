// The directory cloud: two devices of one account share archives; every fault switch shows as the platform's
// failures would.

#include "features/personal/cloud/directory_account_cloud.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "content/persistence/persistence_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Personal::Cloud {
namespace {

using Persistence::Cloud::AccountCloudArchive;

// Operations of the directory cloud finish before they return, so an incomplete task is itself a
// test failure. A stored error is thrown again here, which lets EXPECT_THROW see the original
// exception type.
template <class T>
T Await(Foundation::Threading::Task<T> task) {
    EXPECT_TRUE(task.IsCompleted());
    if (task.IsFaulted()) std::rethrow_exception(task.Error());
    if constexpr (!std::is_void_v<T>) return task.Result();
}

// Four bytes, which is where the sizes 4 and, when misreported, 5 come from in the tests below.
const std::vector<std::uint8_t> Copy{1, 2, 3, 4};

class DirectoryAccountCloudTest : public ::testing::Test {
protected:
    // Declared first because both devices take their root from it; it is also destroyed last.
    Persistence::Testing::ScratchDirectory _root;
    DirectoryAccountCloud _phone{_root.Path(), "account-a"};
    // Same root and account as the phone, hence the same folder and lock, but with fault switches
    // of its own.
    DirectoryAccountCloud _tablet{_root.Path(), "account-a"};
};

TEST_F(DirectoryAccountCloudTest, TwoDevicesOfOneAccountShareArchives) {
    Await(_phone.UploadAsync("personal", "个人进度", Copy, std::nullopt));
    auto listed = Await(_tablet.ListAsync());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].Name, "personal");
    EXPECT_EQ(listed[0].Size, 4);
    EXPECT_EQ(Await(_tablet.DownloadAsync(listed[0])), Copy);

    const std::vector<std::uint8_t> newer{9, 9};
    // Passing the listed archive makes this a replacement: the id stays, the file id changes, and
    // the phone still sees one archive.
    Await(_tablet.UploadAsync("personal", "个人进度", newer, listed[0]));
    const auto replaced = Await(_phone.ListAsync());
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0].Id, listed[0].Id);
    EXPECT_EQ(Await(_phone.DownloadAsync(replaced[0])), newer);
    EXPECT_THROW(Await(_phone.DownloadAsync(listed[0])), Foundation::IoError);  // the old blob is gone
    // Replacing what was listed before the tablet's upload would overwrite it: refused.
    EXPECT_THROW(Await(_phone.UploadAsync("personal", "个人进度", Copy, listed[0])), Foundation::IoError);
    EXPECT_EQ(Await(_phone.DownloadAsync(Await(_phone.ListAsync())[0])), newer);

    Await(_phone.DeleteAsync(replaced[0]));
    EXPECT_TRUE(Await(_tablet.ListAsync()).empty());
    DirectoryAccountCloud other(_root.Path(), "account-b");
    Await(other.UploadAsync("personal", "", Copy, std::nullopt));
    EXPECT_TRUE(Await(_phone.ListAsync()).empty());  // one folder per account
}

TEST_F(DirectoryAccountCloudTest, TwoProcessesUploadingAtOnceLoseNothing) {
    // The child builds its own device, so the two processes have nothing but the folder and its
    // lock to coordinate them.
    const pid_t child = ::fork();
    if (child == 0) {
        DirectoryAccountCloud device(_root.Path(), "account-a");
        for (int i = 0; i < 20; ++i) {
            // _exit ends the child without running destructors or returning into the test runner,
            // so the fixture members it inherited are not torn down there. A failed upload reaches
            // the parent as exit status 1.
            if (device.UploadAsync("child", "", Copy, std::nullopt).IsFaulted()) ::_exit(1);
        }
        ::_exit(0);
    }
    for (int i = 0; i < 20; ++i) Await(_phone.UploadAsync("parent", "", Copy, std::nullopt));
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // 20 uploads from each side make 40. If two read-modify-write cycles overlapped, the later
    // index would drop the other's entry and the count would fall short.
    EXPECT_EQ(Await(_tablet.ListAsync()).size(), 40u);
}

TEST_F(DirectoryAccountCloudTest, FaultSwitches) {
    // The count covers calls of any kind: the listing and the upload use up the two failures, and
    // the third call succeeds and shows that the failed upload stored nothing.
    _phone.Faults().FailingCalls = 2;
    EXPECT_THROW(Await(_phone.ListAsync()), Foundation::IoError);
    EXPECT_THROW(Await(_phone.UploadAsync("personal", "", Copy, std::nullopt)), Foundation::IoError);
    EXPECT_TRUE(Await(_phone.ListAsync()).empty());

    _phone.Faults().SilentlyDrop = true;
    Await(_phone.UploadAsync("personal", "", Copy, std::nullopt));
    EXPECT_TRUE(Await(_tablet.ListAsync()).empty());
    _phone.Faults().SilentlyDrop = false;

    _phone.Faults().DuplicateOnUpload = true;
    Await(_phone.UploadAsync("personal", "", Copy, std::nullopt));
    const auto archives = Await(_tablet.ListAsync());
    // One upload produced both entries: the same name under two different ids.
    ASSERT_EQ(archives.size(), 2u);
    EXPECT_EQ(archives[0].Name, archives[1].Name);
    EXPECT_NE(archives[0].Id, archives[1].Id);

    // Set on the tablet alone, so the phone still reads the stored size from the same index.
    _tablet.Faults().MisreportSize = true;
    EXPECT_EQ(Await(_tablet.ListAsync())[0].Size, 5);
    EXPECT_EQ(Await(_phone.ListAsync())[0].Size, 4);

    _tablet.Faults().Latency = std::chrono::milliseconds(20);
    const auto started = std::chrono::steady_clock::now();
    Await(_tablet.ListAsync());
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(20));
}

TEST_F(DirectoryAccountCloudTest, ABrokenIndexIsAnErrorNotACrash) {
    Await(_phone.UploadAsync("personal", "", Copy, std::nullopt));
    // This is well-formed JSON, so the rejection comes from the id check: "../x" is not 32 hex
    // digits.
    Persistence::Testing::WriteFile(_phone.Folder() / "index.json",
                                    Persistence::Testing::Bytes("{\"archives\":[{\"Id\":\"../x\"}]}"));
    EXPECT_THROW(Await(_tablet.ListAsync()), Foundation::InvalidDataError);
    AccountCloudArchive escape{"0", "../../etc/passwd", "personal", 1};
    // ArgumentError rather than IoError shows that the file id was refused before any file was
    // looked for.
    EXPECT_THROW(Await(_tablet.DownloadAsync(escape)), Foundation::ArgumentError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Cloud
