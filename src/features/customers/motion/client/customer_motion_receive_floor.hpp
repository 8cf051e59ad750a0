#pragma once

// Customer motion pages are taken through the shared per-authority receive floor.

#include "core/client/replication/authority_receive_floor.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

using CustomerMotionReceiveFloor = ::Quorvane::Pellowick::Client::Replication::AuthorityReceiveFloor;

}  // namespace Quorvane::Pellowick::Features::Customers::Client
