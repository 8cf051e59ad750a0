// fuzz_seed_writer DIR: writes the seed inputs of the decoder fuzz targets into
// DIR/<target>/, each made by the real encoder of what that decoder reads (the
// save codec and sealing, the packaged balance tables cut to a few rows, the
// localhost and local-network framing and packets, the personal progress
// codec, the settings writer, the local gift service's replies, the room
// records' JSON and the analytics journal's records), prefixed with the
// target's mode byte where it has one.
// Every seed stays under the fuzz runs' 6,000-byte input limit.

#include "app/analytics/journal_record.hpp"
#include "content/persistence/documents/save_document.hpp"
#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "content/persistence/serialization/save_payload_protection.hpp"
#include "content/data_tables/table_json.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "core/runtime/localhost/localhost_connection.hpp"
#include "features/personal/gifts/gift_protocol.hpp"
#include "features/personal/gifts/local_gift_service.hpp"
#include "features/personal/shared/wire.hpp"
#include "features/personal/storage/personal_progress_file_codec.hpp"
#include "online/lan/lan_discovery.hpp"
#include "online/lan/lan_packet.hpp"
#include "online/rooms/contract/room_records_json.hpp"
#include "presentation/settings/local_settings_json.hpp"
#include "../fuzz_support.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

using namespace Quorvane::Pellowick;
namespace fs = std::filesystem;

// Builds seeds in memory with the program's own encoders and passes them to Write, which drops any
// above this limit. Targets that choose a mode by the first byte get it through WithMode or
// Pieces, so the limit counts that byte too. main sets g_root first, then runs one function per
// target; their values are fixed, so a change in the seeds comes from an encoder or from the table
// and wire files read from the source tree. The gift seeds also need a scratch directory, which
// main removes afterwards.
constexpr std::size_t kMaxSeedBytes = 5999;

// main must set this before the first Write, because seed paths are built from it.
std::filesystem::path g_root;
int g_written = 0;

