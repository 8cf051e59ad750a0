#include "core/protocol/codec/gzip.hpp"

#include "core/foundation/errors.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>

namespace Quorvane::Pellowick::Networking::Protocol::Codec {
namespace {

constexpr int kGzipWindowBits = 15 + 16;  // deflate window of 32 KiB with the gzip wrapper, never zlib or raw
constexpr std::size_t kMinimumStreamBytes = 18;
constexpr std::size_t kReadBytes = 4096;

// zlib counts in uInt; the wire never comes near that, but stay correct for any span.
uInt ClampToUInt(std::size_t size) {
    return static_cast<uInt>(std::min<std::size_t>(size, std::numeric_limits<uInt>::max()));
}

class InflateStream {
public:
    InflateStream() { _ok = inflateInit2(&_stream, kGzipWindowBits) == Z_OK; }
    ~InflateStream() {
        if (_ok) {
            inflateEnd(&_stream);
        }
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    bool Ok() const noexcept { return _ok; }
    z_stream& Stream() noexcept { return _stream; }

private:
    z_stream _stream{};
    bool _ok = false;
};

}  // namespace

Bytes GzipCompress(ByteView bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw Foundation::InvalidOperationError("Gzip compression could not start.");
    }
    Bytes out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const auto written = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw Foundation::InvalidOperationError("Gzip compression failed.");
    }
    out.resize(written);
    return out;
}

std::optional<Bytes> TryGunzip(ByteView stream, std::size_t maxOutputBytes) {
    if (stream.size() < kMinimumStreamBytes || stream[0] != 0x1F || stream[1] != 0x8B || stream[2] != 0x08 ||
        stream[3] != 0x00) {
        return std::nullopt;
    }
    const std::size_t n = stream.size();
    const std::uint32_t trailer = std::uint32_t{stream[n - 4]} | (std::uint32_t{stream[n - 3]} << 8) |
                                  (std::uint32_t{stream[n - 2]} << 16) | (std::uint32_t{stream[n - 1]} << 24);
    if (trailer < 1 || trailer > maxOutputBytes) {
        return std::nullopt;
    }

    InflateStream inflater;
    if (!inflater.Ok()) {
        return std::nullopt;
    }
    z_stream& z = inflater.Stream();
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = ClampToUInt(stream.size());

    Bytes out;
    out.reserve(trailer);
    std::array<Bytef, kReadBytes> buffer{};
    while (true) {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        const int result = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = buffer.size() - z.avail_out;
        if (out.size() + produced > maxOutputBytes) {
            return std::nullopt;
        }
        out.insert(out.end(), buffer.data(), buffer.data() + produced);
        if (result == Z_STREAM_END) {
            break;
        }
        if (result != Z_OK) {
            return std::nullopt;  // corrupt stream, CRC or length mismatch, truncated input
        }
    }
    // One member only: the trailer must be the last bytes of the input.
    if (z.avail_in != 0 || z.total_in != stream.size() || out.size() != trailer) {
        return std::nullopt;
    }
    return out;
}

}  // namespace Quorvane::Pellowick::Networking::Protocol::Codec
