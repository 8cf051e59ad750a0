// The whole local session: the host first, then, once the host reports the
// port it listens on, the guests "guest-1" ... "guest-N" on that port. Every
// child's stdout comes through a pipe and is passed on line by line; the
// children's final lines decide the exit code.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "local_session_monitor.hpp"
#include "local_session_process.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {
namespace {

// The host outlives the guests so that their last commits settle; guests stop adding this long before they end.
constexpr double HostExtraSeconds = 1.5;
// A counter session of 20 seconds gives each guest --pwk-submit-seconds=18 and --pwk-seconds=20,
// while the host gets --pwk-seconds=21.5.
constexpr double GuestQuietSeconds = 2.0;
// Counted from just after the host is spawned; once guests have been started the limit no longer
// applies.
constexpr double PortReportTimeoutSeconds = 10.0;
constexpr double StoreDefaultSeconds = 300.0;

// One spawned process as the parent sees it. A Pid of -1 means it was not started, an Output of -1
// that there is no pipe left to read, and an ExitCode of -1 that it has not been reaped. Pending
// holds the bytes after the last newline, and Final stays empty until the child prints its final
// line.
struct Child {
    std::string Id;
    pid_t Pid = -1;
    int Output = -1;
    std::string Pending;
    std::optional<std::string> Final;
    int ExitCode = -1;
};

// Default stream formatting drops trailing zeros, so 21.5 becomes "21.5" and 300.0 becomes "300";
// it keeps at most six significant digits.
std::string SecondsText(double seconds) {
    std::ostringstream text;
    text << seconds;
    return text.str();
}

// Starts the executable with its stdout on a new pipe and fills in Pid and Output. On failure it
// returns false and leaves the child untouched, so both stay -1 and the later loops skip it. A
// failed exec is not seen here: it shows up as a child that ends without a final line.
bool Spawn(const char* executable, const std::vector<std::string>& arguments, Child& child) {
    int pipeEnds[2];
    // Close-on-exec keeps the pipe ends out of the new program, where only the stdout copy made by
    // dup2 survives. Later children do not inherit the read ends of earlier ones either.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return false;
    }
    std::vector<char*> argv;
    std::string name = "pellowick-local-session";
    argv.push_back(name.data());
    // execv wants writable char pointers, so the arguments are copied. The vector must not change
    // once the pointers are taken, and it is built before the fork so that the child only has to
    // call dup2 and execv.
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return false;
    }
    if (pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        execv(executable, argv.data());
        // _exit skips the stdio buffers inherited from the parent, which exit would flush a second
        // time.
        _exit(127);
    }
    // The parent must drop its write end, or the read end would never report end of file and the
    // session loop would not finish.
    close(pipeEnds[1]);
    child.Pid = pid;
    child.Output = pipeEnds[0];
    return true;
}

// Passes whole lines through; returns the port once the host has reported it.
std::optional<std::int32_t> Consume(Child& child, std::string_view bytes) {
    static constexpr std::string_view PortLine = "[Session] host listening on port ";
    static constexpr std::string_view FinalLine = "[Session] final ";
    std::optional<std::int32_t> port;
    // A read can stop in the middle of a line. "...port 70" followed by "00\n" waits in Pending
    // and is parsed once, as 7000.
    child.Pending.append(bytes);
    for (auto end = child.Pending.find('\n'); end != std::string::npos; end = child.Pending.find('\n')) {
        const std::string line = child.Pending.substr(0, end);
        child.Pending.erase(0, end + 1);
        std::printf("%s\n", line.c_str());
        if (line.starts_with(PortLine)) {
            port = std::atoi(line.c_str() + PortLine.size());
        } else if (line.starts_with(FinalLine)) {
            // "[Session] final guest-1 ready=yes" is stored as "guest-1 ready=yes"; a later final
            // line replaces an earlier one.
            child.Final = line.substr(FinalLine.size());
        }
    }
    std::fflush(stdout);
    return port;
}

// "<id> ready=yes revision=R counter=V hash=H" without the id.
std::string Summary(const std::string& final) {
    const auto space = final.find(' ');
    return space == std::string::npos ? final : final.substr(space + 1);
}

// Returns the text after "key=" up to the next space, or an empty string when the key is absent.
// For "guest-1 ready=yes revision=4" and "revision" the match is at 18 and the value starts at 27;
// with no space after it, the huge count is cut to the end of the string and "4" comes back.
std::string Field(const std::string& final, std::string_view key) {
    const auto at = final.find(std::string(key) + "=");
    if (at == std::string::npos) {
        return {};
    }
    const auto start = at + key.size() + 1;
    return final.substr(start, final.find(' ', start) - start);
}

// A guest's bots: the ones given (guest 1 only), otherwise voter.
std::string BotList(const LocalSessionArguments& arguments, std::int32_t guest) {
    if (guest != 1 || !arguments.BotsGiven) {
        return "voter";
    }
    std::string list;
    for (const auto& bot : arguments.Bots) {
        list += (list.empty() ? "" : ",") + bot;
    }
    return list;
}