// An oversized seed is reported on stderr and skipped without stopping the run or raising
// g_written. A file of the same name from an earlier run is replaced, not appended to.
void Write(const std::string& target, const std::string& name, std::string_view bytes) {
    if (bytes.size() > kMaxSeedBytes) {
        std::fprintf(stderr, "skipped %s/%s: %zu bytes\n", target.c_str(), name.c_str(), bytes.size());
        return;
    }
    fs::create_directories(g_root / target);
    std::ofstream out(g_root / target / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ++g_written;
}

// The mode is a raw byte value, not a digit: mode 0 puts a zero byte in front, which the explicit
// length of 1 keeps. The harnesses take that byte modulo their number of modes.
std::string WithMode(char mode, std::string_view rest) { return std::string(1, mode) + std::string(rest); }
// Copies by range, so zero bytes inside sealed data do not end the string early.
std::string AsText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, not
// an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Uses the same test keys as the harnesses; with other keys the sealed seeds would be refused
// there and reach little of the decoder.
std::shared_ptr<const Persistence::Serialization::SaveFileProtection> Sealed() {
    return std::make_shared<const Persistence::Serialization::SaveFileProtection>(Fuzz::TestEncryptionKey(),
                                                                                  Fuzz::TestAuthenticationKey());
}

// Makes four seeds from each of two documents, covering the three modes of the save document
// harness: stored bytes sealed and unsealed, document JSON, and vector with ciphertext.
void SaveDocuments() {
    using namespace Persistence;
    const std::string target = "save_document_fuzz";
    Documents::SaveDocument store;
    store.Kind = Documents::SaveKind::Store;
    store.SaveId = "store-1";
    store.OwnerPlayerId = "host";
    store.Revision = 12;
    store.SavedAtUnixMilliseconds = 1'700'000'000'000;
    store.ContentCatalogVersion = "1";
    store.ContentCatalogHash = std::string(64, 'c');
    store.Sections = {{100, 1, "{\"cash\":125000,\"day\":3}"}, {110, 1, "{\"placements\":[]}"}, {220, 1, "[1,2,3]"}};
    // The copy keeps the store's owner, revision, time and catalog fields; the kind, id and
    // sections are replaced.
    Documents::SaveDocument profile = store;
    profile.Kind = Documents::SaveKind::PlayerProfile;
    profile.SaveId = "profile-1";
    profile.Sections = {{300, 2, "{\"coupons\":4}"}};

    const Serialization::PersistenceJsonCodec codec(64, Sealed());
    const auto sealed = Sealed();
    for (const auto& [name, document] : {std::pair{"store", store}, std::pair{"profile", profile}}) {
        // Encode leaves the envelope unsealed and Protect seals it as a separate step, so one
        // envelope gives both mode 0 seeds.
        const auto envelope = codec.Encode(document);
        const auto stored = sealed->Protect(envelope, Documents::SaveDocumentSchema::MaxDocumentUtf8Bytes);
        Write(target, std::string("sealed-") + name, WithMode(0, AsText(stored)));
        Write(target, std::string("unsealed-") + name, WithMode(0, AsText(envelope)));
        // Mode 1 takes the bare document, since the harness computes the SHA-256 and builds the
        // envelope around it.
        Write(target, std::string("document-") + name, WithMode(1, Serialization::SaveJson::WriteDocument(document)));
        // The vector and ciphertext of the sealed file, between its header and its tag.
        const auto body = AsText(stored).substr(Serialization::SaveFileProtection::HeaderBytes - 16);
        // HeaderBytes counts the 16-byte vector, so body starts at the vector and still ends with
        // the tag, which is cut here. In mode 2 the harness puts its own 10 bytes in front (eight
        // of magic and two ones) and appends a new tag, so leaving either in the seed would shift
        // the vector or add the old tag to the ciphertext.
        Write(target, std::string("cipher-") + name,
              WithMode(2, body.substr(0, body.size() - Serialization::SaveFileProtection::TagBytes)));
    }
}

void Tables() {
    const std::string target = "table_loader_fuzz";
    // The position in this list becomes the seed's mode byte, from products at 0 to wardrobe at
    // 13, so reordering the ids changes which byte goes with which table.
    const char* ids[] = {"products",  "shelves",     "customers",    "buildables",  "store",
                         "expansions", "employees",  "licenses",     "progression", "storeSite",
                         "randomEvents", "thiefEvents", "cleaning",   "wardrobe"};
    // The count is written out and must change together with the list above.
    for (int index = 0; index < 14; ++index) {
        const auto table = DataTables::TableJson::Definition(ids[index]);
        const auto text = ReadFile(fs::path(PWK_SOURCE_TABLES_DIR) / table.Path);
        auto document = Json::Read(text, {.MaxDepth = 64});
        if (!document.Ok()) {
            std::fprintf(stderr, "cannot read %s\n", table.Path.c_str());
            continue;
        }
        // The first rows only, as many as fit.
        std::vector<Json::Value>* found = nullptr;
        // found points into the document itself, so cutting the rows below also cuts what is
        // written out.
        for (auto& member : document.Root->Members()) {
            if (member.Name == "rows") {
                found = &member.Value.Items();
            }
        }
        // A table without a rows member gets no seed and no message.
        if (found == nullptr) {
            continue;
        }
        auto& rows = *found;
        // Tries two rows, then one. If two rows take 8,000 bytes and the first alone 4,000, the
        // second pass writes the one-row table. A single row goes to Write even when it is too
        // large, so that the skip is reported there.
        for (std::size_t keep : {std::size_t{2}, std::size_t{1}}) {
            if (rows.size() > keep) {
                rows.resize(keep);
            }
            const auto seed = WithMode(static_cast<char>(index), Json::ToCompactText(*document.Root));
            if (seed.size() <= kMaxSeedBytes || keep == 1) {
                Write(target, ids[index], seed);
                break;
            }
        }
    }
}

// The frames come from the corpus of another target, so renaming a file there means changing the
// callers here.
std::string WireFrame(const std::string& name) {
    return ReadFile(fs::path(PWK_SOURCE_FUZZ_CORPUS_DIR) / "wire_codec_fuzz" / name);
}

// Pieces of at most `piece` bytes, each after its length byte.
std::string Pieces(char options, std::string_view stream, std::size_t piece) {
    std::string out(1, options);
    // piece must be from 1 to 255: zero would never advance, and a larger size would not fit the
    // length byte. A 10-byte stream in pieces of 7 becomes the options byte, 7, seven bytes, 3,
    // three bytes.
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        const auto part = stream.substr(at, piece);
        out.push_back(static_cast<char>(part.size()));
        out.append(part);
    }
    return out;
}

void LocalhostFrames() {
    namespace Dev = Networking::Development::detail;
    const std::string target = "localhost_frame_fuzz";
    // The host's side receives the guest's handshake before any frame; the guest's stream below
    // has frames alone.
    const std::string hostStream = Dev::EncodeHandshake("guest-1") + Dev::EncodeFrame(WireFrame("hello.json")) +
                                   Dev::EncodeFrame(WireFrame("heartbeat.json")) +
                                   Dev::EncodeFrame(WireFrame("command.json"));
    const std::string guestStream = Dev::EncodeFrame(WireFrame("welcome.json")) +
                                    Dev::EncodeFrame(WireFrame("commit.json")) +
                                    Dev::EncodeFrame(WireFrame("snapshot.json"));
    // 255 is the longest piece a length byte can announce, so a longer stream is still divided.
    // The split seeds use 7 and 3 to cut inside frames, which makes the decoder join partial
    // input.
    Write(target, "host-whole", Pieces(1, hostStream, 255));
    Write(target, "host-split", Pieces(1, hostStream, 7));
    Write(target, "guest-whole", Pieces(0, guestStream, 255));
    Write(target, "guest-split", Pieces(0, guestStream, 3));
}

