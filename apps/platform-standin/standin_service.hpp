#pragma once

// The local platform stand-in's service, free of sockets: one call per request from a numbered connection, the
// frames to send back (the answer to the caller, pushes to others) as the result. The daemon (main.cpp) owns the
// sockets; tests drive this directly.
//
// Operations: login, logout, profile, friends (pages), compliance.start / .exit (the account's script of codes,
// then 1000 at exit), rooms.list (by type, 20 a page), room.create / .join / .leave / .send / .status /
// .properties / .kick (a lost connection leaves as "lost"; the next member owns the room), invite.send (friends
// only; a team invitation without "to" goes to every friend; pushed, or kept until the next log-in) and
// invite.inbox, cloud.list / .upload / .download / .delete (through the directory cloud under "cloud/", so two
// daemons over one folder share archives), leaderboard.submit (best score kept) / .query, analytics.track,
// update.check; admin.fault and admin.compliance (only in a service made for tests) script failures and pushed
// compliance codes. A connection that has not logged in is refused everything but "login" (NotLoggedIn).
//
// Log-ins are rate-limited per connection (LoginBurst at once, then one every LoginRefill: RateLimited past it),
// and at most MaximumSignedIn connections are signed in at once (TooManyConnections); strangers' connections,
// which never sign in, hold none of these places. Room ids are room codes drawn from the cryptographic random
// source, far apart from every live one (NewRoomCode), so a room is found by its code and by nothing near it.
//
// State directory: "accounts.json" ({"accounts": [{"id", "token", "name", "friends": [ids], "scopes": [..],
// "compliance": [codes]}]}; read at start and again when a log-in names an account or token it does not know and
// the file changed since, so accounts added later sign in without a restart), "cloud/" (per-account archives in
// the directory cloud's form), "leaderboards.json", "analytics.jsonl" (one tracked record a line),
// "update-check.log", "update.json" (optional answer of the update check). The sink, the log and the number of
// boards are capped (StandinServiceOptions).

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"

namespace Quorvane::Pellowick::Online::Standin {

struct StandinAccount {
    std::string Id;
    std::string Token;
    std::string OpenId;  // derived from the id: stable across runs
    std::string Name;
    std::vector<std::string> Friends;  // account ids
    std::vector<std::string> Scopes;
    std::vector<std::int32_t> Compliance;  // codes sent when a compliance session starts (default: 500)
};

struct StandinOutput {
    std::uint64_t Connection = 0;
    std::string Json;  // one frame's text
};

// A scripted failure: the next Count requests of Op (any connection) fail with Code and Message, or get no answer.
struct StandinFault {
    std::string Op;
    std::int32_t Code = 1;
    std::string Message = "injected failure";
    std::int32_t Count = 1;
    bool Hang = false;
};

struct StandinServiceOptions {
    bool ForTests = false;                                 // admin.* answer only then (else PermissionDenied)
    std::uintmax_t MaximumSinkBytes = 64 * 1024 * 1024;    // analytics.jsonl: a record past it is refused
    std::uintmax_t MaximumUpdateLogBytes = 1024 * 1024;    // update-check.log: checks past it are not logged
    std::size_t MaximumBoards = 64;                        // a score for a further board is refused
    // The port whose image host serves the avatars (StandinAvatars): a profile's "avatar" is its address there,
    // under AvatarKey; 0: "avatar://<open id>", which nothing downloads.
    std::uint16_t AvatarPort = 0;
    std::string AvatarKey{};
    std::size_t MaximumSignedIn = 64;  // connections signed in at once; a further log-in is refused
    // The platform's services the service uses: the random source of the room codes (default Crypto::FillRandom)
    // and the clock of the log-in limit (default the steady clock). Tests may replace them.
    std::function<void(std::span<std::uint8_t>)> Random{};
    std::function<std::chrono::steady_clock::time_point()> Now{};
};

class StandinService {
public:
    // Reads "accounts.json" (none: no accounts); IoError or ArgumentError for a file that does not read.
    explicit StandinService(std::filesystem::path stateDirectory, StandinServiceOptions options = {});

    std::vector<StandinOutput> Handle(std::uint64_t connection, std::string_view requestJson);
    // The connection is gone: it leaves its room as a lost player (PlayerLeft to the others).
    std::vector<StandinOutput> Disconnected(std::uint64_t connection);
    void Inject(StandinFault fault);

    static std::string OpenIdOf(std::string_view accountId);
    // Whether an account has this open id (the image host serves only theirs).
    bool KnowsOpenId(std::string_view openId) const { return FindByOpenId(openId) != nullptr; }
    // Whether the connection has signed in (and so proved an account's token) since it opened; a log-out keeps it.
    bool HasSignedIn(std::uint64_t connection) const;

