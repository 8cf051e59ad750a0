/*
 * Builds the Chinese texts for lobby failures from two stateless switches, one over the operation
 * and one over the failure kind. The failure kind decides first; the operation matters just for a
 * missing room and in the default branch, where its word is put into a general sentence. A refused
 * request skips the failure kind and uses the operation word directly.
 */
#include "app/lobby/zadezi_lobby_messages.hpp"

namespace Quorvane::Pellowick::App::Lobby {

using Networking::ZadEzi::ZadEziFailureKind;
using Networking::ZadEzi::ZadEziTransportOperation;

// The views point at string literals, so callers may keep them for as long as they like.
std::string_view OperationWord(ZadEziTransportOperation operation) noexcept {
    switch (operation) {
        case ZadEziTransportOperation::Login:
            return "登录";
        case ZadEziTransportOperation::Connect:
            return "连接";
        case ZadEziTransportOperation::CreateRoom:
            return "创建房间";
        case ZadEziTransportOperation::JoinRoom:
            return "加入房间";
        case ZadEziTransportOperation::LeaveRoom:
            return "离开房间";
        case ZadEziTransportOperation::Disconnect:
            return "断开连接";
        case ZadEziTransportOperation::SendMessage:
            return "发送消息";
        case ZadEziTransportOperation::ListRooms:
            return "查询房间";
        default:
            return "联机操作";
    }
}

std::string FriendlyMessage(ZadEziFailureKind kind, ZadEziTransportOperation operation, std::string_view label) {
    // Copied into a std::string because a string_view cannot be joined to the literals with `+`.
    const std::string platform(label);
    switch (kind) {
        case ZadEziFailureKind::InvalidConfiguration:
            return platform + " 应用配置不完整。";
        case ZadEziFailureKind::Authentication:
            return platform + " 登录未获授权，请登录后重试。";
        case ZadEziFailureKind::Network:
            return "网络请求失败，请检查连接后重试。";
        case ZadEziFailureKind::RateLimited:
        case ZadEziFailureKind::TooManyConnections:
            return platform + " 服务繁忙，请稍后重试。";
        case ZadEziFailureKind::PermissionDenied:
            return platform + " 服务拒绝此操作，请检查应用的联机服务权限。";
        case ZadEziFailureKind::RoomFull:
            return "房间人数已满。";
        case ZadEziFailureKind::RoomNotFound:
            // While creating, no room number was typed in, so the text points at the room
            // template; for JoinRoom and the rest it points at the number.
            return operation == ZadEziTransportOperation::CreateRoom ? "创建房间失败，请检查联机服务的房间模板配置。"
                                                                     : "未找到房间，请检查房间号后重试。";
        case ZadEziFailureKind::QueueOverflow:
            return "联机请求队列繁忙，请重试。";
        case ZadEziFailureKind::Canceled:
            return "联机请求已取消。";
        case ZadEziFailureKind::UnsupportedPlatform:
            return "当前平台不支持 " + platform + " 联机服务。";
        case ZadEziFailureKind::FriendsUnavailable:
            return "好友信息暂不可用，请在手机版授权 ZadEzi 好友信息后重试。也可返回使用房间码加入。";
        default:
            // None has no word worth showing, so the text stays general. Otherwise the operation
            // fills the sentence: PayloadTooLarge in SendMessage with label "局域网" gives "局域网
            // 发送消息失败，请重试。".
            if (operation == ZadEziTransportOperation::None) {
                return "联机会话发生错误。";
            }
            return platform + " " + std::string(OperationWord(operation)) + "失败，请重试。";
    }
}

std::string RefusedRequestMessage(ZadEziTransportOperation operation, std::string_view label) {
    return std::string(label) + " 拒绝了" + std::string(OperationWord(operation)) + "请求，请稍后重试。";
}

}  // namespace Quorvane::Pellowick::App::Lobby
