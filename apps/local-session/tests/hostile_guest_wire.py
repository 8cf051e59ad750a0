"""The localhost wire as a guest of a store host sees it, built by hand for the hostile guest (standard library
only): frames, envelopes, a relay that carries one real guest to the host, and a guest that joins the room.

Framing (little-endian): a frame is a 4-byte length and that many bytes of UTF-8; a guest opens with the 4-byte
magic 0x50574C31 and one frame holding its player id. Every later frame holds one wire envelope as JSON.
"""

import base64
import gzip
import json
import os
import socket
import struct
import threading
import time

MAGIC = 0x50574C31
PROTOCOL = 64
KIND_HELLO, KIND_WELCOME, KIND_REJECT = 1, 2, 3
KIND_COMMAND, KIND_RESULT = 10, 11
KIND_COMMIT, KIND_FRAGMENT, KIND_RECEIPT, KIND_BATCH, KIND_PROGRESS, KIND_CONTROL_RECEIPT = 20, 21, 22, 23, 24, 25
KIND_SNAPSHOT_BEGIN, KIND_SNAPSHOT_CHUNK, KIND_SNAPSHOT_END, KIND_SNAPSHOT_ACK = 30, 31, 32, 33
KIND_READY, KIND_HEARTBEAT, KIND_GAMEPLAY_START = 41, 42, 43
CONTROL_KINDS = {KIND_HELLO, KIND_WELCOME, KIND_SNAPSHOT_BEGIN, KIND_SNAPSHOT_CHUNK, KIND_SNAPSHOT_END,
                 KIND_SNAPSHOT_ACK, 40, KIND_READY, KIND_GAMEPLAY_START}
REJECTED = 2
INVALID_ENVELOPE, PLAYER_NOT_READY, UNKNOWN_TYPE, UNSUPPORTED_SCHEMA = 1, 2, 4, 5
INVALID_PAYLOAD, PERMISSION_DENIED, CONFLICT = 6, 7, 8
CODE_NAMES = {0: "None", 1: "InvalidEnvelope", 2: "PlayerNotReady", 3: "RateLimited", 4: "UnknownCommandType",
              5: "UnsupportedSchema", 6: "InvalidPayload", 7: "PermissionDenied", 8: "Conflict",
              9: "AuthorityFaulted", 10: "HandlerFailure", 11: "QueueFull", 12: "InvalidCommit",
              13: "CommitWireBudgetExceeded", 14: "CommitPayloadLimitExceeded"}


def log(text):
    print("[Hostile] " + text, flush=True)


def compact(record):
    return json.dumps(record, separators=(",", ":"), ensure_ascii=False)


def frame(text):
    data = text.encode("utf-8")
    return struct.pack("<I", len(data)) + data


def read_exact(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data


def read_frame(sock):
    (length,) = struct.unpack("<i", read_exact(sock, 4))
    return read_exact(sock, length).decode("utf-8")


class Relay:
    """Carries one guest's connection to the host byte for byte and keeps that guest's Hello."""

    def __init__(self, host_port):
        self._host_port = host_port
        self._listener = socket.create_server(("127.0.0.1", 0))
        self.port = self._listener.getsockname()[1]
        self.hello = None
        self.hello_seen = threading.Event()
        self.closed = threading.Event()

    def start(self):
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        guest, _ = self._listener.accept()
        host = socket.create_connection(("127.0.0.1", self._host_port))
        for sock in (guest, host):
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=self._copy, args=(host, guest, None), daemon=True).start()
        self._copy(guest, host, bytearray())

    def _copy(self, source, target, inspect):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                target.sendall(data)
                if inspect is not None and self.hello is None:
                    inspect += data
                    self._look_for_hello(inspect)
        except OSError:
            pass
        finally:
            self.closed.set()
            for sock in (source, target):
                try:
                    sock.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def _look_for_hello(self, data):
        offset = 4  # the magic
        while len(data) >= offset + 4:
            (length,) = struct.unpack_from("<i", data, offset)
            if len(data) < offset + 4 + length:
                return
            text = bytes(data[offset + 4:offset + 4 + length]).decode("utf-8", "replace")
            offset += 4 + length
            try:
                envelope = json.loads(text)
            except ValueError:
                continue  # the player id frame
            if isinstance(envelope, dict) and envelope.get("k") == KIND_HELLO:
                self.hello = json.loads(envelope["p"])
                self.hello_seen.set()
                return


