/*
 * Builds, encodes and decodes the preview sample and provides the yaw and sequence rules for it.
 * Local fills a payload from the builder's state, Write turns it into compact JSON, and TryRead
 * parses such text back into a payload whose Pose gives a normalised grid pose. The sequence and
 * yaw rules are separate from the codec: neither Write nor TryRead calls them.
 */
#include "features/construction/shared/construction_preview_wire.hpp"

#include <charconv>
#include <cmath>

#include "core/json/reader.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

bool ConstructionPreviewWireContract::IsAcceptedYaw(float yawDegrees) noexcept {
    return std::isfinite(yawDegrees) && std::fabs(yawDegrees) <= MaximumVisualYawDegrees;
}

bool ConstructionPreviewWireContract::IsSequenceNewer(std::uint32_t candidate, std::uint32_t baseline) noexcept {
    // The unsigned difference wraps, so 1 against UINT32_MAX gives 2 and counts as newer. At a
    // distance of exactly 2^31 the signed result is negative both ways, and neither number is
    // newer than the other.
    return static_cast<std::int32_t>(candidate - baseline) > 0;
}

std::uint32_t ConstructionPreviewWireContract::NextSequence(std::uint32_t current) noexcept {
    // Adding 1 to UINT32_MAX would wrap to 0, so the count restarts at 1, which IsSequenceNewer
    // still accepts as following UINT32_MAX.
    return current == 0 || current == UINT32_MAX ? 1u : current + 1u;
}

ConstructionPreviewPayload ConstructionPreviewPayload::Local(bool active, std::string_view definitionId,
                                                             const GridPoseDto& pose, float visualYawDegrees,
                                                             bool valid) {
    ConstructionPreviewPayload payload;
    payload.Active = active;
    payload.IsValid = valid && active;
    // An inactive sample keeps the member defaults, so nothing of the last shown piece travels
    // with it.
    if (active) {
        payload.DefinitionId = std::string(definitionId);
        payload.AreaId = pose.AreaId;
        payload.CellX = pose.CellX;
        payload.CellZ = pose.CellZ;
        payload.QuarterTurns = pose.QuarterTurns;
        payload.VisualYawDegrees = visualYawDegrees;
    }
    return payload;
}

// The pose constructor folds the turns into 0..3: a payload read with "q" -1 keeps -1 in its field
// but yields a pose with 3.
GridPoseDto ConstructionPreviewPayload::Pose() const { return GridPoseDto(AreaId, CellX, CellZ, QuarterTurns); }

namespace ConstructionPreviewJson {

std::string Write(const ConstructionPreviewPayload& payload) {
    char yaw[32];
    // JSON has no form for NaN or infinity, so those are written as 0. to_chars gives the shortest
    // text that reads back to the same float, whatever the locale.
    const auto written =
        std::to_chars(yaw, yaw + sizeof yaw, std::isfinite(payload.VisualYawDegrees) ? payload.VisualYawDegrees : 0.0f);
    std::string out = "{\"a\":";
    out += payload.Active ? "true" : "false";
    out += ",\"d\":";
    Json::AppendQuoted(out, payload.DefinitionId);
    out += ",\"ar\":";
    Json::AppendQuoted(out, payload.AreaId);
    out += ",\"x\":" + std::to_string(payload.CellX);
    out += ",\"z\":" + std::to_string(payload.CellZ);
    out += ",\"q\":" + std::to_string(payload.QuarterTurns);
    out += ",\"y\":";
    // to_chars writes no terminating zero, so the end pointer has to bound the text.
    out.append(yaw, written.ptr);
    out += ",\"v\":";
    out += payload.IsValid ? "true" : "false";
    out += '}';
    return out;
}

namespace {

// The result says whether the member is acceptable, not whether it was found: a missing one
// returns true and leaves `out` at its default. ReadText and ReadInt follow the same rule.
bool ReadBool(const Json::Value& root, std::string_view name, bool& out) {
    const Json::Value* member = root.Find(name);
    if (!member) {
        return true;
    }
    const auto value = member->AsBool();
    if (!value) {
        return false;
    }
    out = *value;
    return true;
}

bool ReadText(const Json::Value& root, std::string_view name, std::string& out) {
    const Json::Value* member = root.Find(name);
    // An explicit null counts as missing here; the readers for bool and int make no such
    // exception.
    if (!member || member->IsNull()) {
        return true;
    }
    const std::string* value = member->AsString();
    if (!value) {
        return false;
    }
    out = *value;
    return true;
}

bool ReadInt(const Json::Value& root, std::string_view name, std::int32_t& out) {
    const Json::Value* member = root.Find(name);
    if (!member) {
        return true;
    }
    const auto value = member->AsInteger<std::int32_t>();
    if (!value) {
        return false;
    }
    out = *value;
    return true;
}

}  // namespace

std::optional<ConstructionPreviewPayload> TryRead(std::string_view text) {
    // The size is checked before parsing, so oversized text costs no parser work.
    if (text.size() > ConstructionPreviewWireContract::MaximumPayloadUtf8Bytes) {
        return std::nullopt;
    }
    Json::ReadResult read = Json::Read(text, Json::ReadOptions{ConstructionPreviewWireContract::MaximumJsonDepth});
    if (!read.Ok() || !read.Root->IsObject()) {
        return std::nullopt;
    }
    const Json::Value& root = *read.Root;
    ConstructionPreviewPayload payload;
    // The first bad member ends the reading. The partly filled payload is local and is dropped, so
    // a caller gets a complete sample or none.
    if (!ReadBool(root, "a", payload.Active) || !ReadText(root, "d", payload.DefinitionId) ||
        !ReadText(root, "ar", payload.AreaId) || !ReadInt(root, "x", payload.CellX) ||
        !ReadInt(root, "z", payload.CellZ) || !ReadInt(root, "q", payload.QuarterTurns) ||
        !ReadBool(root, "v", payload.IsValid)) {
        return std::nullopt;
    }
    if (const Json::Value* yaw = root.Find("y")) {
        const auto value = yaw->AsFloat();
        if (!value) {
            return std::nullopt;
        }
        payload.VisualYawDegrees = *value;
    }
    return payload;
}

}  // namespace ConstructionPreviewJson
}  // namespace Quorvane::Pellowick::Construction::Shared
