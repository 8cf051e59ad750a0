#pragma once

// The platform stand-in (apps/platform-standin) as a child process for tests over a state folder, started for
// tests (its admin operations answer a signed-in caller).

#include <filesystem>
#include <string>
#include <vector>

#include "core/foundation/listening_process_for_tests.hpp"

namespace Quorvane::Pellowick::Online::Standin::Testing {

class StandinProcess : public Foundation::Testing::ListeningProcess {
public:
    StandinProcess(std::string executable, const std::filesystem::path& state, std::vector<std::string> extra = {})
        : ListeningProcess(Arguments(std::move(executable), state, std::move(extra))) {}

private:
    static std::vector<std::string> Arguments(std::string executable, const std::filesystem::path& state,
                                              std::vector<std::string> extra) {
        std::vector<std::string> arguments{std::move(executable), "--state", state.string(), "--for-tests"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }
};

}  // namespace Quorvane::Pellowick::Online::Standin::Testing
