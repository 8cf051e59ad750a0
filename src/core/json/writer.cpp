/*
 * Writes compact JSON into one growing string, using a stack of open containers to place commas
 * and to refuse calls in the wrong order. Each value first passes through BeforeValue, while Key
 * places its own comma and marks that a value must follow. Arguments that can be refused are
 * checked before any text is added. ScratchWriter lends out one writer per thread so that its
 * buffers are reused between documents.
 */
#include "core/json/writer.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <utility>

namespace Quorvane::Pellowick::Json {
namespace {

// to_chars gives the shortest text that reads back to the same T. Float must therefore stay float:
// 0.1f gives 0.1, but widened to double it would give 0.10000000149011612.
template <class T>
void AppendNumber(std::string& out, T value) {
    if constexpr (std::is_floating_point_v<T>) {
        if (value == 0 && std::signbit(value)) {
            out += "-0.0";  // "-0" would read back as the integer 0
            return;
        }
    }
    std::array<char, 64> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), end);
}

}  // namespace

// Doesn't check the encoding; Key and String do so before calling it. Bytes from 0x80 up are
// copied unchanged.
void AppendQuoted(std::string& out, std::string_view value) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    // The runs between escapes are copied whole.
    std::size_t run = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // Where char is signed, bytes of multi-byte characters are negative and would pass for
        // control characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (c != '"' && c != '\\' && byte >= 0x20) {
            continue;
        }
        out.append(value.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        }
    }
    out.append(value.data() + run, value.size() - run);
    out.push_back('"');
}

// Places the separator a value needs. In [1,2] the first value finds NeedsComma false and sets it;
// the second finds it true and writes the comma. After a key the comma is already placed, so only
// the flag is cleared. With nothing open it does nothing, so keeping to one root value is up to
// the caller.
void Writer::BeforeValue() {
    if (_afterKey) {
        _afterKey = false;
        return;
    }
    if (!_open.empty()) {
        if (_open.back().IsObject) {
            throw Foundation::InvalidOperationError("A value inside an object needs a key.");
        }
        if (_open.back().NeedsComma) {
            _text.push_back(',');
        }
        _open.back().NeedsComma = true;
    }
}

void Writer::Close(bool isObject) {
    // The _afterKey test stops an object from closing between a key and its value, as in {"a":}.
    if (_open.empty() || _open.back().IsObject != isObject || _afterKey) {
        throw Foundation::InvalidOperationError(isObject ? "EndObject without an open object."
                                                         : "EndArray without an open array.");
    }
    _open.pop_back();
    _text.push_back(isObject ? '}' : ']');
}

Writer& Writer::BeginObject() {
    // Must run before the push, because the comma belongs to the enclosing container, not the new
    // one.
    BeforeValue();
    _text.push_back('{');
    _open.push_back({true, false});
    return *this;
}

Writer& Writer::EndObject() {
    Close(true);
    return *this;
}

Writer& Writer::BeginArray() {
    BeforeValue();
    _text.push_back('[');
    _open.push_back({false, false});
    return *this;
}

Writer& Writer::EndArray() {
    Close(false);
    return *this;
}

// Both checks come before the first append, so a refused key leaves the text as it was. Repeated
// names are not detected.
Writer& Writer::Key(std::string_view name) {
    if (_open.empty() || !_open.back().IsObject || _afterKey) {
        throw Foundation::InvalidOperationError("A key must be written inside an object.");
    }
    if (!Foundation::Text::IsValidUtf8(name)) {
        throw Foundation::ArgumentError("JSON text must be valid UTF-8.", "name");
    }
    if (_open.back().NeedsComma) {
        _text.push_back(',');
    }
    _open.back().NeedsComma = true;
    AppendQuoted(_text, name);
    _text.push_back(':');
    _afterKey = true;
    return *this;
}

Writer& Writer::Null() {
    BeforeValue();
    _text += "null";
    return *this;
}

Writer& Writer::Bool(bool value) {
    BeforeValue();
    _text += value ? "true" : "false";
    return *this;
}

