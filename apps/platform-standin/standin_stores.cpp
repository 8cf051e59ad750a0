// What the stand-in keeps on disk: cloud archives (the directory cloud's folder form, locked across processes),
// leaderboards, the analytics sink and the update-check log.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <type_traits>

#include "core/crypto/base64.hpp"
#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "features/personal/cloud/directory_account_cloud.hpp"
#include "online/standin/standin_wire.hpp"
#include "standin_json.hpp"
#include "standin_service.hpp"

namespace Quorvane::Pellowick::Online::Standin {

using namespace Detail;
using Persistence::Cloud::AccountCloudArchive;

namespace {

// The limit is inclusive and counts bytes, not characters: 64 passes and 65 is refused.
// SubmitScore applies it to board names and UpdateCheck reuses it for the version string.
constexpr std::size_t MaximumBoardBytes = 64;
// Compared with the record's compact JSON text, before AppendLine adds its newline.
constexpr std::size_t MaximumTrackedBytes = 64 * 1024;

// The directory cloud answers at once; its value is copied out before the task goes.
template <class T>
T Finished(const Foundation::Threading::Task<T>& task) {
    // A pending task is an error here; nothing waits for it.
    if (!task.IsCompleted()) throw StandinError(StandinCode::Network, "cloud call did not finish");
    if constexpr (std::is_void_v<T>) {
        task.Result();
    } else {
        return T(task.Result());
    }
}

Json::Value ArchiveRecord(const AccountCloudArchive& archive) {
    return Object({Field("id", Text(archive.Id)), Field("fileId", Text(archive.FileId)),
                   Field("name", Text(archive.Name)), Field("size", Number(archive.Size))});
}

// Takes a pointer so that the result of Find can be passed straight in, with an absent member
// refused like a non-object. The three strings only have to be present, so empty ones pass, while
// a missing size becomes 0.
AccountCloudArchive ArchiveOf(const Json::Value* record) {
    if (record == nullptr || !record->IsObject()) throw StandinError(StandinCode::InvalidRequest, "archive required");
    AccountCloudArchive archive;
    const auto* id = StringMember(*record, "id");
    const auto* fileId = StringMember(*record, "fileId");
    const auto* name = StringMember(*record, "name");
    if (id == nullptr || fileId == nullptr || name == nullptr) {
        throw StandinError(StandinCode::InvalidRequest, "archive needs id, fileId and name");
    }
    archive.Id = *id;
    archive.FileId = *fileId;
    archive.Name = *name;
    archive.Size = IntegerMember(*record, "size").value_or(0);
    return archive;
}

// Wall-clock time since the epoch. It can step back when the system clock is set, so log order and
// timestamp order may differ.
std::int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The error_code overload reports a failure instead of throwing. A file that does not exist yet
// counts as 0 bytes, which lets the first append pass the callers' cap checks.
std::uintmax_t SizeOf(const std::filesystem::path& file) {
    std::error_code missing;
    const auto size = std::filesystem::file_size(file, missing);
    return missing ? 0 : size;
}

// Append mode creates the file when it is missing. Binary mode keeps the newline at one byte,
// which the callers' size checks count as + 1.
void AppendLine(const std::filesystem::path& file, const std::string& line) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << line << '\n';
    // A failed open also leaves the stream in a failed state, so this one test covers both the
    // open and the write.
    if (!out) throw StandinError(StandinCode::InvalidState, "could not write " + file.filename().string());
}

}  // namespace

