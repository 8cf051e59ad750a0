// Commands from a hostile guest to the host of a running store: every command
// type of the game (the room protocol's id list) with the fuzzer's payload,
// sent by a ready guest that holds the selling right, through the host's
// command intake and handlers and committed like any other. The host is one
// store-day room (host and guest on the in-process bench, the store priced and
// open), built once; the commands change it as they would in a game, so an
// input may depend on those run before it.
//
// Input: byte 0 picks the command type (among the command ids), byte 1 is the
// schema version (0 reads as 1); the rest is the payload.
// Seeds: PWK_FUZZ_SEED_DIR=fuzz/corpus/command_handlers_fuzz <binary> -runs=1
// writes the commands a guest's client sent while joining, pricing and opening.

#include "core/client/entry/client_entry.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/game_type_ids.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "fuzz_support.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Quorvane::Pellowick;
namespace Protocol = Networking::Protocol;
using Fuzz::Require;
using Server::Commands::AuthorityCommandRejection;

std::vector<std::uint16_t> CommandIds() {
    std::vector<std::uint16_t> ids;
    for (const auto& entry : Protocol::GameTypeIdList::All) {
        if (entry.Kind == Protocol::GameTypeIdKind::Command) {
            ids.push_back(entry.Id);
        }
    }
    return ids;
}

struct Outcome {
    std::vector<Protocol::CommandResultMessage> Results;
    std::vector<Protocol::CommitMessage> Commits;
};

struct Host {
    Host() {
        Room.AddHost();
        auto& guest = Room.AddGuest(Player);
        // What the guest's own client sends while it joins, prices and opens: the seeds of real play.
        auto recording = guest.Composition->Client()->CommandCompleted().Subscribe(
            [this](const Client::Entry::ClientCommandResultNotification& done) { Played.push_back(done.Command); });
        Room.StartHost();
        Room.Join(guest);
        Room.PriceAndOpen(guest);
        // The commands the guest's client still has on their way are answered before the fuzzer's own.
        Require(Room.StepUntil([this] {
            return Room.Host().Server().Commands().QueuedCommandCount() == 0 && Room.Settled();
        }), "the setup's commands are answered");
        // From here on the guest's commands come from the fuzzer's instance, one processed tick each; the bench
        // is not stepped again.
        auto& server = Room.Host().Server();
        server.Peers().BeginHandshake(Player, Instance, 0.0, false, "hello-fuzz");
        server.Peers().MarkReady(Player, Instance, server.Commands().Revision());
    }

    // One command in its own fixed tick, and everything the tick published.
    Outcome Send(std::uint16_t typeId, std::uint16_t schema, std::string payload) {
        auto& commands = Room.Host().Server().Commands();
        Outcome outcome;
        AuthorityCommandRejection rejection = AuthorityCommandRejection::None;
        Protocol::CommandMessage command{Instance, ++_sequence, commands.Revision(), typeId, schema, std::move(payload)};
        if (!commands.TryEnqueue({Player, std::move(command), ++_receiveOrder, 1.0}, rejection)) {
            Protocol::CommandResultMessage refused;
            refused.ReasonCode = static_cast<std::uint16_t>(rejection);
            outcome.Results.push_back(refused);
            return outcome;
        }
        commands.SealInbox();
        commands.ProcessSealed(++_tick, true);
        Server::Commands::AuthorityCommandResultDispatch dispatch;
        while (commands.TryDequeueResult(dispatch)) {
            outcome.Results.push_back(dispatch.Result);
        }
        Protocol::CommitMessage commit;
        while (commands.TryDequeueCommit(commit)) {
            outcome.Commits.push_back(commit);
        }
        return outcome;
    }

    // The commands of the guest's client during the setup, in order.
    std::vector<Protocol::CommandMessage> Played;
    static constexpr const char* Player = "guest-1";
    static constexpr const char* Instance = "fuzz-instance";
    Session::StoreDay::Testing::StoreRoom Room;

private:
    std::uint64_t _sequence = 0;
    std::int64_t _receiveOrder = 1'000'000'000;
    std::int64_t _tick = 1'000'000'000;
};

// With PWK_FUZZ_SEED_DIR set, the first input writes the commands of the setup there as seed inputs
// (seed-<n>: the type's index, the schema version, the payload) and ends the run.
void WriteSeeds(const Host& host, const std::vector<std::uint16_t>& ids, const char* directory) {
    std::filesystem::create_directories(directory);
    int index = 0;
    for (const auto& command : host.Played) {
        const auto at = std::find(ids.begin(), ids.end(), command.CommandTypeId);
        if (at == ids.end()) {
            continue;
        }
        std::string seed(1, static_cast<char>(at - ids.begin()));
        seed.push_back(static_cast<char>(command.CommandSchemaVersion));
        seed += command.Payload;
        std::ofstream(std::filesystem::path(directory) / ("seed-" + std::to_string(index++)), std::ios::binary) << seed;
    }
    std::fprintf(stderr, "%d seeds written to %s\n", index, directory);
    std::_Exit(0);  // without the fuzzer's exit report
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint16_t> ids = CommandIds();
    static Host* host = new Host();  // lives for the whole run
    if (const char* seeds = std::getenv("PWK_FUZZ_SEED_DIR")) {
        WriteSeeds(*host, ids, seeds);
    }
    if (size < 2) {
        return 0;
    }
    const std::uint16_t typeId = ids[data[0] % ids.size()];
    const std::uint16_t schema = data[1] == 0 ? 1 : data[1];
    std::string payload(reinterpret_cast<const char*>(data) + 2, size - 2);

    auto& commands = host->Room.Host().Server().Commands();
    const auto before = commands.Revision();
    const auto outcome = host->Send(typeId, schema, std::move(payload));
    Require(outcome.Results.size() == 1, "one result for one command");
    const auto& result = outcome.Results.front();
    const bool accepted = result.Status == Protocol::CommandResultStatus::Accepted;
    const auto rejection = static_cast<AuthorityCommandRejection>(result.ReasonCode);
    Require(accepted || rejection != AuthorityCommandRejection::None, "a refusal names its reason");
    Require(rejection != AuthorityCommandRejection::AuthorityFaulted, "the authority never faults");
    Require(Foundation::Text::IsValidUtf8(result.Reason), "the reason is valid UTF-8");
    // The tick also publishes the system plans the store queued, so a refused command may still see commits.
    Require(commands.Revision() == before + static_cast<std::int64_t>(outcome.Commits.size()),
            "each commit raises the revision by one");
    for (std::size_t i = 0; i < outcome.Commits.size(); ++i) {
        Require(outcome.Commits[i].Revision == before + static_cast<std::int64_t>(i) + 1, "commits are in order");
    }
    return 0;
}
