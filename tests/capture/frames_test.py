#!/usr/bin/env python3
"""The TARVEK dissector over frames that are cut short, lengthened, inconsistent or random.

Writes a pcap of such frames itself (raw IPv4, no capture needed), runs tshark with the dissector
and checks that each crafted frame carries the expert-info entry it deserves and that no frame,
random ones included, ends in a Lua error or in the dissector's own "decoding stopped" entry.

    frames_test.py DISSECTOR.lua
Exit 0 passed, 1 failed, 77 skipped (no tshark).
"""

import os
import random
import shutil
import socket
import struct
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tshark_pdml import Checks, read_frames  # noqa: E402

HOST, COUPLER, GROUP = "198.18.0.1", "198.18.0.10", "224.168.0.5"


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    total = (total >> 16) + (total & 0xFFFF)
    total += total >> 16
    return ~total & 0xFFFF


def ipv4(protocol, payload, src, dst):
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(payload), 1, 0, 64, protocol, 0,
                         socket.inet_aton(src), socket.inet_aton(dst))
    return header[:10] + struct.pack("!H", checksum(header)) + header[12:] + payload


class Ports:
    """A fresh client port per frame, so that no frame continues another one's stream."""

    next_port = 40000

    @classmethod
    def take(cls):
        cls.next_port += 1
        return cls.next_port


def tcp_to_coupler(data, port=502, client_port=None):
    segment = struct.pack("!HHIIBBHHH", client_port or Ports.take(), port, 1, 1, 0x50, 0x18, 65535, 0, 0)
    return ipv4(6, segment + data, HOST, COUPLER)


def tcp_from_coupler(data, port=502, client_port=None):
    segment = struct.pack("!HHIIBBHHH", port, client_port or Ports.take(), 1, 1, 0x50, 0x18, 65535, 0, 0)
    return ipv4(6, segment + data, COUPLER, HOST)


def udp(src_port, dst_port, data, src=HOST, dst=GROUP):
    return ipv4(17, struct.pack("!HHHH", src_port, dst_port, 8 + len(data), 0) + data, src, dst)


def mbap(function, payload, length=None):
    if length is None:
        length = len(payload) + 2
    return struct.pack("!HHHB", 1, 0, length, 1) + bytes([function]) + payload


def firmware_packet(page=0, pages=5, data=bytes(range(240)), data_length=None, check=None):
    if data_length is None:
        data_length = len(data)
    if check is None:
        check = sum(data) % 256
    return struct.pack("<HHBHH", data_length, 1000, check, page, pages) + data


SYSTEM_BLOCK = bytes(179)
IO_BLOCK = bytes(720)
TABLE = bytes(480)
MAC = bytes([2, 0, 0, 0, 0, 1])


def command(code, length=12, count=1, header=0x45):
    return (bytes([header, code]) + MAC + bytes([count, 0, 0, 1]) + bytes(64))[:length]


def discovery_reply(status=2):
    reply = bytearray(267)
    reply[0:2] = b"\x45\x01"
    reply[11:15] = socket.inet_aton(COUPLER)
    reply[190] = status
    return bytes(reply)


def table_with_register_type(reg_type):
    table = bytearray(480)
    table[0:11] = struct.pack("<IBBBBBBB", 0x140400EF, reg_type, 0, 1, 8, 0, 8, 1)
    return bytes(table)


