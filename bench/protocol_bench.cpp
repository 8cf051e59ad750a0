// Wire codec speed for a typical command, a 30-event commit and a 64 KiB
// snapshot document, each beside a bare nlohmann::json::parse of the same
// text: Decode/X divided by Parse/X is the codec's cost over the parser.

#include "core/protocol/command_messages.hpp"
#include "core/protocol/snapshot_messages.hpp"
#include "core/protocol/wire_codec.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using namespace Quorvane::Pellowick::Networking::Protocol;

// The codec is a function-local static, built on first use. Register needs it while globals are
// still being initialised, when a namespace-scope object in another file might not be ready.
const JsonWireCodec& Codec() {
    static const JsonWireCodec codec;
    return codec;
}

CommandMessage TypicalCommand() {
    return CommandMessage{"3f2a9c0d5b7e4a1c8d6f0e2b4a6c8e0f",
                          1842,
                          12075,
                          301,
                          1,
                          R"({"shelfId":"shelf.aisle-3.row-2","productId":"product.cola-330","priceCents":250})"};
}

CommitMessage ThirtyEventCommit() {
    CommitMessage commit{12074, 12075, 96012, "3f2a9c0d5b7e4a1c8d6f0e2b4a6c8e0f", 1842, {}};
    for (int i = 0; i < 30; ++i) {
        // Type ids cycle through 700 to 703 and counts through 0 to 11, so the events are alike
        // but not identical: event 13 has type 701, box.4013 and count 1.
        commit.Events.push_back(DomainEventRecord{static_cast<std::uint16_t>(700 + i % 4), 1,
                                                  R"({"boxId":"box.)" + std::to_string(4000 + i) +
                                                      R"(","shelfId":"shelf.aisle-3.row-2","count":)" +
                                                      std::to_string(i % 12) + "}"});
    }
    return commit;
}

WorldSnapshotDocument SnapshotOf64KiB() {
    WorldSnapshotDocument document{1, "room-1", 3, 12075, 96012, "catalog-14", std::string(64, 'a'), {}};
    std::size_t size = 0;
    // Stops on an estimate, payload length plus 40 per section, not on the encoded length. A
    // payload with a three-digit type id is 1723 characters, so each section adds 1763 and the
    // loop ends after 38 sections, with ids 100 to 137.
    for (std::uint16_t typeId = 100; size < 65536; ++typeId) {
        std::string payload = R"({"shelves":[)";
        for (int i = 0; i < 20; ++i) {
            payload += R"({"id":"shelf.)" + std::to_string(typeId) + "." + std::to_string(i) +
                       R"(","lanes":[{"product":"product.cola-330","count":12,"price":250}]},)";
        }
        // Each shelf was written with a comma after it. The last comma becomes the closing
        // bracket, which keeps the JSON valid; this relies on the inner loop having added at least
        // one shelf.
        payload.back() = ']';
        payload += "}";
        // The length must be read before the payload is moved into the section below, since a
        // moved-from string has no dependable size.
        size += payload.size() + 40;
        document.Sections.push_back(WorldSnapshotSection{typeId, 1, std::move(payload)});
    }
    return document;
}

// The numeric value of the message kind also serves as the envelope's type id, so callers pass the
// kind once. The payload is taken by value and moved, so a temporary is not copied again.
WireEnvelope EnvelopeOf(WireMessageKind kind, std::string payload) {
    return WireEnvelope("room-1", 3, 991, kind, static_cast<std::uint16_t>(kind), 1, WireFlags::None,
                        std::move(payload));
}

// Throughput is based on the bytes actually produced, summed over the iterations, so it can be set
// beside the decode and parse rates.
template <class T>
void EncodePayload(benchmark::State& state, const T& record) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = Codec().EncodePayload(record);
        bytes += text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The text is encoded once, outside the timed loop. The optional is new in each iteration, so
