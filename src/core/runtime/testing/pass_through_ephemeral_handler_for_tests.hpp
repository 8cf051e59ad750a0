#pragma once

// An authority ephemeral-state handler for room tests and benchmarks: accepts
// every sample of its state type (schema 1) as it came.

#include <cstdint>
#include <string_view>

#include "core/server/entry/authority_ephemeral_state_registry.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {

class PassThroughEphemeralHandler final : public Server::Entry::IAuthorityEphemeralStateHandler {
public:
    explicit PassThroughEphemeralHandler(std::uint16_t type) : _type(type) {}
    std::uint16_t StateTypeId() const override { return _type; }
    std::uint16_t SchemaVersion() const override { return 1; }
    bool TryCanonicalize(std::string_view, double, const Networking::Protocol::EphemeralMessage& incoming,
                         Networking::Protocol::EphemeralMessage& canonical) override {
        canonical = incoming;
        return true;
    }

private:
    std::uint16_t _type;
};

}  // namespace Quorvane::Pellowick::Runtime::Testing
