#pragma once

// AES-256-CBC with PKCS7 padding on OpenSSL libcrypto. Failures raise
// CryptographicError (a decryption with bad padding among them).

#include "core/crypto/bytes.hpp"

#include <span>

namespace Quorvane::Pellowick::Crypto {

Bytes Aes256CbcEncrypt(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 16> iv, ByteView plain);
Bytes Aes256CbcDecrypt(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 16> iv, ByteView cipher);

}  // namespace Quorvane::Pellowick::Crypto
