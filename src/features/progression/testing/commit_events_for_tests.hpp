#pragma once

// What an authority test reads from a published commit: its event type ids and the payload of one event type.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/protocol/command_messages.hpp"

namespace Quorvane::Pellowick::Features::Progression::Testing {

// The event type ids of a commit, in order.
inline std::vector<std::uint16_t> EventTypes(const Networking::Protocol::CommitMessage& commit) {
    std::vector<std::uint16_t> types;
    for (const auto& event : commit.Events) {
        types.push_back(event ? event->TypeId : 0);
    }
    return types;
}

// The payload of the commit's first event of that type.
inline std::string EventPayload(const Networking::Protocol::CommitMessage& commit, std::uint16_t type) {
    for (const auto& event : commit.Events) {
        if (event && event->TypeId == type) {
            return event->Payload.value_or("");
        }
    }
    ADD_FAILURE() << "no event " << type;
    return {};
}

}  // namespace Quorvane::Pellowick::Features::Progression::Testing
