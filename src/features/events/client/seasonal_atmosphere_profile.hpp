#pragma once

// The seasonal (Halloween) look as content holds it: the master switch, the aurora and street grow-in timings and
// the seasonal lines customers say per feedback reason, when hit again and when getting up. The head template and
// ghost material are scene assets the customers' presentation holds beside it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/customers/shared/customer_entity_wire_contract.hpp"

namespace Quorvane::Pellowick::Features::SeasonalEvents::Client {

class SeasonalAtmosphereProfile {
public:
    struct Dialogue {
        Customers::Shared::CustomerFeedbackReason Reason{};
        std::vector<std::string> Lines;
    };

    bool EventEnabled() const noexcept { return _eventEnabled; }
    void SetEnabled(bool value) noexcept { _eventEnabled = value; }

    float AuroraStrength = 1.0f;
    float StreetGrowSeconds = 4.0f;
    float StreetGrowStaggerSeconds = 0.75f;
    std::vector<std::optional<Dialogue>> DialogueLines;  // an empty entry stands for a missing one
    std::vector<std::string> RepeatedHit;
    std::vector<std::string> Recovered;

    // The seasonal lines for a remark, or none (the customer's ordinary lines apply).
    std::optional<std::vector<std::string>> Resolve(Customers::Shared::CustomerFeedbackReason reason,
                                                    std::int32_t hitCount, bool recovery) const;
    // Every line: the dialogue entries in order, then the repeated-hit lines, then the recovered lines.
    std::vector<std::string> AllLines() const;

private:
    bool _eventEnabled = true;
};

}  // namespace Quorvane::Pellowick::Features::SeasonalEvents::Client
