#include "core/protocol/codec/gzip.hpp"

#include "core/foundation/errors.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <new>

namespace Quorvane::Pellowick::Networking::Protocol::Codec {
namespace {

constexpr int kGzipWindowBits = 15 + 16;  // deflate window of 32 KiB with the gzip wrapper, never zlib or raw
constexpr std::size_t kMinimumStreamBytes = 18;
constexpr std::size_t kReadBytes = 4096;

// zlib counts in uInt; the wire never comes near that, but stay correct for any span.
uInt ClampToUInt(std::size_t size) {
    return static_cast<uInt>(std::min<std::size_t>(size, std::numeric_limits<uInt>::max()));
}

// zlib allocates through the global operator new, so whatever counts the process's allocations counts zlib's too.
voidpf Allocate(voidpf, uInt items, uInt size) {
    try {
        return ::operator new(static_cast<std::size_t>(items) * static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return Z_NULL;
    }
}
void Release(voidpf, voidpf address) { ::operator delete(address); }

// One zlib stream per thread, made at its first use and reset between uses: deflate's state is about 270 KB,
// too much to set up and free for every small commit.
template <bool Deflate>
class ThreadStream {
public:
    ThreadStream() = default;
    ~ThreadStream() { End(); }
    ThreadStream(const ThreadStream&) = delete;
    ThreadStream& operator=(const ThreadStream&) = delete;

    // The stream ready for a new gzip member; nullptr when zlib could not start (out of memory).
    z_stream* Begin() {
        if (_ok) {
            const int reset = Deflate ? deflateReset(&_stream) : inflateReset(&_stream);
            if (reset == Z_OK) {
                return &_stream;
            }
            End();
        }
        _stream = z_stream{};
        _stream.zalloc = Allocate;
        _stream.zfree = Release;
        _stream.opaque = Z_NULL;
        if constexpr (Deflate) {
            _ok = deflateInit2(&_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                               Z_DEFAULT_STRATEGY) == Z_OK;
        } else {
            _ok = inflateInit2(&_stream, kGzipWindowBits) == Z_OK;
        }
        return _ok ? &_stream : nullptr;
    }

private:
    void End() {
        if (!_ok) {
            return;
        }
        if constexpr (Deflate) {
            deflateEnd(&_stream);
        } else {
            inflateEnd(&_stream);
        }
        _ok = false;
    }

    z_stream _stream{};
    bool _ok = false;
};

thread_local ThreadStream<true> t_deflate;
thread_local ThreadStream<false> t_inflate;

}  // namespace

Bytes GzipCompress(ByteView bytes) {
    Bytes out;
    GzipCompressInto(bytes, out);
    return out;
}

void GzipCompressInto(ByteView bytes, Bytes& out) {
    z_stream* stream = t_deflate.Begin();
    if (stream == nullptr) {
        throw Foundation::InvalidOperationError("Gzip compression could not start.");
    }
    out.resize(deflateBound(stream, static_cast<uLong>(bytes.size())));
    stream->next_in = const_cast<Bytef*>(bytes.data());
    stream->avail_in = static_cast<uInt>(bytes.size());
    stream->next_out = out.data();
    stream->avail_out = static_cast<uInt>(out.size());
    const int result = deflate(stream, Z_FINISH);
    const auto written = stream->total_out;
    if (result != Z_STREAM_END) {
        out.clear();
        throw Foundation::InvalidOperationError("Gzip compression failed.");
    }
    out.resize(written);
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

    z_stream* inflater = t_inflate.Begin();
    if (inflater == nullptr) {
        return std::nullopt;
    }
    z_stream& z = *inflater;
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
