/*
 * Keeps two records per layer, the state names it has and the last play on it. Play looks in the
 * first before it writes the second, so a state must be added before it can be played.
 */
#include "features/customers/scene/customer_animator_states.hpp"

#include <algorithm>
#include <utility>

namespace Quorvane::Pellowick::Features::Customers::Client {

void CustomerAnimatorStates::AddState(int layer, std::string fullName) {
    auto& states = _states[layer];
    if (std::find(states.begin(), states.end(), fullName) == states.end()) {
        states.push_back(std::move(fullName));
    }
}

bool CustomerAnimatorStates::HasState(int layer, std::string_view fullName) const {
    const auto found = _states.find(layer);
    return found != _states.end() &&
           std::find(found->second.begin(), found->second.end(), fullName) != found->second.end();
}

bool CustomerAnimatorStates::Play(std::string_view fullName, int layer, float normalizedTime) {
    if (!HasState(layer, fullName)) {
        return false;
    }
    // The first play creates the record with Count 0 and leaves it at 1. Playing the same state
    // again still raises Count, which tells a replay from no change.
    auto& played = _played[layer];
    played.State = std::string(fullName);
    played.NormalizedTime = normalizedTime;
    ++played.Count;
    return true;
}

CustomerAnimatorStates::Played CustomerAnimatorStates::Current(int layer) const {
    const auto found = _played.find(layer);
    return found == _played.end() ? Played{} : found->second;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
