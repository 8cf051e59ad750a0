// Online-battle rooms and invitations: create, join, list, relay, status, properties, kick, leave and loss.

#include <algorithm>
#include <array>

#include "core/foundation/text.hpp"
#include "online/standin/standin_wire.hpp"
#include "standin_json.hpp"
#include "standin_service.hpp"

namespace Quorvane::Pellowick::Online::Standin {

using namespace Detail;

namespace {

constexpr std::size_t MaximumMessageBytes = 4096;
constexpr std::size_t MaximumPropertiesBytes = 2048;
constexpr std::size_t MaximumTypeBytes = 64;
constexpr std::int64_t MaximumRoomPlayers = 20;
constexpr std::int64_t RoomPageLimit = 20;

std::string Bounded(const Json::Value& request, std::string_view name, std::size_t limit) {
    const auto* text = StringMember(request, name);
    if (text == nullptr) return {};
    if (text->size() > limit) throw StandinError(StandinCode::TooLarge, std::string(name) + " too long");
    return *text;
}

}  // namespace

Json::Value StandinService::RoomRecord(const Room& room) const {
    std::vector<Json::Value> members;
    for (const auto member : room.Members) {
        const auto& session = _sessions.at(member);
        const auto* account = FindAccount(session.AccountId);
        members.push_back(
            Object({Field("openId", Text(account != nullptr ? account->OpenId : std::string())),
                    Field("name", Text(account != nullptr ? account->Name : std::string())),
                    Field("status", Number(session.Status)), Field("properties", Text(session.Properties)),
                    Field("owner", Json::Value::Bool(member == room.Owner))}));
    }
    const auto* owner = FindAccount(_sessions.at(room.Owner).AccountId);
    return Object({Field("roomId", Text(room.Id)), Field("type", Text(room.Type)), Field("name", Text(room.Name)),
                   Field("properties", Text(room.Properties)), Field("maxPlayers", Number(room.MaxPlayers)),
                   Field("owner", Text(owner != nullptr ? owner->OpenId : std::string())),
                   Field("players", Json::Value::Array(std::move(members)))});
}

std::size_t StandinService::RoomCodeDifference(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i] ? 1 : 0;
    return differ;
}

std::string StandinService::NewRoomCode() const {
    static_assert(RoomCodeAlphabet.size() == 32, "a symbol is 5 bits: 256 byte values map evenly");
    constexpr int Draws = 64;  // with 60 random bits, a second draw is already rare
    std::array<std::uint8_t, RoomCodeSymbols> bytes{};
    for (int draw = 0; draw < Draws; ++draw) {
        _options.Random(bytes);
        std::string code(RoomCodePrefix);
        for (const auto byte : bytes) code.push_back(RoomCodeAlphabet[byte % RoomCodeAlphabet.size()]);
        const bool farApart = std::all_of(_rooms.begin(), _rooms.end(), [&](const auto& live) {
            return RoomCodeDifference(live.first, code) >= RoomCodeDistance;
        });
        if (farApart) return code;
    }
    throw StandinError(StandinCode::InvalidState, "no room code is free");
}

StandinService::Room& StandinService::CurrentRoom(std::uint64_t connection) {
    const auto& session = _sessions[connection];
    const auto room = _rooms.find(session.RoomId);
    if (session.RoomId.empty() || room == _rooms.end()) throw StandinError(StandinCode::InvalidState, "not in a room");
    return room->second;
}

Json::Value StandinService::CreateRoom(std::uint64_t connection, const Json::Value& request) {
    auto& session = _sessions[connection];
    if (!session.RoomId.empty()) throw StandinError(StandinCode::InvalidState, "already in a room");
    Room room;
    room.Type = Bounded(request, "type", MaximumTypeBytes);
    if (room.Type.empty()) throw StandinError(StandinCode::InvalidRequest, "room type required");
    room.Name = Bounded(request, "name", MaximumTypeBytes);
    room.Properties = Bounded(request, "properties", MaximumPropertiesBytes);
    room.MaxPlayers = IntegerMember(request, "maxPlayers").value_or(4);
    if (room.MaxPlayers < 1 || room.MaxPlayers > MaximumRoomPlayers) {
        throw StandinError(StandinCode::InvalidRequest, "maxPlayers out of range");
    }
    room.Id = NewRoomCode();
    room.Number = _nextRoom++;
    room.Owner = connection;
    room.Members.push_back(connection);
    session.RoomId = room.Id;
    auto& stored = _rooms[room.Id] = std::move(room);
    return RoomRecord(stored);
}

