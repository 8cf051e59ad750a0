#pragma once

// The local gift-code service (apps/gift-service) as a child process on 127.0.0.1 for tests; its port is read
// from its first line. Killed when the object goes.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Features::Personal::Gifts::Testing {

// The service process; its port read from its first line.
class ServiceProcess {
public:
    // Codes from "<directory>/codes.json", the ledger in "<directory>/ledger.json", client id "client-1".
    ServiceProcess(std::string executable, const std::filesystem::path& directory,
                   const std::vector<std::string>& faults, std::string macKey = "process-key") {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        std::vector<std::string> arguments{executable,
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
            ::setenv("PELLOWICK_GIFT_MAC_KEY", macKey.c_str(), 1);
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
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;
    ~ServiceProcess() {
        ::kill(_pid, SIGKILL);
        int status = 0;
        ::waitpid(_pid, &status, 0);
    }
    int Port = 0;

private:
    pid_t _pid = -1;
};

}  // namespace Quorvane::Pellowick::Features::Personal::Gifts::Testing
