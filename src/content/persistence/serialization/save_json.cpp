/*
 * Maps save documents and envelopes to JSON text and back from parsed values. The writers emit
 * members in a fixed order; the readers fetch each member by name through the Required and
 * Optional helpers, which throw SaveJsonError with a message naming the member. Only shape and
 * integer range are checked here. Whether the values make sense is left to the codec's version,
 * checksum and validation steps, which run on what the readers return.
 */
#include "content/persistence/serialization/save_json.hpp"

#include <utility>

namespace Quorvane::Pellowick::Persistence::Serialization::SaveJson {

using Documents::SaveDocument;
using Documents::SaveFileEnvelope;
using Documents::SaveKind;
using Documents::SaveSection;

namespace {

// Adds quotes without escaping, which is enough for the plain member names used in messages.
std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// `index` serves only the error message. A null entry gives a default section and keeps its place,
// so the positions of later sections do not shift.
SaveSection ReadSection(const Json::Value& json, std::size_t index) {
    SaveSection section;
    if (json.IsNull()) {
        return section;  // an absent entry, refused by validation at its index
    }
    RequireObject(json, "Save section " + std::to_string(index));
    section.TypeId = RequiredInteger<std::uint16_t>(json, "typeId");
    section.SchemaVersion = RequiredInteger<std::uint16_t>(json, "schemaVersion");
    section.Payload = RequiredString(json, "payload");
    return section;
}

}  // namespace

void RequireObject(const Json::Value& json, std::string_view what) {
    if (!json.IsObject()) {
        throw SaveJsonError(std::string(what) + " must be a JSON object.");
    }
}

// The reference points into `object`, so it is valid only as long as that value lives. Missing and
// null members fail with different messages.
const Json::Value& Required(const Json::Value& object, std::string_view name) {
    const auto* member = object.Find(name);
    if (member == nullptr) {
        throw SaveJsonError("Required member " + Quoted(name) + " is missing.");
    }
    if (member->IsNull()) {
        throw SaveJsonError("Required member " + Quoted(name) + " is null.");
    }
    return *member;
}

std::string RequiredString(const Json::Value& object, std::string_view name) {
    // AsString gives null for any other kind of value, so a number is refused here and not
    // converted.
    const auto* text = Required(object, name).AsString();
    if (text == nullptr) {
        throw SaveJsonError("Member " + Quoted(name) + " is not a string.");
    }
    return *text;
}

// Returns the items without copying them; the parsed value must outlive their use.
const std::vector<Json::Value>& RequiredArray(const Json::Value& object, std::string_view name) {
    const auto& member = Required(object, name);
    if (!member.IsArray()) {
        throw SaveJsonError("Member " + Quoted(name) + " is not an array.");
    }
    return member.Items();
}

// Only an absent or null member falls back. One of the wrong type is still an error, so damaged
// data is not hidden behind the default.
std::string OptionalString(const Json::Value& object, std::string_view name, std::string fallback) {
    const auto* member = object.Find(name);
    if (member == nullptr || member->IsNull()) {
        return fallback;
    }
    const auto* text = member->AsString();
    if (text == nullptr) {
        throw SaveJsonError("Member " + Quoted(name) + " is not a string.");
    }
    return *text;
}

// The checksum is taken over this text, so the order and form of the members decide the stored
// digest. Older files still verify after a change here, because decoding hashes the text they
// carry and does not write it again.
std::string WriteDocument(const SaveDocument& document) {
    Json::Writer writer;
    writer.BeginObject();
    writer.Key("documentVersion").UInt(document.DocumentVersion);
    writer.Key("kind").UInt(static_cast<std::uint16_t>(document.Kind));
    writer.Key("saveId").String(document.SaveId);
    writer.Key("ownerPlayerId").String(document.OwnerPlayerId);
    writer.Key("revision").Int(document.Revision);
    writer.Key("savedAtUnixMilliseconds").Int(document.SavedAtUnixMilliseconds);
    writer.Key("contentCatalogVersion").String(document.ContentCatalogVersion);
    writer.Key("contentCatalogHash").String(document.ContentCatalogHash);
    writer.Key("sections").BeginArray();
    for (const auto& section : document.Sections) {
        writer.BeginObject();
        writer.Key("typeId").UInt(section.TypeId);
        writer.Key("schemaVersion").UInt(section.SchemaVersion);
        // Written as a string, not as nested JSON, so the payload's own text comes back exactly
        // and its schema stays unknown here.
        writer.Key("payload").String(section.Payload);
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    return writer.Take();
}

std::optional<SaveDocument> ReadDocument(const Json::Value& json) {
    if (json.IsNull()) {
        return std::nullopt;
    }
    RequireObject(json, "A save document");
    SaveDocument document;
    document.DocumentVersion = RequiredInteger<std::uint16_t>(json, "documentVersion");
    // The cast takes any 16-bit number, known kind or not. A kind of 5 passes through here and is
    // refused later by validation.
    document.Kind = static_cast<SaveKind>(RequiredInteger<std::uint16_t>(json, "kind"));
    document.SaveId = RequiredString(json, "saveId");
    document.OwnerPlayerId = RequiredString(json, "ownerPlayerId");
    document.Revision = RequiredInteger<std::int64_t>(json, "revision");
    document.SavedAtUnixMilliseconds = RequiredInteger<std::int64_t>(json, "savedAtUnixMilliseconds");
    document.ContentCatalogVersion = OptionalString(json, "contentCatalogVersion");
    document.ContentCatalogHash = OptionalString(json, "contentCatalogHash");
    const auto& sections = RequiredArray(json, "sections");
    document.Sections.reserve(sections.size());
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // Passes the index so that an error names the entry, as in "Save section 2 must be a JSON
        // object."
        document.Sections.push_back(ReadSection(sections[i], i));
    }
    return document;
}

std::string WriteEnvelope(const SaveFileEnvelope& envelope) {
    Json::Writer writer;
    writer.BeginObject();
    writer.Key("envelopeVersion").UInt(envelope.EnvelopeVersion);
    writer.Key("payloadSha256").String(envelope.PayloadSha256);
    // As a string the document keeps its exact characters, which the checksum depends on.
    writer.Key("payloadJson").String(envelope.PayloadJson);
    writer.EndObject();
    return writer.Take();
}

std::optional<SaveFileEnvelope> ReadEnvelope(const Json::Value& json) {
    if (json.IsNull()) {
        return std::nullopt;
    }
    RequireObject(json, "A save envelope");
    SaveFileEnvelope envelope;
    // Any number from 0 to 65535 is accepted, so the codec can report an unsupported version apart
    // from a malformed envelope.
    envelope.EnvelopeVersion = RequiredInteger<std::uint16_t>(json, "envelopeVersion");
    envelope.PayloadSha256 = RequiredString(json, "payloadSha256");
    envelope.PayloadJson = RequiredString(json, "payloadJson");
    return envelope;
}

}  // namespace Quorvane::Pellowick::Persistence::Serialization::SaveJson
