/*
 * Packs customer poses into size-limited Base64 pages and reads them back, refusing anything out
 * of form. Encode fills one page and reports how many poses it took; TryDecode checks the page's
 * size, header, entries and end before it reports a revision. EncodeSnapshot and DecodeSnapshot
 * loop over those two and add the rules a page alone does not enforce: no retiring poses and no id
 * repeated across pages. Both directions share Valid and the same field order, so a change to the
 * layout has to be made on the writing and the reading side together.
 */
#include "features/customers/motion/shared/customer_motion_wire.hpp"

#include "core/crypto/base64.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

#include <algorithm>
#include <charconv>

namespace Quorvane::Pellowick::Features::Customers::Shared {

namespace {

constexpr std::string_view IdPrefix = "customer-";
constexpr std::size_t SeedStart = 9;       // index of the first hex digit
constexpr std::size_t SeedDigits = 16;
constexpr std::size_t PlanSeparator = 25;  // index of the "-" before the plan
// Tag 1, seed 8 and plan 4 make 13 bytes, and the common tail adds 19.
constexpr std::size_t CompactEntryBytes = 32;
constexpr std::size_t FullEntryOverhead = 20;  // tag + X, Y, Z, Yaw, Hit, flags
// A plan with this bit set has no compact form: TryCompactId turns it down and the decoder refuses
// it.
constexpr std::uint32_t PlanTopBit = 0x80000000U;
constexpr std::uint8_t InterruptedFlag = 1;
constexpr std::uint8_t RetiringFlag = 2;

// Writes the lowest byte first whatever the machine's own byte order: 258 as a u32 becomes 02 01
// 00 00. Going through the unsigned type makes negative coordinates shift as plain bits.
template <class T>
void Put(Crypto::Bytes& out, T value) {
    const auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

// The 19 bytes that end both entry forms (4 + 4 + 4 + 2 + 4 + 1). DecodeEntries reads them in this
// same order.
void PutTail(Crypto::Bytes& out, const CustomerMotionPose& pose) {
    Put(out, pose.X);
    Put(out, pose.Y);
    Put(out, pose.Z);
    Put(out, pose.Yaw);
    Put(out, pose.Hit);
    out.push_back(static_cast<std::uint8_t>((pose.Interrupted ? InterruptedFlag : 0) |
                                            (pose.Retiring ? RetiringFlag : 0)));
}

// Reads little-endian values; once a read runs past the end every later read fails too.
class Reader {
public:
    // Keeps a view, not a copy, so the bytes must outlive the reader.
    explicit Reader(Crypto::ByteView bytes) noexcept : _bytes(bytes) {}

    template <class T>
    bool Read(T& value) noexcept {
        // The offset does not pass the size, so the subtraction cannot wrap. A refused read leaves
        // both the value and the offset as they were.
        if (_bytes.size() - _offset < sizeof(T)) {
            return false;
        }
        std::make_unsigned_t<T> bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            // Each byte is widened before it is shifted; the top byte of a seed moves by 56 bits,
            // more than an int can hold.
            bits |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(_bytes[_offset + i])
                                                         << (8 * i));
        }
        _offset += sizeof(T);
        value = static_cast<T>(bits);
        return true;
    }

    bool ReadText(std::size_t length, std::string& text) {
        if (_bytes.size() - _offset < length) {
            return false;
        }
        text.assign(reinterpret_cast<const char*>(_bytes.data() + _offset), length);
        _offset += length;
        return true;
    }

