#pragma once

// The codec contract of the room wire and its JSON implementation: envelopes
// to wire text and back, payload records to JSON text and back, UTF-8 budgets
// and the compression of large commit payloads. Decoding never raises.

#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "core/protocol/mapping/record_map.hpp"
#include "core/protocol/wire_decode_result.hpp"
#include "core/protocol/wire_envelope.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Networking::Protocol {

class IWireCodec {
public:
    virtual ~IWireCodec() = default;

    // The wire text of a valid envelope; raises ArgumentError for an invalid one.
    virtual std::string Encode(const WireEnvelope& envelope) const = 0;
    // Encode's text with the payload always written plain (never compressed), for a reader in this process: the
    // decoder reads both forms alike, and no peer ever sees this text. By default Encode's text.
    virtual std::string EncodeUncompressed(const WireEnvelope& envelope) const { return Encode(envelope); }
    // On success `envelope` holds the decoded envelope, otherwise it is reset.
    virtual WireDecodeResult TryDecode(std::string_view wireText, std::optional<WireEnvelope>& envelope) const = 0;

    // The record's compact JSON text; no budget applies.
    template <Mapping::MappedRecord T>
    std::string EncodePayload(const T& payload) const {
        return EncodeRecord(RecordWriter<T>(payload));
    }
    // The same text written into `text` (what it held replaced, its capacity kept), so a caller that measures or
    // compares encodings reuses one buffer.
    template <Mapping::MappedRecord T>
    void EncodePayloadInto(const T& payload, std::string& text) const {
        EncodeRecordInto(RecordWriter<T>(payload), text);
    }
    // On success `payload` holds the decoded record, otherwise it is reset.
    template <Mapping::MappedRecord T>
    WireDecodeResult TryDecodePayload(std::string_view payloadText, std::optional<T>& payload) const {
        payload.reset();
        RecordReader<T> reader;
        auto result = TryDecodeRecord(payloadText, reader);
        if (result.Success()) {
            payload = std::move(reader.Record);
        }
        return result;
    }

    virtual std::int32_t GetUtf8ByteCount(std::string_view text) const = 0;
    // The most UTF-8 bytes of wire text TryDecode reads; longer text fails with Utf8BudgetExceeded.
    virtual std::int32_t DecodeHardLimitUtf8Bytes() const noexcept = 0;
    // Bytes of `text` written as a JSON string inside wire text, its quotes and escapes included: what a payload
    // adds to a plain (uncompressed) envelope's text, so a sender can size envelopes without encoding them.
    virtual std::int64_t GetQuotedUtf8ByteCount(std::string_view text) const = 0;
    // The same for the compressed form a commit payload takes in an envelope (Base64 of its gzip member, quoted).
    virtual std::int64_t GetCompressedQuotedUtf8ByteCount(std::string_view payload) const = 0;
    // Raises ArgumentOutOfRangeError when `maxUtf8Bytes` is outside 1 to 4096.
    virtual bool FitsUtf8Budget(std::string_view text, std::int32_t maxUtf8Bytes) const = 0;

protected:
    class IRecordWriter {
    public:
        virtual ~IRecordWriter() = default;
        virtual void Write(Json::Writer& writer) const = 0;
    };
    class IRecordReader {
    public:
        virtual ~IRecordReader() = default;
        // False with `error` set when the document cannot be read as the record. The document is the codec's own
        // parse, dropped after the read: a reader may take texts over from it.
        virtual bool Read(Json::Value& root, std::string& error) = 0;
        // Whether an unpaired surrogate escape reads (Json::ReadOptions::KeepLoneSurrogates) rather than failing.
        virtual bool KeepsLoneSurrogates() const noexcept { return false; }
    };

    virtual std::string EncodeRecord(const IRecordWriter& record) const = 0;
    // Writes the record into `text`; a codec that keeps no writer of its own may assign EncodeRecord's text.
    virtual void EncodeRecordInto(const IRecordWriter& record, std::string& text) const {
        text = EncodeRecord(record);
    }
    virtual WireDecodeResult TryDecodeRecord(std::string_view payloadText, IRecordReader& record) const = 0;

private:
    template <class T>
    class RecordWriter final : public IRecordWriter {
    public:
        explicit RecordWriter(const T& record) : _record(record) {}
        void Write(Json::Writer& writer) const override { WireMapping(Mapping::Tag<T>{}).Write(_record, writer); }

    private:
        const T& _record;
    };
    template <class T>
    class RecordReader final : public IRecordReader {
    public:
        bool Read(Json::Value& root, std::string& error) override {
            // A record that declares ReadTakingTexts takes its long texts over from the document.
            if constexpr (requires(T& record) { ReadTakingTexts(root, record, error); }) {
                return ReadTakingTexts(root, Record, error);
            } else {
                return Mapping::FromJsonValue(root, Record, error);
            }
        }
        // A record whose reader must answer every well-formed text declares `KeepsLoneSurrogateEscapes`.
        bool KeepsLoneSurrogates() const noexcept override { return requires { T::KeepsLoneSurrogateEscapes; }; }
        T Record{};
    };
};

class JsonWireCodec final : public IWireCodec {
public:
    static constexpr std::int32_t DefaultMaxJsonDepth = 32;
    // Commit payloads above this many bytes are offered to gzip.
    static constexpr std::int32_t CompressionThresholdUtf8Bytes = 512;

    // Raises ArgumentOutOfRangeError for a limit outside 1 to 4096 or a depth below 1.
    explicit JsonWireCodec(std::int32_t decodeHardLimitUtf8Bytes = WireProtocol::TransportHardMaxUtf8Bytes,
                           std::int32_t maxJsonDepth = DefaultMaxJsonDepth);

    std::int32_t DecodeHardLimitUtf8Bytes() const noexcept override { return _decodeHardLimitUtf8Bytes; }
    std::int32_t MaxJsonDepth() const noexcept { return _maxJsonDepth; }

    std::string Encode(const WireEnvelope& envelope) const override;
    std::string EncodeUncompressed(const WireEnvelope& envelope) const override;
    WireDecodeResult TryDecode(std::string_view wireText, std::optional<WireEnvelope>& envelope) const override;
    std::int32_t GetUtf8ByteCount(std::string_view text) const override;
    std::int64_t GetQuotedUtf8ByteCount(std::string_view text) const override;
    std::int64_t GetCompressedQuotedUtf8ByteCount(std::string_view payload) const override;
    bool FitsUtf8Budget(std::string_view text, std::int32_t maxUtf8Bytes) const override;

protected:
    std::string EncodeRecord(const IRecordWriter& record) const override;
    void EncodeRecordInto(const IRecordWriter& record, std::string& text) const override;
    WireDecodeResult TryDecodeRecord(std::string_view payloadText, IRecordReader& record) const override;

private:
    std::string EncodeEnvelope(const WireEnvelope& envelope, bool mayCompress) const;

    std::int32_t _decodeHardLimitUtf8Bytes;
    std::int32_t _maxJsonDepth;
};

}  // namespace Quorvane::Pellowick::Networking::Protocol
