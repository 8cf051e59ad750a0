// The stand-in kit's player services: friends, profile cards, team invitations, cloud archives, leaderboards,
// the update check and analytics.

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <variant>

#include "core/crypto/base64.hpp"
#include "online/kit_standin/standin_kit.hpp"
#include "online/kit_standin/standin_kit_detail.hpp"
#include "online/standin/standin_client.hpp"

namespace Quorvane::Pellowick::Networking::Kit {

using namespace StandinDetail;
namespace Code = Online::Standin::StandinCode;

namespace {

constexpr std::int64_t FriendPageSize = 20;
constexpr std::int64_t ScorePageSize = 20;
// Used where a whole board is walked: larger pages mean fewer calls, so 250 entries take three
// calls at full pages instead of thirteen at 20.
constexpr std::int64_t ScanPageSize = 100;

// A page token is the offset it starts at; the first page has the empty token.
std::int64_t OffsetOf(const std::optional<std::string>& token) {
    if (!token || token->empty()) return 0;
    std::int64_t offset = 0;
    const auto* end = token->data() + token->size();
    const auto [at, error] = std::from_chars(token->data(), end, offset);
    // The whole token must be a number in range: "40" gives 40, while "40x" stops early, "-1" is
    // negative and a number too big for 64 bits sets the error, and each of these is refused. It
    // is called inside worker tasks, so the refusal arrives as the task's failure.
    if (error != std::errc() || at != end || offset < 0) throw KitError(Code::InvalidRequest, "invalid page token");
    return offset;
}

// Uses the same member names that the "cloud.list" readers take, so a record found in the list can
// be handed back to name its archive in a download, an update or a deletion.
Json::Value ArchiveRecord(const KitArchive& archive) {
    return Object({Field("id", Text(archive.Uuid)), Field("fileId", Text(archive.FileId)),
                   Field("name", Text(archive.Name)), Field("size", Number(archive.Size))});
}

std::string ReadUpload(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw KitError(Code::InvalidRequest, "archive file could not be read");
    std::string bytes;
    char buffer[65536];
    // The last, short read reports failure but still leaves bytes, which gcount catches. A file of
    // 70,000 bytes gives 65,536, then 4,464 from a failed read, then 0, which ends the loop.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(file.gcount()));
        // Checked after each chunk, so an oversized file is given up at most one buffer past the
        // limit instead of being read whole. A file of exactly 10,485,760 bytes passes.
        if (bytes.size() > StandinKit::MaximumArchiveBytes) throw KitError(Code::TooLarge, "archive too large");
    }
    // The limit applies to the raw bytes; the text sent is about a third longer.
    return Crypto::Base64Encode(Crypto::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Members the answer lacks become 0 or empty text. The rank is the one the daemon gave; the
// friends' board overwrites it afterwards.
KitScore ScoreOf(const Json::Value& entry) {
    KitScore score;
    score.Rank = IntegerOf(entry, "rank");
    score.Score = IntegerOf(entry, "score");
    score.ScoreDisplay = std::to_string(*score.Score);
    score.Player = KitScorePlayer{TextOf(entry, "name"), TextOf(entry, "openId")};
    return score;
}

Json::Value ValueOf(const KitEventValue& value) {
    return std::visit(
        [](const auto& item) -> Json::Value {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return Text(item);
            } else if constexpr (std::is_same_v<T, bool>) {
                return Json::Value::Bool(item);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return Number(item);
            } else {
                // JSON has no way to write NaN or an infinity, so such a number goes out as a
                // default-made value.
                if (!std::isfinite(item)) return Json::Value();
                char buffer[32];
                // Writes the shortest text that reads back as the same number, whatever the
                // locale: 0.1 becomes "0.1". For a double this needs at most 24 characters, so the
                // buffer suffices and the error code is not looked at.
                const auto written = std::to_chars(buffer, buffer + sizeof buffer, item);
                return Json::Value::NumberToken(std::string(buffer, written.ptr), false);
            }
        },
        value);
}

}  // namespace

std::vector<std::string> StandinKit::FriendIds() {
    std::vector<std::string> ids;
    // Moves on by the number of friends received, not the number asked for, so short pages skip
    // nobody. With 120 friends in full pages the offsets are 0, 50 and 100. The check for an empty
    // page ends the loop even if the total promises more than the pages hold.
    for (std::int64_t offset = 0;;) {
        const auto page = Call("friends", Object({Field("offset", Number(offset)), Field("limit", Number(50))}));
        const auto& friends = ItemsOf(page, "friends");
        for (const auto& entry : friends) ids.push_back(TextOf(entry, "openId"));
        offset += static_cast<std::int64_t>(friends.size());
        if (friends.empty() || offset >= IntegerOf(page, "total")) return ids;
    }
}

// Fetches the list afresh on each use, so the file id and size are the daemon's current ones and
// not those the game last saw. An id that is not listed gives nullopt, which the callers turn into
// InvalidRequest.
std::optional<KitArchive> StandinKit::FindArchive(const std::string& uuid) {
    const auto listed = Call("cloud.list", {});  // kept: the loop reads into it
    for (const auto& record : ItemsOf(listed, "archives")) {
        if (TextOf(record, "id") == uuid) {
            return KitArchive{uuid, TextOf(record, "fileId"), TextOf(record, "name"), IntegerOf(record, "size"), {},
                              {}};
        }
    }
    return std::nullopt;
}

KitTask<std::optional<KitFriendPage>> StandinKit::GetFriendPageAsync(const std::string& pageToken) {
    // The token is captured by value, because the caller's string may be gone when the worker gets
    // to this.
    return Run<std::optional<KitFriendPage>>([this, pageToken]() -> std::optional<KitFriendPage> {
        const auto offset = OffsetOf(pageToken);
        const auto page =
            Call("friends", Object({Field("offset", Number(offset)), Field("limit", Number(FriendPageSize))}));
        KitFriendPage result;
        // Makes the list present though empty, so an account without friends gets an empty page
        // and not a missing list.
        result.Entries.emplace();
        for (const auto& entry : ItemsOf(page, "friends")) {
            KitFriendEntry item;
            item.FollowStatus = 1;
            item.User = KitFriendUser{TextOf(entry, "openId")};
            result.Entries->push_back(std::move(item));
        }
        const auto next = offset + static_cast<std::int64_t>(result.Entries->size());
        // With 45 friends the pages hand out "20", then "40", and the third, reaching 45, has no
        // token. An empty page gives none either, so a game that follows the tokens comes to an
        // end.
        if (!result.Entries->empty() && next < IntegerOf(page, "total")) result.NextPageToken = std::to_string(next);
        return result;
    });
}

// The stand-in has no card of its own: it looks the player up and hands the card to the options' drawer, or
// reports a refusal as the platform's relation codes do (the log-in lapsed, no permission, anything else).
void StandinKit::ShowProfile(const std::string& openId, const std::string&) {
    // Returns at once. There is no task to carry a failure, so a refusal reaches the game only
    // through the relation callback.
    Post([this, openId] {
        try {
            const auto profile = Call("profile", Object({Field("openId", Text(openId))}));
            // The lookup above is made even without a drawer, so that a refusal is still reported.
            if (_options.ProfileShown) {
                StandinProfileCard card;
                card.OpenId = TextOf(profile, "openId");
                card.Name = TextOf(profile, "name");
                const auto* online = profile.Find("online");
                card.Online = online != nullptr && online->AsBool().value_or(false);
                Callback([this, card = std::move(card)] { _options.ProfileShown(card); });
            }
        } catch (const KitError& error) {
            const auto code = error.Code() == Code::NotLoggedIn || error.Code() == Code::Authentication
                                  ? RelationLoginLapsedCode
                              : error.Code() == Code::PermissionDenied ? RelationNotAuthorizedCode
                                                                        : RelationFailedCode;
            // The callback is looked up when this runs, not when the call failed, so one removed
            // or replaced in the meantime is respected. It is copied under the lock and called
            // outside it, because it may call kit methods that take _mutex, which is not
            // recursive.
            Callback([this, code] {
                std::function<void(std::int32_t)> relation;
                {
                    std::lock_guard lock(_mutex);
                    relation = _relation;
                }
                if (relation) relation(code);
            });
        }
    });
}

void StandinKit::RegisterRelationCallback(std::function<void(std::int32_t)> callback) {
    std::lock_guard lock(_mutex);
    _relation = std::move(callback);
}

void StandinKit::CloseProfile() {
    // Queued instead of called directly, so the game hears of the closing on the callback thread
    // and after callbacks already waiting, even when the drawer closes the card from inside
    // ProfileShown.
    Callback([this] {
        std::function<void(std::int32_t)> relation;
        {
            std::lock_guard lock(_mutex);
            relation = _relation;
        }
        if (relation) relation(ProfileClosedCode);
    });
}

void StandinKit::RemoveRelationCallback() {
    // Taking _calling first waits for a running callback to finish; being recursive, it also lets
    // a callback remove itself. The order matters: a running callback holds _calling and may then
    // want _mutex, so taking them the other way round could deadlock.
    std::lock_guard calling(_calling);
    std::lock_guard lock(_mutex);
    _relation = nullptr;
}

// The platform's team invitation lets the player pick friends; the stand-in invites every friend of the account.
void StandinKit::SendTeamInvite(const std::string& teamId) {
    {
        // The lock ends with this block, so other threads can use the kit's state while the call
        // below waits for its answer.
        std::lock_guard lock(_mutex);
        if (!_account) throw KitError(Code::NotLoggedIn, "not logged in");
    }
    // Bypasses the worker: the calling thread itself waits, and the invitation can overtake calls
    // still queued. The five seconds replace the options' CallTimeout, and a refusal is thrown
    // straight to the caller.
    auto answer = _client->Call("invite.send", Object({Field("kind", Text("team")), Field("roomId", Text(teamId))}),
                                std::chrono::seconds(5));
    if (!answer.Ok) throw KitError(answer.Code, answer.Message);
}

void StandinKit::RegisterInviteCallbacks(IKitInvitationCallbacks* callbacks) {
    std::lock_guard lock(_mutex);
    // Only the pointer is kept, and a new one replaces the old. The caller must keep the object
    // alive until it has been removed.
    _invitations = callbacks;
}

void StandinKit::RemoveInviteCallbacks(IKitInvitationCallbacks* callbacks) {
    std::lock_guard calling(_calling);
    std::lock_guard lock(_mutex);
    // Clears only the caller's own registration, so an earlier owner that removes itself late does
    // not silence the one that took its place.
    if (_invitations == callbacks) _invitations = nullptr;
}

KitTask<std::optional<std::vector<KitArchive>>> StandinKit::ListArchivesAsync() {
    return Run<std::optional<std::vector<KitArchive>>>([this]() -> std::optional<std::vector<KitArchive>> {
        // Returned even when nothing is listed: no archives is an empty vector, not nullopt.
        std::vector<KitArchive> archives;
        const auto listed = Call("cloud.list", {});
        for (const auto& record : ItemsOf(listed, "archives")) {
            archives.push_back(KitArchive{TextOf(record, "id"),
                                          TextOf(record, "fileId"),
                                          TextOf(record, "name"),
                                          IntegerOf(record, "size"),
                                          {},
                                          {}});
        }
        return archives;
    });
}

KitTask<std::vector<std::uint8_t>> StandinKit::ReadArchiveDataAsync(const std::string& uuid,
                                                                    const std::string& fileId) {
    return Run<std::vector<std::uint8_t>>([this, uuid, fileId] {
        auto archive = FindArchive(uuid);
        // The file id must match as well, so a game holding an outdated list is told the archive
        // is not found instead of receiving the data of a different file.
        if (!archive || archive->FileId != fileId) throw KitError(Code::InvalidRequest, "archive not found");
        const auto answer = Call("cloud.download", Object({Field("archive", ArchiveRecord(*archive))}));
        auto bytes = Crypto::TryBase64Decode(TextOf(answer, "data"));
        // Decoding happens here, so the size limit is applied again to the decoded bytes; both
        // cases count as a bad state of the stored data, not as a bad request.
        if (!bytes || bytes->size() > MaximumArchiveBytes)
            throw KitError(Code::InvalidState, "archive data unreadable");
        return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
    });
}

KitTask<> StandinKit::CreateArchiveAsync(const KitArchiveMetadata& metadata, const std::string& filePath) {
    return Run<void>([this, metadata, filePath] {
        // The file is read when the worker reaches this, not when the method is called, so it must
        // stay in place and unchanged until the task completes.
        Call("cloud.upload", Object({Field("name", Text(metadata.Name)), Field("title", Text(metadata.Summary)),
                                     Field("data", Text(ReadUpload(filePath)))}));
    });
}

KitTask<> StandinKit::UpdateArchiveAsync(const std::string& uuid, const KitArchiveMetadata& metadata,
                                         const std::string& filePath) {
    return Run<void>([this, uuid, metadata, filePath] {
        // Looked up before the file is read, so an unknown archive fails without that work. The
        // old record travels with the new data as "previous", making the replacement a single call
        // instead of an upload and a deletion.
        const auto previous = FindArchive(uuid);
        if (!previous) throw KitError(Code::InvalidRequest, "archive not found");
        Call("cloud.upload",
             Object({Field("name", Text(metadata.Name)), Field("title", Text(metadata.Summary)),
                     Field("data", Text(ReadUpload(filePath))), Field("previous", ArchiveRecord(*previous))}));
    });
}

KitTask<> StandinKit::DeleteArchiveAsync(const std::string& uuid) {
    return Run<void>([this, uuid] {
        // The daemon is sent the archive's full record while the game knows only its id, hence the
        // lookup.
        const auto archive = FindArchive(uuid);
        if (!archive) throw KitError(Code::InvalidRequest, "archive not found");
        Call("cloud.delete", Object({Field("archive", ArchiveRecord(*archive))}));
    });
}

KitTask<std::optional<KitScorePage>> StandinKit::LoadScoresAsync(const std::string& boardId,
                                                                 const std::string& collection,
                                                                 const std::optional<std::string>& nextPage,
                                                                 const std::optional<std::string>&) {
    return Run<std::optional<KitScorePage>>([this, boardId, collection, nextPage]() -> std::optional<KitScorePage> {
        KitScorePage page;
        // The period argument is not used; each page is labelled "all".
        page.CurrentPeriod = "all";
        page.Scores.emplace();
        // This branch ignores nextPage and leaves NextPage unset, since it returns everything at
        // once.
        if (collection == "friends") {
            // The friends' board in one page: the account and its friends, ranked among themselves.
            auto ids = FriendIds();
            {
                // Held only to add the own id, never across a call. With nobody signed in the list
                // has just the friends.
                std::lock_guard lock(_mutex);
                if (_account) ids.push_back(_account->OpenId);
            }
            std::int64_t rank = 0;
            // Walks the whole board and keeps the entries whose player is in ids, in the order the
            // daemon lists them. Entries ranked 3, 17 and 40 on the board come out as 1, 2 and 3.
            for (std::int64_t offset = 0;;) {
                const auto answer =
                    Call("leaderboard.query", Object({Field("board", Text(boardId)), Field("offset", Number(offset)),
                                                      Field("limit", Number(ScanPageSize))}));
                const auto& entries = ItemsOf(answer, "entries");
                for (const auto& entry : entries) {
                    if (std::find(ids.begin(), ids.end(), TextOf(entry, "openId")) == ids.end()) continue;
                    auto score = ScoreOf(entry);
                    score.Rank = ++rank;
                    page.Scores->push_back(std::move(score));
                }
                offset += static_cast<std::int64_t>(entries.size());
                // The way out of this loop once the board is read, so the code below serves only
                // the other collections.
                if (entries.empty() || offset >= IntegerOf(answer, "total")) return page;
            }
        }
        const auto offset = OffsetOf(nextPage);
        const auto answer =
            Call("leaderboard.query", Object({Field("board", Text(boardId)), Field("offset", Number(offset)),
                                              Field("limit", Number(ScorePageSize))}));
        for (const auto& entry : ItemsOf(answer, "entries")) page.Scores->push_back(ScoreOf(entry));
        const auto next = offset + static_cast<std::int64_t>(page.Scores->size());
        // Works as the friend pages do: a token is given only if this page had entries and the
        // total lies beyond them.
        if (!page.Scores->empty() && next < IntegerOf(answer, "total")) page.NextPage = std::to_string(next);
        return page;
    });
}

KitTask<std::optional<KitScore>> StandinKit::LoadMyScoreAsync(const std::string& boardId, const std::string&,
                                                              const std::optional<std::string>&) {
    return Run<std::optional<KitScore>>([this, boardId]() -> std::optional<KitScore> {
        std::string self;
        {
            // The id is copied so that the lock is not held during the scan, which may take many
            // calls.
            std::lock_guard lock(_mutex);
            if (!_account) throw KitError(Code::NotLoggedIn, "not logged in");
            self = _account->OpenId;
        }
        // Searches the board page by page and stops at the first entry of this account. The
        // collection is not considered, so the rank is the place on the whole board.
        for (std::int64_t offset = 0;;) {
            const auto answer =
                Call("leaderboard.query", Object({Field("board", Text(boardId)), Field("offset", Number(offset)),
                                                  Field("limit", Number(ScanPageSize))}));
            const auto& entries = ItemsOf(answer, "entries");
            for (const auto& entry : entries) {
                if (TextOf(entry, "openId") == self) return ScoreOf(entry);
            }
            offset += static_cast<std::int64_t>(entries.size());
            // Reaching the end means the account has no entry on this board: an empty result, not
            // a failure.
            if (entries.empty() || offset >= IntegerOf(answer, "total")) return std::nullopt;
        }
    });
}

KitTask<std::optional<std::vector<KitSubmittedScore>>> StandinKit::SubmitScoresAsync(
    const std::vector<std::pair<std::string, std::int64_t>>& scores) {
    return Run<std::optional<std::vector<KitSubmittedScore>>>(
        [this, scores]() -> std::optional<std::vector<KitSubmittedScore>> {
            KitAccount account;
            {
                std::lock_guard lock(_mutex);
                if (!_account) throw KitError(Code::NotLoggedIn, "not logged in");
                // One copy serves the whole batch, so all results carry the same player even if
                // the account changes between two calls.
                account = *_account;
            }
            std::vector<KitSubmittedScore> submitted;
            // One call per board, in the order given. A refusal ends the loop and fails the task,
            // but the scores sent before it have already been submitted.
            for (const auto& [board, score] : scores) {
                const auto answer =
                    Call("leaderboard.submit", Object({Field("board", Text(board)), Field("score", Number(score))}));
                KitScore best;
                // Reports the best score from the daemon's answer, which may differ from the one
                // just sent.
                best.Score = IntegerOf(answer, "best");
                best.ScoreDisplay = std::to_string(*best.Score);
                best.Player = KitScorePlayer{account.Name, account.OpenId};
                submitted.push_back(KitSubmittedScore{board, account.OpenId, "all", best, account.UnionId});
            }
            return submitted;
        });
}

void StandinKit::SendWhenSignedIn(std::string op, Json::Value arguments) {
    bool signedIn = false;
    {
        // The flag is copied out so that the lock is free again before the call. _unsent below
        // needs no lock, as only work on the worker thread touches it.
        std::lock_guard lock(_mutex);
        signedIn = _account.has_value();
    }
    if (!signedIn) {
        // The stand-in takes nothing from a connection before its log-in: kept (a bounded few) until then.
        if (_unsent.size() >= MaximumUnsent) _unsent.pop_front();
        // With 256 calls waiting, the oldest has just made room, so the 257th is kept and the
        // first is lost.
        _unsent.emplace_back(std::move(op), std::move(arguments));
        return;
    }
    try {
        // Refusals are caught here because posted work, unlike work started through Run, has no
        // task to take them.
        Call(op, arguments);
    } catch (const KitError&) {
        // Best effort: a failed check changes nothing, and events are dropped as the kit's own queue drops them.
    }
}

void StandinKit::SendUnsent() {
    // The queue is moved into a local first, because SendWhenSignedIn puts a call back into
    // _unsent when nobody is signed in, and that would change the deque under the loop.
    auto unsent = std::move(_unsent);
    _unsent.clear();
    for (auto& [op, arguments] : unsent) SendWhenSignedIn(std::move(op), std::move(arguments));
}

void StandinKit::CheckForceUpdate() {
    // The answer is not used. Asked before the log-in, the check waits with the early events and
    // goes out in its turn.
    Post([this] { SendWhenSignedIn("update.check", Object({Field("version", Text(_options.GameVersion))})); });
}

void StandinKit::LogEvent(const std::string& name, const KitEventProperties& properties) {
    // Checked on the caller's thread, so an empty name throws at the call itself and queues
    // nothing.
    if (name.empty()) throw KitError(Code::InvalidRequest, "event name required");
    std::vector<Json::Member> values;
    for (const auto& [key, value] : properties) values.push_back(Field(key, ValueOf(value)));
    std::string user;
    {
        std::lock_guard lock(_mutex);
        // The user is fixed when the event is logged, not when it is sent: an event logged before
        // SetUser keeps the earlier user, even if it waits for the log-in.
        user = _analyticsUser;
    }
    auto record = Object({Field("name", Text(name)), Field("user", Text(user)),
                          Field("properties", Json::Value::Object(std::move(values)))});
    // The record is complete by now, so the worker needs nothing of the caller's properties.
    Post([this, record = std::move(record)] { SendWhenSignedIn("analytics.track", Object({Field("record", record)})); });
}

void StandinKit::SetUser(const std::string& userId) {
    std::lock_guard lock(_mutex);
    _analyticsUser = userId;
}

void StandinKit::ClearUser() {
    std::lock_guard lock(_mutex);
    // Events logged from here on carry an empty user; those already queued keep theirs.
    _analyticsUser.clear();
}

}  // namespace Quorvane::Pellowick::Networking::Kit
