#!/usr/bin/env python3
"""Checks the dissector's reading of the lab capture against what capture_lab_test.sh sent.

    check_lab_capture.py DISSECTOR.lua CAPTURE --modules A,B --coupler IP --exception-coupler IP
                         --mac MAC --alias ALIAS
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tshark_pdml import Checks, read_frames  # noqa: E402

PROBLEMS = ["_ws.lua.error", "_ws.malformed", "tarvek.internal", "tarvek.short", "tarvek.long",
            "tarvek.inconsistent", "tarvek.range", "tarvek.odd", "tarvek.unpaired"]


def custom(frames, function, kind, source=None):
    """The frames of one custom function and kind ("request", "reply", "exception"), in order."""
    found = []
    for f in frames:
        if f.value("tarvek.func") == "0x%02x" % function and f.value("tarvek.kind") == kind:
            if source is None or f.value("ip.src") == source:
                found.append(f)
    return found


def udp_command(frames, code):
    return [f for f in frames if f.value("tarvek.udp.command") == str(code) and f.has("tarvek.udp.mac")]


def acknowledgements(frames, code):
    return [f for f in frames if f.value("tarvek.udp.acknowledges") == str(code)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("lua")
    parser.add_argument("capture")
    parser.add_argument("--modules", required=True)
    parser.add_argument("--coupler", required=True)
    parser.add_argument("--exception-coupler", required=True)
    parser.add_argument("--mac", required=True)
    parser.add_argument("--alias", required=True)
    a = parser.parse_args()
    models = a.modules.split(",")
    frames = read_frames(a.lua, a.capture)
    c = Checks()

    # Every frame of ours is decoded, none with a problem entry.
    ours = [f for f in frames
            if (f.value("tcp.port") is not None and "502" in f.values("tcp.port") and f.value("tcp.len") != "0")
            or any(p in f.values("udp.port") for p in ("49150", "49151"))]
    c.check("the capture holds the exchange", len(ours) > 50, len(ours))
    # A segment whose bytes Wireshark decodes in a later frame (a message split across TCP
    # segments), and a retransmission of bytes already seen, carry no message of their own: on a
    # busy machine both happen on the lab link.
    carried_elsewhere = ("tcp.reassembled_in", "tcp.analysis.retransmission",
                         "tcp.analysis.fast_retransmission", "tcp.analysis.spurious_retransmission")
    undecoded = [f.number for f in ours
                 if "tarvek" not in f.protocols and "mbtcp" not in f.protocols
                 and not any(f.has(n) for n in carried_elsewhere)]
    c.check("every Modbus and coupler datagram is decoded", not undecoded,
            [(n, next(f.protocols for f in ours if f.number == n)) for n in undecoded])
    for problem in PROBLEMS:
        hit = [f.number for f in frames if f.has(problem)]
        c.check("no frame has %s" % problem, not hit, hit)
    replies = [f for f in frames if f.value("tarvek.kind") in ("reply", "exception")]
    unlinked = [f.number for f in replies if not (f.has("tarvek.request_frame") and f.has("tarvek.time"))]
    c.check("every reply links to its request with the time between", replies and not unlinked, unlinked)
    requests = [f for f in frames if f.value("tarvek.kind") == "request"]
    unanswered = [f.number for f in requests if not f.has("tarvek.reply_frame")]
    c.check("every request links to its reply", requests and not unanswered, unanswered)

    # The slot list as the simulator was started.
    slot_lists = custom(frames, 0x49, "reply", a.coupler)
    wrong = [(f.number, f.values("tarvek.slot.model")) for f in slot_lists if f.values("tarvek.slot.model") != models]
    c.check("each slot list names %s" % models, slot_lists and not wrong, wrong)

    # The system block as written: the alias and settings changed, the addresses as read.
    writes = custom(frames, 0x50, "request")
    c.check("one system block written", len(writes) == 1, len(writes))
    if writes:
        w = writes[0]
        c.check("alias written", w.value("tarvek.alias") == a.alias, w.value("tarvek.alias"))
        c.check("keepalive written", w.value("tarvek.keepalive") == "45000", w.value("tarvek.keepalive"))
        c.check("link-down behaviour written", w.value("tarvek.link_down") == "1", w.value("tarvek.link_down"))
        reads = [f for f in custom(frames, 0x51, "reply", a.coupler) if f.number < w.number]
        if reads:
            r = reads[-1]
            for field in ("tarvek.ip", "tarvek.subnet", "tarvek.gateway", "tarvek.port", "tarvek.mac"):
                c.check("%s written as read" % field, w.value(field) == r.value(field),
                        (w.value(field), r.value(field)))
        c.check("the coupler's own address written", w.value("tarvek.ip") == a.coupler and
                w.value("tarvek.port") == "502", (w.value("tarvek.ip"), w.value("tarvek.port")))
        c.check("the coupler's MAC in the block", w.value("tarvek.mac") == a.mac, w.value("tarvek.mac"))

    # The station file configured: I/O block and address table.
    io_writes = custom(frames, 0x52, "request")
    c.check("one I/O block written with the modules' records",
            len(io_writes) == 1 and io_writes[0].values("tarvek.slot.model") == models,
            [f.values("tarvek.slot.model") for f in io_writes])
    table_writes = custom(frames, 0x54, "request")
    c.check("one address table written, every slot in it",
            len(table_writes) == 1 and set(table_writes[0].values("tarvek.slot.model")) == set(models),
            [f.values("tarvek.slot.model") for f in table_writes])
    if table_writes:
        c.check("the table's register ranges are shown", len(table_writes[0].values("tarvek.table.range")) > 0)

    # Firmware: five pages in order, page 2 refused once and sent again.
    pages = [f.value("tarvek.fw.page") for f in custom(frames, 0x56, "request")]
    c.check("firmware pages in order", pages == ["0", "1", "2", "2", "3", "4"], pages)
    fw_replies = custom(frames, 0x56, "reply")
    nacks = [(f.value("tarvek.fw.page"), f.has("tarvek.refused")) for f in fw_replies
             if f.value("tarvek.fw.result") == "NACK"]
    c.check("one refused page: page 2, flagged", nacks == [("2", True)], nacks)
    acks = [f.value("tarvek.fw.page") for f in fw_replies if f.value("tarvek.fw.result") == "ACK"]
    c.check("the other replies acknowledge pages 0 to 4", acks == ["0", "1", "2", "3", "4"], acks)

    # Status names and the exception reply.
    statuses = [f.value("tarvek.status") for f in custom(frames, 0x57, "reply", a.coupler)]
    c.check("status replies read operationOk", statuses and statuses[-1] == "operationOk", statuses)
    exceptions = custom(frames, 0x57, "exception", a.exception_coupler)
    c.check("the exception reply is named",
            exceptions and all(f.value("tarvek.exception.name") == "Server Failure" and
                               f.value("tarvek.exception.code") == "4" and f.has("tarvek.exception_reply")
                               for f in exceptions),
            [(f.number, f.value("tarvek.exception.name")) for f in exceptions])

    # Standard functions reach Wireshark's Modbus dissector, the forced coil among them.
    standard = [f for f in frames if "mbtcp" in f.protocols]
    codes = {code for f in standard for code in f.values("modbus.func_code")}
    c.check("standard functions decoded by Modbus/TCP", standard and not any("tarvek" in f.protocols for f in standard),
            sorted(codes))
    c.check("the force is a coil write", bool(codes & {"5", "15"}), sorted(codes))

    # UDP: discovery, identify, factory reset.
    c.check("discovery request", len(udp_command(frames, 1)) >= 1)
    replies = [f for f in frames if f.value("udp.length") == str(8 + 267) and f.has("tarvek")]
    mine = [f for f in replies if f.value("tarvek.mac") == a.mac]
    c.check("discovery replies of both couplers",
            {f.value("tarvek.ip") for f in replies} >= {a.coupler, a.exception_coupler},
            [f.value("tarvek.ip") for f in replies])
    c.check("discovery reply: alias, address, status",
            mine and all(f.value("tarvek.alias") == a.alias and f.value("tarvek.ip") == a.coupler
                         and f.value("tarvek.status") == "operationOk" and f.value("tarvek.version") == "1.2.0"
                         for f in mine),
            [(f.value("tarvek.alias"), f.value("tarvek.ip"), f.value("tarvek.status"), f.value("tarvek.version"))
             for f in mine])
    for code, name, answer in ((2, "identify", "received"),
                               (0, "factory reset, initial", "accepted: the coupler waits to be restarted"),
                               (5, "factory reset, final", "factory reset done")):
        sent = udp_command(frames, code)
        c.check("%s sent to %s" % (name, a.mac), sent and all(f.value("tarvek.udp.mac") == a.mac for f in sent),
                [f.value("tarvek.udp.mac") for f in sent])
        acked = acknowledgements(frames, code)
        c.check("%s acknowledged: %s" % (name, answer),
                acked and acked[0].value("tarvek.udp.result_text") == answer and acked[0].has("tarvek.request_frame"),
                [f.value("tarvek.udp.result_text") for f in acked])
    notices = udp_command(frames, 4)
    c.check("restart notice from %s" % a.mac,
            notices and all(f.value("tarvek.udp.mac") == a.mac for f in notices),
            [f.value("tarvek.udp.mac") for f in notices])
    c.finish()


if __name__ == "__main__":
    main()
