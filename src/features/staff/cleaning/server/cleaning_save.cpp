// The cleaning authority's captures, save validation and restore.

#include <algorithm>
#include <limits>
#include <set>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/staff/cleaning/server/cleaning_authority.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::Server {

using Shared::CleaningSave;
using Shared::CleaningWire;
using Shared::LitterState;
namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;

namespace {

// The text and the argument name "save" are passed apart, and Message() gives back the bare text,
// which the tests compare.
[[noreturn]] void Invalid(const char* message) { throw Foundation::ArgumentError(message, "save"); }

// The n of "litter-<n>": decimal digits only, 1 <= n <= sequence.
bool LitterNumberWithin(std::string_view id, std::int64_t sequence) {
    constexpr std::string_view prefix = "litter-";
    if (!id.starts_with(prefix) || id.size() == prefix.size()) {
        return false;
    }
    std::int64_t n = 0;
    for (const char c : id.substr(prefix.size())) {
        // Checked before the multiplication, so n * 10 + digit cannot pass the int64 maximum,
        // which would be undefined behaviour. At n = 922337203685477580 the digit 7 still fits and
        // 8 is refused.
        if (c < '0' || c > '9' || n > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) {
            return false;
        }
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= sequence;
}

}  // namespace

std::vector<LitterState> CleaningAuthority::Capture() const {
    std::vector<LitterState> litter;
    litter.reserve(_litter.size());
    for (const auto& entry : _litter) {
        litter.push_back(entry.second.Copy());
    }
    return litter;
}

std::string CleaningAuthority::CapturePayload() const { return Shared::WriteLitterArray(Capture()); }

CleaningSave CleaningAuthority::CaptureSave() const {
    CleaningSave save;
    save.Clock = _clock;
    save.NextSpawnAt = _nextSpawnAt;
    save.Sequence = _sequence;
    save.Litter = Capture();
    for (const auto& entry : _visits) {
        save.Visits.push_back(entry.second.Copy());
    }
    return save;
}

std::string CleaningAuthority::CaptureSavePayload() const { return RecordJson::Write(CaptureSave()); }

// No save is valid and stands for a new store. Otherwise this throws at the first broken rule and
// changes nothing, so a restore can call it ahead of its first write.
void CleaningAuthority::ValidateSave(const std::optional<CleaningSave>& save) const {
    if (!save) {
        return;
    }
    // Sizes are checked before the loops, so an oversized save is refused without walking it. The
    // largest sequence is refused because the next litter takes the number after it, as 12 leads
    // to litter-13.
    if (save->Clock < 0 || save->NextSpawnAt < 0 || save->Sequence < 0 ||
        save->Sequence == std::numeric_limits<std::int64_t>::max() ||
        save->Litter.size() > static_cast<std::size_t>(CleaningWire::MaximumLitter) ||
        save->Visits.size() > static_cast<std::size_t>(CleaningWire::MaximumVisits)) {
        Invalid("Invalid cleaning save.");
    }
    std::set<std::string, std::less<>> seen;
    for (const auto& litter : save->Litter) {
        const bool knownKind = std::any_of(_rules.Kinds.begin(), _rules.Kinds.end(),
                                           [&litter](const auto& kind) { return kind.ContentId == litter.ContentId; });
        // Litter created exactly at Clock passes. An id numbered above Sequence is refused because
        // a later drop would be given the same id.
        if (!litter.Valid() || litter.CreatedAt > save->Clock || !LitterNumberWithin(litter.Id, save->Sequence) ||
            !seen.insert(litter.Id).second || !knownKind) {
            Invalid("Invalid saved litter.");
        }
    }
    // Visit ids need to be unique among themselves; without this clear, one equal to a litter id
    // would count as a duplicate.
    seen.clear();
    for (const auto& visit : save->Visits) {
        if (!CleaningWire::Id(visit.Id) || !seen.insert(visit.Id).second || visit.RemainingMilliseconds < 0 ||
            visit.RemainingMilliseconds > 120000) {
            Invalid("Invalid saved litter decision.");
        }
    }
}

// Replaces the whole state, or empties it when there is no save. Both checks come before the first
// clear, so a refused restore leaves the old state as it was.
void CleaningAuthority::RestoreBeforeActivation(const std::optional<CleaningSave>& save) {
    if (_server->SessionActive() || _server->Commands().Revision() != 0 ||
        !_server->Commands().IsAtCheckpointBoundary()) {
        throw Foundation::InvalidOperationError("Cleaning restore needs an inactive checkpoint boundary.");
    }
    ValidateSave(save);
    _litter.clear();
    _visits.clear();
    // Cooldowns are not part of the save, so a restored store starts with none.
    _cooldowns.clear();
    _clock = save ? save->Clock : 0;
    _nextSpawnAt = save ? save->NextSpawnAt : 0;
    _sequence = save ? save->Sequence : 0;
    if (save) {
        for (const auto& litter : save->Litter) {
            // emplace keeps the first entry for a key; ValidateSave has already refused repeated
            // ids, so no entry is lost here.
            _litter.emplace(litter.Id, litter.Copy());
        }
        for (const auto& visit : save->Visits) {
            _visits.emplace(visit.Id, visit.Copy());
        }
    }
}

// ValidateSave is not called here; the restore does that. On failure `save` is empty, whatever it
// held before, and `error` carries the reader's reason behind a fixed prefix.
bool CleaningAuthority::TryReadSave(std::string_view payload, std::optional<CleaningSave>& save, std::string& error) {
    save.reset();
    if (!RecordJson::TryRead(payload, save, &error)) {
        error = "Cleaning save is unreadable: " + error;
        save.reset();
        return false;
    }
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Cleaning::Server
