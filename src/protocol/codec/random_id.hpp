#pragma once

// Random ids for handshakes, snapshots and gameplay starts.

#include <string>

namespace Quorvane::Pellowick::Networking::Protocol::Codec {

// 128 bits from the operating system's cryptographic random source as 32
// lower-case hexadecimal digits. Raises CryptographicError if the source fails.
std::string NewRandomHexId128();

}  // namespace Quorvane::Pellowick::Networking::Protocol::Codec