Json::Value StandinService::JoinRoom(std::uint64_t connection, const Json::Value& request, Outputs& out) {
    auto& session = _sessions[connection];
    if (!session.RoomId.empty()) throw StandinError(StandinCode::InvalidState, "already in a room");
    const auto* id = StringMember(request, "roomId");
    const auto found = id != nullptr ? _rooms.find(*id) : _rooms.end();
    if (found == _rooms.end()) throw StandinError(StandinCode::RoomNotFound, "room not found");
    auto& room = found->second;
    if (static_cast<std::int64_t>(room.Members.size()) >= room.MaxPlayers) {
        throw StandinError(StandinCode::RoomFull, "room full");
    }
    room.Members.push_back(connection);
    session.RoomId = room.Id;
    auto record = RoomRecord(room);
    const auto& account = LoggedIn(connection);
    PushToRoom(out, room, connection,
               Object({Field("event", Text("PlayerEntered")), Field("roomId", Text(room.Id)),
                       Field("openId", Text(account.OpenId)), Field("name", Text(account.Name))}));
    return record;
}

Json::Value StandinService::ListRooms(const Json::Value& request) const {
    const auto* type = StringMember(request, "type");
    const auto offset = std::max<std::int64_t>(0, IntegerMember(request, "offset").value_or(0));
    const auto limit =
        std::clamp<std::int64_t>(IntegerMember(request, "limit").value_or(RoomPageLimit), 1, RoomPageLimit);
    std::vector<const Room*> matching;
    for (const auto& [id, room] : _rooms) {
        if (type == nullptr || room.Type == *type) matching.push_back(&room);
    }
    // Oldest first.
    std::sort(matching.begin(), matching.end(), [](const Room* a, const Room* b) { return a->Number < b->Number; });
    std::vector<Json::Value> page;
    for (std::int64_t i = offset; i < static_cast<std::int64_t>(matching.size()) && i < offset + limit; ++i) {
        page.push_back(RoomRecord(*matching[static_cast<std::size_t>(i)]));
    }
    return Object({Field("rooms", Json::Value::Array(std::move(page))),
                   Field("total", Number(static_cast<std::int64_t>(matching.size())))});
}

Json::Value StandinService::Send(std::uint64_t connection, const Json::Value& request, Outputs& out) {
    const auto& room = CurrentRoom(connection);
    const auto text = Bounded(request, "text", MaximumMessageBytes);
    const auto* receivers = request.Find("receivers");
    const auto& sender = LoggedIn(connection);
    const auto event = Object({Field("event", Text("message")), Field("roomId", Text(room.Id)),
                               Field("from", Text(sender.OpenId)), Field("text", Text(text))});
    std::int64_t delivered = 0;
    for (const auto member : room.Members) {
        if (member == connection) continue;
        const auto* account = FindAccount(_sessions.at(member).AccountId);
        bool wanted = receivers == nullptr || !receivers->IsArray() || receivers->Items().empty();
        if (!wanted && account != nullptr) {
            for (const auto& receiver : receivers->Items()) {
                if (const auto* openId = receiver.AsString(); openId != nullptr && *openId == account->OpenId)
                    wanted = true;
            }
        }
        if (wanted) {
            Push(out, member, event);
            ++delivered;
        }
    }
    return Object({Field("delivered", Number(delivered))});
}

Json::Value StandinService::SetStatus(std::uint64_t connection, const Json::Value& request, Outputs& out) {
    const auto& room = CurrentRoom(connection);
    auto& session = _sessions[connection];
    session.Status = IntegerMember(request, "status").value_or(session.Status);
    if (request.Find("properties") != nullptr)
        session.Properties = Bounded(request, "properties", MaximumPropertiesBytes);
    PushToRoom(out, room, connection,
               Object({Field("event", Text("PlayerStatusChanged")), Field("roomId", Text(room.Id)),
                       Field("openId", Text(LoggedIn(connection).OpenId)), Field("status", Number(session.Status)),
                       Field("properties", Text(session.Properties))}));
    return Json::Value::Object();
}

Json::Value StandinService::SetRoomProperties(std::uint64_t connection, const Json::Value& request, Outputs& out) {
    auto& room = CurrentRoom(connection);
    if (room.Owner != connection)
        throw StandinError(StandinCode::PermissionDenied, "only the owner sets room properties");
    room.Properties = Bounded(request, "properties", MaximumPropertiesBytes);
    PushToRoom(out, room, connection,
               Object({Field("event", Text("RoomPropertiesChanged")), Field("roomId", Text(room.Id)),
                       Field("properties", Text(room.Properties))}));
    return Json::Value::Object();
}

Json::Value StandinService::Kick(std::uint64_t connection, const Json::Value& request, Outputs& out) {
    auto& room = CurrentRoom(connection);
    if (room.Owner != connection) throw StandinError(StandinCode::PermissionDenied, "only the owner kicks");
    const auto* openId = StringMember(request, "openId");
    const auto target = std::find_if(room.Members.begin(), room.Members.end(), [&](std::uint64_t member) {
        const auto* account = FindAccount(_sessions.at(member).AccountId);
        return openId != nullptr && account != nullptr && account->OpenId == *openId;
    });
    if (target == room.Members.end() || *target == connection) {
        throw StandinError(StandinCode::InvalidRequest, "player not in the room");
    }
    const auto kicked = *target;
    Push(out, kicked, Object({Field("event", Text("Kicked")), Field("roomId", Text(room.Id))}));
    Leave(kicked, "kicked", out);
    return Json::Value::Object();
}

