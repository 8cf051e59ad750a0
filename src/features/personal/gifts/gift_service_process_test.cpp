// The gift-code service as its own process on 127.0.0.1, redeemed through the client's transport.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/crypto/random.hpp"
#include "features/personal/gifts/gift_protocol.hpp"
#include "features/personal/gifts/gift_transport.hpp"

namespace Quorvane::Pellowick::Features::Personal::Gifts {
namespace {

using namespace std::chrono_literals;

// The service process; its port read from its first line.
class ServiceProcess {
public:
    ServiceProcess(const std::filesystem::path& directory, const std::vector<std::string>& faults) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        std::vector<std::string> arguments{PWK_GIFT_SERVICE_EXECUTABLE,
                                           "--codes",
                                           (directory / "codes.json").string(),
                                           "--ledger",
                                           (directory / "ledger.json").string(),
                                           "--client-id",
                                           "client-1"};
        for (const auto& fault : faults) {
            arguments.push_back("--fault");
            arguments.push_back(fault);
        }
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::setenv("PELLOWICK_GIFT_MAC_KEY", "process-key", 1);
            std::vector<char*> argv;
            for (auto& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string line;
        pollfd entry{fds[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && ::poll(&entry, 1, 5000) > 0) {
            char buffer[64];
            const auto got = ::read(fds[0], buffer, sizeof buffer);
            if (got <= 0) break;
            line.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(fds[0]);
        if (line.rfind("listening ", 0) == 0) Port = std::stoi(line.substr(10));
    }
    ~ServiceProcess() {
        ::kill(_pid, SIGKILL);
        int status = 0;
        ::waitpid(_pid, &status, 0);
    }
    int Port = 0;

private:
    pid_t _pid = -1;
};

std::optional<std::string> Submit(int port, const std::string& body) {
    Engine::Web::WebClient web;
    GiftTransport transport(web, "http://127.0.0.1:" + std::to_string(port), 2s);
    std::optional<GiftSubmitResult> result;
    transport.Submit(body, [&](const GiftSubmitResult& r) { result = r; });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!result && std::chrono::steady_clock::now() < deadline) {
        web.Poll();
        std::this_thread::sleep_for(1ms);
    }
    return result ? result->Reply : std::nullopt;
}

TEST(GiftServiceProcess, RedeemsOverLoopbackAndKeepsItsLedger) {
    Persistence::Testing::ScratchDirectory directory;
    std::ofstream(directory.Path() / "codes.json")
        << R"({"codes":[{"code":"SPRING","activity_id":"act-1","items":[{"name":"ad_coupon","number":5}]}]})";
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const GiftAttempt attempt{Crypto::NewGuidHex(), "account-a", Shared::PersonalProgressWire::Hash("SPRING"), now};
    const auto body = GiftProtocol::Request("client-1", "account-a", "SPRING", attempt.RequestId, now);
    {
        ServiceProcess service(directory.Path(), {"skew=3600"});
        ASSERT_GT(service.Port, 0);
        const auto reply = Submit(service.Port, body);
        ASSERT_TRUE(reply);
        const auto reading = GiftProtocol::Reward(*reply, "client-1", "process-key", attempt);
        EXPECT_EQ(reading.Reward.Coupons, 5);
        EXPECT_TRUE(reading.ClockSkewed);
        EXPECT_THROW(GiftProtocol::Reward(*reply, "client-1", "another-key", attempt), Foundation::ArgumentError);
    }
    ServiceProcess restarted(directory.Path(), {});
    ASSERT_GT(restarted.Port, 0);
    EXPECT_EQ(Submit(restarted.Port, body), Submit(restarted.Port, body));  // the recorded answer, by nonce
    const auto other = GiftProtocol::Request("client-1", "account-a", "SPRING", Crypto::NewGuidHex(), now);
    EXPECT_EQ(GiftProtocol::Classify(Submit(restarted.Port, other).value_or("")).Message,
              "该礼包已领取或领取次数已达上限");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Gifts
