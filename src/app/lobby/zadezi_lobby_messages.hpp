#pragma once

// The words the lobby shows for its failures: the word of each platform
// operation and the friendly message for each failure kind, with the
// platform's label (the service name, "ZadEzi" by default) put in.

#include <string>
#include <string_view>

#include "online/rooms/contract/room_records.hpp"

namespace Quorvane::Pellowick::App::Lobby {

// "登录", "连接", "创建房间" ...; "联机操作" for an operation without a word of its own.
std::string_view OperationWord(Networking::ZadEzi::ZadEziTransportOperation operation) noexcept;

// The message shown for a failure of `kind` in `operation`.
std::string FriendlyMessage(Networking::ZadEzi::ZadEziFailureKind kind,
                            Networking::ZadEzi::ZadEziTransportOperation operation, std::string_view label);

// The message of a queueing refusal: label + " 拒绝了" + the operation word + "请求，请稍后重试。".
std::string RefusedRequestMessage(Networking::ZadEzi::ZadEziTransportOperation operation, std::string_view label);

}  // namespace Quorvane::Pellowick::App::Lobby
