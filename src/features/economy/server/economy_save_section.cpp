/*
 * Decodes a stored economy section in stages: header, payload, state rules, then the limit on old
 * schemas. The first stage that fails ends the read with a message, and the output state is filled
 * only after the last one passes. The loan is handed on as read, because dropping it is left to
 * the authority's import.
 */
#include "features/economy/server/economy_save_section.hpp"

#include "features/economy/server/economy_state_checks.hpp"
#include "features/economy/shared/economy_store_save_json.hpp"
#include "features/economy/shared/economy_wire_contract.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Economy::Server {

bool EconomySaveSection::TryRestore(const Persistence::Documents::SaveSection* section,
                                    const Persistence::Serialization::PersistenceJsonCodec* codec,
                                    std::optional<Shared::EconomyStoreSaveDto>& state, std::string& error) {
    // Cleared first so that no failure leaves an earlier result behind.
    state.reset();
    const auto fail = [&error](std::string message) {
        error = std::move(message);
        return false;
    };
    if (section == nullptr) {
        return fail("Economy save section is missing.");
    }
    if (section->TypeId != Shared::EconomyWireContract::StoreSaveSectionTypeId) {
        return fail("Economy save section type is invalid.");
    }
    if (section->SchemaVersion < OldestReadSchemaVersion || section->SchemaVersion > NewestReadSchemaVersion) {
        return fail("Economy save section schema is unsupported.");
    }
    // Comes after the header checks, so a bad header is reported as a failure even when the codec
    // is null.
    if (codec == nullptr) {
        throw Foundation::ArgumentNullError("codec");
    }
    Shared::EconomyStoreSaveDto decoded;
    std::string codecError;
    if (!codec->TryDeserializeSection(section->Payload, decoded, codecError)) {
        return fail(std::move(codecError));
    }
    // The checks throw, but callers expect a message, so ArgumentError is translated; other
    // exceptions pass through.
    try {
        EconomyStateChecks::CheckBalances(decoded.Balances);
        EconomyStateChecks::CheckPrices(decoded.Prices);
        EconomyStateChecks::CheckGiftReceipts(decoded.GiftReceipts);
        EconomyStateChecks::CheckLoan(decoded.Loan);
    } catch (const Foundation::ArgumentError& invalid) {
        return fail(invalid.Message());
    }
    // A nonzero loan revision is enough to refuse, even with no loan present.
    if (section->SchemaVersion == 2 && (decoded.Loan || decoded.LoanRevision != 0)) {
        return fail("Legacy economy saves cannot contain loan state.");
    }
    state = std::move(decoded);
    error.clear();
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Economy::Server
