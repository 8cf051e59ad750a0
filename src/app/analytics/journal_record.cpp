/*
 * Turns an event into the bytes of a record file and back, and derives the partition and file
 * names from hashes. A record is the version, name, user, id, timestamp, estimated size and
 * property count, then the properties, then a SHA-256 of everything before it. Encoding and
 * decoding must keep the same field order, as the fields carry no labels. Decoding checks the
 * checksum first and then each field, and gives no event at all if one check fails.
 */
#include "app/analytics/journal_record.hpp"

#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <variant>

#include "core/crypto/bytes.hpp"
#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Analytics {
namespace {

// These values are stored in the files, so changing one makes records already on disk unreadable
// or misread.
constexpr std::uint8_t kTagText = 1;
constexpr std::uint8_t kTagBoolean = 2;
constexpr std::uint8_t kTagNumber = 3;

// Gives 64 characters for a SHA-256. The letter case is part of the names on disk: on a
// case-sensitive file system another case would not find existing files.
std::string UpperHex(const Crypto::Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(digest.size() * 2);
    for (const auto byte : digest) {
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0x0F]);
    }
    return out;
}

// Shared by the encoder and the file name, so a record cannot be written with a timestamp that its
// name has no room for.
void CheckTimestamp(std::int64_t timestamp) {
    if (timestamp < 1 || timestamp > JournalRecordLimits::MaximumTimestamp) {
        throw Foundation::ArgumentError("An analytics journal record needs a timestamp of 1 to 16 digits.",
                                        "Timestamp");
    }
}

// Collects the body in memory; Finish seals it and moves the bytes out, so a Writer serves for one
// record.
class Writer {
public:
    // Writes the lowest byte first whatever the machine's byte order: a 32-bit 258 becomes 02 01
    // 00 00. The unsigned copy keeps the shifts free of sign extension.
    template <class T>
    void Fixed(T value) {
        using Unsigned = std::make_unsigned_t<T>;
        auto bits = static_cast<Unsigned>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            _bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
            bits = static_cast<Unsigned>(bits >> 8);
        }
    }
    // The length goes first, 7 bits per byte from the lowest, with the top bit set while more
    // follow: 300 becomes AC 02. The loop body runs at least once, so empty text is a single 00.
    void Text(std::string_view text) {
        auto length = static_cast<std::uint64_t>(text.size());
        do {
            auto group = static_cast<std::uint8_t>(length & 0x7F);
            length >>= 7;
            if (length != 0) group |= 0x80;
            _bytes.push_back(group);
        } while (length != 0);
        _bytes.insert(_bytes.end(), text.begin(), text.end());
    }
    void Byte(std::uint8_t value) { _bytes.push_back(value); }
    std::vector<std::uint8_t> Finish() {
        // The hash is taken before it is appended, so it covers the body only, just as Decode
        // computes it.
        const auto digest = Crypto::Sha256(_bytes);
        _bytes.insert(_bytes.end(), digest.begin(), digest.end());
        return std::move(_bytes);
    }

private:
    std::vector<std::uint8_t> _bytes;
};

// Reads the body of a record (everything before its checksum); every read checks the bytes that remain.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> body) : _body(body) {}

    bool AtEnd() const noexcept { return _at == _body.size(); }

    template <class T>
    bool Fixed(T& out) noexcept {
        // _at never passes the size, so this subtraction cannot wrap, as adding to _at could. On
        // failure neither the position nor `out` changes.
        if (_body.size() - _at < sizeof(T)) return false;
        std::make_unsigned_t<T> bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            // Widened before the shift, since a byte promoted to int could not be shifted by 32
            // bits or more.
            bits = static_cast<std::make_unsigned_t<T>>(
                bits | (static_cast<std::make_unsigned_t<T>>(_body[_at + i]) << (8 * i)));
        }
        _at += sizeof(T);
        out = static_cast<T>(bits);
        return true;
    }
    bool Byte(std::uint8_t& out) noexcept {
        if (AtEnd()) return false;
        out = _body[_at++];
        return true;
    }
    bool Text(std::string& out) {
        std::uint64_t length = 0;
        for (std::size_t i = 0;; ++i) {
            // Refuses a length that runs off the body or has not ended within the permitted number
            // of bytes, which also bounds the shift below.
            if (i == JournalRecordLimits::MaximumVarintBytes || AtEnd()) return false;
            const auto group = _body[_at++];
            length |= static_cast<std::uint64_t>(group & 0x7F) << (7 * i);
            if ((group & 0x80) == 0) break;
        }
        // Compared with the remaining bytes before anything is copied, so a huge claimed length
        // causes no allocation.
        if (length > _body.size() - _at) return false;
        out.assign(reinterpret_cast<const char*>(_body.data() + _at), static_cast<std::size_t>(length));
        _at += static_cast<std::size_t>(length);
        // By now `out` is already filled, so on false the caller must discard it, as Decode does
        // with the whole event.
        return Foundation::Text::IsValidUtf8(out);
    }

private:
    std::span<const std::uint8_t> _body;
    std::size_t _at = 0;
};

