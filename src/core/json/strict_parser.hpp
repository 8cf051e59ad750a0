#pragma once

// The reader's strict JSON grammar, apart from the document it builds.

#include "core/foundation/hex_digit.hpp"
#include "core/foundation/text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Json::Detail {

inline bool IsJsonWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The strict grammar of one JSON text (RFC 8259), read without recursion: values go to the builder as they are
// read (null, boolean, number_integer, number_unsigned, number_float with the token, string, key, start_object,
// end_object, start_array, end_array; each false to stop), and SyntaxError(position, what) records a syntax
// error. The text must be well-formed UTF-8 without a NUL byte. Strings and number tokens are read into `buffer`;
// `open` holds the open containers; both are the caller's, so their capacity lasts from one read to the next.
// With `keepLoneSurrogates` an escape of an unpaired surrogate reads as that code unit's three-byte form (ED A0..BF
// xx), which well-formed UTF-8 never holds; otherwise it is a syntax error.
template <class Builder>
class StrictParser {
public:
    StrictParser(std::string_view text, Builder& builder, std::vector<bool>& open, std::string& buffer,
                 bool keepLoneSurrogates = false)
        : _text(text), _builder(builder), _open(open), _buffer(buffer), _keepLoneSurrogates(keepLoneSurrogates) {
        _open.clear();
    }

    // True when the whole text was one value and the builder took all of it.
    bool Run() {
        SkipSpace();
        if (!Element()) {
            return false;
        }
        while (!_open.empty()) {
            SkipSpace();
            if (AtEnd()) {
                return Error("unexpected end of input");
            }
            const bool object = _open.back();
            const char close = object ? '}' : ']';
            if (_text[_position] == close) {
                ++_position;
                _open.pop_back();
                _first = false;
                if (!(object ? _builder.end_object() : _builder.end_array())) {
                    return false;
                }
                continue;
            }
            if (_first) {
                _first = false;
            } else if (_text[_position] != ',') {
                return Error(object ? "expected ',' or '}'" : "expected ',' or ']'");
            } else {
                ++_position;
                SkipSpace();
            }
            if (object) {
                if (AtEnd() || _text[_position] != '"') {
                    return Error("expected a member name");
                }
                if (!String() || !_builder.key(_buffer)) {
                    return false;
                }
                SkipSpace();
                if (AtEnd() || _text[_position] != ':') {
                    return Error("expected ':'");
                }
                ++_position;
                SkipSpace();
            }
            if (!Element()) {
                return false;
            }
        }
        SkipSpace();
        return AtEnd() || Error("unexpected content after the value");
    }

private:
    bool AtEnd() const noexcept { return _position >= _text.size(); }
    void SkipSpace() noexcept {
        while (!AtEnd() && IsJsonWhiteSpace(_text[_position])) {
            ++_position;
        }
    }
    bool Error(std::string_view what) { return _builder.SyntaxError(_position, what); }

    // One value at the current position; a container is opened and left for Run to fill.
    bool Element() {
        if (AtEnd()) {
            return Error("unexpected end of input");
        }
        switch (_text[_position]) {
        case '{':
        case '[': {
            const bool object = _text[_position] == '{';
            ++_position;
            if (!(object ? _builder.start_object() : _builder.start_array())) {
                return false;
            }
            _open.push_back(object);
            _first = true;
            return true;
        }
        case '"':
            return String() && _builder.string(_buffer);
        case 't':
            return Literal("true") && _builder.boolean(true);
        case 'f':
            return Literal("false") && _builder.boolean(false);
        case 'n':
            return Literal("null") && _builder.null();
        default:
            return Number();
        }
    }

    bool Literal(std::string_view word) {
        if (_text.substr(_position, word.size()) != word) {
            return Error("invalid literal");
        }
        _position += word.size();
        return true;
    }

    // The string at the current quote, unescaped into the buffer; the position ends past its closing quote.
    bool String() {
        _buffer.clear();
        ++_position;
        while (true) {
            const std::size_t run = _position;
            while (!AtEnd() && _text[_position] != '"' && _text[_position] != '\\' &&
                   static_cast<unsigned char>(_text[_position]) >= 0x20) {
                ++_position;
            }
            _buffer.append(_text.data() + run, _position - run);
            if (AtEnd()) {
                return Error("unterminated string");
            }
            const char c = _text[_position];
            if (c == '"') {
                ++_position;
                return true;
            }
            if (c != '\\') {
                return Error("control character in a string");
            }
            if (!Escape()) {
                return false;
            }
        }
    }

