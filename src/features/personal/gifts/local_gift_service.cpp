/*
 * Judges gift-code requests against a JSON list of codes loaded in the constructor, and remembers
 * the outcome in a ledger file. Handle checks a request's shape and signature, looks its nonce up
 * among stored replies, and only then weighs the code, its time window and earlier claims. Answer
 * turns the resulting error number into signed JSON. The reply and any claim go into the in-memory
 * maps, and SaveLedger writes both out before Handle returns, so a later instance reading the same
 * ledger continues from there.
 */
#include "features/personal/gifts/local_gift_service.hpp"

#include <thread>

#include "content/persistence/storage/atomic_save_file.hpp"
#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "features/personal/gifts/gift_protocol.hpp"

namespace Quorvane::Pellowick::Features::Personal::Gifts {
namespace {

using Persistence::Storage::AtomicSaveFile;
constexpr std::size_t MaximumFileBytes = 4 * 1024 * 1024;

// Returns an object root or throws InvalidDataError, so callers can use Find on the result without
// testing its type.
Json::Value ReadJsonFile(const std::filesystem::path& path) {
    const auto read = AtomicSaveFile::ReadLimited(path, MaximumFileBytes);
    if (read.Status != Persistence::Storage::SaveFileReadStatus::Read)
        throw Foundation::InvalidDataError("Unreadable gift file.");
    auto parsed = Json::Read(std::string_view(reinterpret_cast<const char*>(read.Bytes.data()), read.Bytes.size()));
    if (!parsed.Ok() || !parsed.Root->IsObject()) throw Foundation::InvalidDataError("Invalid gift file.");
    return std::move(*parsed.Root);
}

// A missing member and a member that is not a string both come back empty, so callers need only
// one test for either case.
std::string Text(const Json::Value& object, const char* name) {
    const auto* member = object.Find(name);
    const auto* text = member != nullptr ? member->AsString() : nullptr;
    return text != nullptr ? *text : std::string();
}

// Gives 0 for a missing or non-integer member. The constructor relies on this: an absent "opens",
// "expires" or "error" then means no limit or no forced error.
std::int64_t Number(const Json::Value& object, const char* name) {
    const auto* member = object.Find(name);
    return member != nullptr ? member->AsInteger<std::int64_t>().value_or(0) : 0;
}

}  // namespace

LocalGiftService::LocalGiftService(std::string clientId, std::string macKey, const std::filesystem::path& codesFile,
                                   std::filesystem::path ledgerFile, Clock clock)
    : _clientId(std::move(clientId)),
      _macKey(std::move(macKey)),
      _ledgerFile(std::move(ledgerFile)),
      _clock(std::move(clock)) {
    if (!_clock) {
        _clock = [] {
            return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    }
    const auto codes = ReadJsonFile(codesFile);
    const auto* list = codes.Find("codes");
    if (list == nullptr || !list->IsArray()) throw Foundation::InvalidDataError("Invalid gift file.");
    // One entry without a code rejects the whole file. When two entries share a code, the later
    // one replaces the earlier.
    for (const auto& entry : list->Items()) {
        if (!entry.IsObject() || Text(entry, "code").empty()) throw Foundation::InvalidDataError("Invalid gift file.");
        Code code;
        code.ActivityId = Text(entry, "activity_id");
        if (const auto* items = entry.Find("items"); items != nullptr && items->IsArray()) code.Items = *items;
        code.Opens = Number(entry, "opens");
        code.Expires = Number(entry, "expires");
        code.Error = static_cast<std::int32_t>(Number(entry, "error"));
        _codes[Text(entry, "code")] = std::move(code);
    }
    // A missing ledger means nothing has been claimed yet, but one that exists and cannot be
    // parsed makes the constructor throw.
    if (std::filesystem::exists(_ledgerFile)) {
        const auto ledger = ReadJsonFile(_ledgerFile);
        if (const auto* replies = ledger.Find("replies"); replies != nullptr && replies->IsObject()) {
            for (const auto& member : replies->Members()) {
                if (const auto* reply = member.Value.AsString()) _replies[member.Name] = *reply;
            }
        }
        if (const auto* claims = ledger.Find("claims"); claims != nullptr && claims->IsArray()) {
            for (const auto& claim : claims->Items()) {
                if (const auto* text = claim.AsString()) _claims.insert(*text);
            }
        }
    }
}

// The code's contents and the MAC are added only for error 0; callers without a code pass null.
std::string LocalGiftService::Answer(std::int32_t error, const std::string& nonce, const Code* code) {
    // The skew reaches only the reply's timestamp. Handle tests the opening window against the
    // plain clock.
    const std::int64_t timestamp = _clock() + _faults.ClockSkewSeconds;
    // The altered nonce is also the one signed, so the signature still matches the reply and only
    // comparing nonces shows the difference: "ab" comes back as "ab0".
    const std::string replyNonce = _faults.ForeignNonce ? nonce + "0" : nonce;
    Json::Writer writer;
    writer.BeginObject();
    writer.Key("error").Int(error);
    writer.Key("success").Bool(error == 0);
    writer.Key("nonce_str").String(replyNonce);
    writer.Key("timestamp").Int(timestamp);
    writer.Key("sign").String(GiftProtocol::Sign(timestamp, replyNonce, _clientId));
    if (error == 0 && code != nullptr) {
        writer.Key("activity_id").String(code->ActivityId);
        writer.Key("content_obj").Write(code->Items);
        auto mac =
            GiftProtocol::Mac(_macKey, replyNonce, timestamp, code->ActivityId, Json::ToCompactText(code->Items));
        // Changes the first character whatever it was: "0f" becomes "1f" and "3f" becomes "0f".
        if (_faults.BrokenMac) mac[0] = mac[0] == '0' ? '1' : '0';
        writer.Key("mac").String(mac);
    }
    writer.EndObject();
    return writer.Take();
}

LocalGiftAnswer LocalGiftService::Handle(const std::string& body) {
    if (_faults.Latency.count() > 0) std::this_thread::sleep_for(_faults.Latency);
    const auto parsed = Json::Read(body);
    if (!parsed.Ok() || !parsed.Root->IsObject()) return {400, Answer(100001, "", nullptr)};
    const auto& request = *parsed.Root;
    const auto nonce = Text(request, "nonce_str");
    const auto character = Text(request, "character_id");
    const auto codeText = Text(request, "gift_code");
    const auto timestamp = Number(request, "timestamp");
    if (nonce.empty() || nonce.size() > 128 || character.empty()) return {400, Answer(100001, nonce, nullptr)};
    if (Text(request, "client_id") != _clientId ||
        Text(request, "sign") != GiftProtocol::Sign(timestamp, nonce, _clientId)) {
        return {400, Answer(100005, nonce, nullptr)};
    }
    // Looked up before the busy switch, so a recorded request is answered even while Busy is set.
    // The stored text keeps its first timestamp and signature.
    if (const auto known = _replies.find(nonce); known != _replies.end()) {
        return {200, _faults.Stall ? std::nullopt : std::optional(known->second)};  // the same request, the same reply
    }
    // Nothing is stored here, so the same nonce is judged afresh once Busy is cleared.
    if (_faults.Busy) return {200, Answer(100014, nonce, nullptr)};

    const auto found = _codes.find(codeText);
    const Code* code = found == _codes.end() ? nullptr : &found->second;
    const auto now = _clock();
    const std::string claim = character + "|" + codeText;
    std::int32_t error = 0;
    // The first matching case decides, and a forced error wins over the window and the claim. Both
    // bounds are inclusive: with opens 1000 and expires 2000, 999 gives 100009, 1000 and 2000
    // pass, and 2001 gives 100008.
    if (code == nullptr) {
        error = 100016;
    } else if (code->Error != 0) {
        error = code->Error;
    } else if (code->Expires != 0 && now > code->Expires) {
        error = 100008;
    } else if (code->Opens != 0 && now < code->Opens) {
        error = 100009;
    } else if (_claims.contains(claim)) {
        error = 100006;
    }
    const auto reply = Answer(error, nonce, code);
    // Refusals are stored too: a nonce refused as too early keeps that answer after the code
    // opens, and a new nonce is needed.
    _replies[nonce] = reply;
    if (error == 0) _claims.insert(claim);
    // Saved before the stall is applied, so a caller that got no answer can repeat the nonce later
    // and receive this reply.
    SaveLedger();
    return {200, _faults.Stall ? std::nullopt : std::optional(reply)};
}

void LocalGiftService::SaveLedger() {
    Json::Writer writer;
    writer.BeginObject().Key("replies").BeginObject();
    for (const auto& [nonce, reply] : _replies) writer.Key(nonce).String(reply);
    writer.EndObject().Key("claims").BeginArray();
    for (const auto& claim : _claims) writer.String(claim);
    writer.EndArray().EndObject();
    const auto& text = writer.Text();
    // The full text goes to a sibling file first, "gifts.json.tmp" for "gifts.json", and is then
    // committed over the ledger.
    const auto temporary = std::filesystem::path(_ledgerFile.string() + ".tmp");
    AtomicSaveFile::WriteVerified(temporary, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    AtomicSaveFile::Commit(temporary, _ledgerFile);
}

}  // namespace Quorvane::Pellowick::Features::Personal::Gifts
