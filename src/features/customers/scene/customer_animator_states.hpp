#pragma once

// The named states of a character's animation controller, per layer, and the
// state last played on each: the headless animator has parameters but no state
// machine, so a character carries its states beside its animator (on the same
// object) and the presentation plays them here ("Payment.Hold" on layer 1,
// "Base Layer.Escaping" on layer 0). A character without this component has
// no states.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class CustomerAnimatorStates final : public Engine::Component {
public:
    struct Played {
        std::string State;
        float NormalizedTime = 0.0f;
        std::int32_t Count = 0;  // plays so far on the layer
    };

    // `fullName` is "<layer name>.<state>".
    void AddState(int layer, std::string fullName);
    bool HasState(int layer, std::string_view fullName) const;
    // False, and nothing played, for a state the layer lacks.
    bool Play(std::string_view fullName, int layer, float normalizedTime);
    // The state last played on the layer; empty before any.
    Played Current(int layer) const;

private:
    std::map<int, std::vector<std::string>> _states;
    std::map<int, Played> _played;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