void StandinService::Leave(std::uint64_t connection, std::string_view reason, Outputs& out) {
    auto session = _sessions.find(connection);
    if (session == _sessions.end() || session->second.RoomId.empty()) return;
    const auto found = _rooms.find(session->second.RoomId);
    session->second.RoomId.clear();
    session->second.Status = 0;
    session->second.Properties.clear();
    if (found == _rooms.end()) return;
    auto& room = found->second;
    std::erase(room.Members, connection);
    if (room.Members.empty()) {
        _rooms.erase(found);
        return;
    }
    if (room.Owner == connection) room.Owner = room.Members.front();
    const auto* account = FindAccount(session->second.AccountId);
    const auto* owner = FindAccount(_sessions.at(room.Owner).AccountId);
    PushToRoom(out, room, connection,
               Object({Field("event", Text("PlayerLeft")), Field("roomId", Text(room.Id)),
                       Field("openId", Text(account != nullptr ? account->OpenId : std::string())),
                       Field("reason", Text(std::string(reason))),
                       Field("owner", Text(owner != nullptr ? owner->OpenId : std::string()))}));
}

void StandinService::PushToRoom(Outputs& out, const Room& room, std::uint64_t except, const Json::Value& event) const {
    for (const auto member : room.Members) {
        if (member != except) Push(out, member, event);
    }
}

Json::Value StandinService::Invite(std::uint64_t connection, const Json::Value& request, Outputs& out) {
    const auto& sender = LoggedIn(connection);
    const auto kind = Bounded(request, "kind", MaximumTypeBytes);
    if (kind != "game" && kind != "team") throw StandinError(StandinCode::InvalidRequest, "kind is game or team");
    // Without "to", a team invitation goes to every friend, as if the player had picked them all.
    std::vector<const StandinAccount*> targets;
    if (const auto* to = StringMember(request, "to"); to != nullptr || kind != "team") {
        const auto* target = to != nullptr ? FindByOpenId(*to) : nullptr;
        if (target == nullptr) throw StandinError(StandinCode::InvalidRequest, "unknown player");
        if (std::find(sender.Friends.begin(), sender.Friends.end(), target->Id) == sender.Friends.end()) {
            throw StandinError(StandinCode::PermissionDenied, "not a friend");
        }
        targets.push_back(target);
    } else {
        for (const auto& friendId : sender.Friends) {
            if (const auto* target = FindAccount(friendId); target != nullptr && target->Id != sender.Id) {
                targets.push_back(target);
            }
        }
        if (targets.empty()) throw StandinError(StandinCode::InvalidRequest, "no friend to invite");
    }
    const auto roomId = Bounded(request, "roomId", MaximumTypeBytes);
    // A team invitation names the sender's own room: nobody invites friends into a room it is not in.
    if (kind == "team" && (roomId.empty() || _sessions[connection].RoomId != roomId)) {
        throw StandinError(StandinCode::PermissionDenied, "not in that room");
    }
    const std::string inviteId = "invite-" + std::to_string(_nextInvite++);
    bool delivered = false;
    for (const auto* target : targets) {
        auto invite = Object({Field("event", Text("invite")), Field("inviteId", Text(inviteId)),
                              Field("kind", Text(kind)), Field("from", Text(sender.OpenId)),
                              Field("fromName", Text(sender.Name)), Field("roomId", Text(roomId))});
        bool reached = false;
        for (const auto& [other, session] : _sessions) {
            if (session.AccountId == target->Id) {
                Push(out, other, invite);
                reached = true;
            }
        }
        if (!reached) {
            auto& inbox = _inboxes[target->Id];
            if (inbox.size() >= 64) inbox.pop_front();
            inbox.push_back(std::move(invite));
        }
        delivered = delivered || reached;
    }
    return Object({Field("inviteId", Text(inviteId)), Field("delivered", Json::Value::Bool(delivered))});
}

Json::Value StandinService::Inbox(std::uint64_t connection) {
    const auto& account = LoggedIn(connection);
    std::vector<Json::Value> invites;
    if (auto inbox = _inboxes.find(account.Id); inbox != _inboxes.end()) {
        invites.assign(std::make_move_iterator(inbox->second.begin()), std::make_move_iterator(inbox->second.end()));
        _inboxes.erase(inbox);
    }
    return Object({Field("invites", Json::Value::Array(std::move(invites)))});
}

}  // namespace Quorvane::Pellowick::Online::Standin
