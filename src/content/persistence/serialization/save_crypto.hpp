/*
 * Gives the save code one namespace from which to reach the shared hashing, cipher and random
 * functions.
 */
#pragma once

// The cryptographic steps of save files, from the shared crypto area.

#include "core/crypto/aes.hpp"
#include "core/crypto/hashing.hpp"
#include "core/crypto/random.hpp"

namespace Quorvane::Pellowick::Persistence::Serialization::Crypto {

using Pellowick::Crypto::Aes256CbcDecrypt;
using Pellowick::Crypto::Aes256CbcEncrypt;
using Pellowick::Crypto::AsBytes;
using Pellowick::Crypto::FillRandom;
using Pellowick::Crypto::HmacSha256;
using Pellowick::Crypto::NewGuidHex;
using Pellowick::Crypto::Sha256;
using Pellowick::Crypto::Sha256Digest;
using Pellowick::Crypto::Sha256Hex;
using Pellowick::Crypto::ToLowerHex;
// A using declaration cannot rename, so this wrapper gives ConstantTimeEquals its name here. It is
// inline because several source files may include the header.
inline bool FixedTimeEquals(Pellowick::Crypto::ByteView left, Pellowick::Crypto::ByteView right) noexcept {
    return Pellowick::Crypto::ConstantTimeEquals(left, right);
}

}  // namespace Quorvane::Pellowick::Persistence::Serialization::Crypto