// Shared by the welcome packet, the discovery answer and the room record seed, so a change here
// alters all three.
Networking::ZadEzi::ZadEziRoomInfo Room() {
    using Networking::ZadEzi::ZadEziPlayerInfo;
    return Networking::ZadEzi::ZadEziRoomInfo(
        "room-7", "host", "store", "Corner shop", 1, "{\"day\":3}", 4,
        std::vector<ZadEziPlayerInfo>{{"host", true, 1, "{\"look\":\"apron\"}"}, {"guest-1", true, 0, ""}},
        "2026-01-01T10:00:00Z");
}

void LanPackets() {
    using namespace Networking::Lan;
    const std::string target = "lan_packet_fuzz";
    // Collected first because each packet is used twice: alone in mode 0 and as part of the joined
    // stream in mode 1.
    std::vector<std::pair<std::string, LanPacket>> packets;
    packets.emplace_back("discover", MakeDiscover("nonce-1"));
    auto hello = LanPacket::OfKind(Kinds::Hello);
    hello.Compatibility = "1.0";
    hello.ExpectedRoom = "room-7";
    hello.Player = Networking::ZadEzi::ZadEziPlayerInfo{"guest-1", true, 0, ""};
    packets.emplace_back("hello", hello);
    auto welcome = LanPacket::OfKind(Kinds::Welcome);
    welcome.Room = Room();
    packets.emplace_back("welcome", welcome);
    auto reject = LanPacket::OfKind(Kinds::Reject);
    reject.Status = 8;
    reject.Message = "Room is full.";
    packets.emplace_back("reject", reject);
    auto data = LanPacket::OfKind(Kinds::Data);
    data.Message = WireFrame("commit.json");
    packets.emplace_back("data", data);
    packets.emplace_back("ping", LanPacket::OfKind(Kinds::Ping));

    std::string stream;
    for (const auto& [name, packet] : packets) {
        const auto body = EncodePacket(packet);
        Write(target, "packet-" + name, WithMode(0, body));
        const auto length = static_cast<std::uint32_t>(body.size());
        // The length goes in front as four bytes, highest first: a body of 300 bytes gets 00 00 01
        // 2C.
        for (int shift = 24; shift >= 0; shift -= 8) {
            stream.push_back(static_cast<char>((length >> shift) & 0xFF));
        }
        stream += body;
    }
    Write(target, "stream", WithMode(1, stream));
    // The listing is made by answering a real discover packet; when no answer comes back, this
    // seed is left out.
    if (const auto listing = AnswerDiscover(EncodePacket(MakeDiscover("nonce-1")), "1.0", Room(), false)) {
        Write(target, "packet-listing", WithMode(0, *listing));
    }
}

// No mode byte here: the harness parses the whole input as JSON and tries it as both a player and
// a room.
void RoomRecords() {
    const std::string target = "room_records_fuzz";
    Write(target, "room", Networking::ZadEzi::ToJson(Room()));
    Write(target, "player", Networking::ZadEzi::ToJson(Networking::ZadEzi::ZadEziPlayerInfo{"guest-1", true, 1, "{}"}));
}

void PersonalProgress() {
    using namespace Features::Personal;
    const std::string target = "personal_progress_fuzz";
    Storage::PersonalProgressContents contents;
    auto& profile = contents.Snapshot.Profile;
    profile.PlayerId = "account-1";
    profile.Wardrobe = Shared::PersonalWardrobeProfile{};
    profile.Wardrobe->PlayerId = "account-1";
    profile.Coupons = Shared::AdCouponProfile{};
    profile.Coupons->PlayerId = "account-1";
    profile.Coupons->Balance = 5;
    profile.Careers = {{"outfit-chef", 40}};
    profile.SetRevision(3);
    contents.Snapshot.SavedAt = 1'700'000'000'000;
    // Taken after the snapshot's fields are filled in; a field set later could leave the stored
    // hash behind the snapshot.
    contents.CloudBase = contents.Snapshot.Hash();
    contents.CloudKnown = true;
    const auto payload = Storage::ContentsJson(contents);

    const Storage::PersonalProgressFileCodec codec("account-1", "account-1", Sealed());
    Write(target, "sealed", WithMode(0, AsText(codec.Encode(payload))));
    // Mode 1 takes the plain contents, because the harness seals them with its own codec.
    Write(target, "contents", WithMode(1, payload));
    // An older file from before the protection: the same envelope at version 5, unsealed.
    Json::Writer writer;
    writer.BeginObject();
    writer.Key("Version").Int(5);
    // The payload is stored as a JSON string inside the envelope, while the checksum covers its
    // text before escaping.
    writer.Key("Payload").String(payload);
    writer.Key("Checksum").String(Shared::PersonalProgressWire::Hash(payload));
    writer.EndObject();
    Write(target, "legacy-v5", WithMode(0, writer.Text()));
}

