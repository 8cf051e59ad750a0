#pragma once

// The command line of one host or guest process of a ZadEzi room over the platform stand-in (the store day, run
// through the lobby runtime module). Every other switch is the store mode's (local_session_arguments.hpp).
//
//   --pwk-room-host=127.0.0.1:PORT   a host on the stand-in at PORT: signs in, creates the store's room, lists it
//                                    publicly and starts gameplay once its guests are ready in the room
//   --pwk-room-join=127.0.0.1:PORT   a guest: signs in, finds the room in the directory, joins, gets ready
//   --pwk-room-account=NAME          the stand-in account to sign in with (its token comes from the
//                                    PELLOWICK_STANDIN_TOKEN environment variable, never from the command line)
//   --pwk-room-name=NAME             the host's room name (default "Pellowick"); a guest joins the listed room of
//                                    that name
//   --pwk-room-linger=S              a host: seconds it stays in the room once its day is played (default 5), so
//                                    its guests see the new day settle before it leaves
//
// The stand-in is reached on 127.0.0.1 only. The process's [Session] id is the account name.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "local_session_arguments.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {

struct ZadEziSessionArguments {
    LocalSessionArguments Store;  // Role Host or Guest, PlayerId the account name, Store set
    bool Host = false;
    std::int32_t StandinPort = 0;
    std::string Account;
    std::string RoomName = "Pellowick";
    double LingerSeconds = 5.0;
};

// Whether the command line asks for a ZadEzi room process (it names --pwk-room-host= or --pwk-room-join=).
bool IsZadEziSessionCommandLine(const std::vector<std::string>& arguments);

// The arguments, or nothing with `error` set.
std::optional<ZadEziSessionArguments> ParseZadEziSessionArguments(const std::vector<std::string>& arguments,
                                                                  std::string& error);

}  // namespace Quorvane::Pellowick::Apps::LocalSession