    bool AtEnd() const noexcept { return _offset == _bytes.size(); }

private:
    Crypto::ByteView _bytes;
    std::size_t _offset = 0;
};

// Both ends are allowed. In millimetres the limit is 10 km either way from the origin.
bool InRange(std::int32_t value) noexcept {
    return value >= -CustomerMotionWire::MaximumCoordinate && value <= CustomerMotionWire::MaximumCoordinate;
}

bool IsLowerHexDigit(char c) noexcept { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// ExpandId written over `id` (its storage kept).
void ExpandIdInto(std::uint64_t seed, std::uint32_t plan, std::string& id) {
    id.assign(IdPrefix);
    static constexpr char Digits[] = "0123456789abcdef";
    // Starts at the top four bits and keeps leading zeros, so the seed takes 16 digits whatever
    // its value: 255 gives fourteen zeros and then ff.
    for (int shift = 60; shift >= 0; shift -= 4) {
        id.push_back(Digits[(seed >> shift) & 0xF]);
    }
    id.push_back('-');
    // A u32 has at most 10 decimal digits, so the conversion cannot run out of room.
    char decimal[16];
    const auto written = std::to_chars(decimal, decimal + sizeof decimal, plan);
    id.append(decimal, written.ptr);
}

// Reads `count` entries over the first `count` poses (their ids' storage reused).
bool DecodeEntries(Reader& reader, std::size_t count, std::vector<CustomerMotionPose>& poses) {
    // Poses kept from an earlier page still hold old values here; an accepted entry overwrites all
    // of its fields. After a failure the list is half old and half new, and TryDecode clears it.
    poses.resize(count);
    for (std::size_t index = 0; index < count; ++index) {
        CustomerMotionPose& pose = poses[index];
        std::uint8_t tag = 0;
        if (!reader.Read(tag) || tag > CustomerMotionWire::MaximumIdBytes) {
            return false;
        }
        // Tag 0 is free to mark the compact form because a full entry's id is at least one byte
        // long.
        if (tag == 0) {
            std::uint64_t seed = 0;
            std::uint32_t plan = 0;
            if (!reader.Read(seed) || !reader.Read(plan) || (plan & PlanTopBit) != 0) {
                return false;
            }
            ExpandIdInto(seed, plan, pose.Id);
        } else if (!reader.ReadText(tag, pose.Id) || !Foundation::Text::IsValidUtf8(pose.Id)) {
            return false;
        }
        std::uint8_t flags = 0;
        // Flags above 3 carry a bit outside the two known ones, so the page is refused instead of
        // the bit being dropped.
        if (!reader.Read(pose.X) || !reader.Read(pose.Y) || !reader.Read(pose.Z) || !reader.Read(pose.Yaw) ||
            !reader.Read(pose.Hit) || !reader.Read(flags) || flags > (InterruptedFlag | RetiringFlag)) {
            return false;
        }
        pose.Interrupted = (flags & InterruptedFlag) != 0;
        pose.Retiring = (flags & RetiringFlag) != 0;
        // The search stops before the current index because later slots may still hold ids of the
        // page decoded before, which would count as false repeats.
        if (!CustomerMotionWire::Valid(pose) ||
            std::any_of(poses.begin(), poses.begin() + static_cast<std::ptrdiff_t>(index),
                        [&](const CustomerMotionPose& p) { return p.Id == pose.Id; })) {
            return false;
        }
    }
    // Bytes left over after the last entry make the page malformed.
    return reader.AtEnd();
}

}  // namespace

bool CustomerMotionWire::Valid(const CustomerMotionPose& pose) noexcept {
    // Retiring is not judged here, since ordinary pages may carry it; the snapshot methods refuse
    // it themselves.
    return !Foundation::Text::IsNullOrWhiteSpace(pose.Id) && pose.Id.size() <= MaximumIdBytes &&
           Foundation::Text::IsValidUtf8(pose.Id) && InRange(pose.X) && InRange(pose.Y) && InRange(pose.Z) &&
           pose.Yaw < YawLimit;
}

std::string CustomerMotionWire::ExpandId(std::uint64_t seed, std::uint32_t plan) {
    std::string id;
    ExpandIdInto(seed, plan, id);
    return id;
}

bool CustomerMotionWire::TryCompactId(std::string_view id, std::uint64_t& seed, std::uint32_t& plan) noexcept {
    seed = 0;
    plan = 0;
    // The length test comes first: it makes index 25 readable and leaves at least one plan digit,
    // so the shortest match has 27 characters.
    if (id.size() <= PlanSeparator + 1 || !id.starts_with(IdPrefix) || id[PlanSeparator] != '-') {
        return false;
    }
    const std::string_view hex = id.substr(SeedStart, SeedDigits);
    const std::string_view decimal = id.substr(PlanSeparator + 1);
    // Only the form ExpandId writes: lower-case hex, decimal digits without sign or leading zeros.
    if (!std::all_of(hex.begin(), hex.end(), IsLowerHexDigit) ||
        !std::all_of(decimal.begin(), decimal.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        (decimal.size() > 1 && decimal[0] == '0')) {
        return false;
    }
    std::uint64_t parsedSeed = 0;
    std::uint64_t parsedPlan = 0;
    // Sixteen hex digits always fit the seed, but a long decimal can overflow and is then reported
    // as an error. The plan is parsed in 64 bits so that 4294967296 is refused instead of being
    // cut to 0.
    if (std::from_chars(hex.data(), hex.data() + hex.size(), parsedSeed, 16).ec != std::errc() ||
        std::from_chars(decimal.data(), decimal.data() + decimal.size(), parsedPlan).ec != std::errc() ||
        parsedPlan >= PlanTopBit) {
        return false;
    }
    seed = parsedSeed;
    plan = static_cast<std::uint32_t>(parsedPlan);
    return true;
}

std::string CustomerMotionWire::Encode(std::uint32_t revision, std::span<const CustomerMotionPose> poses,
                                       std::size_t& count) {
    count = 0;
    Crypto::Bytes bytes;
    bytes.reserve(MaximumBytes);
    Put(bytes, revision);
    // Holds the place of the count, which is known only after the loop and is written at index 4,
    // behind the four revision bytes.
    bytes.push_back(0);
    for (const CustomerMotionPose& pose : poses) {
        if (!Valid(pose)) {
            throw Foundation::ArgumentError("Invalid customer motion.", "poses");
        }
        std::uint64_t seed = 0;
        std::uint32_t plan = 0;
        const bool compact = TryCompactId(pose.Id, seed, plan);
        const std::size_t size = compact ? CompactEntryBytes : pose.Id.size() + FullEntryOverhead;
        // Stops at the first pose that does not fit, without trying smaller ones after it, so the
        // caller can go on from `count`. Compact entries reach the byte limit first: 21 take 5 +
        // 21 * 32 = 677 bytes, and one more would make 709.
        if (count == MaximumEntries || bytes.size() + size > MaximumBytes) {
            break;
        }
        if (compact) {
            bytes.push_back(0);
            Put(bytes, seed);
            Put(bytes, plan);
        } else {
            // Valid has held the length to 1..128, so it fits the byte and cannot be mistaken for
            // the compact tag.
            bytes.push_back(static_cast<std::uint8_t>(pose.Id.size()));
            bytes.insert(bytes.end(), pose.Id.begin(), pose.Id.end());
        }
        PutTail(bytes, pose);
        ++count;
    }
    bytes[4] = static_cast<std::uint8_t>(count);
    return Crypto::Base64Encode(bytes);
}

bool CustomerMotionWire::TryDecode(std::string_view text, std::uint32_t& revision,
                                   std::vector<CustomerMotionPose>& poses) {
    revision = 0;
    if (text.empty() || text.size() > Crypto::Base64EncodedLength(MaximumBytes)) {
        poses.clear();
        return false;
    }
    const std::optional<Crypto::Bytes> bytes = Crypto::TryBase64Decode(text);
    // Needed besides the text limit: 700 bytes encode to 936 characters, but 936 characters
    // without padding decode to 702 bytes.
    if (!bytes || bytes->size() > MaximumBytes) {
        poses.clear();
        return false;
    }
    Reader reader(*bytes);
    std::uint32_t pageRevision = 0;
    std::uint8_t count = 0;
    // Decoded over the caller's poses (their ids' storage reused); none are left when the page is refused.
    if (!reader.Read(pageRevision) || !reader.Read(count) || count > MaximumEntries ||
        !DecodeEntries(reader, count, poses)) {
        poses.clear();
        return false;
    }
    // Set only once the whole page is accepted, so a refused page reports 0. A page with count 0
    // is accepted and gives no poses.
    revision = pageRevision;
    return true;
}

std::vector<std::string> CustomerMotionWire::EncodeSnapshot(std::uint32_t revision,
                                                            std::span<const CustomerMotionPose> poses) {
    if (poses.size() > MaximumPending) {
        throw Foundation::ArgumentError("Too many snapshot poses.", "poses");
    }
    // What the decoder refuses is refused here, so a snapshot that encodes is one joining devices can read.
    for (std::size_t i = 0; i < poses.size(); ++i) {
        const auto& pose = poses[i];
        // Encode does not look for repeated ids, so the whole list is searched here before any
        // page is made.
        if (pose.Retiring || std::any_of(poses.begin(), poses.begin() + static_cast<std::ptrdiff_t>(i),
                                         [&](const CustomerMotionPose& p) { return p.Id == pose.Id; })) {
            throw Foundation::ArgumentError("Invalid snapshot motion identity.", "poses");
        }
    }
    std::vector<std::string> pages;
    std::size_t index = 0;
    // The page count stays within what DecodeSnapshot takes: the largest entry is 148 bytes, so a
    // full page holds at least 4, and 512 poses need at most 128 pages.
    while (index < poses.size()) {
        std::size_t count = 0;
        pages.push_back(Encode(revision, poses.subspan(index), count));
        index += count;  // at least one: a header and one entry take at most 153 bytes
    }
    return pages;
}

std::vector<CustomerMotionPose> CustomerMotionWire::DecodeSnapshot(std::uint32_t revision,
                                                                   std::span<const std::string> pages) {
    if (pages.size() > MaximumSnapshotPages) {
        throw Foundation::ArgumentError("Too many snapshot motion pages.", "pages");
    }
    std::vector<CustomerMotionPose> all;
    std::vector<CustomerMotionPose> page;
    for (const std::string& text : pages) {
        std::uint32_t pageRevision = 0;
        if (!TryDecode(text, pageRevision, page) || pageRevision != revision) {
            throw Foundation::ArgumentError("Invalid snapshot motion page.", "pages");
        }
        for (CustomerMotionPose& pose : page) {
            // TryDecode has already refused repeats inside a page; this search finds an id that
            // came on an earlier one.
            if (pose.Retiring ||
                std::any_of(all.begin(), all.end(), [&](const CustomerMotionPose& p) { return p.Id == pose.Id; })) {
                throw Foundation::ArgumentError("Invalid snapshot motion identity.", "pages");
            }
            all.push_back(std::move(pose));
        }
        // Checked after each page, so the list runs at most 24 poses over the limit before it is
        // refused.
        if (all.size() > MaximumPending) {
            throw Foundation::ArgumentError("Too many snapshot poses.", "pages");
        }
    }
    return all;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
