// Requests in general: parsing, scripted faults, accounts, log-in, friends and the compliance session.

#include "standin_service.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/crypto/hashing.hpp"
#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "online/standin/standin_wire.hpp"
#include "standin_avatars.hpp"
#include "standin_json.hpp"

namespace Quorvane::Pellowick::Online::Standin {

using namespace Detail;

namespace {

constexpr std::size_t MaximumAccounts = 1024;

std::vector<std::string> Strings(const Json::Value* array) {
    std::vector<std::string> out;
    if (array != nullptr && array->IsArray()) {
        for (const auto& item : array->Items()) {
            if (const auto* text = item.AsString()) out.push_back(*text);
        }
    }
    return out;
}

std::vector<StandinAccount> ReadAccounts(const std::filesystem::path& file) {
    std::vector<StandinAccount> accounts;
    if (!std::filesystem::exists(file)) {
        return accounts;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) {
        throw Foundation::IoError("Stand-in accounts file could not be read.");
    }
    const auto parsed = Json::Read(text.str());
    const auto* list = parsed.Root ? parsed.Root->Find("accounts") : nullptr;
    if (list == nullptr || !list->IsArray() || list->Items().size() > MaximumAccounts) {
        throw Foundation::ArgumentError("Stand-in accounts file is not an accounts list.", "accounts.json");
    }
    for (const auto& item : list->Items()) {
        StandinAccount account;
        const auto* id = StringMember(item, "id");
        const auto* token = StringMember(item, "token");
        if (id == nullptr || id->empty() || id->size() > 128 || token == nullptr) {
            throw Foundation::ArgumentError("Stand-in account needs an id and a token.", "accounts.json");
        }
        account.Id = *id;
        account.Token = *token;
        account.OpenId = StandinService::OpenIdOf(*id);
        const auto* name = StringMember(item, "name");
        account.Name = name != nullptr ? *name : *id;
        account.Friends = Strings(item.Find("friends"));
        account.Scopes = Strings(item.Find("scopes"));
        if (const auto* codes = item.Find("compliance"); codes != nullptr && codes->IsArray()) {
            for (const auto& code : codes->Items()) {
                if (const auto value = code.AsInteger<std::int32_t>()) account.Compliance.push_back(*value);
            }
        } else {
            account.Compliance.push_back(500);
        }
        accounts.push_back(std::move(account));
    }
    return accounts;
}

// The file's inode, size and change time: a file replaced in whole (as the games write it) is a new version even
// within the clock's granularity. Empty when there is none.
std::string FileVersion(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return {};
    return std::to_string(status.st_ino) + ":" + std::to_string(status.st_size) + ":" +
           std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

Json::Value Failure(std::int64_t id, std::int32_t code, const std::string& message) {
    return Object({Field("id", Number(id)), Field("ok", Json::Value::Bool(false)), Field("code", Number(code)),
                   Field("message", Text(message))});
}

}  // namespace

StandinService::StandinService(std::filesystem::path stateDirectory, StandinServiceOptions options)
    : _state(std::move(stateDirectory)), _options(std::move(options)) {
    if (!_options.Random) _options.Random = [](std::span<std::uint8_t> bytes) { Crypto::FillRandom(bytes); };
    if (!_options.Now) _options.Now = [] { return std::chrono::steady_clock::now(); };
    std::filesystem::create_directories(_state);
    _accountsVersion = FileVersion(_state / "accounts.json");
    _accounts = ReadAccounts(_state / "accounts.json");
    if (const auto boards = _state / "leaderboards.json"; std::filesystem::exists(boards)) {
        std::ifstream in(boards, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const auto parsed = Json::Read(text.str());
        if (parsed.Root && parsed.Root->IsObject()) {
            for (const auto& board : parsed.Root->Members()) {
                for (const auto& entry : board.Value.Items()) {
                    const auto* openId = StringMember(entry, "openId");
                    const auto* name = StringMember(entry, "name");
                    const auto score = IntegerMember(entry, "score");
                    if (openId != nullptr && name != nullptr && score) {
                        _boards[board.Name][*openId] = {*score, *name};
                    }
                }
            }
        }
    }
}

bool StandinService::ReloadAccounts() {
    const auto file = _state / "accounts.json";
    const auto version = FileVersion(file);
    if (version.empty() || version == _accountsVersion) return false;
    try {
        auto accounts = ReadAccounts(file);
        _accounts = std::move(accounts);
        _accountsVersion = version;
        return true;
    } catch (const std::exception&) {
        return false;  // a file half written or broken: the accounts read before stay
    }
}

std::string StandinService::OpenIdOf(std::string_view accountId) {
    return "open-" + Crypto::Sha256Hex(accountId).substr(0, 24);
}

void StandinService::Inject(StandinFault fault) {
    constexpr std::size_t MaximumFaults = 256;
    if (fault.Count > 0 && !fault.Op.empty() && _faults.size() < MaximumFaults) {
        _faults.push_back(std::move(fault));
    }
}

std::vector<StandinOutput> StandinService::Handle(std::uint64_t connection, std::string_view requestJson) {
    Outputs out;
    const auto parsed = Json::Read(requestJson);
    if (!parsed.Root || !parsed.Root->IsObject()) {
        out.push_back({connection, Json::ToCompactText(Failure(0, StandinCode::InvalidRequest, "invalid request"))});
        return out;
    }
    const auto& request = *parsed.Root;
    const std::int64_t id = IntegerMember(request, "id").value_or(0);
    const auto* op = StringMember(request, "op");
    if (op == nullptr) {
        out.push_back(
            {connection, Json::ToCompactText(Failure(id, StandinCode::InvalidRequest, "request without op"))});
        return out;
    }
    auto& session = _sessions[connection];
    // Nothing but a log-in before one: no fault is spent, nothing read or written for a stranger.
    if (*op != "login" && FindAccount(session.AccountId) == nullptr) {
        out.push_back({connection, Json::ToCompactText(Failure(id, StandinCode::NotLoggedIn, "not logged in"))});
        return out;
    }
    // A flood of guesses is answered without looking at the accounts (nor reading their file again).
    if (*op == "login" && !TakeLoginAttempt(session)) {
        out.push_back({connection, Json::ToCompactText(Failure(id, StandinCode::RateLimited, "too many log-ins"))});
        return out;
    }
    for (auto fault = _faults.begin(); fault != _faults.end(); ++fault) {
        if (fault->Op != *op) continue;
        const auto taken = *fault;
        if (--fault->Count <= 0) _faults.erase(fault);
        if (taken.Hang) return out;
        out.push_back({connection, Json::ToCompactText(Failure(id, taken.Code, taken.Message))});
        return out;
    }
    Outputs pushes;
    Json::Value answer;
    try {
        answer = Dispatch(connection, *op, request, pushes);
        if (!answer.IsObject()) answer = Json::Value::Object();
        auto& members = answer.Members();
        members.insert(members.begin(), {Field("id", Number(id)), Field("ok", Json::Value::Bool(true))});
    } catch (const StandinError& error) {
        answer = Failure(id, error.Code, error.what());
        pushes.clear();
    } catch (const std::exception& error) {
        answer = Failure(id, StandinCode::InvalidState, error.what());
        pushes.clear();
    }
    out.push_back({connection, Json::ToCompactText(answer)});
    out.insert(out.end(), std::make_move_iterator(pushes.begin()), std::make_move_iterator(pushes.end()));
    return out;
}

std::vector<StandinOutput> StandinService::Disconnected(std::uint64_t connection) {
    Outputs out;
    if (_sessions.contains(connection)) {
        Leave(connection, "lost", out);
        _sessions.erase(connection);
    }
    return out;
}

Json::Value StandinService::Dispatch(std::uint64_t connection, const std::string& op, const Json::Value& request,
                                     Outputs& out) {
    if (op == "login") return Login(connection, request, out);
    LoggedIn(connection);  // everything below needs a signed-in account
    if (op.rfind("admin.", 0) == 0) return Administer(op, request, out);
    if (op == "analytics.track") return Track(request);
    if (op == "update.check") return UpdateCheck(connection, request);
    if (op == "leaderboard.query") return QueryBoard(request);
    if (op == "rooms.list") return ListRooms(request);
    if (op == "logout") {
        Leave(connection, "left", out);
        SignOut(_sessions[connection]);
        return Json::Value::Object();
    }
    if (op == "profile") {
        const auto* openId = StringMember(request, "openId");
        const auto* account = openId != nullptr ? FindByOpenId(*openId) : nullptr;
        if (account == nullptr) throw StandinError(StandinCode::InvalidRequest, "unknown player");
        return Profile(*account);
    }
    if (op == "friends") return Friends(connection, request);
    if (op == "compliance.start") return Compliance(connection, true, out);
    if (op == "compliance.exit") return Compliance(connection, false, out);
    if (op == "room.create") return CreateRoom(connection, request);
    if (op == "room.join") return JoinRoom(connection, request, out);
    if (op == "room.leave") {
        Leave(connection, "left", out);
        return Json::Value::Object();
    }
    if (op == "room.send") return Send(connection, request, out);
    if (op == "room.status") return SetStatus(connection, request, out);
    if (op == "room.properties") return SetRoomProperties(connection, request, out);
    if (op == "room.kick") return Kick(connection, request, out);
    if (op == "invite.send") return Invite(connection, request, out);
    if (op == "invite.inbox") return Inbox(connection);
    if (op.rfind("cloud.", 0) == 0) return Cloud(connection, op, request);
    if (op == "leaderboard.submit") return SubmitScore(connection, request);
    throw StandinError(StandinCode::InvalidRequest, "unknown op " + op);
}

Json::Value StandinService::Administer(const std::string& op, const Json::Value& request, Outputs& out) {
    if (!_options.ForTests) throw StandinError(StandinCode::PermissionDenied, "administration is for tests only");
    if (op == "admin.fault") {
        StandinFault fault;
        const auto* target = StringMember(request, "target");
        if (target == nullptr) throw StandinError(StandinCode::InvalidRequest, "fault without target op");
        fault.Op = *target;
        fault.Code = static_cast<std::int32_t>(IntegerMember(request, "code").value_or(1));
        if (const auto* message = StringMember(request, "message")) fault.Message = *message;
        fault.Count =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(IntegerMember(request, "count").value_or(1), 1, 1000));
        const auto* hang = request.Find("hang");
        fault.Hang = hang != nullptr && hang->AsBool().value_or(false);
        Inject(std::move(fault));
        return Json::Value::Object();
    }
    if (op == "admin.compliance") {
        const auto* account = StringMember(request, "account");
        const auto code = IntegerMember(request, "code");
        if (account == nullptr || !code) throw StandinError(StandinCode::InvalidRequest, "account and code required");
        std::int64_t reached = 0;
        for (const auto& [other, session] : _sessions) {
            if (session.AccountId == *account && session.Compliance) {
                Push(out, other, Object({Field("event", Text("compliance")), Field("code", Number(*code))}));
                ++reached;
            }
        }
        return Object({Field("reached", Number(reached))});
    }
    throw StandinError(StandinCode::InvalidRequest, "unknown op " + op);
}

bool StandinService::HasSignedIn(std::uint64_t connection) const {
    const auto session = _sessions.find(connection);
    return session != _sessions.end() && session->second.SignedInOnce;
}

void StandinService::SignOut(Session& session) {
    // It keeps its place among the signed-in and what it spent of its log-ins.
    Session next;
    next.SignedInOnce = session.SignedInOnce;
    next.LoginAllowance = session.LoginAllowance;
    next.LoginCounted = session.LoginCounted;
    session = std::move(next);
}

bool StandinService::TakeLoginAttempt(Session& session) {
    const auto now = _options.Now();
    if (session.LoginCounted != std::chrono::steady_clock::time_point{} && now > session.LoginCounted) {
        const std::chrono::duration<double> since = now - session.LoginCounted;
        session.LoginAllowance = std::min<double>(LoginBurst, session.LoginAllowance + since / LoginRefill);
    }
    session.LoginCounted = now;
    if (session.LoginAllowance < 1.0) return false;
    session.LoginAllowance -= 1.0;
    return true;
}

const StandinAccount& StandinService::LoggedIn(std::uint64_t connection) const {
    const auto session = _sessions.find(connection);
    const auto* account = session == _sessions.end() ? nullptr : FindAccount(session->second.AccountId);
    if (account == nullptr) throw StandinError(StandinCode::NotLoggedIn, "not logged in");
    return *account;
}

const StandinAccount* StandinService::FindAccount(std::string_view id) const {
    const auto found = std::find_if(_accounts.begin(), _accounts.end(), [&](const auto& a) { return a.Id == id; });
    return found == _accounts.end() || id.empty() ? nullptr : &*found;
}

const StandinAccount* StandinService::FindByOpenId(std::string_view openId) const {
    const auto found =
        std::find_if(_accounts.begin(), _accounts.end(), [&](const auto& a) { return a.OpenId == openId; });
    return found == _accounts.end() ? nullptr : &*found;
}

Json::Value StandinService::Profile(const StandinAccount& account) const {
    const bool online = std::any_of(_sessions.begin(), _sessions.end(),
                                    [&](const auto& entry) { return entry.second.AccountId == account.Id; });
    auto avatar = _options.AvatarPort != 0
                      ? StandinAvatars::Address(_options.AvatarPort, _options.AvatarKey, account.OpenId)
                      : "avatar://" + account.OpenId;
    return Object({Field("openId", Text(account.OpenId)), Field("name", Text(account.Name)),
                   Field("avatar", Text(std::move(avatar))), Field("online", Json::Value::Bool(online))});
}

Json::Value StandinService::Login(std::uint64_t connection, const Json::Value& request, Outputs& out) {
    const auto* id = StringMember(request, "account");
    const auto* token = StringMember(request, "token");
    const auto known = [&] {
        const auto* found = id != nullptr ? FindAccount(*id) : nullptr;
        return found != nullptr && token != nullptr && *token == found->Token ? found : nullptr;
    };
    // An account added to the file since it was read signs in without a restart; the session's account is
    // found again by its id, so a reload leaves every signed-in connection as it was.
    const auto* account = known();
    if (account == nullptr && ReloadAccounts()) account = known();
    if (account == nullptr) throw StandinError(StandinCode::Authentication, "invalid credentials");
    auto& session = _sessions[connection];
    if (!session.SignedInOnce) {
        const auto signedIn = std::count_if(_sessions.begin(), _sessions.end(),
                                            [](const auto& entry) { return entry.second.SignedInOnce; });
        if (static_cast<std::size_t>(signedIn) >= _options.MaximumSignedIn) {
            throw StandinError(StandinCode::TooManyConnections, "too many signed-in connections");
        }
    }
    if (!session.AccountId.empty() && session.AccountId != account->Id) {
        Leave(connection, "left", out);
        SignOut(session);
    }
    session.AccountId = account->Id;
    session.SignedInOnce = true;
    auto answer = Profile(*account);
    std::vector<Json::Value> scopes;
    for (const auto& scope : account->Scopes) scopes.push_back(Text(scope));
    answer.Members().push_back(Field("scopes", Json::Value::Array(std::move(scopes))));
    if (auto inbox = _inboxes.find(account->Id); inbox != _inboxes.end()) {
        for (auto& invite : inbox->second) Push(out, connection, std::move(invite));
        _inboxes.erase(inbox);
    }
    return answer;
}

Json::Value StandinService::Friends(std::uint64_t connection, const Json::Value& request) const {
    const auto& account = LoggedIn(connection);
    const auto offset = std::max<std::int64_t>(0, IntegerMember(request, "offset").value_or(0));
    const auto limit = std::clamp<std::int64_t>(IntegerMember(request, "limit").value_or(20), 1, 50);
    std::vector<Json::Value> page;
    std::int64_t index = 0;
    for (const auto& friendId : account.Friends) {
        const auto* other = FindAccount(friendId);
        if (other == nullptr) continue;
        if (index >= offset && index < offset + limit) page.push_back(Profile(*other));
        ++index;
    }
    return Object({Field("friends", Json::Value::Array(std::move(page))), Field("total", Number(index))});
}

Json::Value StandinService::Compliance(std::uint64_t connection, bool start, Outputs& out) {
    const auto& account = LoggedIn(connection);
    auto& session = _sessions[connection];
    if (start) {
        session.Compliance = true;
        for (const auto code : account.Compliance) {
            Push(out, connection, Object({Field("event", Text("compliance")), Field("code", Number(code))}));
        }
    } else if (session.Compliance) {
        session.Compliance = false;
        Push(out, connection, Object({Field("event", Text("compliance")), Field("code", Number(1000))}));
    }
    return Json::Value::Object();
}

void StandinService::Push(Outputs& out, std::uint64_t connection, Json::Value event) const {
    out.push_back({connection, Json::ToCompactText(event)});
}

}  // namespace Quorvane::Pellowick::Online::Standin
