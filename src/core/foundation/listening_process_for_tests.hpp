#pragma once

// A local service as a child process for tests: started with its arguments (and extra environment variables), its
// port read from the first line it prints ("listening <port>"; 0 when it printed none within 10 s), killed and
// reaped when the object goes.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Quorvane::Pellowick::Foundation::Testing {

class ListeningProcess {
public:
    explicit ListeningProcess(std::vector<std::string> arguments,
                              const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        int fds[2];
        if (arguments.empty() || ::pipe(fds) != 0) throw std::runtime_error("cannot start the service");
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv;
            for (auto& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string line;
        pollfd entry{fds[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && ::poll(&entry, 1, 10000) > 0) {
            char buffer[64];
            const auto got = ::read(fds[0], buffer, sizeof buffer);
            if (got <= 0) break;
            line.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(fds[0]);
        if (line.rfind("listening ", 0) == 0) Port = std::stoi(line.substr(10));
    }
    ListeningProcess(const ListeningProcess&) = delete;
    ListeningProcess& operator=(const ListeningProcess&) = delete;
    ~ListeningProcess() {
        ::kill(_pid, SIGKILL);
        int status = 0;
        ::waitpid(_pid, &status, 0);
    }

    int Port = 0;

private:
    pid_t _pid = -1;
};

}  // namespace Quorvane::Pellowick::Foundation::Testing
