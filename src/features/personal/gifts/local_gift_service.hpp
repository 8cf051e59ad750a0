#pragma once

// Our own gift-code service for local play and tests: codes come from a JSON file, every answered request is
// kept in a ledger file (written atomically) by its nonce, so a repeated request gets the same reply and a
// code is claimed once per character. Replies are signed like the operator's and carry our MAC. Fault
// switches inject latency, busy answers, a skewed clock, a foreign nonce, a broken MAC or a stalled answer.
//
// Codes file: {"codes":[{"code":"SPRING","activity_id":"a1","items":[{"name":"ad_coupon","number":5}],
//   "opens":0,"expires":0,"error":0}]} — "opens"/"expires" Unix seconds (0: none), "error" forces a code.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/json/value.hpp"

namespace Quorvane::Pellowick::Features::Personal::Gifts {

struct LocalGiftFaults {
    std::chrono::milliseconds Latency{0};
    bool Busy = false;                  // answer 100014 without recording anything
    std::int64_t ClockSkewSeconds = 0;  // added to the reply's timestamp
    bool ForeignNonce = false;          // answer with another nonce (a replayed reply)
    bool BrokenMac = false;
    bool Stall = false;  // record the answer but send none (the caller times out)
};

struct LocalGiftAnswer {
    int Status = 200;
    std::optional<std::string> Reply;  // none when stalled
};

class LocalGiftService {
public:
    using Clock = std::function<std::int64_t()>;

    // InvalidDataError for a codes file that cannot be read; the ledger is read when it exists.
    LocalGiftService(std::string clientId, std::string macKey, const std::filesystem::path& codesFile,
                     std::filesystem::path ledgerFile, Clock clock = {});

    LocalGiftFaults& Faults() noexcept { return _faults; }
    LocalGiftAnswer Handle(const std::string& body);

private:
    struct Code {
        std::string ActivityId;
        Json::Value Items;
        std::int64_t Opens = 0;
        std::int64_t Expires = 0;
        std::int32_t Error = 0;
    };

    std::string Answer(std::int32_t error, const std::string& nonce, const Code* code);
    void SaveLedger();

    std::string _clientId;
    std::string _macKey;
    std::filesystem::path _ledgerFile;
    Clock _clock;
    LocalGiftFaults _faults;
    std::map<std::string, Code> _codes;
    std::map<std::string, std::string> _replies;  // by nonce
    std::set<std::string> _claims;                // "character|code"
};

}  // namespace Quorvane::Pellowick::Features::Personal::Gifts
