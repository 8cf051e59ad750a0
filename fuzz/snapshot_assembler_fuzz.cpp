// Snapshot transfers from a hostile host: a genuine transfer, then the
// fuzzer's mix of genuine, altered and decoded records at any clock readings.

#include "fuzz_checks.hpp"
#include "core/protocol/snapshot_transfer.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

using namespace Quorvane::Pellowick::Networking::Protocol;
using Quorvane::Pellowick::Fuzz::CheckPayloadRoundTrip;
using Quorvane::Pellowick::Fuzz::Require;

// Splits a document drawn from the input into a genuine transfer, then drives one assembler with
// an arbitrary sequence of Begin, chunk, End and timeout calls. The assembler keeps its state
// between steps, so records may come repeated, out of order or after a refusal. After each step
// the byte count is checked, and a completed snapshot is checked for size and, under a genuine
// Begin, for content.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const JsonWireCodec codec;
    // The length is drawn first; if fewer bytes remain, the document is simply shorter, possibly
    // empty.
    const auto document = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 8000));
    const SnapshotFragmenter fragmenter;
    const auto genuine = fragmenter.Fragment("snap", document, 3, 4, 1, "cat", input.ConsumeBool());

    SnapshotAssembler assembler;
    bool genuineBegin = false;  // whether the transfer in progress began with the genuine Begin
    std::int64_t now = 0;
    // Ends because the clock draw below takes at least one byte of input on each pass.
    while (input.remaining_bytes() > 0) {
        // The clock may step back by up to 5 or jump ahead by up to 200000, so timeouts can fall
        // between any two records.
        now += input.ConsumeIntegralInRange<std::int64_t>(-5, 200000);
        std::optional<SnapshotAssemblyResult> result;
        switch (input.ConsumeIntegralInRange<int>(0, 6)) {
            case 0:
                result = assembler.Begin(genuine.Begin(), now);
                genuineBegin = true;
                break;
            case 1: {
                auto begin = genuine.Begin();
                // The ranges reach one past either end: -1 below zero and 4194305 above the
                // 4194304 bytes allowed for a finished snapshot.
                begin.ChunkCount = input.ConsumeIntegralInRange<std::int32_t>(-1, 9000);
                begin.TotalBytes = input.ConsumeIntegralInRange<std::int32_t>(-1, 4194305);
                begin.UncompressedBytes = input.ConsumeIntegralInRange<std::int32_t>(-1, 4194305);
                begin.Compressed = input.ConsumeBool();
                result = assembler.Begin(begin, now);
                // Compared, not set to false, because the drawn values can happen to equal the
                // genuine ones.
                genuineBegin = begin == genuine.Begin();
                break;
            }
            case 2: {
                const auto& chunks = genuine.Chunks();
                // With three chunks the index runs from 0 to 2, so chunks can repeat, go missing
                // or arrive in any order.
                auto chunk = chunks[input.ConsumeIntegralInRange<std::size_t>(0, chunks.size() - 1)];
                if (input.ConsumeBool()) {
                    chunk.Base64Data = input.ConsumeRandomLengthString(1300);
                    // Drawn apart from the data, so the stated count and the decoded length can
                    // disagree.
                    chunk.RawByteCount = input.ConsumeIntegralInRange<std::int32_t>(-1, 901);
                }
                result = assembler.AddChunk(chunk, now);
                break;
            }
            case 3:
                result = assembler.End(genuine.End(), now);
                break;
            case 4:
                result = assembler.CheckTimeout(now);
                break;
            case 5:
                // Text that does not decode leaves result empty, and the assembler is not called.
                if (auto begin =
                        CheckPayloadRoundTrip<SnapshotBeginMessage>(codec, input.ConsumeRandomLengthString(600))) {
                    result = assembler.Begin(*begin, now);
                    genuineBegin = *begin == genuine.Begin();
                }
                break;
            default:
                if (auto chunk =
                        CheckPayloadRoundTrip<SnapshotChunkMessage>(codec, input.ConsumeRandomLengthString(1400))) {
                    result = assembler.AddChunk(*chunk, now);
                }
                break;
        }
        // Holds after refused records too, and before the first Begin.
        Require(assembler.ReceivedBytes() <= assembler.TotalBytes(), "never more bytes than announced");
        if (result && result->Status() == SnapshotAssemblyStatus::Completed) {
            Require(result->SnapshotBytes().size() <= 4194304u, "a snapshot within the limit");
            if (genuineBegin) {
                // The hash covers every byte, so the genuine Begin completes only with the genuine bytes.
                Require(result->SnapshotBytes() == document, "a completed genuine transfer gives the document");
            }
        }
    }
    return 0;
}