// building and destroying the decoded record are both part of the time.
template <class T>
void DecodePayload(benchmark::State& state, const T& record) {
    const std::string text = Codec().EncodePayload(record);
    for (auto _ : state) {
        std::optional<T> decoded;
        auto result = Codec().TryDecodePayload(text, decoded);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Counts bytes over the same payload text that DecodePayload reads, so the two rates can be
// divided directly. Destroying the parsed tree is timed as well.
void Parse(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto json = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Whole messages: record and envelope, as the router sends and receives them.
template <class T>
void EncodeMessage(benchmark::State& state, WireMessageKind kind, const T& record) {
    // The envelope is built inside the loop, so the time covers encoding the record, assembling
    // the envelope and encoding that.
    for (auto _ : state) {
        auto text = Codec().Encode(EnvelopeOf(kind, Codec().EncodePayload(record)));
        benchmark::DoNotOptimize(text);
    }
}

template <class T>
void DecodeMessage(benchmark::State& state, WireMessageKind kind, const T& record) {
    const std::string wire = Codec().Encode(EnvelopeOf(kind, Codec().EncodePayload(record)));
    // This is the size after the codec has finished, including any compression, so it shows what
    // really travels.
    state.counters["wire_bytes"] = static_cast<double>(wire.size());
    for (auto _ : state) {
        std::optional<WireEnvelope> envelope;
        Codec().TryDecode(wire, envelope);
        std::optional<T> decoded;
        // The envelope is read straight after decoding, without looking at the result. That holds
        // because the wire text was made just above by the same codec; text from elsewhere would
        // need the check.
        Codec().TryDecodePayload(envelope->Payload, decoded);
        benchmark::DoNotOptimize(decoded);
    }
}

// The bare parser on the same wire text and then on the payload text it carries.
void ParseMessage(benchmark::State& state, const std::string& wire, const std::string& payload) {
    for (auto _ : state) {
        auto envelope = nlohmann::json::parse(wire);
        auto record = nlohmann::json::parse(payload);
        benchmark::DoNotOptimize(envelope);
        benchmark::DoNotOptimize(record);
    }
}

// The lambdas registered here run long after this function has returned. The records and texts are
// static for that reason: they stay alive, and lambdas without captures can use them. Their order
// matters too, because each text is encoded from a record declared above it.
void Register() {
    static const auto command = TypicalCommand();
    static const auto commit = ThirtyEventCommit();
    static const auto snapshot = SnapshotOf64KiB();
    static const std::string commandText = Codec().EncodePayload(command);
    static const std::string commitText = Codec().EncodePayload(commit);
    static const std::string snapshotText = Codec().EncodePayload(snapshot);
    static const std::string commandWire = Codec().Encode(EnvelopeOf(WireMessageKind::Command, commandText));

    benchmark::RegisterBenchmark("EncodePayload/Command", [](auto& s) { EncodePayload(s, command); });
    benchmark::RegisterBenchmark("DecodePayload/Command", [](auto& s) { DecodePayload(s, command); });
    benchmark::RegisterBenchmark("Parse/Command", [](auto& s) { Parse(s, commandText); });
    benchmark::RegisterBenchmark("EncodePayload/Commit30", [](auto& s) { EncodePayload(s, commit); });
    benchmark::RegisterBenchmark("DecodePayload/Commit30", [](auto& s) { DecodePayload(s, commit); });
    benchmark::RegisterBenchmark("Parse/Commit30", [](auto& s) { Parse(s, commitText); });
    benchmark::RegisterBenchmark("EncodePayload/Snapshot64KiB", [](auto& s) { EncodePayload(s, snapshot); });
    benchmark::RegisterBenchmark("DecodePayload/Snapshot64KiB", [](auto& s) { DecodePayload(s, snapshot); });
    benchmark::RegisterBenchmark("Parse/Snapshot64KiB", [](auto& s) { Parse(s, snapshotText); });

    benchmark::RegisterBenchmark("EncodeMessage/Command",
                                 [](auto& s) { EncodeMessage(s, WireMessageKind::Command, command); });
    benchmark::RegisterBenchmark("DecodeMessage/Command",
                                 [](auto& s) { DecodeMessage(s, WireMessageKind::Command, command); });
    // The bare parser needs plain JSON on the wire. The command's envelope gives it that, while a
    // compressed envelope could not be parsed this way.
    benchmark::RegisterBenchmark("ParseMessage/Command", [](auto& s) { ParseMessage(s, commandWire, commandText); });
    // A 30-event commit is above 512 bytes: the envelope is gzip-compressed when that is shorter.
    benchmark::RegisterBenchmark("EncodeMessage/Commit30",
                                 [](auto& s) { EncodeMessage(s, WireMessageKind::Commit, commit); });
    benchmark::RegisterBenchmark("DecodeMessage/Commit30",
                                 [](auto& s) { DecodeMessage(s, WireMessageKind::Commit, commit); });
}

// The comma expression runs Register while globals are initialised, so the benchmarks are known
// before main starts running them. The value 0 merely gives the constant something to hold.
const int kRegistered = (Register(), 0);

}  // namespace
