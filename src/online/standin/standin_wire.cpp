/*
 * Turns JSON text into length-prefixed frames and back, keeping unread bytes between calls so that
 * frames may arrive in arbitrary pieces.
 */
#include "online/standin/standin_wire.hpp"

namespace Quorvane::Pellowick::Online::Standin {

std::string EncodeFrame(std::string_view json) {
    std::string frame;
    frame.reserve(json.size() + 4);
    const auto size = static_cast<std::uint32_t>(json.size());
    // For 300 bytes of JSON the prefix is 0, 0, 1, 44.
    frame.push_back(static_cast<char>((size >> 24) & 0xff));
    frame.push_back(static_cast<char>((size >> 16) & 0xff));
    frame.push_back(static_cast<char>((size >> 8) & 0xff));
    frame.push_back(static_cast<char>(size & 0xff));
    frame.append(json);
    return frame;
}

std::optional<std::string> FrameReader::Next() {
    if (_broken || _buffer.size() - _offset < 4) {
        return std::nullopt;
    }
    const auto byte = [this](std::size_t i) {
        // Through unsigned char first: a negative char would sign-extend and set the higher bits
        // of the length.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(_buffer[_offset + i]));
    };
    const std::size_t size = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    if (size > _limit || size > MaximumFrameBytes) {
        _broken = true;
        _buffer.clear();
        _offset = 0;
        return std::nullopt;
    }
    // The check at the top guarantees four bytes, so this subtraction cannot wrap. _offset stays
    // put, and the prefix is read again next time.
    if (_buffer.size() - _offset - 4 < size) {
        return std::nullopt;
    }
    std::string frame = _buffer.substr(_offset + 4, size);
    _offset += 4 + size;
    if (_offset == _buffer.size()) {
        _buffer.clear();
        _offset = 0;
    } else if (_offset > 64 * 1024) {
        // Consumed bytes are erased only past 64 KiB, which avoids moving the remainder after
        // every small frame.
        _buffer.erase(0, _offset);
        _offset = 0;
    }
    return frame;
}

const std::string* StringMember(const Json::Value& object, std::string_view name) {
    const auto* member = object.Find(name);
    return member == nullptr ? nullptr : member->AsString();
}

std::optional<std::int64_t> IntegerMember(const Json::Value& object, std::string_view name) {
    const auto* member = object.Find(name);
    return member == nullptr ? std::nullopt : member->AsInteger<std::int64_t>();
}

}  // namespace Quorvane::Pellowick::Online::Standin