// The account comes from the connection, never from the request, and its OpenId selects whose
// archives the cloud object works on. That object is built anew for each request.
Json::Value StandinService::Cloud(std::uint64_t connection, const std::string& op, const Json::Value& request) {
    const auto& account = LoggedIn(connection);
    Features::Personal::Cloud::DirectoryAccountCloud cloud(_state / "cloud", account.OpenId);
    try {
        if (op == "cloud.list") {
            std::vector<Json::Value> archives;
            // Finished returns by value, so the loop keeps the list alive after the temporary task
            // is destroyed.
            for (const auto& archive : Finished(cloud.ListAsync())) archives.push_back(ArchiveRecord(archive));
            return Object({Field("archives", Json::Value::Array(std::move(archives)))});
        }
        if (op == "cloud.download") {
            const auto bytes = Finished(cloud.DownloadAsync(ArchiveOf(request.Find("archive"))));
            return Object({Field("data", Text(Crypto::Base64Encode(bytes)))});
        }
        if (op == "cloud.delete") {
            Finished(cloud.DeleteAsync(ArchiveOf(request.Find("archive"))));
            return Json::Value::Object();
        }
        if (op == "cloud.upload") {
            const auto* name = StringMember(request, "name");
            const auto* title = StringMember(request, "title");
            const auto* data = StringMember(request, "data");
            // Absent data and undecodable data both end up as nullopt, so the check below needs
            // only one test for them.
            const auto bytes = data != nullptr ? Crypto::TryBase64Decode(*data) : std::nullopt;
            if (name == nullptr || name->empty() || !bytes) {
                throw StandinError(StandinCode::InvalidRequest, "upload needs a name and Base64 data");
            }
            std::optional<AccountCloudArchive> previous;
            // An absent member and a JSON null both mean there is no previous archive. Anything
            // else must be a full archive record, or ArchiveOf throws.
            if (const auto* record = request.Find("previous"); record != nullptr && !record->IsNull()) {
                previous = ArchiveOf(record);
            }
            Finished(cloud.UploadAsync(*name, title != nullptr ? *title : *name, *bytes, previous));
            return Json::Value::Object();
        }
    } catch (const Foundation::IoError& error) {
        throw StandinError(StandinCode::InvalidState, error.what());
    } catch (const Foundation::ArgumentError& error) {
        throw StandinError(StandinCode::InvalidRequest, error.what());
    }
    // Reached only when no op matched, since each branch above returns or throws.
    throw StandinError(StandinCode::InvalidRequest, "unknown op " + op);
}

Json::Value StandinService::SubmitScore(std::uint64_t connection, const Json::Value& request) {
    const auto& account = LoggedIn(connection);
    const auto* board = StringMember(request, "board");
    const auto score = IntegerMember(request, "score");
    if (board == nullptr || board->empty() || board->size() > MaximumBoardBytes || !score) {
        throw StandinError(StandinCode::InvalidRequest, "board and integer score required");
    }
    // The cap counts boards, not entries: with a maximum of 3 and 3 boards present, a score for
    // one of those still goes in, but a fourth name is refused. This must run before the lookup
    // below, which creates a missing board.
    if (!_boards.contains(*board) && _boards.size() >= _options.MaximumBoards) {
        throw StandinError(StandinCode::TooLarge, "too many leaderboards");
    }
    auto& entry = _boards[*board][account.OpenId];
    // A new entry starts with score 0 and an empty name. Testing the name lets a first score of -5
    // count although it is below 0. An equal score is no improvement and leaves the stored name
    // alone.
    const bool improved = entry.second.empty() || *score > entry.first;
    if (improved) entry = {*score, account.Name};
    SaveBoards();
    return Object({Field("best", Number(entry.first)), Field("improved", Json::Value::Bool(improved))});
}

// An unknown or missing board gives an empty page with total 0, not an error.
Json::Value StandinService::QueryBoard(const Json::Value& request) const {
    const auto* board = StringMember(request, "board");
    const auto offset = std::max<std::int64_t>(0, IntegerMember(request, "offset").value_or(0));
    // An absent limit becomes 20, 0 becomes 1 and 500 becomes 100.
    const auto limit = std::clamp<std::int64_t>(IntegerMember(request, "limit").value_or(20), 1, 100);
    std::vector<std::pair<std::string, std::pair<std::int64_t, std::string>>> entries;
    if (const auto found = board != nullptr ? _boards.find(*board) : _boards.end(); found != _boards.end()) {
        entries.assign(found->second.begin(), found->second.end());
    }
    // Sorts a copy, highest score first. Ties keep the order of the board's map, so successive
    // pages of an unchanged board line up.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
    std::vector<Json::Value> page;
    // With 25 entries, offset 20 and limit 10, this yields indexes 20 to 24 as ranks 21 to 25.
    // Tied scores still get different ranks.
    for (std::int64_t i = offset; i < static_cast<std::int64_t>(entries.size()) && i < offset + limit; ++i) {
        const auto& [openId, value] = entries[static_cast<std::size_t>(i)];
        page.push_back(Object({Field("rank", Number(i + 1)), Field("openId", Text(openId)),
                               Field("name", Text(value.second)), Field("score", Number(value.first))}));
    }
    // The total covers the whole board, so a client can tell whether more pages follow.
    return Object({Field("entries", Json::Value::Array(std::move(page))),
                   Field("total", Number(static_cast<std::int64_t>(entries.size())))});
}

