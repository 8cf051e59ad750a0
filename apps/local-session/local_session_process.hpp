#pragma once

#include "local_session_arguments.hpp"
#include "zadezi_session_arguments.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {

// Runs one host or guest on the headless engine's real-time loop until the
// duration ends or SIGINT or SIGTERM arrives (both must be blocked in every
// thread), then shuts the runtime down and prints the final line. 0 when the
// process reached Ready.
int RunLocalSessionProcess(const LocalSessionArguments& arguments);

// The same for a store-mode process (store_session_process.cpp): 0 when the day completed, day 2 is in
// preparation and, on the host, the checkpoint was written.
int RunStoreSessionProcess(const LocalSessionArguments& arguments);

// The same for a local-network process (lan_session_process.cpp): the shared counter over a LAN room. 0 when
// the process reached Ready.
int RunLanSessionProcess(const LocalSessionArguments& arguments);

// The same for a ZadEzi room process over the platform stand-in (zadezi_session_process.cpp): the store day
// through the lobby runtime module. 0 when the day was played and the host reached gameplay through the lobby
// (the guest: and then took the lost-room return when its room went).
int RunZadEziSessionProcess(const ZadEziSessionArguments& arguments);

// Starts a host and arguments.GuestCount guests as child processes of
// `executable`, passes their lines through, and prints a summary. 0 only when
// every process reached Ready and all report the same revision and counter; in store mode, every process
// finished the day and all report the same day, phase, settlement figures, money and prices.
int RunWholeLocalSession(const LocalSessionArguments& arguments, const char* executable);

}  // namespace Quorvane::Pellowick::Apps::LocalSession
