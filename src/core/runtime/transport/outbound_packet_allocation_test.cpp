// What an outbound packet costs once built: every copy the outbox, a transport's queue and its accepted-packet
// record keep shares the text and the receivers, so a copy allocates nothing. This source is the runtime tests'
// one heap counter.

#include "core/foundation/diagnostics/heap_allocation_counter_for_tests.hpp"
#include "core/runtime/transport/transport_types.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Networking::Transport {
namespace {

using Foundation::Diagnostics::Testing::HeapAllocations;

TEST(OutboundPacketAllocations, CopiesShareTheTextAndReceiversAndOutliveTheOriginal) {
    // Both the text and the first receiver are too long for a string's inline buffer, so a copy
    // that duplicated either would need the heap and move the counter.
    const std::string text(2048, 'x');
    const std::vector<std::string> receivers{"a-player-id-longer-than-a-short-string", "guest-2"};
    const struct {
        const char* name;
        TransportTarget target;
    } cases[] = {
        {"broadcast", TransportTarget::Broadcast()},
        {"targeted", TransportTarget::Targeted(receivers)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<OutboundWirePacket> original(
            std::in_place, text, c.target, TransportPriority::Reliable, 7, 1234);
        std::vector<OutboundWirePacket> copies;
        // Room for all three push_back calls below is taken before the counter is read; otherwise
        // the vector's own growth would be counted as a cost of copying.
        copies.reserve(3);

        const auto before = HeapAllocations.load();
        copies.push_back(*original);
        // A copy of a copy. The vector has spare capacity, so the element being copied stays in
        // place during the push.
        copies.push_back(copies.back());
        // Default construction falls inside the counted stretch too, so an empty packet must cost
        // no allocation either, and neither may copy assignment or the move after it.
        OutboundWirePacket assigned;
        assigned = copies.front();
        copies.push_back(std::move(assigned));
        EXPECT_EQ(HeapAllocations.load() - before, 0);

        // With the source destroyed, the copies can still be read only if they hold a share of the
        // text and receivers instead of pointing into the original.
        original.reset();
        for (const auto& copy : copies) {
            EXPECT_EQ(copy.WireText(), text);
            EXPECT_EQ(copy.Target(), c.target);
            EXPECT_EQ(copy.Priority(), TransportPriority::Reliable);
            EXPECT_EQ(copy.MessageId(), 7U);
            EXPECT_EQ(copy.EnqueuedAtTimestamp(), 1234);
        }
    }
}

TEST(OutboundPacketAllocations, EqualityReadsTheContentNotWhereItLives) {
    // Each row differs from this packet in at most one part, so a failing row names the part that
    // equality got wrong; the time row differs by one, 11 against 10.
    const OutboundWirePacket a("{}", TransportTarget::Targeted({"p"}), TransportPriority::Critical, 3, 10);
    const struct {
        const char* name;
        OutboundWirePacket other;
        bool equal;
    } cases[] = {
        {"built apart, same content", OutboundWirePacket("{}", TransportTarget::Targeted({"p"}),
                                                         TransportPriority::Critical, 3, 10), true},
        {"a copy", a, true},
        {"other text", OutboundWirePacket("[]", TransportTarget::Targeted({"p"}), TransportPriority::Critical, 3, 10),
         false},
        {"other receivers", OutboundWirePacket("{}", TransportTarget::Targeted({"q"}), TransportPriority::Critical, 3,
                                               10), false},
        {"other time", OutboundWirePacket("{}", TransportTarget::Targeted({"p"}), TransportPriority::Critical, 3, 11),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(a == c.other, c.equal);
    }
    EXPECT_EQ(OutboundWirePacket(), OutboundWirePacket());
    EXPECT_TRUE(OutboundWirePacket().WireText().empty());
    EXPECT_EQ(OutboundWirePacket().Target().Mode(), TransportDeliveryMode::Broadcast);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Transport
