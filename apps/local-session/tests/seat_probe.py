"""Hostile and measuring peers for the seat and discovery tests (standard library only). Each mode prints
"[Probe] ..." lines that the calling script reads.

  seat_probe.py squat PORT SECONDS
      The localhost wire: connections that send the magic and an id frame and nothing after, opened again as
      soon as the host closes one. Prints "[Probe] squatter closed after S s" per closed connection.
  seat_probe.py lan-hold PORT GO_FILE SECONDS
      A local-network room: from 127.0.0.2, .3 and .4 one unjoined connection each, opened again when closed;
      once GO_FILE exists, two members from 127.0.0.5 and .6 that send only a "hello" and pings. Prints the
      host's compatibility text (from a search), "[Probe] holder-N welcomed", "[Probe] holder-N data D" for each
      room message that reaches it and "[Probe] holder-N closed after S s with D data".
  seat_probe.py flood PORT SECONDS
      Discovery: "discover" datagrams from 127.0.0.2 to .9, 250 a second each, to 127.0.0.1:PORT.
  seat_probe.py search PORT COUNT
      COUNT searches of 1.2 s from 127.0.0.20; prints "[Probe] search N listed R rooms" and the compatibility.
"""

import json
import os
import socket
import struct
import sys
import threading
import time
import uuid

MAGIC = 0x50574C31
PRODUCT = "qorv.pellowick.lan"


LOG_LOCK = threading.Lock()


def log(text):
    with LOG_LOCK:
        sys.stdout.write("[Probe] " + text + "\n")
        sys.stdout.flush()


def packet(kind, **members):
    record = {"Version": 1, "Product": PRODUCT, "Kind": kind, "Nonce": None, "Compatibility": None,
              "ExpectedRoom": None, "Message": None, "Status": 0, "Player": None, "Room": None}
    record.update(members)
    return json.dumps(record, separators=(",", ":"), ensure_ascii=False).encode("utf-8")


def connect_from(source, port):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind((source, 0))
    sock.settimeout(5.0)
    sock.connect(("127.0.0.1", port))
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return sock


def wait_closed(sock, deadline):
    """Reads until the peer closes (True) or the deadline passes (False)."""
    while time.monotonic() < deadline:
        sock.settimeout(max(0.05, min(0.5, deadline - time.monotonic())))
        try:
            if not sock.recv(65536):
                return True
        except socket.timeout:
            continue
        except OSError:
            return True
    return False