class HostileGuest:
    def __init__(self, host_port, player_id, identity):
        self._sock = socket.create_connection(("127.0.0.1", host_port))
        self._sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self._send_lock = threading.Lock()
        self._state = threading.Condition()
        self._next_mid = 1
        self._identity = identity
        self.handshake = os.urandom(16).hex()
        self.instance = "hostile-" + os.urandom(4).hex()
        self.session, self.epoch, self.generation = "", 0, 0
        self.revision = 0  # highest revision seen from the host
        self.ready = False
        self.rejected = None
        self.results = {}
        self.lost = False
        self._fragments = {}
        self._sock.sendall(struct.pack("<I", MAGIC) + frame(player_id))

    # ---- sending ----

    def send_envelope(self, kind, payload, session=None, epoch=None, schema=1, flags=0, raw=None):
        with self._send_lock:
            mid = self._next_mid
            self._next_mid += 1
            if raw is None:
                raw = compact({"v": PROTOCOL, "sid": self.session if session is None else session,
                               "e": self.epoch if epoch is None else epoch, "mid": mid, "k": kind, "tid": kind,
                               "sv": schema, "f": flags, "p": payload})
            try:
                self._sock.sendall(frame(raw))
            except OSError:
                self.lost = True

    def send(self, kind, record):
        self.send_envelope(kind, compact(record))

    def hello(self):
        self.send(KIND_HELLO, {"h": self.handshake, "ci": self.instance, "b": self._identity["b"], "min": PROTOCOL,
                               "max": PROTOCOL, "acv": self._identity["acv"], "ach": self._identity["ach"]})

    def heartbeat(self, nonce):
        self.send(KIND_HEARTBEAT, {"n": nonce, "st": 0, "r": self.revision,
                                   "ts": int(time.monotonic() * 1000)})

    def close(self):
        self.lost = True
        try:
            self._sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    # ---- receiving ----

    def receive_forever(self):
        try:
            while True:
                text = read_frame(self._sock)
                try:
                    self._receive(json.loads(text))
                except (ValueError, KeyError, TypeError, OSError) as error:
                    log("cannot read a message from the host (%r): %s" % (error, text[:200]))
        except (OSError, ConnectionError, ValueError) as error:
            with self._state:
                self.lost = True
                self._state.notify_all()
            log("connection to the host ended: %s" % error)

    def _receipt(self, envelope, generation):
        self.send(KIND_CONTROL_RECEIPT, {"mid": envelope["mid"], "k": envelope["k"], "h": self.handshake,
                                         "g": generation})

    def _receive(self, envelope):
        kind = envelope.get("k")
        payload = envelope.get("p") or ""
        if envelope.get("f", 0) & 1:  # a compressed commit: Base64 of a gzip stream
            payload = gzip.decompress(base64.b64decode(payload)).decode("utf-8")
        record = json.loads(payload) if payload.startswith("{") else {}
        if kind == KIND_WELCOME:
            with self._state:
                self.session, self.epoch, self.generation = record["sid"], record["e"], record["g"]
        elif kind == KIND_REJECT:
            with self._state:
                self.rejected = record
                self._state.notify_all()
            return
        if kind in CONTROL_KINDS:
            self._receipt(envelope, 0 if kind in (KIND_HELLO, KIND_GAMEPLAY_START) else record.get("g", 0))
        if kind == KIND_SNAPSHOT_BEGIN:
            self._advance(record["r"])
        elif kind == KIND_SNAPSHOT_END:
            self.send(KIND_SNAPSHOT_ACK, {"g": record["g"], "id": record["id"], "r": record["r"]})
        elif kind == KIND_READY and record.get("s") == 2:
            self._advance(record["r"])
            self.send(KIND_READY, {"g": record["g"], "s": 1, "r": record["r"]})
            with self._state:
                self.ready = True
                self._state.notify_all()
        elif kind == KIND_COMMIT:
            self._advance(record["r"])
            self.send(KIND_PROGRESS, {"g": self.generation, "r": self.revision})
        elif kind == KIND_BATCH:
            for commit in record.get("c", []):
                self._advance(commit["r"])
            self.send(KIND_PROGRESS, {"g": record["g"], "r": self.revision})
        elif kind == KIND_FRAGMENT:
            key = (record["g"], record["r"], record["h"])
            seen = self._fragments.setdefault(key, set())
            seen.add(record["i"])
            if len(seen) == record["n"]:
                del self._fragments[key]
                self._advance(record["r"])
                self.send(KIND_RECEIPT, {"g": record["g"], "r": record["r"], "h": record["h"]})
        elif kind == KIND_RESULT:
            with self._state:
                self.results[record["seq"]] = record
                self._state.notify_all()

    def _advance(self, revision):
        with self._state:
            self.revision = max(self.revision, revision)

    def wait(self, predicate, seconds):
        deadline = time.monotonic() + seconds
        with self._state:
            while not predicate() and not self.lost and self.rejected is None:
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self._state.wait(left)
            return predicate()