# (case, frame, expert-info entry it must carry)
CASES = [
    # Cut short: the length field promises more than the frame holds.
    ("TCP frame of 7 bytes", tcp_to_coupler(mbap(0x57, bytes(8))[:7]), "tarvek.short"),
    ("read request cut after the function", tcp_to_coupler(mbap(0x51, bytes(8))[:8]), "tarvek.short"),
    ("system block write cut in half", tcp_to_coupler(mbap(0x50, SYSTEM_BLOCK)[:100]), "tarvek.short"),
    ("system block reply cut in half", tcp_from_coupler(mbap(0x51, SYSTEM_BLOCK)[:100]), "tarvek.short"),
    ("I/O block reply cut inside record 3", tcp_from_coupler(mbap(0x53, IO_BLOCK)[:8 + 200]), "tarvek.short"),
    ("address table write cut", tcp_to_coupler(mbap(0x54, TABLE)[:300]), "tarvek.short"),
    ("firmware page cut inside its data", tcp_to_coupler(mbap(0x56, firmware_packet())[:60]), "tarvek.short"),
    ("firmware page cut inside its header", tcp_to_coupler(mbap(0x56, firmware_packet())[:12]), "tarvek.short"),
    # Short blocks with a matching length field.
    ("system block of 100 bytes", tcp_from_coupler(mbap(0x51, bytes(100))), "tarvek.short"),
    ("I/O block of 719 bytes", tcp_to_coupler(mbap(0x52, bytes(719))), "tarvek.short"),
    ("address table of 479 bytes", tcp_from_coupler(mbap(0x55, bytes(479))), "tarvek.short"),
    ("firmware reply of 1 byte", tcp_from_coupler(mbap(0x56, b"\x00")), "tarvek.short"),
    ("empty status reply", tcp_from_coupler(mbap(0x57, b"")), "tarvek.short"),
    ("exception reply without its code", tcp_from_coupler(mbap(0xD1, b"")), "tarvek.short"),
    # Lengthened.
    ("system block write of 184 bytes", tcp_to_coupler(mbap(0x50, bytes(184))), "tarvek.long"),
    ("system block reply of 184 bytes", tcp_from_coupler(mbap(0x51, bytes(184))), "tarvek.odd"),
    ("I/O block write of 730 bytes", tcp_to_coupler(mbap(0x52, bytes(730))), "tarvek.long"),
    ("address table reply of 496 bytes", tcp_from_coupler(mbap(0x55, bytes(496))), "tarvek.long"),
    ("firmware page with 10 bytes beyond its data",
     tcp_to_coupler(mbap(0x56, firmware_packet() + bytes(10))), "tarvek.long"),
    ("exception reply of 3 bytes", tcp_from_coupler(mbap(0xD7, b"\x04\x00\x00")), "tarvek.long"),
    ("status reply followed by 3 stray bytes", tcp_from_coupler(mbap(0x57, b"\x02") + b"\x00\x01\x02"),
     "tarvek.short"),
    # Inconsistent.
    ("length field 1", tcp_to_coupler(mbap(0x57, bytes(8), length=1)), "tarvek.inconsistent"),
    ("protocol identifier 7", tcp_to_coupler(b"\x00\x01\x00\x07\x00\x0a\x01\x57" + bytes(8)),
     "tarvek.inconsistent"),
    ("length field 1027", tcp_to_coupler(mbap(0x52, bytes(8), length=1027)), "tarvek.inconsistent"),
    ("read request of 5 bytes", tcp_to_coupler(mbap(0x49, bytes(5))), "tarvek.inconsistent"),
    ("slot ID list of 10 bytes", tcp_from_coupler(mbap(0x49, bytes(10))), "tarvek.inconsistent"),
    ("firmware data length 240 with 100 bytes",
     tcp_to_coupler(mbap(0x56, firmware_packet(data=bytes(100), data_length=240))), "tarvek.short"),
    ("firmware checksum wrong", tcp_to_coupler(mbap(0x56, firmware_packet(check=7))), "tarvek.inconsistent"),
    ("firmware page 5 of 5", tcp_to_coupler(mbap(0x56, firmware_packet(page=5))), "tarvek.inconsistent"),
    ("status code 9", tcp_from_coupler(mbap(0x57, b"\x09")), "tarvek.range"),
    ("register type 7 in the address table", tcp_from_coupler(mbap(0x55, table_with_register_type(7))),
     "tarvek.range"),
    # UDP.
    ("one-byte datagram", udp(50000, 49151, b"\x45"), "tarvek.short"),
    ("discovery request of 10 bytes", udp(50000, 49151, b"\x45\x01" + b"\xff" * 6 + b"\x00\x00"),
     "tarvek.short"),
    ("discovery request of 12 bytes", udp(50000, 49151, b"\x45\x01" + b"\xff" * 6 + bytes(4)), "tarvek.long"),
    ("discovery request of 266 bytes", udp(50000, 49151, b"\x45\x01" + bytes(264)), "tarvek.long"),
    ("identify of 8 bytes", udp(49150, 49151, command(2, length=8)), "tarvek.short"),
    ("identify of 11 bytes", udp(49150, 49151, command(2, length=11)), "tarvek.short"),
    ("identify of 13 bytes", udp(49150, 49151, command(2, length=13)), "tarvek.long"),
    ("factory reset with payload length 2", udp(49150, 49151, command(0, count=2)), "tarvek.inconsistent"),
    ("final command with header 0x46", udp(49150, 49151, command(5, header=0x46)), "tarvek.inconsistent"),
    ("unknown command 9", udp(49150, 49151, command(9)), "tarvek.range"),
    ("restart notice of 7 bytes", udp(49151, 49151, command(4, length=7), src=COUPLER), "tarvek.short"),
    ("discovery reply with status 9", udp(49151, 49151, discovery_reply(status=9), src=COUPLER),
     "tarvek.range"),
]

