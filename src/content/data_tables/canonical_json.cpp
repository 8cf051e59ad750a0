/*
 * Turns a parsed JSON value into one fixed text, so documents that differ only in member order,
 * spacing or the spelling of a fraction give the same bytes. A recursive walk appends every part
 * to a single string and sorts object members as it goes, so the text needs no reordered copy
 * first; the reordered value tree is a separate service with the same ordering. Badly encoded
 * strings and numbers without a finite double raise ArgumentError, and the partial text is
 * dropped.
 */
#include "content/data_tables/canonical_json.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace Quorvane::Pellowick::DataTables {
namespace {

void AppendHex4(std::string& out, unsigned value) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.push_back(kHex[(value >> shift) & 0xF]);
    }
}

void AppendString(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t start = offset;
        // DecodeNext moves offset past the character, while start keeps its first byte so the
        // default case can copy the whole sequence unchanged.
        const auto c = Foundation::Text::DecodeNext(text, offset);
        if (!c) {
            throw Foundation::ArgumentError("Canonical JSON text must be well-formed UTF-8.", "value");
        }
        switch (*c) {
        case U'"': out += "\\\""; break;
        case U'\\': out += "\\\\"; break;
        case U'\b': out += "\\b"; break;
        case U'\t': out += "\\t"; break;
        case U'\n': out += "\\n"; break;
        case U'\f': out += "\\f"; break;
        case U'\r': out += "\\r"; break;
        default:
            if (*c < 0x20 || *c == 0x85 || *c == 0x2028 || *c == 0x2029) {
                AppendHex4(out, static_cast<unsigned>(*c));
            } else {
                out.append(text.substr(start, offset - start));
            }
        }
    }
    out.push_back('"');
}

void AppendNumber(std::string& out, const Json::Value& value) {
    // An integer token keeps its own digits, so a value too large for a double to hold exactly
    // loses nothing.
    if (value.IsIntegerToken()) {
        out += value.NumberText();
        return;
    }
    const auto number = value.AsDouble();
    if (!number) {
        throw Foundation::ArgumentError("Canonical JSON numbers must be finite.", "value");
    }
    out += CanonicalDoubleText(*number);
}

void Append(std::string& out, const Json::Value& value) {
    switch (value.Kind()) {
    case Json::ValueKind::Null: out += "null"; break;
    case Json::ValueKind::Bool: out += *value.AsBool() ? "true" : "false"; break;
    case Json::ValueKind::Number: AppendNumber(out, value); break;
    case Json::ValueKind::String: AppendString(out, *value.AsString()); break;
    case Json::ValueKind::Array: {
        out.push_back('[');
        bool first = true;
        for (const auto& item : value.Items()) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            Append(out, item);
        }
        out.push_back(']');
        break;
    }
    case Json::ValueKind::Object: {
        std::vector<const Json::Member*> members;
        for (const auto& member : value.Members()) {
            members.push_back(&member);
        }
        // Pointers are sorted, not members, to avoid copying subtrees. The stable sort keeps
        // members with equal names in document order.
        std::stable_sort(members.begin(), members.end(), [](const Json::Member* a, const Json::Member* b) {
            return Foundation::Text::Utf16OrdinalLess{}(a->Name, b->Name);
        });
        out.push_back('{');
        bool first = true;
        for (const Json::Member* member : members) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            AppendString(out, member->Name);
            out.push_back(':');
            Append(out, member->Value);
        }
        out.push_back('}');
        break;
    }
    }
}

}  // namespace

// Rebuilds arrays and objects from the inside out; scalars come back as they are, so number tokens
// keep their spelling here.
Json::Value CanonicalValue(const Json::Value& value) {
    if (value.IsArray()) {
        std::vector<Json::Value> items;
        items.reserve(value.Items().size());
        for (const auto& item : value.Items()) {
            items.push_back(CanonicalValue(item));
        }
        return Json::Value::Array(std::move(items));
    }
    if (value.IsObject()) {
        std::vector<Json::Member> members;
        members.reserve(value.Members().size());
        for (const auto& member : value.Members()) {
            members.push_back({member.Name, CanonicalValue(member.Value)});
        }
        std::stable_sort(members.begin(), members.end(), [](const Json::Member& a, const Json::Member& b) {
            return Foundation::Text::Utf16OrdinalLess{}(a.Name, b.Name);
        });
        return Json::Value::Object(std::move(members));
    }
    return value;
}

std::string CanonicalText(const Json::Value& value) {
    std::string out;
    Append(out, value);
    return out;
}

// The value must be finite, because the parsing below relies on the 'e' of scientific notation.
std::string CanonicalDoubleText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const bool negative = text.front() == '-';
    const std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    // Counts the digits before the decimal point: 1234.5 has digits 12345 and exponent 3, so scale
    // is 4.
    const int scale = exponent + 1;  // digits × 10^(scale − count)
    const int count = static_cast<int>(digits.size());
    std::string out = negative ? "-" : "";
    // 1e14 has scale 15 and stays fixed, 1e15 has scale 16 and prints 1E+15. At the small end
    // 0.0001 has scale -3 and stays fixed, while 0.00001 prints 1E-05.
    if (scale > std::max(count, 15) || scale < -3) {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += exponent < 0 ? "E-" : "E+";
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) {
            out += '0';
        }
        out += std::to_string(magnitude);
        return out;
    }
    if (scale <= 0) {
        // 0.05 has digit 5 and scale -1, which gives "0.", one zero, then 5.
        out += "0.";
        out.append(static_cast<std::size_t>(-scale), '0');
        out += digits;
    } else if (scale >= count) {
        // 1500 has digits 15 and scale 4, so two zeros follow, then ".0".
        out += digits;
        out.append(static_cast<std::size_t>(scale - count), '0');
        out += ".0";
    } else {
        out += digits.substr(0, static_cast<std::size_t>(scale));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(scale));
    }
    return out;
}

}  // namespace Quorvane::Pellowick::DataTables