// A key is 1 to 48 characters, starts with a lowercase letter and goes on with lowercase letters,
// digits or underscores: "level_2" passes, "2nd", "_a" and "Level" do not.
bool ValidKey(std::string_view key) noexcept {
    if (key.empty() || key.size() > 48 || key.front() < 'a' || key.front() > 'z') return false;
    for (const char c : key) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

std::optional<AnalyticsEvent> Decode(std::span<const std::uint8_t> bytes) {
    // Without this the size below would wrap around for input shorter than a checksum.
    if (bytes.size() < JournalRecordLimits::ChecksumBytes) return std::nullopt;
    const auto body = bytes.first(bytes.size() - JournalRecordLimits::ChecksumBytes);
    const auto stored = bytes.last(JournalRecordLimits::ChecksumBytes);
    const auto digest = Crypto::Sha256(body);
    // Damaged bytes stop here; the field checks below apply to a body whose checksum matches.
    if (std::memcmp(digest.data(), stored.data(), digest.size()) != 0) return std::nullopt;

    Reader reader(body);
    AnalyticsEvent event;
    std::int32_t version = 0;
    std::int32_t count = 0;
    if (!reader.Fixed(version) || version != JournalRecordLimits::FormatVersion) return std::nullopt;
    if (!reader.Text(event.Name) || !reader.Text(event.UserId) || !reader.Text(event.Id)) return std::nullopt;
    if (!reader.Fixed(event.Timestamp) || event.Timestamp < 1 ||
        event.Timestamp > JournalRecordLimits::MaximumTimestamp) {
        return std::nullopt;
    }
    if (!reader.Fixed(event.EstimatedBytes) || event.EstimatedBytes < 0 ||
        event.EstimatedBytes > JournalRecordLimits::MaximumEstimatedBytes) {
        return std::nullopt;
    }
    // Bounded on both sides before it is used to reserve memory.
    if (!reader.Fixed(count) || count < 0 || count > JournalRecordLimits::MaximumProperties) return std::nullopt;
    event.Properties.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::string key;
        std::uint8_t tag = 0;
        if (!reader.Text(key) || !ValidKey(key) || !reader.Byte(tag)) return std::nullopt;
        // A repeated key rejects the whole record, so neither value silently wins. The number of
        // properties is capped, so a linear search is enough.
        for (const auto& [seen, value] : event.Properties) {
            if (seen == key) return std::nullopt;
        }
        if (tag == kTagText) {
            std::string text;
            if (!reader.Text(text)) return std::nullopt;
            event.Properties.emplace_back(std::move(key), std::move(text));
        } else if (tag == kTagBoolean) {
            std::uint8_t flag = 0;
            // Only 0 and 1 are accepted, which leaves one encoding for each boolean.
            if (!reader.Byte(flag) || flag > 1) return std::nullopt;
            event.Properties.emplace_back(std::move(key), flag == 1);
        } else if (tag == kTagNumber) {
            std::uint64_t bits = 0;
            if (!reader.Fixed(bits)) return std::nullopt;
            const auto number = std::bit_cast<double>(bits);
            // Any 64 bits form some double, including infinities and NaN, which are refused here.
            if (!std::isfinite(number)) return std::nullopt;
            event.Properties.emplace_back(std::move(key), number);
        } else {
            return std::nullopt;
        }
    }
    // Bytes left after the last property mean that the content does not fit its own count.
    if (!reader.AtEnd()) return std::nullopt;
    return event;
}

}  // namespace

// Throws ArgumentError for a timestamp out of range. Equal events give equal bytes, with the
// properties in the order the event holds them.
std::vector<std::uint8_t> EncodeJournalRecord(const AnalyticsEvent& event) {
    CheckTimestamp(event.Timestamp);
    Writer writer;
    writer.Fixed(JournalRecordLimits::FormatVersion);
    writer.Text(event.Name);
    writer.Text(event.UserId);
    writer.Text(event.Id);
    writer.Fixed(event.Timestamp);
    writer.Fixed(event.EstimatedBytes);
    writer.Fixed(static_cast<std::int32_t>(event.Properties.size()));
    for (const auto& [key, value] : event.Properties) {
        writer.Text(key);
        if (const auto* text = std::get_if<std::string>(&value)) {
            writer.Byte(kTagText);
            writer.Text(*text);
        } else if (const auto* flag = std::get_if<bool>(&value)) {
            writer.Byte(kTagBoolean);
            writer.Byte(*flag ? 1 : 0);
        } else {
            // Integers are stored as doubles: 7 reads back as the double 7.0, and whole numbers
            // beyond 2^53 may be rounded.
            const double number = std::holds_alternative<double>(value)
                                      ? std::get<double>(value)
                                      : static_cast<double>(std::get<std::int64_t>(value));
            writer.Byte(kTagNumber);
            writer.Fixed(std::bit_cast<std::uint64_t>(number));
        }
    }
    return writer.Finish();
}

std::optional<AnalyticsEvent> DecodeJournalRecord(std::span<const std::uint8_t> bytes) noexcept {
    try {
        return Decode(bytes);
    } catch (...) {
        // Only an allocation or a hashing failure reaches here; either way the record is not read.
        return std::nullopt;
    }
}

// The line break keeps the two parts apart: without it, "ab" with "c" and "a" with "bc" would
// share a folder. Hashing gives a fixed length and only characters that are valid in a file name.
std::string JournalPartitionName(std::string_view environment, std::string_view user) {
    std::string text;
    text.reserve(environment.size() + 1 + user.size());
    text.append(environment).append("\n").append(user);
    return UpperHex(Crypto::Sha256(Crypto::AsBytes(text)));
}

// The user is not part of the hash, since the partition already separates users. The journal
// relies on the same event giving the same name: Append to spot a repeat, Read to verify a file,
// Remove to find it.
std::string JournalRecordFileName(const AnalyticsEvent& event) {
    CheckTimestamp(event.Timestamp);
    std::string stamp = std::to_string(event.Timestamp);
    // Timestamp 9 becomes "0000000000000009". The check above keeps the text within 16 digits, so
    // the subtraction cannot wrap.
    stamp.insert(0, 16 - stamp.size(), '0');
    const std::string identity = event.Name + "\n" + event.Id;
    return stamp + "-" + UpperHex(Crypto::Sha256(Crypto::AsBytes(identity))) + ".event";
}

}  // namespace Quorvane::Pellowick::Analytics
