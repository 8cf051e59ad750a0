#!/usr/bin/env python3
"""A hostile guest of a store host, written against the localhost wire itself (hostile_guest_wire.py, standard
library only, nothing of the game's client).

It relays one well-behaved guest to the host (so it learns the build and content identity from that guest's
Hello), then joins the room itself as another player. Once Ready it sends, for every command type listed in
game_type_ids.hpp that the host has a handler for, malformed, truncated, wrongly typed, empty, too deep and
oversized payloads and a wrong schema; out-of-range and stale values to the checkout station lease and the
product price; another player as the target of a room-player change; broken command envelopes; and wire texts
the host must drop. Every answer must be Rejected with the command's code (InvalidPayload; Conflict for the
checkout station lease, the flyers, curbside, automatic purchasing, the boss phone, the employees, cleaning, combat,
begging, claw machines, the dog and the drones, whose every refusal is a Conflict; UnsupportedSchema; InvalidEnvelope).
Then it checks that the host still commits, sends a frame past the wire's limit (the host closes the connection)
and opens one without the magic, and goes on relaying the good guest until that one is done.

    hostile_guest.py --host-port=N --type-ids=PATH [--player-id=guest-2] [--seconds=S]

Prints "[Hostile] relay listening on port Q" first; start the well-behaved guest on Q. Exit 0 when every case
got its expected answer, 1 otherwise.
"""

import argparse
import re
import socket
import sys
import threading
import time

from hostile_guest_wire import (CONFLICT, INVALID_ENVELOPE, INVALID_PAYLOAD, KIND_COMMAND, PERMISSION_DENIED,
                                PLAYER_NOT_READY, REJECTED, UNKNOWN_TYPE, UNSUPPORTED_SCHEMA, CODE_NAMES,
                                HostileGuest, Relay, compact, frame, log)

# Command types whose handlers answer every refusal with one code other than InvalidPayload.
# The development money grant is refused before its payload is read where the host allows no development actions.
REFUSAL_CODE = {233: CONFLICT, 260: CONFLICT, 280: CONFLICT, 290: CONFLICT, 291: CONFLICT, 297: CONFLICT,
                298: CONFLICT, 660: CONFLICT, 680: CONFLICT, 690: CONFLICT, 700: CONFLICT, 703: CONFLICT, 720: CONFLICT,
                760: CONFLICT,
                223: (INVALID_PAYLOAD, PERMISSION_DENIED)}


def listed_command_types(path):
    """Every command type id of the game's id list."""
    with open(path, encoding="utf-8") as ids:
        found = re.findall(r"GameTypeId\{K::Command,\s*(\d+),\s*\"([^\"]*)\",\s*\"([^\"]*)\"\}", ids.read())
    return [(int(number), owner + ": " + name) for number, owner, name in found]


class Cases:
    """Sends commands and checks their answers."""

    # Commands in flight at once: below the host's per-player budget of one tick, so none is rate limited.
    Batch = 15

    def __init__(self, guest):
        self._guest = guest
        self.sequence = 0
        self.failures = []
        self.count = 0

    def send(self, type_id, payload, schema, instance=None, sequence=None, type_override=None,
             schema_override=None):
        """Sends one command; its sequence."""
        if sequence is None:
            self.sequence += 1
            sequence = self.sequence
        self._guest.send(KIND_COMMAND, {"ci": self._guest.instance if instance is None else instance,
                                        "seq": sequence, "r": self._guest.revision,
                                        "ct": type_id if type_override is None else type_override,
                                        "csv": schema if schema_override is None else schema_override,
                                        "p": payload})
        return sequence

    def collect(self, sequences):
        """The result of each sequence (None when none came within 5 s)."""
        self._guest.wait(lambda: all(sequence in self._guest.results for sequence in sequences), 5.0)
        with self._guest._state:
            return [self._guest.results.pop(sequence, None) for sequence in sequences]

    def command(self, type_id, payload, schema, **envelope):
        return self.collect([self.send(type_id, payload, schema, **envelope)])[0]

    def check(self, rows):
        """Sends (label, type id, payload, schema, expected code, envelope changes) rows in batches."""
        for first in range(0, len(rows), self.Batch):
            batch = rows[first:first + self.Batch]
            sequences = [self.send(type_id, payload, schema, **envelope)
                         for _, type_id, payload, schema, _, envelope in batch]
            for (label, _, _, _, code, _), result in zip(batch, self.collect(sequences)):
                self.expect(label, result, code)

    def expect(self, label, result, code):
        """Counts the case; a failure unless the result is Rejected with the code (or one of a tuple of codes)."""
        codes = code if isinstance(code, tuple) else (code,)
        self.count += 1
        if result is None:
            self.failures.append("%s: no answer" % label)
        elif result.get("s") != REJECTED or result.get("c") not in codes:
            self.failures.append("%s: status %s code %s (%s) %r, expected Rejected %s" % (
                label, result.get("s"), result.get("c"), CODE_NAMES.get(result.get("c"), "?"), result.get("m"),
                " or ".join(CODE_NAMES[code] for code in codes)))


