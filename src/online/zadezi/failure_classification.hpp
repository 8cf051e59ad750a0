#pragma once

// Every failure of a ZadEzi room operation as a ZadEziTransportError: kind,
// message, retry flag and the kit's raw code. An authentication failure outside
// log-in rejects the cached login (through `rejectCachedLogin`), so the next
// log-in asks the player again. Never raises; any thread.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "online/rooms/contract/room_records.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

using RejectCachedLogin = std::function<void()>;

ZadEziTransportError ClassifyFailure(std::exception_ptr error, ZadEziTransportOperation operation,
                                     const RejectCachedLogin& rejectCachedLogin) noexcept;
ZadEziTransportError ClassifyKitCode(std::int32_t rawCode, const std::string& rawMessage,
                                     ZadEziTransportOperation operation,
                                     const RejectCachedLogin& rejectCachedLogin) noexcept;

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