    // Log-in attempts a connection may make at once, and the time that gives it one more.
    static constexpr int LoginBurst = 5;
    static constexpr std::chrono::seconds LoginRefill{1};
    // A room code: the prefix and RoomCodeSymbols symbols of the alphabet (Crockford's Base32 in lower case), 60
    // random bits. Two live codes differ in at least RoomCodeDistance symbols, so a transcription that spreads
    // each character over at most two of its own (the lobby's shareable code) still differs in at least 3.
    static constexpr std::string_view RoomCodePrefix = "room-";
    static constexpr std::string_view RoomCodeAlphabet = "0123456789abcdefghjkmnpqrstvwxyz";
    static constexpr std::size_t RoomCodeSymbols = 12;
    static constexpr std::size_t RoomCodeDistance = 5;
    // The symbols in which two codes of the same length differ (the length of the longer otherwise).
    static std::size_t RoomCodeDifference(std::string_view a, std::string_view b) noexcept;

private:
    struct Session {
        std::string AccountId;  // empty until logged in
        std::string RoomId;
        std::int64_t Status = 0;
        std::string Properties;
        bool Compliance = false;
        bool SignedInOnce = false;
        double LoginAllowance = LoginBurst;  // log-in attempts it may make now
        std::chrono::steady_clock::time_point LoginCounted{};
    };
    struct Room {
        std::string Id;
        std::string Type;
        std::string Name;
        std::string Properties;
        std::int64_t MaxPlayers = 4;
        std::int64_t Number = 0;  // creation order
        std::uint64_t Owner = 0;
        std::vector<std::uint64_t> Members;  // joining order, the owner first
    };
    struct Reply;

    using Outputs = std::vector<StandinOutput>;

    Json::Value Dispatch(std::uint64_t connection, const std::string& op, const Json::Value& request, Outputs& out);
    const StandinAccount& LoggedIn(std::uint64_t connection) const;
    Json::Value Administer(const std::string& op, const Json::Value& request, Outputs& out);
    // Reads "accounts.json" again when it changed since the last read; false when it did not or does not read.
    bool ReloadAccounts();
    const StandinAccount* FindAccount(std::string_view id) const;
    const StandinAccount* FindByOpenId(std::string_view openId) const;
    Json::Value Profile(const StandinAccount& account) const;

    Json::Value Login(std::uint64_t connection, const Json::Value& request, Outputs& out);
    // Takes one log-in attempt of the connection's allowance; false when none is left.
    bool TakeLoginAttempt(Session& session);
    // Forgets the session's account and room state (after it left its room).
    static void SignOut(Session& session);
    Json::Value Friends(std::uint64_t connection, const Json::Value& request) const;
    Json::Value Compliance(std::uint64_t connection, bool start, Outputs& out);

    Json::Value CreateRoom(std::uint64_t connection, const Json::Value& request);
    Json::Value JoinRoom(std::uint64_t connection, const Json::Value& request, Outputs& out);
    Json::Value ListRooms(const Json::Value& request) const;
    Json::Value Send(std::uint64_t connection, const Json::Value& request, Outputs& out);
    Json::Value SetStatus(std::uint64_t connection, const Json::Value& request, Outputs& out);
    Json::Value SetRoomProperties(std::uint64_t connection, const Json::Value& request, Outputs& out);
    Json::Value Kick(std::uint64_t connection, const Json::Value& request, Outputs& out);
    void Leave(std::uint64_t connection, std::string_view reason, Outputs& out);
    Json::Value RoomRecord(const Room& room) const;
    Room& CurrentRoom(std::uint64_t connection);
    // A fresh code at RoomCodeDistance or more from every live room's; InvalidState when the source gives none.
    std::string NewRoomCode() const;

    Json::Value Invite(std::uint64_t connection, const Json::Value& request, Outputs& out);
    Json::Value Inbox(std::uint64_t connection);

    Json::Value Cloud(std::uint64_t connection, const std::string& op, const Json::Value& request);
    Json::Value SubmitScore(std::uint64_t connection, const Json::Value& request);
    Json::Value QueryBoard(const Json::Value& request) const;
    Json::Value Track(const Json::Value& request);
    Json::Value UpdateCheck(std::uint64_t connection, const Json::Value& request);

    void Push(Outputs& out, std::uint64_t connection, Json::Value event) const;
    void PushToRoom(Outputs& out, const Room& room, std::uint64_t except, const Json::Value& event) const;
    void SaveBoards() const;

    std::filesystem::path _state;
    StandinServiceOptions _options;
    std::vector<StandinAccount> _accounts;
    std::string _accountsVersion;  // of the accounts file last read
    std::map<std::uint64_t, Session> _sessions;
    std::map<std::string, Room> _rooms;
    std::int64_t _nextRoom = 1;
    std::int64_t _nextInvite = 1;
    std::map<std::string, std::deque<Json::Value>> _inboxes;  // by account id, invitations not yet delivered
    // board -> open id -> (best score, name)
    std::map<std::string, std::map<std::string, std::pair<std::int64_t, std::string>>> _boards;
    std::vector<StandinFault> _faults;
};

}  // namespace Quorvane::Pellowick::Online::Standin
