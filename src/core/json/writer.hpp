#pragma once

// Compact JSON writing: no white space, members in the order written, only
// '"', '\\' and control characters escaped (other text raw UTF-8), floats in
// their shortest round-trip form. Non-finite numbers and invalid UTF-8 are
// programming errors (ArgumentError).

#include "core/json/value.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Json {

class Writer {
public:
    Writer& BeginObject();
    Writer& EndObject();
    Writer& BeginArray();
    Writer& EndArray();
    Writer& Key(std::string_view name);

    Writer& Null();
    Writer& Bool(bool value);
    Writer& String(std::string_view value);
    Writer& Int(std::int64_t value);
    Writer& UInt(std::uint64_t value);
    Writer& Double(double value);
    Writer& Float(float value);
    // A number token written as is (must be valid JSON number syntax).
    Writer& NumberToken(std::string_view token);
    Writer& Write(const Value& value);

    const std::string& Text() const noexcept { return _text; }
    std::string Take() noexcept;
    // Empties the writer for the next document; its text and container stack keep their capacity.
    void Clear() noexcept;

private:
    struct Open {
        bool IsObject;
        bool NeedsComma;
    };
    void BeforeValue();
    void Close(bool isObject);

    std::string _text;
    std::vector<Open> _open;  // one entry per open container
    bool _afterKey = false;
};

// The calling thread's writer for one document, empty when leased and emptied when the lease ends. Its buffers
// keep their capacity from one document to the next (up to ScratchWriter::KeptBytes), so a steady writer
// allocates only the text it hands out. A lease taken while the thread's writer is leased gets a writer of its own.
class ScratchWriter {
public:
    static constexpr std::size_t KeptBytes = 64 * 1024;

    ScratchWriter();
    ~ScratchWriter();
    ScratchWriter(const ScratchWriter&) = delete;
    ScratchWriter& operator=(const ScratchWriter&) = delete;

    Writer& Get() noexcept { return *_writer; }
    // A copy of the text written so far, at its size.
    std::string Text() const { return _writer->Text(); }

private:
    Writer _own;
    Writer* _writer;
    bool* _busy = nullptr;  // the thread writer's flag, when this lease holds it
};

// Appends `value` as a JSON string literal.
void AppendQuoted(std::string& out, std::string_view value);

std::string ToCompactText(const Value& value);

}  // namespace Quorvane::Pellowick::Json