def squat(port, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            sock = connect_from("127.0.0.1", port)
        except OSError:
            time.sleep(0.05)
            continue
        opened = time.monotonic()
        name = b"squatter"
        sock.sendall(struct.pack("<I", MAGIC) + struct.pack("<i", len(name)) + name)
        if wait_closed(sock, deadline):
            log("squatter closed after %.1f s" % (time.monotonic() - opened))
        sock.close()


def search(port, source, timeout=1.2):
    """One search from `source`: the listings of its nonce."""
    nonce = uuid.uuid4().hex
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((source, 0))
    sock.sendto(packet("discover", Nonce=nonce), ("127.0.0.1", port))
    listings = []
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        sock.settimeout(max(0.01, deadline - time.monotonic()))
        try:
            data, _ = sock.recvfrom(9000)
        except socket.timeout:
            break
        answer = json.loads(data.decode("utf-8"))
        if answer.get("Kind") == "listing" and answer.get("Nonce") == nonce:
            listings.append(answer)
    sock.close()
    return listings


def report_compatibility(listings):
    if listings:
        log("compatibility " + listings[0]["Compatibility"])


def read_frame(sock):
    header = b""
    while len(header) < 4:
        chunk = sock.recv(4 - len(header))
        if not chunk:
            raise ConnectionError("closed")
        header += chunk
    (length,) = struct.unpack(">I", header)
    body = b""
    while len(body) < length:
        chunk = sock.recv(length - len(body))
        if not chunk:
            raise ConnectionError("closed")
        body += chunk
    return json.loads(body.decode("utf-8"))


def send_frame(sock, body):
    sock.sendall(struct.pack(">I", len(body)) + body)


def unjoined_holder(source, port, stop):
    while not stop.is_set():
        try:
            sock = connect_from(source, port)
        except OSError:
            time.sleep(0.05)
            continue
        wait_closed(sock, time.monotonic() + 30)
        sock.close()


def hello_only_member(name, source, port, compatibility, seconds):
    sock = connect_from(source, port)
    opened = time.monotonic()
    player = {"PlayerId": name, "IsOnline": True, "CustomStatus": 0, "CustomProperties": ""}
    send_frame(sock, packet("hello", Compatibility=compatibility, ExpectedRoom="", Player=player))
    data = 0
    last_ping = 0.0
    deadline = opened + seconds
    try:
        while time.monotonic() < deadline:
            if time.monotonic() - last_ping >= 1.0:
                send_frame(sock, packet("ping"))
                last_ping = time.monotonic()
            sock.settimeout(0.2)
            try:
                answer = read_frame(sock)
            except socket.timeout:
                continue
            kind = answer.get("Kind")
            if kind == "welcome":
                log(name + " welcomed")
            elif kind == "reject":
                log(name + " refused: " + str(answer.get("Message")))
                return
            elif kind == "data":
                data += 1
                log("%s data %d" % (name, data))
            elif kind == "ping":
                send_frame(sock, packet("pong"))
    except (ConnectionError, OSError):
        log("%s closed after %.1f s with %d data" % (name, time.monotonic() - opened, data))
        return
    log("%s still open after %.1f s with %d data" % (name, time.monotonic() - opened, data))


def lan_hold(port, go_file, seconds):
    listings = search(port, "127.0.0.7")
    report_compatibility(listings)
    if not listings:
        log("no listing")
        return
    compatibility = listings[0]["Compatibility"]
    stop = threading.Event()
    for source in ("127.0.0.2", "127.0.0.3", "127.0.0.4"):
        threading.Thread(target=unjoined_holder, args=(source, port, stop), daemon=True).start()
    deadline = time.monotonic() + seconds
    while not os.path.exists(go_file) and time.monotonic() < deadline:
        time.sleep(0.05)
    members = [threading.Thread(target=hello_only_member,
                                args=("holder-%d" % n, "127.0.0.%d" % (4 + n), port, compatibility,
                                      deadline - time.monotonic()))
               for n in (1, 2)]
    for member in members:
        member.start()
    for member in members:
        member.join()
    while time.monotonic() < deadline:
        time.sleep(0.1)
    stop.set()


def flood(port, seconds):
    socks = []
    for last in range(2, 10):
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.bind(("127.0.0.%d" % last, 0))
        sock.setblocking(False)
        socks.append(sock)
    request = packet("discover", Nonce=uuid.uuid4().hex)
    sent = 0
    started = time.monotonic()
    while time.monotonic() - started < seconds:
        due = int((time.monotonic() - started) * 250)
        while sent < due:
            for sock in socks:
                try:
                    sock.sendto(request, ("127.0.0.1", port))
                except OSError:
                    pass
                try:
                    sock.recvfrom(9000)  # the answers are of no use
                except OSError:
                    pass
            sent += 1
        time.sleep(0.002)
    log("flooded %d datagrams from each of 8 addresses" % sent)


def main():
    mode = sys.argv[1]
    if mode == "squat":
        squat(int(sys.argv[2]), float(sys.argv[3]))
    elif mode == "lan-hold":
        lan_hold(int(sys.argv[2]), sys.argv[3], float(sys.argv[4]))
    elif mode == "flood":
        flood(int(sys.argv[2]), float(sys.argv[3]))
    elif mode == "search":
        port, count = int(sys.argv[2]), int(sys.argv[3])
        for n in range(1, count + 1):
            listings = search(port, "127.0.0.20")
            log("search %d listed %d rooms" % (n, len(listings)))
            report_compatibility(listings)
            time.sleep(0.3)
    else:
        raise SystemExit("unknown mode " + mode)


if __name__ == "__main__":
    main()