def payload_cases():
    """Payloads no handler may take, each with its name."""
    return [
        ("malformed", "{"),
        ("malformed member", '{"a":}'),
        ("truncated", '{"a":1,"b":"tex'),
        ("empty", ""),
        ("blank", "   "),
        ("array", "[]"),
        ("number", "42"),
        ("string", '"text"'),
        ("too deep", "[" * 40 + "]" * 40),
        ("oversized unterminated", '{"pad":"' + "x" * 3000),
        ("oversized malformed", '{"pad":"' + "x" * 3000 + '",}'),
    ]


def find_schema(cases, type_id, hint):
    """The schema version the host's handler takes, or None when no handler is registered. Tries 1 and the hint
    (the schema of the type before, often of the same feature) first, then the rest in batches."""
    tried = set()
    for schemas in [[1], [hint]] + [list(range(first, min(first + Cases.Batch, MaxProbedSchema + 1)))
                                    for first in range(1, MaxProbedSchema + 1, Cases.Batch)]:
        schemas = [schema for schema in schemas if schema not in tried]
        tried.update(schemas)
        results = cases.collect([cases.send(type_id, "{", schema) for schema in schemas])
        for schema, result in zip(schemas, results):
            if result is None:
                cases.failures.append("%d: no answer to schema %d" % (type_id, schema))
                return None
            if result.get("c") == UNKNOWN_TYPE:
                return None
            if result.get("c") != UNSUPPORTED_SCHEMA:
                return schema
    return None


MaxProbedSchema = 64
CHECKOUT_LEASE = 233
SET_PRODUCT_PRICE = 220
ROOM_PLAYERS = 650


def run_cases(guest, type_ids_path):
    cases = Cases(guest)
    # The peer counts as Ready once a command is no longer answered PlayerNotReady.
    deadline = time.monotonic() + 20
    while True:
        result = cases.command(1, "{}", 1)
        if result is not None and result.get("c") != PLAYER_NOT_READY:
            break
        if time.monotonic() > deadline:
            cases.failures.append("the host never took this guest's commands")
            return cases
        time.sleep(0.2)

    registered, unregistered, rows = [], [], []
    for type_id, name in listed_command_types(type_ids_path):
        schema = find_schema(cases, type_id, registered[-1][1] if registered else 1)
        if schema is None:
            unregistered.append(type_id)
            continue
        registered.append((type_id, schema))
        code = REFUSAL_CODE.get(type_id, INVALID_PAYLOAD)
        for label, payload in payload_cases():
            rows.append(("%d (%s) %s" % (type_id, name, label), type_id, payload, schema, code, {}))
        rows.append(("%d (%s) wrong schema" % (type_id, name), type_id, "{}", schema + 100, UNSUPPORTED_SCHEMA, {}))
    log("registered command types (schema): %s" % " ".join("%d(%d)" % entry for entry in registered))
    log("listed but not registered: %s" % " ".join(map(str, unregistered)))
    if (CHECKOUT_LEASE, 2) not in registered or len(registered) < 20:
        cases.failures.append("too few command types registered (%d)" % len(registered))

    # The checkout station lease: out-of-range and foreign values are Conflicts too.
    lease = "0123456789abcdef0123456789abcdef"
    for label, payload in [
        ("unknown action", {"station": "checkout.initial", "requestId": lease, "leaseId": lease, "action": 9}),
        ("action below range", {"station": "checkout.initial", "requestId": lease, "leaseId": lease, "action": -1}),
        ("unknown station", {"station": "checkout.nowhere", "requestId": lease, "leaseId": lease, "action": 1}),
        ("bad lease id", {"station": "checkout.initial", "requestId": lease, "leaseId": "x", "action": 1}),
        ("huge station id", {"station": "s" * 2000, "requestId": lease, "leaseId": lease, "action": 1}),
    ]:
        rows.append(("233 " + label, CHECKOUT_LEASE, compact(payload), 2, CONFLICT, {}))

    # A product price out of range, and one against a stale price revision (refused as stale, or as not this
    # player's to set, which the handler tests first).
    price = dict(registered).get(SET_PRODUCT_PRICE)
    if price is not None:
        for label, cents, revision, codes in [
            ("price below range", 9, 0, (INVALID_PAYLOAD,)),
            ("price above range", 1000000, 0, (INVALID_PAYLOAD,)),
            ("price out of 32 bits", 1 << 40, 0, (INVALID_PAYLOAD,)),
            ("stale price revision", 500, 4000000000, (CONFLICT, PERMISSION_DENIED)),
        ]:
            payload = compact({"requestId": "hostile-price-" + label.replace(" ", "-"), "productId": "product.cola",
                               "unitPriceCents": cents, "expectedRevision": revision})
            rows.append(("220 " + label, SET_PRODUCT_PRICE, payload, price, codes, {}))

    # Another player named as the target of a room-player change: only the host manages the room, and this
    # feature answers every refusal InvalidPayload.
    players = dict(registered).get(ROOM_PLAYERS)
    if players is not None:
        for target in ("guest-1", "host"):
            payload = compact({"PlayerId": target, "CanSellBuildings": True, "Kick": True})
            rows.append(("650 kick " + target, ROOM_PLAYERS, payload, players, INVALID_PAYLOAD, {}))

    # Broken command envelopes are refused before any handler sees them.
    for label, envelope in [
        ("blank client instance", {"instance": " "}),
        ("client instance of 3,000 bytes", {"instance": "x" * 3000}),
        ("client instance with a quote", {"instance": 'a"b'}),
        ("sequence 0", {"sequence": 0}),
        ("command type 0", {"type_override": 0}),
        ("schema 0", {"schema_override": 0}),
    ]:
        rows.append(("envelope " + label, CHECKOUT_LEASE, "{}", 2, INVALID_ENVELOPE, envelope))
    cases.check(rows)

    # A sequence already answered gets its first answer again, whatever the payload says now.
    first = cases.command(CHECKOUT_LEASE, "{", 2)
    again = cases.command(CHECKOUT_LEASE, "{}", 2, sequence=cases.sequence)
    cases.count += 1
    if first is None or again is None or first != again:
        cases.failures.append("a repeated sequence did not get its first answer again: %r / %r" % (first, again))

    # Wire texts the host must drop without an answer, and then still answer the next command.
    for raw in ["not json", "{}", "null", '{"v":64}', compact({"v": 63, "sid": guest.session, "e": guest.epoch,
                                                              "mid": 1 << 40, "k": 10, "tid": 10, "sv": 1,
                                                              "f": 0, "p": "{}"})]:
        guest.send_envelope(0, "", raw=raw)
    guest.send_envelope(KIND_COMMAND, compact({"ci": guest.instance, "seq": 999999, "r": 0, "ct": 233, "csv": 2,
                                               "p": "{"}), session="another-session")
    guest.send_envelope(KIND_COMMAND, "{not a command")
    cases.expect("a command after dropped wire texts", cases.command(CHECKOUT_LEASE, "{", 2), CONFLICT)
    return cases