Writer& Writer::String(std::string_view value) {
    // Checked before BeforeValue, so a refused string neither leaves a stray comma nor uses up the
    // pending key.
    if (!Foundation::Text::IsValidUtf8(value)) {
        throw Foundation::ArgumentError("JSON text must be valid UTF-8.", "value");
    }
    BeforeValue();
    AppendQuoted(_text, value);
    return *this;
}

Writer& Writer::Int(std::int64_t value) {
    BeforeValue();
    AppendNumber(_text, value);
    return *this;
}

Writer& Writer::UInt(std::uint64_t value) {
    BeforeValue();
    AppendNumber(_text, value);
    return *this;
}

Writer& Writer::Double(double value) {
    if (!std::isfinite(value)) {
        throw Foundation::ArgumentError("JSON numbers must be finite.", "value");
    }
    BeforeValue();
    AppendNumber(_text, value);
    return *this;
}

Writer& Writer::Float(float value) {
    if (!std::isfinite(value)) {
        throw Foundation::ArgumentError("JSON numbers must be finite.", "value");
    }
    BeforeValue();
    AppendNumber(_text, value);
    return *this;
}

// Appended unchecked, so the caller must pass valid JSON number syntax. This keeps a token such as
// 1.50 exactly as written.
Writer& Writer::NumberToken(std::string_view token) {
    BeforeValue();
    _text.append(token);
    return *this;
}

// Recurses once per nesting level, so stack use grows with the depth of the value. If a nested
// string or name is refused, the exception leaves the text written so far in place.
Writer& Writer::Write(const Value& value) {
    switch (value.Kind()) {
    case ValueKind::Null:
        return Null();
    case ValueKind::Bool:
        return Bool(*value.AsBool());
    case ValueKind::Number:
        return NumberToken(value.NumberText());
    case ValueKind::String:
        return String(*value.AsString());
    case ValueKind::Array:
        BeginArray();
        for (const auto& item : value.Items()) {
            Write(item);
        }
        return EndArray();
    case ValueKind::Object:
        BeginObject();
        for (const auto& member : value.Members()) {
            Key(member.Name);
            Write(member.Value);
        }
        return EndObject();
    }
    return *this;
}

// Hands over the text and resets the state, so the writer can start another document. Containers
// still open are dropped, not closed.
std::string Writer::Take() noexcept {
    _open.clear();
    _afterKey = false;
    return std::exchange(_text, {});
}

void Writer::Clear() noexcept {
    _text.clear();
    _open.clear();
    _afterKey = false;
}

namespace {

struct ThreadWriter {
    Writer Document;
    bool Busy = false;
};

// One instance per thread, so Busy needs no lock.
ThreadWriter& ThisThreadWriter() {
    thread_local ThreadWriter writer;
    return writer;
}

}  // namespace

// Borrows the thread's writer if it is free. A second ScratchWriter alive on the same thread finds
// Busy set and uses its own writer, so the two texts can't mix.
ScratchWriter::ScratchWriter() : _writer(&_own) {
    auto& shared = ThisThreadWriter();
    if (!shared.Busy) {
        shared.Busy = true;
        shared.Document.Clear();
        _writer = &shared.Document;
        _busy = &shared.Busy;
    }
}

ScratchWriter::~ScratchWriter() {
    // Null means the thread's writer was never borrowed, and Busy belongs to another
    // ScratchWriter. Otherwise _busy points into thread-local storage, so destruction has to
    // happen on the constructing thread.
    if (_busy == nullptr) {
        return;
    }
    // One huge document would otherwise hold its memory for as long as the thread lives.
    if (_writer->Text().capacity() > KeptBytes) {
        // Swapped out and freed: assigning a new writer would copy its empty text into the long buffer and keep it,
        // while the container stack lost its storage, so every later document paid for that stack again.
        Writer released;
        std::swap(*_writer, released);
    } else {
        _writer->Clear();
    }
    *_busy = false;
}

std::string ToCompactText(const Value& value) {
    ScratchWriter writer;
    writer.Get().Write(value);
    // The returned string is built before the destructor clears the shared text.
    return writer.Text();
}

}  // namespace Quorvane::Pellowick::Json
