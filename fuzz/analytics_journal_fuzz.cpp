// A record file of the analytics journal as found on disk: the decoder of the journal. The first byte picks what
// the rest is:
//   even: the file's bytes as they are (junk mostly fails the checksum);
//   odd:  the bytes of a record body, sealed by the harness with a correct checksum, so the field checks behind
//         the checksum are reached.
// Decoding never throws; what decodes has a file name, and encodes to a record that decodes to the same event.

#include "app/analytics/journal_record.hpp"
#include "core/crypto/hashing.hpp"
#include "fuzz_support.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using namespace Quorvane::Pellowick;
using Fuzz::Require;

bool SameEvent(const Analytics::AnalyticsEvent& a, const Analytics::AnalyticsEvent& b) {
    return a.Name == b.Name && a.UserId == b.UserId && a.Id == b.Id && a.Timestamp == b.Timestamp &&
           a.EstimatedBytes == b.EstimatedBytes && a.Properties == b.Properties;
}

void Check(std::span<const std::uint8_t> bytes) {
    const auto event = Analytics::DecodeJournalRecord(bytes);
    if (!event) {
        return;
    }
    Require(Analytics::JournalRecordFileName(*event).size() == 16 + 1 + 64 + 6, "a decoded event has a file name");
    const auto encoded = Analytics::EncodeJournalRecord(*event);
    Require(encoded.size() <= bytes.size(), "the encoder writes no more than the decoder read");
    const auto again = Analytics::DecodeJournalRecord(encoded);
    Require(again.has_value(), "an encoded record decodes");
    Require(SameEvent(*again, *event), "an encoded record decodes to the same event");
    Require(Analytics::EncodeJournalRecord(*again) == encoded, "encoding is stable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        Check(rest);
        return 0;
    }
    std::vector<std::uint8_t> sealed(rest.begin(), rest.end());
    const auto digest = Crypto::Sha256(rest);
    sealed.insert(sealed.end(), digest.begin(), digest.end());
    Check(sealed);
    return 0;
}
