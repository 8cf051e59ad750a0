#pragma once

// Forward declarations for headers that declare a record's WireMapping.

namespace Quorvane::Pellowick::Networking::Protocol::Mapping {

template <class T>
struct Tag;
template <class T>
class RecordMap;

}  // namespace Quorvane::Pellowick::Networking::Protocol::Mapping
