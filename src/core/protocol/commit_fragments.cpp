/*
 * Splits a commit payload into fragments that fit a wire budget and puts such fragments together
 * again. Create optionally compresses the payload, searches for the largest part size whose
 * worst-case envelope fits, and stamps every fragment with the same count, total and hash. On the
 * other side Receive checks a fragment, files it under its revision and hands the full series to
 * Complete, which verifies, inflates and releases it. TotalBytes and the hash describe the bytes
 * as sent, so after compression, and both sides depend on that.
 */
#include "core/protocol/commit_fragments.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/codec/base64.hpp"
#include "core/protocol/codec/gzip.hpp"
#include "core/protocol/codec/sha256.hpp"
#include "core/protocol/mapping/record_map.hpp"
#include "core/protocol/wire_codec.hpp"

#include <cmath>
#include <limits>

namespace Quorvane::Pellowick::Networking::Protocol {
namespace {

// The longest Base64 text of a full part: 900 raw bytes become 1200 characters. Receive uses it to
// refuse oversized data before decoding.
constexpr std::size_t MaxDataCharacters = Codec::Base64EncodedLength(CommitFragmenter::MaxRawPartBytes);

// Whether a fragment carrying `partBytes` bytes fits the budget with every
// other member at its longest.
bool WorstCaseFits(const IWireCodec& codec, std::int32_t budget, std::size_t partBytes) {
    CommitFragmentMessage fragment;
    fragment.SyncGeneration = std::numeric_limits<std::uint32_t>::max();
    fragment.Revision = std::numeric_limits<std::int64_t>::max();
    fragment.Index = CommitFragmenter::MaxParts - 1;
    fragment.Count = CommitFragmenter::MaxParts;
    fragment.TotalBytes = WireProtocol::MaxCommitPayloadUtf8Bytes;
    fragment.Sha256 = std::string(64, 'f');
    // Only the length of the Base64 text counts here, so zero bytes serve as well as real data.
    fragment.Data = Codec::Base64Encode(Codec::Bytes(partBytes, 0));
    // As JSON text, false is one character longer than true, which makes it the worst case.
    fragment.Compressed = false;
    const WireEnvelope envelope(std::string(WireProtocol::MaxSessionIdUtf8Bytes, 's'),
                                std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::uint64_t>::max(),
                                WireMessageKind::CommitFragment, ProtocolTypeIds::CommitFragment, 1, WireFlags::None,
                                codec.EncodePayload(fragment));
    return codec.FitsUtf8Budget(codec.Encode(envelope), budget);
}

}  // namespace

const Mapping::RecordMap<CommitFragmentMessage>& WireMapping(Mapping::Tag<CommitFragmentMessage>) {
    static const auto map = Mapping::RecordMap<CommitFragmentMessage>()
                                .Add<&CommitFragmentMessage::SyncGeneration>("g")
                                .Add<&CommitFragmentMessage::Revision>("r")
                                .Add<&CommitFragmentMessage::Index>("i")
                                .Add<&CommitFragmentMessage::Count>("n")
                                .Add<&CommitFragmentMessage::TotalBytes>("b")
                                .Add<&CommitFragmentMessage::Sha256>("h")
                                .Add<&CommitFragmentMessage::Data>("d")
                                .Add<&CommitFragmentMessage::Compressed>("z");
    return map;
}

// Arguments are checked first, then the bytes to send are settled, and only then are part size,
// count and hash worked out from them.
std::vector<CommitFragmentMessage> CommitFragmenter::Create(std::string_view payload, std::int64_t revision,
                                                            std::uint32_t syncGeneration, const IWireCodec& codec,
                                                            std::int32_t wireBudgetUtf8Bytes, bool compress) {
    if (revision < 1) {
        throw Foundation::ArgumentOutOfRangeError("revision", revision, "A commit revision must be at least 1.");
    }
    if (syncGeneration == 0) {
        throw Foundation::ArgumentOutOfRangeError("syncGeneration", syncGeneration, "A sync generation must not be 0.");
    }
    if (payload.empty() || payload.size() > static_cast<std::size_t>(WireProtocol::MaxCommitPayloadUtf8Bytes)) {
        throw Foundation::ArgumentError("Commit payload exceeds its logical byte limit.", "payload");
    }

    const Codec::ByteView plain = Codec::AsBytes(payload);
    Codec::Bytes bytes(plain.begin(), plain.end());
    bool compressed = false;
    if (compress) {
        auto packed = Codec::GzipCompress(plain);
        // The packed form is kept only when strictly smaller, since gzip can enlarge short or
        // dense input. The flag then tells the receiver which form it has.
        if (packed.size() < bytes.size()) {
            bytes = std::move(packed);
            compressed = true;
        }
    }

    // Binary search over 1 to 900, relying on larger parts never giving shorter envelopes. The
    // first probe is 450; if it fits, the next is 675, otherwise 224 or 225 bytes are near the
    // middle of what remains. partSize keeps the largest size that fitted and stays 0 when not
    // even one byte does.
    std::size_t low = 1;
    std::size_t high = MaxRawPartBytes;
    std::size_t partSize = 0;
    while (low <= high) {
        const std::size_t middle = (low + high) / 2;
        if (WorstCaseFits(codec, wireBudgetUtf8Bytes, middle)) {
            partSize = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    if (partSize == 0) {
        throw Foundation::ArgumentError("The wire budget cannot represent a bounded commit.", "wireBudgetUtf8Bytes");
    }
    // Rounds up: 2000 bytes in parts of 900 give 2899 / 900 = 3, with lengths 900, 900 and 200.
    const std::size_t count = (bytes.size() + partSize - 1) / partSize;
    // A tight budget can leave parts so small that the series would pass 2048 fragments, which
    // Receive would refuse.
    if (count > static_cast<std::size_t>(MaxParts)) {
        throw Foundation::ArgumentError("The wire budget cannot represent a bounded commit.", "wireBudgetUtf8Bytes");
    }

    const std::string hash = Hash(bytes);
    std::vector<CommitFragmentMessage> fragments;
    fragments.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t offset = i * partSize;
        const std::size_t length = std::min(partSize, bytes.size() - offset);
        CommitFragmentMessage fragment;
        fragment.SyncGeneration = syncGeneration;
        fragment.Revision = revision;
        fragment.Index = static_cast<std::int32_t>(i);
        fragment.Count = static_cast<std::int32_t>(count);
        fragment.TotalBytes = static_cast<std::int32_t>(bytes.size());
        fragment.Sha256 = hash;
        fragment.Data = Codec::Base64Encode(Codec::ByteView(bytes).subspan(offset, length));
        fragment.Compressed = compressed;
        fragments.push_back(std::move(fragment));
    }
    return fragments;
}

std::string CommitFragmenter::Hash(Codec::ByteView bytes) { return Codec::Sha256Hex(bytes); }

// Order matters: cheap field checks, then decoding, then the lookup, so a malformed fragment never
// opens an assembly. A refusal leaves the assemblies already in progress unchanged, except when
// the last part arrives and Complete runs.
CommitAssemblyResult CommitReassembler::Receive(const CommitFragmentMessage& fragment, double nowSeconds,
                                                std::string& payload) {
    payload.clear();
    using R = CommitAssemblyResult;
    // TotalBytes may not be below Count because each part carries at least one byte; 3 parts with
    // a total of 2 cannot exist. The time must be finite, as a NaN start would make every
    // comparison in HasExpired false.
    if (fragment.SyncGeneration == 0 || fragment.Revision < 1 || fragment.Count < 1 ||
        fragment.Count > CommitFragmenter::MaxParts || fragment.Index < 0 || fragment.Index >= fragment.Count ||
        fragment.TotalBytes < fragment.Count || fragment.TotalBytes < 1 ||
        fragment.TotalBytes > WireProtocol::MaxCommitPayloadUtf8Bytes || fragment.Sha256.size() != 64 ||
        fragment.Data.size() > MaxDataCharacters || !std::isfinite(nowSeconds) || nowSeconds < 0) {
        return R::Invalid;
    }
    auto bytes = Codec::TryBase64Decode(fragment.Data);
    if (!bytes || bytes->empty() || bytes->size() > static_cast<std::size_t>(CommitFragmenter::MaxRawPartBytes) ||
        bytes->size() > static_cast<std::size_t>(fragment.TotalBytes)) {
        return R::Invalid;
    }

    auto entry = _assemblies.find(fragment.Revision);
    if (entry == _assemblies.end()) {
        // The announced total is reserved in full with the first fragment, whichever index that
        // has, so accepted series can't outgrow the limit later. With four revisions open, a fifth
        // is turned away while the four go on.
        if (_assemblies.size() >= MaxAssemblies || _reservedBytes + fragment.TotalBytes > MaxReservedBytes) {
            return R::CapacityExceeded;
        }
        Assembly assembly;
        assembly.Generation = fragment.SyncGeneration;
        assembly.Compressed = fragment.Compressed;
        assembly.TotalBytes = fragment.TotalBytes;
        assembly.Hash = fragment.Sha256;
        assembly.Parts.resize(static_cast<std::size_t>(fragment.Count));
        // Set once and not renewed by later fragments, so the timeout covers the whole series
        // rather than the gap between parts.
        assembly.StartedAt = nowSeconds;
        entry = _assemblies.emplace(fragment.Revision, std::move(assembly)).first;
        _reservedBytes += fragment.TotalBytes;
    }
    Assembly& assembly = entry->second;
    // Assemblies are keyed by revision alone, so these fields must match those of the fragment
    // that opened the series.
    if (fragment.SyncGeneration != assembly.Generation || fragment.Sha256 != assembly.Hash ||
        fragment.TotalBytes != assembly.TotalBytes ||
        static_cast<std::size_t>(fragment.Count) != assembly.Parts.size() ||
        fragment.Compressed != assembly.Compressed) {
        return R::Invalid;
    }
    auto& slot = assembly.Parts[static_cast<std::size_t>(fragment.Index)];
    // A repeat with equal bytes is harmless and leaves the counters alone; different bytes for a
    // filled index are refused and the first ones stay.
    if (slot) {
        return *slot == *bytes ? R::Duplicate : R::Invalid;
    }
    const auto length = static_cast<std::int32_t>(bytes->size());
    // Keeps ReceivedBytes at or below TotalBytes. With a total of 1000 and 900 received, a part of
    // 200 is refused.
    if (length > assembly.TotalBytes - assembly.ReceivedBytes) {
        return R::Invalid;
    }
    slot = std::move(*bytes);
    assembly.ReceivedBytes += length;
    assembly.ReceivedCount += 1;
    if (static_cast<std::size_t>(assembly.ReceivedCount) < assembly.Parts.size()) {
        return R::Pending;
    }
    // Complete erases the entry, so the assembly and slot references are dead after this call.
    return Complete(entry, payload);
}

CommitAssemblyResult CommitReassembler::Complete(std::map<std::int64_t, Assembly>::iterator entry,
                                                 std::string& payload) {
    // The series is moved out and its reservation returned before any check, so a failed one frees
    // its capacity too and can be sent again from the start.
    Assembly assembly = std::move(entry->second);
    _assemblies.erase(entry);
    _reservedBytes -= assembly.TotalBytes;
    // All indexes are filled but the parts may still add up to too little, such as 400 and 500 for
    // a total of 1000.
    if (assembly.ReceivedBytes != assembly.TotalBytes) {
        return CommitAssemblyResult::Invalid;
    }
    Codec::Bytes joined;
    joined.reserve(static_cast<std::size_t>(assembly.TotalBytes));
    // Every slot holds a value here because the received count has reached the number of parts.
    // Walking by index restores the order whatever the order of arrival.
    for (const auto& part : assembly.Parts) {
        joined.insert(joined.end(), part->begin(), part->end());
    }
    // The hash covers the bytes as sent, so it is compared before inflating.
    if (CommitFragmenter::Hash(joined) != assembly.Hash) {
        return CommitAssemblyResult::Invalid;
    }
    if (assembly.Compressed) {
        // TotalBytes bounded only the packed size, so the payload limit is passed along for the
        // inflated one.
        auto inflated = Codec::TryGunzip(joined, WireProtocol::MaxCommitPayloadUtf8Bytes);
        if (!inflated) {
            return CommitAssemblyResult::Invalid;
        }
        joined = std::move(*inflated);
    }
    std::string text(joined.begin(), joined.end());
    if (!Foundation::Text::IsValidUtf8(text)) {
        return CommitAssemblyResult::Invalid;
    }
    payload = std::move(text);
    return CommitAssemblyResult::Complete;
}

// Only reports; nothing is removed until Clear is called. A series begun at 100.0 counts as
// expired from 130.0 on.
bool CommitReassembler::HasExpired(double nowSeconds) const noexcept {
    for (const auto& [revision, assembly] : _assemblies) {
        if (nowSeconds - assembly.StartedAt >= TimeoutSeconds) {
            return true;
        }
    }
    return false;
}

// Drops every series, not just expired ones. The reserved total must equal the sum over the map,
// so both are reset together.
void CommitReassembler::Clear() noexcept {
    _assemblies.clear();
    _reservedBytes = 0;
}

}  // namespace Quorvane::Pellowick::Networking::Protocol