# Frames that are acceptable as they are: no expert-info error at all.
CLEAN = [
    ("status request", tcp_to_coupler(mbap(0x57, bytes(8)))),
    ("firmware page", tcp_to_coupler(mbap(0x56, firmware_packet()))),
    ("discovery reply", udp(49151, 49151, discovery_reply(), src=COUPLER)),
    ("identify", udp(49150, 49151, command(2))),
]


def random_frames(rng, count):
    frames = []
    for i in range(count):
        size = rng.randrange(0, 800)
        body = bytes(rng.randrange(256) for _ in range(size))
        kind = i % 4
        if kind == 0:  # any bytes to the Modbus port
            frames.append(tcp_to_coupler(body))
        elif kind == 1:  # a plausible header of a custom function, random rest
            function = rng.choice([0x49, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0xC9, 0xD6, 3])
            length = rng.choice([len(body) + 2, rng.randrange(0, 70000) % 65536])
            frames.append(tcp_from_coupler(mbap(function, body, length=length)))
        elif kind == 2:  # coupler datagrams with random content
            head = bytes([0x45, rng.choice([0, 1, 2, 4, 5, rng.randrange(256)])])
            frames.append(udp(rng.choice([49150, 49151, 50000]), 49151, (head + body)[:rng.randrange(0, 300)]))
        else:  # random acknowledgements and 267-byte replies
            data = body[:rng.choice([0, 1, 2, 5])] if rng.random() < 0.5 else (body + bytes(267))[:267]
            frames.append(udp(49151, rng.choice([49150, 49151]), data, src=COUPLER, dst=HOST))
    return frames


def write_pcap(path, frames):
    with open(path, "wb") as out:
        out.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 101))  # raw IPv4
        for i, frame in enumerate(frames):
            out.write(struct.pack("<IIII", 1000 + i, 0, len(frame), len(frame)) + frame)


def port_preference(lua, checks):
    """A coupler on port 5020: decoded once the protocol's port preference names it."""
    frames = [tcp_to_coupler(mbap(0x57, bytes(8)), port=5020, client_port=40000),
              tcp_from_coupler(mbap(0x57, b"\x02"), port=5020, client_port=40000),
              tcp_to_coupler(mbap(3, struct.pack(">HH", 0, 2)), port=5020, client_port=40001)]
    with tempfile.TemporaryDirectory() as work:
        capture = os.path.join(work, "port.pcap")
        write_pcap(capture, frames)
        plain = read_frames(lua, capture)
        moved = read_frames(lua, capture, ["tarvek.tcp_port:5020", "mbtcp.tcp.port:5020"])
    checks.check("port 5020 is not decoded by default", not any(f.has("tarvek") for f in plain))
    checks.check("port 5020 decoded with the port preference",
                 moved[1].value("tarvek.status") == "operationOk" and moved[1].has("tarvek.request_frame"),
                 moved[1])
    checks.check("standard function on port 5020 still goes to Modbus/TCP",
                 "mbtcp" in moved[2].protocols and moved[2].value("modbus.func_code") == "3"
                 and not moved[2].has("mbtcp.cannot_classify"), moved[2])


