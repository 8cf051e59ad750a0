// Commit fragments from a hostile host: a genuine series, then the fuzzer's
// mix of genuine, altered and decoded fragments in any order.

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "fuzz_checks.hpp"
#include "core/protocol/commit_fragments.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

using namespace Quorvane::Pellowick::Networking::Protocol;
using Quorvane::Pellowick::Fuzz::CheckPayloadRoundTrip;
using Quorvane::Pellowick::Fuzz::Require;

// Cuts a fuzzed payload into a genuine series of fragments, then feeds one reassembler a sequence
// of steps drawn from the remaining input. Each step moves the clock and sends a genuine fragment,
// an altered copy or a freshly decoded one, or else checks expiry and may clear. The reassembler
// and the output string live across all steps, so leftovers of earlier series meet later
// fragments. The limits are checked after each Receive.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const JsonWireCodec codec;
    std::string payload = input.ConsumeRandomLengthString(6000);
    const bool compress = input.ConsumeBool();
    const auto budget = input.ConsumeIntegralInRange<std::int32_t>(403, 4096);
    std::vector<CommitFragmentMessage> series;
    // With an empty or invalid payload the series stays empty, as it does when Create throws; only
    // op 3 can then supply a fragment.
    if (!payload.empty() && Quorvane::Pellowick::Foundation::Text::IsValidUtf8(payload)) {
        try {
            series = CommitFragmenter::Create(payload, 7, 2, codec, budget, compress);
        } catch (const Quorvane::Pellowick::Foundation::ArgumentError&) {
            // more than 2,048 fragments for a small budget
        }
    }

    CommitReassembler reassembler;
    double now = 0;
    std::string out;
    while (input.remaining_bytes() > 0) {
        // The clock never runs backwards; a step may add 0, so several fragments can arrive at the
        // same time.
        now += input.ConsumeFloatingPointInRange<double>(0.0, 10.0);
        std::optional<CommitFragmentMessage> fragment;
        const auto op = input.ConsumeIntegralInRange<int>(0, 3);
        if (op == 3) {
            fragment = CheckPayloadRoundTrip<CommitFragmentMessage>(codec, input.ConsumeRandomLengthString(1500));
        } else if (!series.empty()) {
            // This is a copy, so the alterations below leave the series genuine for later steps.
            // When the input runs out within a step, the draws return their minimum: op 0 and
            // index 0, the first fragment unaltered.
            fragment = series[input.ConsumeIntegralInRange<std::size_t>(0, series.size() - 1)];
            if (op == 1) {
                switch (input.ConsumeIntegralInRange<int>(0, 7)) {
                    case 0:
                        fragment->SyncGeneration = input.ConsumeIntegral<std::uint32_t>();
                        break;
                    case 1:
                        fragment->Revision = input.ConsumeIntegralInRange<std::int64_t>(-1, 9);
                        break;
                    case 2:
                        // The range reaches past both ends: -1 is never an index, and 80 exceeds
                        // the last index of a short series.
                        fragment->Index = input.ConsumeIntegralInRange<std::int32_t>(-1, 80);
                        break;
                    case 3:
                        fragment->Count = input.ConsumeIntegralInRange<std::int32_t>(-1, 2049);
                        break;
                    case 4:
                        fragment->TotalBytes = input.ConsumeIntegralInRange<std::int32_t>(-1, 70000);
                        break;
                    case 5:
                        // Flipping the lowest bit always changes the character, so this fragment
                        // no longer matches the hash of series[0] and skips the payload comparison
                        // below.
                        fragment->Sha256[input.ConsumeIntegralInRange<std::size_t>(0, 63)] ^= 1;
                        break;
                    case 6:
                        fragment->Data = input.ConsumeRandomLengthString(1300);
                        break;
                    default:
                        fragment->Compressed = !fragment->Compressed;
                        break;
                }
            }
        }
        if (op == 2) {
            (void)reassembler.HasExpired(now);
            if (input.ConsumeBool()) {
                reassembler.Clear();
            }
            continue;
        }
        if (!fragment) {
            continue;
        }
        const auto result = reassembler.Receive(*fragment, now, out);
        Require(reassembler.Count() <= CommitReassembler::MaxAssemblies, "at most 4 series");
        Require(reassembler.ReservedBytes() >= 0 && reassembler.ReservedBytes() <= CommitReassembler::MaxReservedBytes,
                "reservation within bounds");
        // The string is not emptied between steps, so after a completed series the next Receive
        // that does not complete must clear it itself.
        Require(out.empty() || result == CommitAssemblyResult::Complete, "payload only with Complete");
        // Hash and compression flag alone decide whether the result is compared, so a fragment
        // with an altered index or count that still completes must also yield the exact payload.
        if (result == CommitAssemblyResult::Complete && !series.empty() && fragment->Sha256 == series[0].Sha256 &&
            fragment->Compressed == series[0].Compressed) {
            Require(out == payload, "a completed genuine series gives the payload");
        }
    }
    return 0;
}