def refused_without_magic(host_port):
    """True when the host closes a connection that opens with anything but the magic."""
    with socket.create_connection(("127.0.0.1", host_port), timeout=5.0) as sock:
        sock.sendall(b"HTTP" + frame("guest-3"))
        try:
            return sock.recv(1) == b""
        except (socket.timeout, OSError) as error:
            return not isinstance(error, socket.timeout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host-port", type=int, required=True)
    parser.add_argument("--type-ids", required=True)
    parser.add_argument("--player-id", default="guest-2")
    parser.add_argument("--seconds", type=float, default=150)
    arguments = parser.parse_args()
    began = time.monotonic()

    relay = Relay(arguments.host_port)
    relay.start()
    log("relay listening on port %d" % relay.port)
    if not relay.hello_seen.wait(30):
        log("FAIL: no Hello from the relayed guest")
        return 1

    guest = HostileGuest(arguments.host_port, arguments.player_id, relay.hello)
    threading.Thread(target=guest.receive_forever, daemon=True).start()
    guest.hello()
    nonce = [0]

    def beat():
        while not guest.lost:
            nonce[0] += 1
            if guest.session:
                guest.heartbeat(nonce[0])
            time.sleep(1.0)

    threading.Thread(target=beat, daemon=True).start()
    if not guest.wait(lambda: guest.ready, 30):
        log("FAIL: not Ready (rejected %r, lost %s)" % (guest.rejected, guest.lost))
        return 1
    log("Ready at revision %d" % guest.revision)

    cases_began = time.monotonic()
    cases = run_cases(guest, arguments.type_ids)
    for failure in cases.failures:
        log("case failed: " + failure)
    log("%d cases, %d failed, in %.1f s; host revision %d, connection %s" % (
        cases.count, len(cases.failures), time.monotonic() - cases_began, guest.revision,
        "lost" if guest.lost else "up"))
    if guest.lost:
        cases.failures.append("the host dropped this guest")
    # The host goes on committing after the cases.
    attacked_at = guest.revision
    if not guest.wait(lambda: guest.revision > attacked_at, 15.0):
        cases.failures.append("no commit after the cases (revision %d)" % attacked_at)
    log("host committed on to revision %d" % guest.revision)
    # A frame past the wire's limit (4,096 bytes) ends this connection, and so does a connection opened without
    # the magic; the host goes on. The host lets the seat go once its lease runs out; the relay goes on.
    guest.send_envelope(KIND_COMMAND, "", raw='{"pad":"' + "x" * 4100 + '"}')
    cases.count += 1
    if not guest.wait(lambda: guest.lost, 5.0):
        cases.failures.append("the host kept a connection that sent a frame past the wire's limit")
        guest.close()
    cases.count += 1
    if not refused_without_magic(arguments.host_port):
        cases.failures.append("the host kept a connection that opened without the magic")
    log("oversized frame and missing magic: connections closed by the host")
    relay.closed.wait(max(1.0, arguments.seconds - (time.monotonic() - began)))
    log("done: %s" % ("PASS" if not cases.failures else "FAIL"))
    return 0 if not cases.failures else 1


if __name__ == "__main__":
    sys.exit(main())
