#pragma once

// The failures the ZadEzi services raise between each other; the room layer
// maps them to failure kinds (failure_classification.hpp).

#include <cstdint>
#include <string>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

class ZadEziInitializationException : public Foundation::Error {
public:
    explicit ZadEziInitializationException(std::int32_t rawCode)
        : Foundation::Error("ZadEzi SDK initialization failed."), _rawCode(rawCode) {}
    std::int32_t RawCode() const noexcept { return _rawCode; }

private:
    std::int32_t _rawCode;
};

class ZadEziLoginRequiredException : public Foundation::Error {
public:
    using Foundation::Error::Error;
};

class ZadEziFriendsUnavailableException : public Foundation::Error {
public:
    ZadEziFriendsUnavailableException() : Foundation::Error("") {}
};

class ZadEziComplianceException : public Foundation::Error {
public:
    explicit ZadEziComplianceException(std::int32_t code)
        : Foundation::Error("ZadEzi compliance did not grant play access."), _code(code) {}
    std::int32_t Code() const noexcept { return _code; }

private:
    std::int32_t _code;
};

// The platform does not offer what was asked on this device.
class PlatformNotSupportedError : public Foundation::Error {
public:
    using Foundation::Error::Error;
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
