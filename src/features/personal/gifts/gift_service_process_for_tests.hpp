#pragma once

// The local gift-code service (apps/gift-service) as a child process on 127.0.0.1 for tests; its port is read
// from its first line. Killed when the object goes.

#include <filesystem>
#include <string>
#include <vector>

#include "core/foundation/listening_process_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Personal::Gifts::Testing {

// The service process; its port read from its first line.
class ServiceProcess : public Foundation::Testing::ListeningProcess {
public:
    // Codes from "<directory>/codes.json", the ledger in "<directory>/ledger.json", client id "client-1".
    ServiceProcess(std::string executable, const std::filesystem::path& directory,
                   const std::vector<std::string>& faults, std::string macKey = "process-key")
        : ListeningProcess(Arguments(std::move(executable), directory, faults), {{"PELLOWICK_GIFT_MAC_KEY", macKey}}) {}

private:
    static std::vector<std::string> Arguments(std::string executable, const std::filesystem::path& directory,
                                              const std::vector<std::string>& faults) {
        std::vector<std::string> arguments{std::move(executable),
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
        return arguments;
    }
};

}  // namespace Quorvane::Pellowick::Features::Personal::Gifts::Testing