void TerminateAll(std::vector<Child>& children) {
    for (auto& child : children) {
        // The check on Pid matters: kill with -1 would signal every process the user may signal. A
        // reaped child is skipped because its pid may already belong to another process.
        if (child.Pid > 0 && child.ExitCode < 0) {
            kill(child.Pid, SIGTERM);
        }
    }
}

}  // namespace

// Runs in three stages: start the host and pump output until every pipe has closed, reap the
// children, then compare their final lines. SIGINT and SIGTERM must already be blocked by the
// caller, because they are picked up by polling in the loop.
int RunWholeLocalSession(const LocalSessionArguments& arguments, const char* executable) {
    // A store day never runs unbounded: without a duration it ends after StoreDefaultSeconds.
    const double seconds = arguments.Seconds > 0.0 ? arguments.Seconds : arguments.Store ? StoreDefaultSeconds : 0.0;
    std::vector<Child> children;
    // The loop keeps pointers to elements while it appends guests, so the vector must not
    // reallocate. Room for the host and all guests is reserved here; starting more children than
    // that would leave those pointers dangling.
    children.reserve(static_cast<std::size_t>(arguments.GuestCount) + 1);
    std::vector<std::string> hostArguments{"--pwk-local-host", "--pwk-port=" + std::to_string(arguments.Port),
                                           "--pwk-guest-count=" + std::to_string(arguments.GuestCount)};
    if (seconds > 0.0) {
        hostArguments.push_back("--pwk-seconds=" + SecondsText(seconds + HostExtraSeconds));
    }
    // Store mode: every child runs the store; the host votes, guest-1 plays every bot, the other guests vote.
    std::vector<std::string> storeArguments;
    if (arguments.Store) {
        storeArguments = {"--pwk-store", "--pwk-day-seconds=" + std::to_string(arguments.DaySeconds)};
        if (!arguments.DataDirectory.empty()) {
            storeArguments.push_back("--pwk-data-dir=" + arguments.DataDirectory);
        }
        if (arguments.Days != 1) {
            storeArguments.push_back("--pwk-days=" + std::to_string(arguments.Days));
        }
        if (arguments.Curbside) {
            storeArguments.push_back("--pwk-curbside");
        }
        if (arguments.EarlyOrder) {
            storeArguments.push_back("--pwk-early-order");
        }
        // Only one of the two staff switches is passed on, and staff-at-work wins when both are
        // set.
        if (arguments.StaffAtWork) {
            storeArguments.push_back("--pwk-staff-at-work");
        } else if (arguments.Staff) {
            storeArguments.push_back("--pwk-staff");
        }
        if (arguments.StrandedStore) {
            storeArguments.push_back("--pwk-stranded-store");
        }
        if (arguments.Construction) {
            storeArguments.push_back("--pwk-construction");
        }
        if (arguments.Activities) {
            storeArguments.push_back("--pwk-activities");
        }
        if (arguments.Rewards) {
            storeArguments.push_back("--pwk-rewards");
        }
        if (!arguments.AdSandbox.empty()) {
            storeArguments.push_back("--pwk-ad-sandbox=" + arguments.AdSandbox);
        }
        if (!arguments.GiftService.empty()) {
            storeArguments.push_back("--pwk-gift-service=" + arguments.GiftService);
        }
        // The shared switches are copied first; what is added to hostArguments from here on, such
        // as the restore, special event and gift code switches, does not reach the guests.
        hostArguments.insert(hostArguments.end(), storeArguments.begin(), storeArguments.end());
        hostArguments.push_back("--pwk-bot=voter");
        if (!arguments.SaveDirectory.empty()) {
            hostArguments.push_back("--pwk-save-dir=" + arguments.SaveDirectory);
        }
        if (arguments.Restore) {
            hostArguments.push_back(std::string("--pwk-restore"));
        }
        if (!arguments.SpecialEvent.empty()) {
            hostArguments.push_back("--pwk-special-event=" + arguments.SpecialEvent);
        }
        if (!arguments.GiftCode.empty()) {
            hostArguments.push_back("--pwk-gift-code=" + arguments.GiftCode);
        }
    }
    // The host is the first element, so it leads the summary and its figures become the reference
    // for the comparison.
    children.emplace_back();
    children.back().Id = HostPlayerId;
    if (!Spawn(executable, hostArguments, children.back())) {
        std::fprintf(stderr, "[Session] could not start the host: %s\n", std::strerror(errno));
        return 1;
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    const timespec noWait{0, 0};
    const auto began = std::chrono::steady_clock::now();
    bool guestsStarted = false;
    bool failed = false;
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<Child*> owners;
        for (auto& child : children) {
            if (child.Output >= 0) {
                fds.push_back({child.Output, POLLIN, 0});
                owners.push_back(&child);
            }
        }
        // The loop ends when every pipe has closed, not when a child is known to have exited; the
        // exit status is collected afterwards.
        if (fds.empty()) {
            break;
        }
        // The 100 ms limit lets the signal and the port timeout be checked even while all children
        // are silent.
        poll(fds.data(), fds.size(), 100);
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // A hang-up is read too: output still in the pipe comes out first, and only then does
            // read return 0 and close it.
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t read = ::read(fds[i].fd, buffer, sizeof buffer);
            if (read <= 0) {
                close(owners[i]->Output);
                owners[i]->Output = -1;
                continue;
            }
            const auto port = Consume(*owners[i], std::string_view(buffer, static_cast<std::size_t>(read)));
            if (port && !guestsStarted) {
                // Set before the first guest is spawned, so that a repeated port line cannot start
                // a second set.
                guestsStarted = true;
                for (std::int32_t guest = 1; guest <= arguments.GuestCount; ++guest) {
                    Child child;
                    child.Id = "guest-" + std::to_string(guest);
                    std::vector<std::string> guestArguments{
                        "--pwk-local-guest", "--pwk-player-id=" + child.Id, "--pwk-port=" + std::to_string(*port),
                        "--pwk-guest-count=" + std::to_string(arguments.GuestCount)};
                    if (seconds > 0.0) {
                        guestArguments.push_back("--pwk-seconds=" + SecondsText(seconds));
                        // Only counter guests get a time to stop submitting; store guests just get
                        // the duration.
                        if (!arguments.Store) {
                            guestArguments.push_back("--pwk-submit-seconds=" +
                                                     SecondsText(seconds - GuestQuietSeconds));
                        }
                    }
                    if (arguments.Store) {
                        guestArguments.insert(guestArguments.end(), storeArguments.begin(), storeArguments.end());
                        if (!arguments.SaveDirectory.empty()) {
                            // The guest's personal progress beside the host's saves, so a rerun finds it again.
                            guestArguments.push_back("--pwk-personal-dir=" +
                                                     (std::filesystem::path(arguments.SaveDirectory) / "personal" /
                                                      child.Id).string());
                        }
                        // Without bots on the command line guest-1 plays all six roles itself, and
                        // the others get "voter" from BotList.
                        guestArguments.push_back(guest == 1 && !arguments.BotsGiven
                                                     ? "--pwk-bot=pricer,opener,cashier,orderer,restocker,voter"
                                                     : "--pwk-bot=" + BotList(arguments, guest));
                    }
                    // The child is appended before it is spawned, so a guest that fails to start
                    // still appears in the summary with "no final line".
                    children.push_back(std::move(child));
                    if (!Spawn(executable, guestArguments, children.back())) {
                        std::fprintf(stderr, "[Session] could not start %s\n", children.back().Id.c_str());
                        failed = true;
                    }
                }
            }
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        const int signal = sigtimedwait(&signals, nullptr, &noWait);
        // Ends the session early on a signal or when the host stays silent about its port. The
        // loop goes on after the children are told to stop, so that what they print while shutting
        // down, final lines included, is still passed through.
        if (signal == SIGINT || signal == SIGTERM || (!guestsStarted && elapsed > PortReportTimeoutSeconds)) {
            // A negative result means no signal was pending, which tells the timeout apart from an
            // interruption by the user.
            if (!guestsStarted && signal < 0) {
                std::fprintf(stderr, "[Session] the host did not report its port\n");
                failed = true;
            }
            TerminateAll(children);
        }
    }
    for (auto& child : children) {
        if (child.Pid <= 0) {
            continue;
        }
        int status = 0;
        while (waitpid(child.Pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child killed by a signal gets 128 plus its number, as in a shell: SIGKILL, 9, gives
        // 137.
        child.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // If the guests were never started the session fails, even when the host itself ended well.
    bool allReady = !failed && guestsStarted;
    bool agree = allReady;
    std::string summary;
    const std::string* reference = nullptr;
    std::string referenceState;
    for (const auto& child : children) {
        const std::string final = child.Final.value_or("");
        summary += (summary.empty() ? "" : "; ") + child.Id + " " + (final.empty() ? "no final line" : Summary(final));
        if (final.empty() || Field(final, "ready") != "yes") {
            allReady = false;
        }
        // Counter mode compares the last revision and the counter; store mode the day's figures on every replica.
        std::string state;
        // Joins the values with slashes, so a missing field still keeps its place. A counter line
        // with only revision=4 and counter=7 gives "4/7/" and nine more slashes. A field that one
        // process reports and another lacks counts as a disagreement.
        for (const char* key : {"revision", "counter", "day", "phase", "entered", "paid", "revenue", "sales", "money",
                                "prices", "lanes"}) {
            if (!arguments.Store || std::string_view(key) != "revision") {
                state += Field(final, key) + "/";
            }
        }
        if (reference == nullptr) {
            reference = &child.Id;
            referenceState = state;
        } else if (state != referenceState) {
            agree = false;
        }
    }
    // Children without final lines have equal, empty states, so agreement only counts when all are
    // ready.
    agree = agree && allReady;
    std::printf("[Session] local session ended: %s\n[Session] all %s: %s; all agree: %s\n", summary.c_str(),
                arguments.Store ? "finished the day" : "Ready", allReady ? "yes" : "no", agree ? "yes" : "no");
    std::fflush(stdout);
    return allReady && agree ? 0 : 1;
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