def reassembly(lua, checks):
    """A reply split across TCP segments (inside its header too) is decoded once, whole."""
    def segment(seq, data, to_coupler):
        ports = (40000, 502) if to_coupler else (502, 40000)
        header = struct.pack("!HHIIBBHHH", ports[0], ports[1], seq, 1, 0x50, 0x18, 65535, 0, 0)
        return ipv4(6, header + data, *((HOST, COUPLER) if to_coupler else (COUPLER, HOST)))
    reply = mbap(0x53, IO_BLOCK) + mbap(0x57, b"\x02")
    cut1, cut2 = 300, 8 + 720 + 5
    frames = [segment(1, mbap(0x53, bytes(8)), True), segment(1, reply[:cut1], False),
              segment(1 + cut1, reply[cut1:cut2], False), segment(1 + cut2, reply[cut2:], False)]
    with tempfile.TemporaryDirectory() as work:
        capture = os.path.join(work, "segments.pcap")
        write_pcap(capture, frames)
        decoded = read_frames(lua, capture)
    checks.check("a block split across segments is decoded whole, with its request",
                 decoded[2].value("tarvek.func") == "0x53" and not decoded[2].has("tarvek.short")
                 and decoded[2].value("tarvek.request_frame") == "1", decoded[2])
    checks.check("a frame whose header was split is decoded",
                 decoded[3].value("tarvek.status") == "operationOk", decoded[3])


def main():
    lua = sys.argv[1]
    if shutil.which("tshark") is None:
        print("SKIP: tshark is not installed (bash scripts/setup installs it)")
        sys.exit(77)
    rng = random.Random(28)
    randoms = random_frames(rng, 400)
    frames = [frame for _, frame, _ in CASES] + [frame for _, frame in CLEAN] + randoms
    with tempfile.TemporaryDirectory() as work:
        capture = os.path.join(work, "frames.pcap")
        write_pcap(capture, frames)
        # Without reassembly a cut frame is shown as it is, not held back for the next segment.
        decoded = read_frames(lua, capture, ["tcp.desegment_tcp_streams:FALSE"])

    checks = Checks()
    checks.check("tshark shows every frame", len(decoded) == len(frames), "%d of %d" % (len(decoded), len(frames)))
    for (name, _, expected), frame in zip(CASES, decoded):
        checks.check("%s: %s" % (name, expected), frame.has(expected),
                     "%r has %s" % (frame, sorted(k for k in frame.fields if k.startswith("tarvek."))))
    for (name, _), frame in zip(CLEAN, decoded[len(CASES):]):
        errors = [m for m in frame.values("_ws.expert.message")]
        checks.check("%s: decoded without expert info" % name, frame.has("tarvek") and not errors, errors)
    port_preference(lua, checks)
    reassembly(lua, checks)
    lua_errors = [f.number for f in decoded if f.has("_ws.lua.error")]
    checks.check("no Lua error in any frame", not lua_errors, lua_errors)
    stopped = [f.number for f in decoded if f.has("tarvek.internal")]
    checks.check("no frame stops the decoding", not stopped, stopped)
    # TCP and UDP hand nothing on for an empty payload.
    undecoded = [f.number for f in decoded[-len(randoms):]
                 if (f.value("tcp.len") or f.value("udp.length")) not in ("0", "8")
                 and not ("tarvek" in f.protocols or "mbtcp" in f.protocols)]
    checks.check("every random frame with a payload reaches a dissector", not undecoded, undecoded)
    checks.finish()


if __name__ == "__main__":
    main()
