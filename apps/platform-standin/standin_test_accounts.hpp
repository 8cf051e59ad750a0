#pragma once

// A state folder with three accounts for the stand-in's tests: alice and bob are friends, carol knows nobody.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace Quorvane::Pellowick::Online::Standin::Testing {

inline std::filesystem::path StateWithAccounts(const std::string& name) {
    const auto folder =
        std::filesystem::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "accounts.json") << R"({"accounts": [
        {"id": "alice", "token": "t-a", "name": "Alice", "friends": ["bob"], "scopes": ["public_profile"]},
        {"id": "bob", "token": "t-b", "name": "Bob", "friends": ["alice"]},
        {"id": "carol", "token": "t-c", "name": "Carol", "compliance": [500, 1030]}]})";
    return folder;
}

}  // namespace Quorvane::Pellowick::Online::Standin::Testing
