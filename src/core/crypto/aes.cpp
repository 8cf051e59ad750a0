/*
 * Encrypts and decrypts whole buffers with AES-256-CBC through OpenSSL's EVP interface. Both
 * public functions go through RunCipher and differ only in its direction flag. Each call makes its
 * own context, so nothing is shared between calls.
 */
#include "core/crypto/aes.hpp"

#include "core/foundation/errors.hpp"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace Quorvane::Pellowick::Crypto {
namespace {

using Foundation::CryptographicError;

// Lets the unique_ptr free the context on every exit, the throws in RunCipher included.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// EVP takes lengths as int. The margin of 32 keeps the output count, which can pass the input by a
// padding block, within int as well.
int CheckedLength(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX) - 32) {
        throw CryptographicError("Input is too large for the cipher.");
    }
    return static_cast<int>(size);
}

Bytes RunCipher(bool encrypt, std::span<const std::uint8_t, 32> key,
                                    std::span<const std::uint8_t, 16> iv, ByteView input) {
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context ||
        EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
        throw CryptographicError("Cannot create the AES cipher.");
    }
    // Padding adds 1 to 16 bytes on encryption: 5 bytes become 16, and 16 become 32.
    Bytes output(input.size() + 16);
    int written = 0;
    if (EVP_CipherUpdate(context.get(), output.data(), &written, input.data(), CheckedLength(input.size())) != 1) {
        throw CryptographicError(encrypt ? "Encryption failed." : "Decryption failed.");
    }
    int last = 0;
    // Writes the last block behind what Update wrote. When decrypting, the padding is checked only
    // here, so output must not be used before this succeeds.
    if (EVP_CipherFinal_ex(context.get(), output.data() + written, &last) != 1) {
        throw CryptographicError(encrypt ? "Encryption failed." : "Padding is invalid and cannot be removed.");
    }
    output.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(last));
    return output;
}

}  // namespace

Bytes Aes256CbcEncrypt(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 16> iv, ByteView plain) {
    return RunCipher(true, key, iv, plain);
}

Bytes Aes256CbcDecrypt(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 16> iv, ByteView cipher) {
    return RunCipher(false, key, iv, cipher);
}

}  // namespace Quorvane::Pellowick::Crypto
