#pragma once

// The stand-in daemon as a child process over its own state folder, players with a stand-in kit and a kit context
// each, and a main-thread dispatcher on the steady clock that the tests pump while they wait.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/foundation/threading/dispatcher.hpp"
#include "online/kit_standin/standin_kit.hpp"
#include "online/zadezi/kit_context.hpp"
#include "standin_process_for_tests.hpp"

namespace Quorvane::Pellowick::Networking::Kit::Testing {

// alice and bob are friends with both scopes; carol knows nobody.
inline std::filesystem::path StandinState(const std::string& name) {
    const auto folder =
        std::filesystem::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "accounts.json") << R"({"accounts": [
        {"id": "alice", "token": "t-a", "name": "Alice", "friends": ["bob"],
         "scopes": ["public_profile", "user_friends"]},
        {"id": "bob", "token": "t-b", "name": "Bob", "friends": ["alice"],
         "scopes": ["public_profile", "user_friends"]},
        {"id": "carol", "token": "t-c", "name": "Carol"}]})";
    return folder;
}

struct StandinPlayer {
    StandinPlayer(int port, std::string account, std::string token)
        : StandinPlayer(StandinKitOptions{port, std::move(account), std::move(token)}) {}
    explicit StandinPlayer(StandinKitOptions options)
        : Kit(std::move(options)), Context(std::make_shared<ZadEzi::ZadEziKitContext>(Kit.Services())) {}
    // The context's callbacks go before the context does.
    ~StandinPlayer() { Kit.DetachCallbacks(); }
    StandinKit Kit;
    std::shared_ptr<ZadEzi::ZadEziKitContext> Context;
};

struct StandinWorld {
    explicit StandinWorld(const std::string& name) : State(StandinState(name)) {}

    std::unique_ptr<StandinPlayer> Player(const std::string& account, const std::string& token) {
        return std::make_unique<StandinPlayer>(Daemon.Port, account, token);
    }
    // Pumps the dispatcher until `done` holds; false after `seconds`.
    bool Until(const std::function<bool()>& done, double seconds = 10.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            Dispatcher.RunPending();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        Dispatcher.RunPending();
        return done();
    }
    template <class T>
    bool Finished(const Foundation::Threading::Task<T>& task) {
        return Until([&] { return task.IsCompleted(); });
    }
    static double Now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    std::filesystem::path State;
    // Removes the state folder once the daemon (declared after it, so ended first) is gone.
    struct StateRemoval {
        const std::filesystem::path& Folder;
        ~StateRemoval() {
            std::error_code ignored;
            std::filesystem::remove_all(Folder, ignored);
        }
    } RemoveState{State};
    Online::Standin::Testing::StandinProcess Daemon{PWK_PLATFORM_STANDIN_EXECUTABLE, State};
    Foundation::Threading::Dispatcher Dispatcher{[] { return Now(); }};
    Foundation::Threading::Dispatcher::Scope Scope{Dispatcher};
};

}  // namespace Quorvane::Pellowick::Networking::Kit::Testing