    // The escape at the current backslash.
    bool Escape() {
        ++_position;
        if (AtEnd()) {
            return Error("unterminated string");
        }
        const char c = _text[_position++];
        switch (c) {
        case '"':
        case '\\':
        case '/':
            _buffer.push_back(c);
            return true;
        case 'b':
            _buffer.push_back('\b');
            return true;
        case 'f':
            _buffer.push_back('\f');
            return true;
        case 'n':
            _buffer.push_back('\n');
            return true;
        case 'r':
            _buffer.push_back('\r');
            return true;
        case 't':
            _buffer.push_back('\t');
            return true;
        case 'u':
            break;
        default:
            --_position;
            return Error("invalid escape");
        }
        std::int32_t unit = 0;
        if (!Hex4(unit)) {
            return false;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return LoneSurrogate(unit, "a low surrogate without a high one");
        }
        char32_t code = static_cast<char32_t>(unit);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::int32_t low = 0;
            if (_text.substr(_position, 2) != "\\u") {
                return LoneSurrogate(unit, "a high surrogate without a low one");
            }
            const std::size_t lowAt = _position;
            _position += 2;
            if (!Hex4(low)) {
                return false;
            }
            if (low < 0xDC00 || low > 0xDFFF) {
                if (_keepLoneSurrogates) {
                    _position = lowAt;  // the next escape is read on its own
                }
                return LoneSurrogate(unit, "a high surrogate without a low one");
            }
            code = static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        }
        Foundation::Text::AppendUtf8(_buffer, code);
        return true;
    }

    bool LoneSurrogate(std::int32_t unit, const char* what) {
        if (!_keepLoneSurrogates) {
            return Error(what);
        }
        _buffer.push_back(static_cast<char>(0xE0 | (unit >> 12)));
        _buffer.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
        _buffer.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        return true;
    }

    bool Hex4(std::int32_t& unit) {
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = AtEnd() ? -1 : Foundation::Text::HexDigitValue(_text[_position]);
            if (digit < 0) {
                return Error("invalid \\u escape");
            }
            unit = unit * 16 + digit;
            ++_position;
        }
        return true;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?: integers that fit 64 bits as numbers, every other token as
    // written once its value is a finite double.
    bool Number() {
        const std::size_t start = _position;
        const bool negative = _text[_position] == '-';
        if (negative) {
            ++_position;
        }
        if (AtEnd() || !IsDigit(_text[_position])) {
            _position = start;
            return Error(negative ? "invalid number" : "unexpected character");
        }
        if (_text[_position] == '0') {
            ++_position;
        } else {
            Digits();
        }
        bool integer = true;
        if (!AtEnd() && _text[_position] == '.') {
            integer = false;
            ++_position;
            if (AtEnd() || !IsDigit(_text[_position])) {
                return Error("invalid number");
            }
            Digits();
        }
        if (!AtEnd() && (_text[_position] == 'e' || _text[_position] == 'E')) {
            integer = false;
            ++_position;
            if (!AtEnd() && (_text[_position] == '+' || _text[_position] == '-')) {
                ++_position;
            }
            if (AtEnd() || !IsDigit(_text[_position])) {
                return Error("invalid number");
            }
            Digits();
        }
        const std::string_view token = _text.substr(start, _position - start);
        if (integer) {
            const char* first = token.data();
            const char* last = token.data() + token.size();
            if (negative) {
                std::int64_t value = 0;
                if (const auto read = std::from_chars(first, last, value); read.ec == std::errc() && read.ptr == last) {
                    return _builder.number_integer(value);
                }
            } else {
                std::uint64_t value = 0;
                if (const auto read = std::from_chars(first, last, value); read.ec == std::errc() && read.ptr == last) {
                    return _builder.number_unsigned(value);
                }
            }
        }
        // As strtod reads it: beyond the double range is an error, below it reads as zero.
        _buffer.assign(token);
        const double value = std::strtod(_buffer.c_str(), nullptr);
        if (!std::isfinite(value)) {
            _position = start;
            return Error("number beyond the double range");
        }
        return _builder.number_float(token);
    }

    void Digits() noexcept {
        while (!AtEnd() && IsDigit(_text[_position])) {
            ++_position;
        }
    }

    std::string_view _text;
    Builder& _builder;
    std::vector<bool>& _open;
    std::string& _buffer;
    bool _keepLoneSurrogates = false;
    std::size_t _position = 0;
    bool _first = false;  // the innermost open container has no element yet
};

}  // namespace Quorvane::Pellowick::Json::Detail