// Settings seeds have no mode byte, since the harness reads the whole input as the file. The
// fractions 75.5 and 0.25 are exact in binary floating point.
void SettingsFiles() {
    const std::string target = "settings_fuzz";
    Write(target, "defaults", Settings::LocalSettingsJson::Write({}));
    Settings::LocalSettingsData changed;
    changed.FieldOfView = 75.5f;
    changed.Quality = 2;
    changed.FrameRate = 60;
    changed.MasterVolume = 0.25f;
    changed.InvertY = true;
    Write(target, "changed", Settings::LocalSettingsJson::Write(changed));
}

void GiftReplies(const fs::path& scratch) {
    using namespace Features::Personal::Gifts;
    const std::string target = "gift_reply_fuzz";
    fs::create_directories(scratch);
    {
        // The inner scope closes the stream, so the codes are on disk before the service is
        // created.
        std::ofstream codes(scratch / "codes.json", std::ios::trunc);
        codes << "{\"codes\":[{\"code\":\"SPRING\",\"activity_id\":\"spring-1\",\"items\":[{\"name\":\"ad_coupon\","
                 "\"number\":5},{\"name\":\"store_cash\",\"number\":20},{\"name\":\"skin:outfit-chef\",\"number\":1}],"
                 "\"opens\":0,\"expires\":0,\"error\":0}]}";
    }
    // Starts without a ledger, so that the first SPRING request is granted; removing an absent
    // file is not an error.
    fs::remove(scratch / "ledger.json");
    LocalGiftService service("client-1", "gift-mac-key", scratch / "codes.json", scratch / "ledger.json",
                             [] { return std::int64_t{1'700'000'000}; });
    // The request carries the same time as the service's fixed clock, so the replies do not depend
    // on when the writer runs.
    auto answer = [&](std::string_view code, std::string_view nonce) {
        return service.Handle(GiftProtocol::Request("client-1", "player-1", code, nonce, 1'700'000'000)).Reply.value();
    };
    // Order matters: this request uses up the code for the player, and the later one with a new
    // nonce gets the claimed reply.
    const auto granted = answer("SPRING", "nonce-1");
    Write(target, "granted", WithMode(0, granted));
    Write(target, "granted-resigned", WithMode(1, granted));
    Write(target, "claimed", WithMode(0, answer("SPRING", "nonce-2")));
    Write(target, "unknown-code", WithMode(0, answer("WINTER", "nonce-3")));
    // Set last because it stays on for any request that follows.
    service.Faults().Busy = true;
    Write(target, "busy", WithMode(0, answer("SPRING", "nonce-4")));
}

// Journal records: whole (mode 0) and as bodies the harness seals (mode 1).
void AnalyticsRecords() {
    const std::string target = "analytics_journal_fuzz";
    Analytics::AnalyticsEvent event;
    event.Name = "purchase_completed";
    event.UserId = std::string(64, 'a');
    event.Id = "order-17";
    event.Timestamp = 1'700'000'000'000;
    event.EstimatedBytes = 1'450;
    // Covers an integer, text, a boolean and a fraction; the store name adds characters of three
    // UTF-8 bytes each.
    event.Properties = {{"schema_version", std::int64_t{1}}, {"platform", std::string("zadezi")},
                        {"store_name", std::string("小店")}, {"paid", true}, {"price", 12.5}};
    const auto whole = AsText(Analytics::EncodeJournalRecord(event));
    Write(target, "record", WithMode(0, whole));
    // The last 32 bytes are dropped because the harness adds the seal itself: a 200-byte record
    // leaves a body of 168.
    Write(target, "record-body", WithMode(1, whole.substr(0, whole.size() - 32)));
    // Reuses the event with no properties and no user id, to seed the empty forms of both.
    event.Properties.clear();
    event.UserId.clear();
    const auto bare = AsText(Analytics::EncodeJournalRecord(event));
    Write(target, "bare-body", WithMode(1, bare.substr(0, bare.size() - 32)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_writer DIR\n");
        return 2;
    }
    g_root = argv[1];
    SaveDocuments();
    Tables();
    LocalhostFrames();
    LanPackets();
    RoomRecords();
    PersonalProgress();
    SettingsFiles();
    AnalyticsRecords();
    // The process id keeps runs at the same time from sharing a codes file or ledger.
    const auto scratch = fs::temp_directory_path() / ("pwk-fuzz-seeds-" + std::to_string(::getpid()));
    GiftReplies(scratch);
    fs::remove_all(scratch);
    std::printf("%d seeds written under %s\n", g_written, g_root.c_str());
    return 0;
}