// Rewrites all boards on each call, as one object that maps a board name to an array of its
// entries.
void StandinService::SaveBoards() const {
    Json::Writer writer;
    writer.BeginObject();
    for (const auto& [board, entries] : _boards) {
        writer.Key(board).BeginArray();
        for (const auto& [openId, value] : entries) {
            writer.BeginObject().Key("openId").String(openId).Key("name").String(value.second);
            writer.Key("score").Int(value.first).EndObject();
        }
        writer.EndArray();
    }
    writer.EndObject();
    const auto target = _state / "leaderboards.json";
    // Kept in the same folder as the target, so the rename stays within one file system.
    const auto temporary = _state / "leaderboards.json.tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << writer.Text();
        if (!out) throw StandinError(StandinCode::InvalidState, "could not write leaderboards");
    }
    // The block above has closed the stream by now, so its buffer is flushed before the new file
    // replaces the old one.
    std::filesystem::rename(temporary, target);
}

Json::Value StandinService::Track(const Json::Value& request) {
    const auto* record = request.Find("record");
    if (record == nullptr || !record->IsObject())
        throw StandinError(StandinCode::InvalidRequest, "record object required");
    // Compact text keeps each record on a single line, as the line-based sink needs.
    auto line = Json::ToCompactText(*record);
    if (line.size() > MaximumTrackedBytes) throw StandinError(StandinCode::TooLarge, "record too large");
    const auto sink = _state / "analytics.jsonl";
    // The + 1 is the newline. With a cap of 1000 and 900 bytes stored, a 99-byte line fits exactly
    // and a 100-byte line is refused.
    if (SizeOf(sink) + line.size() + 1 > _options.MaximumSinkBytes) {
        throw StandinError(StandinCode::TooLarge, "analytics sink full");
    }
    AppendLine(sink, line);
    return Json::Value::Object();
}

Json::Value StandinService::UpdateCheck(std::uint64_t connection, const Json::Value& request) {
    const auto* version = StringMember(request, "version");
    if (version == nullptr || version->empty() || version->size() > MaximumBoardBytes) {
        throw StandinError(StandinCode::InvalidRequest, "version required");
    }
    const auto& account = LoggedIn(connection);
    Json::Writer line;
    line.BeginObject().Key("timestamp").Int(NowMilliseconds()).Key("openId").String(account.OpenId);
    line.Key("version").String(*version).EndObject();
    // Past its cap the log keeps what it has; the check is still answered.
    if (const auto log = _state / "update-check.log"; SizeOf(log) + line.Text().size() + 1 <= _options.MaximumUpdateLogBytes) {
        AppendLine(log, line.Text());
    }
    // Read again on each check, so a changed answer takes effect without a restart. Text that does
    // not parse to an object falls through to the default below.
    if (const auto answer = _state / "update.json"; std::filesystem::exists(answer)) {
        std::ifstream in(answer, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto parsed = Json::Read(text);
        if (parsed.Root && parsed.Root->IsObject()) return *parsed.Root;
    }
    // The default echoes the caller's own version as the latest, so no update is announced.
    return Object({Field("latest", Text(*version)), Field("required", Json::Value::Bool(false))});
}

}  // namespace Quorvane::Pellowick::Online::Standin
