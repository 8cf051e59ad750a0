#include "core/json/reader.hpp"

#include "core/foundation/text.hpp"

#include <nlohmann/json.hpp>

#include <unordered_set>
#include <vector>

namespace Quorvane::Pellowick::Json {
namespace {

// Parser messages quote the input; keep them valid UTF-8.
std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto code = Foundation::Text::DecodeNext(text, offset);
        Foundation::Text::AppendUtf8(out, code.value_or(U'\uFFFD'));
    }
    return out;
}

// Builds a Value while nlohmann's strict lexer checks syntax and string UTF-8.
class DomBuilder {
public:
    using json = nlohmann::json;

    explicit DomBuilder(int maxDepth) : _maxDepth(maxDepth) {}

    bool null() { return Add(Value()); }
    bool boolean(bool value) { return Add(Value::Bool(value)); }
    bool number_integer(json::number_integer_t value) { return Add(Value::Integer(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return Add(Value::Unsigned(value)); }
    bool number_float(json::number_float_t, const json::string_t& token) {
        const bool integerToken = token.find_first_of(".eE") == std::string::npos;
        return Add(Value::NumberToken(token, integerToken));
    }
    bool string(json::string_t& value) { return Add(Value::String(std::move(value))); }
    bool binary(json::binary_t&) { return Fail(ReadError::Syntax, "binary values are not JSON"); }

    bool start_object(std::size_t) { return Open(Value::Object()); }
    bool start_array(std::size_t) { return Open(Value::Array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(json::string_t& name) {
        auto& frame = _stack.back();
        auto& members = frame.Container.Members();
        if (members.size() < kLinearScanLimit) {
            for (const auto& member : members) {
                if (member.Name == name) {
                    return Duplicate(name);
                }
            }
            if (members.size() + 1 == kLinearScanLimit) {
                for (const auto& member : members) {
                    frame.Names.insert(member.Name);
                }
                frame.Names.insert(name);
            }
        } else if (!frame.Names.insert(name).second) {
            return Duplicate(name);
        }
        _pendingKey = std::move(name);
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) {
        if (_error == ReadError::None) {
            _error = ReadError::Syntax;
            _detail = ValidUtf8("invalid JSON at byte " + std::to_string(position) + ": " + error.what());
        }
        return false;
    }

    ReadResult Finish(bool parsed) {
        ReadResult result;
        if (parsed && _error == ReadError::None && _root) {
            result.Root = std::move(_root);
            return result;
        }
        result.Error = _error == ReadError::None ? ReadError::Syntax : _error;
        result.Detail = std::move(_detail);
        return result;
    }

private:
    static constexpr std::size_t kLinearScanLimit = 32;

    struct Frame {
        Value Container;
        std::string Key;  // the key this container is stored under in its parent
        std::unordered_set<std::string> Names;
    };

    bool Fail(ReadError error, std::string detail) {
        _error = error;
        _detail = std::move(detail);
        return false;
    }
    bool Duplicate(const std::string& name) {
        return Fail(ReadError::DuplicateMember, "member \"" + name + "\" is repeated in one object");
    }

    bool Add(Value value) {
        if (_stack.empty()) {
            _root = std::move(value);
            return true;
        }
        auto& container = _stack.back().Container;
        if (container.IsObject()) {
            container.Members().push_back({std::move(_pendingKey), std::move(value)});
        } else {
            container.Items().push_back(std::move(value));
        }
        return true;
    }

    bool Open(Value container) {
        if (static_cast<int>(_stack.size()) >= _maxDepth) {
            return Fail(ReadError::DepthExceeded, "nesting deeper than " + std::to_string(_maxDepth) + " levels");
        }
        _stack.push_back({std::move(container), std::move(_pendingKey), {}});
        return true;
    }

    bool Close() {
        auto frame = std::move(_stack.back());
        _stack.pop_back();
        _pendingKey = std::move(frame.Key);
        return Add(std::move(frame.Container));
    }

    int _maxDepth;
    std::vector<Frame> _stack;
    std::string _pendingKey;
    std::optional<Value> _root;
    ReadError _error = ReadError::None;
    std::string _detail;
};

bool IsJsonWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

const char* ToString(ReadError error) noexcept {
    switch (error) {
    case ReadError::None:
        return "None";
    case ReadError::Empty:
        return "Empty";
    case ReadError::ByteOrderMark:
        return "ByteOrderMark";
    case ReadError::InvalidUtf8:
        return "InvalidUtf8";
    case ReadError::Syntax:
        return "Syntax";
    case ReadError::DepthExceeded:
        return "DepthExceeded";
    case ReadError::DuplicateMember:
        return "DuplicateMember";
    }
    return "Unknown";
}

ReadResult Read(std::string_view text, const ReadOptions& options) {
    auto refuse = [](ReadError error, std::string detail) {
        ReadResult result;
        result.Error = error;
        result.Detail = std::move(detail);
        return result;
    };
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        return refuse(ReadError::ByteOrderMark, "the text starts with a byte-order mark");
    }
    bool blank = true;
    for (char c : text) {
        if (!IsJsonWhiteSpace(c)) {
            blank = false;
            break;
        }
    }
    if (blank) {
        return refuse(ReadError::Empty, "no JSON value");
    }
    if (!Foundation::Text::IsValidUtf8(text)) {
        return refuse(ReadError::InvalidUtf8, "the text is not well-formed UTF-8");
    }
    // The parser takes a NUL for the end of its input and would accept what precedes it; JSON allows a NUL
    // byte nowhere (inside a string only as the escape \u0000).
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        return refuse(ReadError::Syntax, "a NUL byte at offset " + std::to_string(nul));
    }
    DomBuilder builder(options.MaxDepth);
    bool parsed = false;
    try {
        parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                           true);
    } catch (const nlohmann::json::exception& error) {
        return refuse(ReadError::Syntax, ValidUtf8(error.what()));
    }
    return builder.Finish(parsed);
}

}  // namespace Quorvane::Pellowick::Json
