// What a guest of a crowded store receives of the host's commits: the customers' commits in batches that leave at
// most every 0.2 s while nobody's command waits for its answer, and no customer commit that repeats the state the
// guest has already.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/crypto/random.hpp"
#include "core/protocol/command_messages.hpp"
#include "core/protocol/wire_codec.hpp"
#include "features/customers/shared/customer_entity_records.hpp"
#include "features/customers/shared/customer_entity_wire_contract.hpp"
#include "features/customers/shared/customer_json.hpp"
#include "session/store_room/store_room_crowded_content_for_tests.hpp"
#include "session/store_room/store_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using Features::Customers::Shared::CustomerEntityChangeKind;
using Features::Customers::Shared::CustomerEntityCommitDto;
using Features::Customers::Shared::CustomerEntityStateDto;
using Features::Customers::Shared::CustomerEntityWireContract;
using Features::StoreDay::Shared::StoreDayPhase;
using Networking::Protocol::CommitBatchMessage;
using Networking::Protocol::WireMessageKind;

// The customer commits a guest was sent in commit batches, as they arrive: batches counted, and the states of the
// Updated commits that equal the customer's state the guest held already.
struct CustomerStream {
    std::int64_t Batches = 0;
    std::int64_t CustomerCommits = 0;
    std::vector<std::string> Repeats;  // "<cause>: <entity id>" of each Updated commit that changed nothing

    void Add(const CommitBatchMessage& batch) {
        ++Batches;
        for (const auto& commit : batch.Commits) {
            if (!commit || !_revisions.insert(commit->Revision).second) {
                continue;  // a resent commit is the batching's business, not the customers'
            }
            for (const auto& event : commit->Events) {
                if (!event || event->TypeId != CustomerEntityWireContract::CommitEventTypeId) {
                    continue;
                }
                std::optional<CustomerEntityCommitDto> customer;
                ASSERT_TRUE(Features::Customers::Shared::CustomerJson::TryRead(event->Payload.value_or(""), customer) &&
                            customer);
                ++CustomerCommits;
                if (!customer->Customer) {
                    continue;
                }
                const auto& state = *customer->Customer;
                const auto held = _held.find(state.EntityId);
                if (customer->Kind == CustomerEntityChangeKind::Updated && held != _held.end() &&
                    held->second == state) {
                    Repeats.push_back("revision " + std::to_string(commit->Revision) + ": " + state.EntityId);
                }
                _held.insert_or_assign(state.EntityId, state);
            }
        }
    }

private:
    std::set<std::int64_t> _revisions;
    std::map<std::string, CustomerEntityStateDto> _held;
};

TEST(StoreRoomStream, ACrowdedStoresCustomerCommitsReachAGuestAtTheBatchRateWithoutRepeats) {
    const auto directory = std::filesystem::temp_directory_path() / ("store-room-stream-" + Crypto::NewRandomHexId128());
    {
        StoreRoomSettings settings;
        settings.BossCalls = false;
        settings.SaveDirectory = directory;
        settings.SaveProtection = Testing::TestSaveProtection();
        Testing::Room room(Testing::Crowded(), std::move(settings), true);
        room.Join();
        Testing::PriceThePackagedProducts(*room.Host);
        ASSERT_TRUE(room.Host->Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128()));
        ASSERT_TRUE(room.StepUntil([&] { return room.Host->Store()->Replica()->Capture().Phase == StoreDayPhase::Open; }));
        const auto inside = [&] {
            return room.Host->Store()->CustomerEntityAuthority()->CaptureActiveCustomers().size();
        };
        ASSERT_TRUE(room.StepUntil([&] { return inside() >= 30; }, 40.0)) << "the store fills with customers";
        // From here nobody commands anything: every batch is the host's own system commits, gathered for 0.2 s.
        const std::size_t from = room.HostTap->SentEnvelopes().size();
        constexpr double Seconds = 20.0;
        room.StepUntil([] { return false; }, Seconds);
        CustomerStream stream;
        const auto& sent = room.HostTap->SentEnvelopes();
        for (std::size_t i = from; i < sent.size(); ++i) {
            std::optional<CommitBatchMessage> batch;
            const bool toGuest =
                sent[i].Receivers.empty() ||
                std::find(sent[i].Receivers.begin(), sent[i].Receivers.end(), Testing::Guest) != sent[i].Receivers.end();
            if (toGuest && sent[i].Envelope.Kind == WireMessageKind::CommitBatch &&
                Networking::Protocol::JsonWireCodec().TryDecodePayload(sent[i].Envelope.Payload, batch).Success() &&
                batch) {
                stream.Add(*batch);
            }
        }
        EXPECT_GT(stream.CustomerCommits, 0) << "the customers walked, shopped and queued while measured";
        EXPECT_LE(static_cast<double>(stream.Batches), 5.25 * Seconds) << "at most one batch every 0.2 s";
        EXPECT_TRUE(stream.Repeats.empty()) << "commits repeating a customer's state, first: " << stream.Repeats.front();
    }
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
