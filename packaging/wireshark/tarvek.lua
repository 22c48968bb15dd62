-- TARVEK coupler protocols for Wireshark and tshark (Lua, Wireshark 4.0 API).
--
-- Modbus TCP (port 502, or the port set in this protocol's preferences): the coupler's custom
-- functions 0x49 and 0x50-0x57 are decoded field by field, each reply linked to its request with
-- the time between them; every other function code (1-6, 15, 16, ...) goes to Wireshark's own
-- Modbus/TCP dissector unchanged.
-- UDP ports 49150/49151 (group 224.168.0.5): discovery request and reply, identify, factory reset
-- initial and final command, acknowledgements and the restart notice.
--
-- A frame that is cut short, too long or disagrees with its own length fields is shown with an
-- expert-info error; every read is checked against the bytes present first.
--
-- Installed in Wireshark's global Lua plugin folder by the Debian package; to try it from a
-- checkout: tshark -X lua_script:packaging/wireshark/tarvek.lua -r capture.pcapng

local tarvek = Proto("tarvek", "TARVEK Coupler Protocol")

local DEFAULT_TCP_PORT = 502
local DEVICE_PORT = 49151
local COMMAND_PORT = 49150
local HEADER_BYTE = 0x45

-- ---- names -------------------------------------------------------------------------------------

local FUNCTION_NAMES = {
    [0x49] = "Slot ID list",
    [0x50] = "Write system configuration",
    [0x51] = "Read system configuration",
    [0x52] = "Write I/O configuration",
    [0x53] = "Read I/O configuration",
    [0x54] = "Write address table",
    [0x55] = "Read address table",
    [0x56] = "Firmware page",
    [0x57] = "System status",
}

local EXCEPTION_NAMES = {
    [1] = "Illegal Function",
    [2] = "Illegal Address",
    [3] = "Illegal Data Value",
    [4] = "Server Failure",
    [5] = "Acknowledge error",
    [6] = "Server Busy",
    [10] = "Gateway Problem",
    [11] = "Gateway Problem",
}

local STATUS_NAMES = {
    [0] = "initializing",
    [1] = "waitingConfig",
    [2] = "operationOk",
    [3] = "suspended",
    [4] = "wdtReached",
    [5] = "slotMismatch",
}

local LINK_DOWN_NAMES = { [0] = "disableOutputs", [1] = "holdLastState", [2] = "stopMode" }
local DHCP_NAMES = { [0] = "static address", [1] = "DHCP" }
local REG_TYPE_NAMES = {
    [0] = "none", [1] = "coil", [2] = "holding", [3] = "input", [4] = "inputStatus", [5] = "statusReport",
}
local TEMP_OPTION_NAMES = { [0] = "none", [1] = "floatIEEE754", [2] = "unitAndDecimal" }

local UDP_COMMAND_NAMES = {
    [0] = "Factory reset, initial command",
    [1] = "Discovery",
    [2] = "Identify",
    [4] = "Restart notice",
    [5] = "Factory reset, final command",
}

-- The module catalogue: module ID to model code.
local MODELS = {
    [0x04A000E8] = "TK-101", [0x052000E9] = "TK-102", [0x04A000E5] = "TK-103", [0x04A000E1] = "TK-104",
    [0x052000E2] = "TK-105", [0x04A000E7] = "TK-106", [0x04A000E2] = "TK-107",
    [0x140400ED] = "TK-201", [0x140500E1] = "TK-202", [0x140500E2] = "TK-203", [0x140800E5] = "TK-204",
    [0x140800E6] = "TK-205", [0x140400EF] = "TK-206", [0x140400F1] = "TK-207", [0x140500E6] = "TK-208",
    [0x24A500E1] = "TK-301", [0x24A500E2] = "TK-302", [0x24A500E3] = "TK-303",
    [0x346055EF] = "TK-401", [0x346055F0] = "TK-402", [0x34A055EA] = "TK-403", [0x34A055EB] = "TK-404",
    [0x346055E2] = "TK-405", [0x346055E3] = "TK-406", [0x346055E1] = "TK-407", [0x34608CEE] = "TK-408",
    [0x346055E8] = "TK-409", [0x34608CE1] = "TK-410",
    [0x440355E3] = "TK-501", [0x44035584] = "TK-502", [0x440555E8] = "TK-503", [0x440555E9] = "TK-504",
    [0x5461A7E3] = "TK-601", [0x5461A7E4] = "TK-602",
}

local GROUP_NAMES = {
    [4] = "Discrete Inputs", [5] = "Discrete Inputs", [20] = "Discrete Outputs", [36] = "Discrete Combo",
    [52] = "Analog Inputs", [68] = "Analog Outputs", [84] = "Analog Combo",
}

-- ---- fields ------------------------------------------------------------------------------------

local f = tarvek.fields
-- Modbus TCP
f.tid = ProtoField.uint16("tarvek.mbap.tid", "Transaction identifier", base.DEC)
f.pid = ProtoField.uint16("tarvek.mbap.pid", "Protocol identifier", base.DEC)
f.len = ProtoField.uint16("tarvek.mbap.len", "Length", base.DEC)
f.unit = ProtoField.uint8("tarvek.mbap.unit", "Unit identifier", base.DEC)
f.func = ProtoField.uint8("tarvek.func", "Function", base.HEX, FUNCTION_NAMES)
f.is_exception = ProtoField.bool("tarvek.exception", "Exception reply", 8, nil, 0x80)
f.exception_code = ProtoField.uint8("tarvek.exception.code", "Exception code", base.DEC)
f.exception_name = ProtoField.string("tarvek.exception.name", "Exception")
f.kind = ProtoField.string("tarvek.kind", "Kind")
f.request_frame = ProtoField.framenum("tarvek.request_frame", "Request in frame", base.NONE, frametype.REQUEST)
f.reply_frame = ProtoField.framenum("tarvek.reply_frame", "Reply in frame", base.NONE, frametype.RESPONSE)
f.time = ProtoField.relative_time("tarvek.time", "Time since request")
f.read_request = ProtoField.bytes("tarvek.read_request", "Request bytes")
f.write_answer = ProtoField.bytes("tarvek.write_answer", "Answer bytes (not examined by the program)")
f.extra = ProtoField.bytes("tarvek.extra", "Bytes beyond the layout")
-- slots
f.slot_index = ProtoField.uint8("tarvek.slot.index", "Slot", base.DEC)
f.slot_id = ProtoField.uint32("tarvek.slot.id", "Module ID", base.HEX)
f.slot_model = ProtoField.string("tarvek.slot.model", "Model")
f.slot_group = ProtoField.string("tarvek.slot.group", "Module group")
-- system block
f.ip = ProtoField.ipv4("tarvek.ip", "IP address")
f.subnet = ProtoField.ipv4("tarvek.subnet", "Subnet mask")
f.gateway = ProtoField.ipv4("tarvek.gateway", "Gateway")
f.port = ProtoField.uint16("tarvek.port", "Modbus TCP port", base.DEC)
f.dhcp = ProtoField.uint8("tarvek.dhcp", "DHCP", base.DEC, DHCP_NAMES)
f.version = ProtoField.string("tarvek.version", "Firmware version")
f.version_major = ProtoField.uint8("tarvek.version.major", "Major", base.DEC)
f.version_minor = ProtoField.uint8("tarvek.version.minor", "Minor", base.DEC)
f.version_patch = ProtoField.uint8("tarvek.version.patch", "Patch", base.DEC)
f.prerelease = ProtoField.string("tarvek.version.suffix", "Pre-release suffix")
f.link_down = ProtoField.uint8("tarvek.link_down", "Link-down behaviour", base.DEC, LINK_DOWN_NAMES)
f.alias = ProtoField.string("tarvek.alias", "Alias")
f.mac = ProtoField.ether("tarvek.mac", "MAC address")
f.keepalive = ProtoField.uint32("tarvek.keepalive", "Connection time-out (keepalive), ms", base.DEC)
f.reserved = ProtoField.bytes("tarvek.reserved", "Reserved")
-- I/O configuration
f.io_record = ProtoField.uint8("tarvek.io.record", "Record", base.DEC)
f.io_di = ProtoField.uint8("tarvek.io.di_bytes", "Digital input bytes", base.DEC)
f.io_do = ProtoField.uint8("tarvek.io.do_bytes", "Digital output bytes", base.DEC)
f.io_ai = ProtoField.uint8("tarvek.io.ai_bytes", "Analog input bytes", base.DEC)
f.io_ao = ProtoField.uint8("tarvek.io.ao_bytes", "Analog output bytes", base.DEC)
f.io_status = ProtoField.uint8("tarvek.io.status_bytes", "Status bytes", base.DEC)
f.io_config_len = ProtoField.uint8("tarvek.io.config_bytes", "Configuration bytes", base.DEC)
f.io_config = ProtoField.bytes("tarvek.io.config", "Configuration data")
f.io_marker = ProtoField.uint8("tarvek.io.option.marker", "Option marker", base.HEX)
f.io_code = ProtoField.uint8("tarvek.io.option.code", "Option code", base.DEC)
f.io_channels = ProtoField.uint8("tarvek.io.channels_enabled", "Channels enabled", base.DEC)
f.io_stop = ProtoField.bytes("tarvek.io.stop_values", "Stop values")
f.io_stop_value = ProtoField.uint16("tarvek.io.stop_value", "Stop value", base.DEC)
-- address table
f.tbl_record = ProtoField.uint8("tarvek.table.record", "Record", base.DEC)
f.tbl_reg_type = ProtoField.uint8("tarvek.table.reg_type", "Register type", base.DEC, REG_TYPE_NAMES)
f.tbl_temp = ProtoField.uint8("tarvek.table.temp_options", "Temperature options", base.DEC, TEMP_OPTION_NAMES)
f.tbl_bpc = ProtoField.uint8("tarvek.table.bytes_per_channel", "Bytes per channel", base.DEC)
f.tbl_amount = ProtoField.uint8("tarvek.table.reg_amount", "Registers (or bits)", base.DEC)
f.tbl_start = ProtoField.uint8("tarvek.table.pos_start", "Start address (low 8 bits)", base.DEC)
f.tbl_channels = ProtoField.uint8("tarvek.table.channels", "Channels", base.DEC)
f.tbl_range = ProtoField.string("tarvek.table.range", "Register range")
f.tbl_bytes_mask = ProtoField.bytes("tarvek.table.bytes_mask", "Status bytes mask")
f.tbl_bits_mask = ProtoField.bytes("tarvek.table.bits_mask", "Status bits mask")
-- firmware
f.fw_data_len = ProtoField.uint16("tarvek.fw.data_length", "Data length", base.DEC)
f.fw_total_len = ProtoField.uint16("tarvek.fw.total_length", "Image length (low 16 bits)", base.DEC)
f.fw_checksum = ProtoField.uint8("tarvek.fw.checksum", "Checksum", base.HEX)
f.fw_page = ProtoField.uint16("tarvek.fw.page", "Page", base.DEC)
f.fw_pages = ProtoField.uint16("tarvek.fw.pages", "Pages", base.DEC)
f.fw_data = ProtoField.bytes("tarvek.fw.data", "Image bytes")
f.fw_ack_byte = ProtoField.uint8("tarvek.fw.ack_byte", "Acknowledgement byte", base.DEC)
f.fw_result = ProtoField.string("tarvek.fw.result", "Result")
-- status
f.status_code = ProtoField.uint8("tarvek.status.code", "Status code", base.DEC, STATUS_NAMES)
f.status = ProtoField.string("tarvek.status", "Status")
-- UDP
f.udp_header = ProtoField.uint8("tarvek.udp.header", "Header", base.HEX)
f.udp_command = ProtoField.uint8("tarvek.udp.command", "Command", base.DEC, UDP_COMMAND_NAMES)
f.udp_acked = ProtoField.uint8("tarvek.udp.acknowledges", "Acknowledges", base.DEC, UDP_COMMAND_NAMES)
f.udp_mac = ProtoField.ether("tarvek.udp.mac", "Target MAC")
f.udp_count = ProtoField.uint8("tarvek.udp.payload_length", "Payload length", base.DEC)
f.udp_payload = ProtoField.uint8("tarvek.udp.payload", "Payload", base.DEC)
f.udp_result = ProtoField.uint8("tarvek.udp.result", "Result code", base.DEC)
f.udp_result_text = ProtoField.string("tarvek.udp.result_text", "Result")
f.udp_not_read = ProtoField.bytes("tarvek.udp.not_read", "Bytes not read by the program")

local e = {
    short = ProtoExpert.new("tarvek.short", "Frame cut short", expert.group.MALFORMED, expert.severity.ERROR),
    long = ProtoExpert.new("tarvek.long", "Frame too long", expert.group.MALFORMED, expert.severity.ERROR),
    inconsistent = ProtoExpert.new("tarvek.inconsistent", "Inconsistent frame", expert.group.MALFORMED,
        expert.severity.ERROR),
    range = ProtoExpert.new("tarvek.range", "Value outside its range", expert.group.PROTOCOL,
        expert.severity.ERROR),
    odd = ProtoExpert.new("tarvek.odd", "Unusual content", expert.group.PROTOCOL, expert.severity.WARN),
    exception = ProtoExpert.new("tarvek.exception_reply", "Exception reply", expert.group.RESPONSE_CODE,
        expert.severity.WARN),
    refused = ProtoExpert.new("tarvek.refused", "Refused", expert.group.RESPONSE_CODE, expert.severity.WARN),
    unpaired = ProtoExpert.new("tarvek.unpaired", "Reply without its request in the capture",
        expert.group.SEQUENCE, expert.severity.NOTE),
    internal = ProtoExpert.new("tarvek.internal", "Decoding stopped", expert.group.MALFORMED,
        expert.severity.ERROR),
}
tarvek.experts = { e.short, e.long, e.inconsistent, e.range, e.odd, e.exception, e.refused, e.unpaired,
    e.internal }

tarvek.prefs.tcp_port = Pref.uint("Modbus TCP port", DEFAULT_TCP_PORT,
    "TCP port of the coupler's Modbus server (requests go to it, replies come from it)")

-- ---- helpers -----------------------------------------------------------------------------------

local function u8(tvb, o) return tvb(o, 1):uint() end
local function le16(tvb, o) return tvb(o, 2):le_uint() end
local function le32(tvb, o) return tvb(o, 4):le_uint() end
local function be32(tvb, o) return tvb(o, 4):uint() end

-- Latin-1 bytes as UTF-8 text; `stop_at_zero` ends at the first zero byte, otherwise zero bytes
-- are left out (the way the program reads the pre-release field).
local function text_of(tvb, o, n, stop_at_zero)
    local out = {}
    for i = 0, n - 1 do
        local b = u8(tvb, o + i)
        if b == 0 then
            if stop_at_zero then break end
        elseif b < 0x80 then
            out[#out + 1] = string.char(b)
        else
            out[#out + 1] = string.char(0xC0 + math.floor(b / 64), 0x80 + b % 64)
        end
    end
    return table.concat(out)
end

local function has_zero(tvb, o, n)
    for i = 0, n - 1 do
        if u8(tvb, o + i) == 0 then return true end
    end
    return false
end

local function count_nonzero(tvb, o, n)
    local c = 0
    for i = 0, n - 1 do
        if u8(tvb, o + i) ~= 0 then c = c + 1 end
    end
    return c
end

local function all_equal(tvb, o, n, value)
    for i = 0, n - 1 do
        if u8(tvb, o + i) ~= value then return false end
    end
    return true
end

local function model_of(id)
    return MODELS[id]
end

local function mac_text(tvb, o)
    local parts = {}
    for i = 0, 5 do parts[#parts + 1] = string.format("%02x", u8(tvb, o + i)) end
    return table.concat(parts, ":")
end

local function ipv4_text(tvb, o)
    return string.format("%d.%d.%d.%d", u8(tvb, o), u8(tvb, o + 1), u8(tvb, o + 2), u8(tvb, o + 3))
end

local function exception_name(code)
    return EXCEPTION_NAMES[code] or ("Unknown error code: " .. code)
end

local function seconds_to_nstime(seconds)
    if seconds < 0 then seconds = 0 end
    local secs = math.floor(seconds)
    local nsecs = math.floor((seconds - secs) * 1e9 + 0.5)
    if nsecs >= 1000000000 then secs, nsecs = secs + 1, nsecs - 1000000000 end
    return NSTime.new(secs, nsecs)
end

-- The model item of a module ID (shared by the slot list, the I/O records and the address table).
local function add_model(tree, range, id)
    local model = model_of(id)
    local item
    if model then
        item = tree:add(f.slot_model, range, model)
    else
        item = tree:add(f.slot_model, range, "unknown")
        item:append_text(" (the program makes a TK-106 of it)")
    end
    item:set_generated()
    local group = GROUP_NAMES[math.floor(id / 0x1000000)]
    if group then tree:add(f.slot_group, range, group):set_generated() end
    return model or "unknown"
end

-- ---- request/reply pairing ---------------------------------------------------------------------
-- First pass only: a request waits under (client, server, function) until its reply comes; what
-- was found is kept per frame and unit so later passes show the same links.

local waiting = {}   -- pairing key -> { frame, unit, time, page }
local replies = {}   -- "frame:unit" of a reply -> { frame (request), time (seconds), page }
local requests = {}  -- "frame:unit" of a request -> frame of its reply

local function unit_key(pinfo, unit) return pinfo.number .. ":" .. unit end

local function note_request(pinfo, key, unit, extra)
    if pinfo.visited then return end
    waiting[key] = { frame = pinfo.number, unit = unit, time = pinfo.abs_ts, page = extra }
end

local function note_reply(pinfo, key, unit)
    if not pinfo.visited then
        local r = waiting[key]
        if r then
            waiting[key] = nil
            replies[unit_key(pinfo, unit)] = { frame = r.frame, time = pinfo.abs_ts - r.time, page = r.page }
            requests[r.frame .. ":" .. r.unit] = pinfo.number
        end
    end
    return replies[unit_key(pinfo, unit)]
end

local function show_reply_link(tree, tvb, pinfo, unit)
    local reply = requests[unit_key(pinfo, unit)]
    if reply then tree:add(f.reply_frame, tvb(0, 0), reply):set_generated() end
end

local function show_request_link(tree, tvb, link)
    if link then
        tree:add(f.request_frame, tvb(0, 0), link.frame):set_generated()
        tree:add(f.time, tvb(0, 0), seconds_to_nstime(link.time)):set_generated()
    else
        tree:add_proto_expert_info(e.unpaired)
    end
end

-- ---- custom function payloads ------------------------------------------------------------------
-- Each takes the frame's tvb, the payload's offset and length, and the tree; it returns the text
-- for the Info column.

local function read_request(tvb, o, n, tree)
    if n > 0 then tree:add(f.read_request, tvb(o, n)) end
    if n ~= 8 then
        tree:add_proto_expert_info(e.inconsistent,
            string.format("A read request carries 8 zero bytes, this one %d", n))
    elseif count_nonzero(tvb, o, n) > 0 then
        tree:add_proto_expert_info(e.odd, "A read request carries 8 zero bytes, these are not all zero")
    end
    return ""
end

local function write_answer(tvb, o, n, tree)
    if n > 0 then tree:add(f.write_answer, tvb(o, n)) end
    return ""
end

local function slot_ids_reply(tvb, o, n, tree)
    local count = math.floor(n / 4)
    local slot = 0
    local models = {}
    for k = 0, count - 1 do
        local at = o + 4 * k
        local id = be32(tvb, at)
        if id == 0 then
            tree:add(tvb(at, 4), string.format("ID %d: 0 (no module; later modules move up)", k + 1))
        else
            slot = slot + 1
            local model = model_of(id) or "unknown"
            local sub = tree:add(tvb(at, 4), string.format("Slot %d: %s (ID 0x%08x)", slot, model, id))
            sub:add(f.slot_index, tvb(at, 4), slot):set_generated()
            sub:add(f.slot_id, tvb(at, 4))
            models[#models + 1] = add_model(sub, tvb(at, 4), id)
        end
    end
    if n % 4 ~= 0 then
        tree:add_proto_expert_info(e.inconsistent,
            string.format("%d bytes are not a whole number of 4-byte module IDs", n))
    end
    if slot == 0 then return "no modules" end
    return string.format("%d module(s): %s", slot, table.concat(models, ", "))
end

local SYSTEM_BLOCK = 179

-- The system configuration block at `o` (179 bytes present).
local function system_block(tvb, o, tree)
    tree:add(f.ip, tvb(o, 4))
    tree:add(f.subnet, tvb(o + 4, 4))
    tree:add(f.gateway, tvb(o + 8, 4))
    tree:add_le(f.port, tvb(o + 12, 2))
    tree:add(f.dhcp, tvb(o + 14, 1))
    local suffix = text_of(tvb, o + 18, 31, false)
    local version = string.format("%d.%d.%d", u8(tvb, o + 15), u8(tvb, o + 16), u8(tvb, o + 17))
    if suffix ~= "" then version = version .. "-" .. suffix end
    local v = tree:add(f.version, tvb(o + 15, 3), version)
    v:set_generated()
    v:add(f.version_major, tvb(o + 15, 1))
    v:add(f.version_minor, tvb(o + 16, 1))
    v:add(f.version_patch, tvb(o + 17, 1))
    tree:add(f.prerelease, tvb(o + 18, 31), suffix)
    local ld = tree:add(f.link_down, tvb(o + 50, 1))
    if u8(tvb, o + 50) > 2 then
        ld:add_proto_expert_info(e.range, "Link-down code above 2: the program reads it as disableOutputs")
    end
    local alias
    if has_zero(tvb, o + 51, 31) then
        alias = text_of(tvb, o + 51, 31, true)
        tree:add(f.alias, tvb(o + 51, 31), alias)
    else
        alias = "TARVEK"
        tree:add(f.alias, tvb(o + 51, 31), alias):add_proto_expert_info(e.odd,
            "The alias field has no zero byte: the program reads the alias as TARVEK")
    end
    tree:add(f.mac, tvb(o + 83, 6))
    local ms = le32(tvb, o + 91)
    tree:add_le(f.keepalive, tvb(o + 91, 4)):append_text(string.format(" (%d s)", math.floor(ms / 1000)))
    local r = tree:add(f.reserved, tvb(o + 95, SYSTEM_BLOCK - 95))
    local set = count_nonzero(tvb, o + 95, SYSTEM_BLOCK - 95)
    if set > 0 then
        r:add_proto_expert_info(e.odd, string.format("%d reserved byte(s) are not zero", set))
    end
    return string.format("alias %s, %s, port %d, version %s", alias, ipv4_text(tvb, o), le16(tvb, o + 12),
        version)
end

local function system_block_payload(tvb, o, n, tree, exact)
    if n < SYSTEM_BLOCK then
        tree:add_proto_expert_info(e.short,
            string.format("The system configuration block has %d bytes, not %d", n, SYSTEM_BLOCK))
        return string.format("block cut short (%d of %d bytes)", n, SYSTEM_BLOCK)
    end
    local sub = tree:add(tvb(o, SYSTEM_BLOCK), "System configuration block")
    local info = system_block(tvb, o, sub)
    if n > SYSTEM_BLOCK then
        tree:add(f.extra, tvb(o + SYSTEM_BLOCK, n - SYSTEM_BLOCK))
        if exact then
            tree:add_proto_expert_info(e.long,
                string.format("The system configuration block is %d bytes, this one %d", SYSTEM_BLOCK, n))
        else
            -- The program reads a longer reply and ignores the rest.
            tree:add_proto_expert_info(e.odd,
                string.format("A system configuration block of %d bytes; the %d after byte %d are ignored", n,
                    n - SYSTEM_BLOCK, SYSTEM_BLOCK))
        end
    end
    return info
end

local IO_RECORD = 90
local IO_RECORDS = 8

-- Configuration bytes come in (marker, code) pairs: 0x40 the highest enabled channel (0-based),
-- 0x60 burnout/unit, 0x20 range, 0x80 digital filter, 0x21.. the range of channel 1..; a zero
-- pair is an option not set. The codes' labels depend on the model.
local OPTION_MARKERS = { [0x60] = "Burnout/unit code", [0x20] = "Range code", [0x80] = "Digital filter code" }

local function config_options(tvb, o, n, tree)
    for i = 0, n - 1, 2 do
        if i + 1 >= n then
            tree:add(f.io_marker, tvb(o + i, 1)):append_text(" (without its code)")
            break
        end
        local marker, code = u8(tvb, o + i), u8(tvb, o + i + 1)
        local pair = tvb(o + i, 2)
        local item
        if marker == 0x40 then
            item = tree:add(pair, string.format("Channels 1 to %d enabled", code + 1))
            item:add(f.io_channels, tvb(o + i + 1, 1), code + 1):set_generated()
        elseif OPTION_MARKERS[marker] then
            item = tree:add(pair, string.format("%s %d", OPTION_MARKERS[marker], code))
        elseif marker >= 0x21 and marker <= 0x28 then
            item = tree:add(pair, string.format("Channel %d range code %d", marker - 0x20, code))
        elseif marker == 0 and code == 0 then
            item = tree:add(pair, "(option not set)")
        else
            item = tree:add(pair, string.format("Marker 0x%02x, code %d", marker, code))
        end
        item:add(f.io_marker, tvb(o + i, 1))
        item:add(f.io_code, tvb(o + i + 1, 1))
    end
end

local function io_record(tvb, o, k, tree)
    local id = le32(tvb, o)
    if id == 0 or id == 0xFFFFFFFF then
        tree:add(tvb(o, IO_RECORD), string.format("Record %d: unused (ID 0x%08x)", k, id))
        return nil
    end
    local model = model_of(id) or "unknown"
    local sub = tree:add(tvb(o, IO_RECORD), string.format("Record %d (slot %d): %s", k, k, model))
    sub:add(f.io_record, tvb(o, IO_RECORD), k):set_generated()
    sub:add_le(f.slot_id, tvb(o, 4))
    add_model(sub, tvb(o, 4), id)
    sub:add(f.io_di, tvb(o + 4, 1))
    sub:add(f.io_do, tvb(o + 5, 1))
    sub:add(f.io_ai, tvb(o + 6, 1))
    sub:add(f.io_ao, tvb(o + 7, 1))
    sub:add(f.io_status, tvb(o + 8, 1))
    local n = u8(tvb, o + 9)
    local nitem = sub:add(f.io_config_len, tvb(o + 9, 1))
    if n >= 1 and n <= 63 then
        local c = sub:add(f.io_config, tvb(o + 10, n))
        config_options(tvb, o + 10, n, c)
        if count_nonzero(tvb, o + 10 + n, 64 - n) > 0 then
            sub:add_proto_expert_info(e.odd, "Configuration bytes beyond the count are not zero")
        end
    elseif n ~= 0 then
        nitem:add_proto_expert_info(e.range,
            string.format("A count of %d: the program reads no configuration bytes", n))
    end
    local stop = sub:add(f.io_stop, tvb(o + 74, 16))
    if all_equal(tvb, o + 74, 16, 0xFF) then
        stop:append_text(" (none set)")
    else
        for w = 0, 7 do
            stop:add(f.io_stop_value, tvb(o + 74 + 2 * w, 2)):prepend_text(string.format("[%d] ", w + 1))
        end
    end
    return model
end

local function io_block_payload(tvb, o, n, tree)
    local whole = math.min(IO_RECORDS, math.floor(n / IO_RECORD))
    local models = {}
    for k = 0, whole - 1 do
        local model = io_record(tvb, o + IO_RECORD * k, k + 1, tree)
        if model then models[#models + 1] = model end
    end
    local size = IO_RECORD * IO_RECORDS
    if n < size then
        tree:add_proto_expert_info(e.short,
            string.format("The I/O configuration block has %d bytes, not %d", n, size))
    elseif n > size then
        tree:add(f.extra, tvb(o + size, n - size))
        tree:add_proto_expert_info(e.long,
            string.format("The I/O configuration block is %d bytes, this one %d", size, n))
    end
    if #models == 0 then return "no record in use" end
    return string.format("%d record(s) in use: %s", #models, table.concat(models, ", "))
end

local TABLE_RECORD = 16
local TABLE_RECORDS = 30

local function table_payload(tvb, o, n, tree)
    local whole = math.min(TABLE_RECORDS, math.floor(n / TABLE_RECORD))
    local used = 0
    local ended = false
    local info = nil
    for k = 0, whole - 1 do
        local at = o + TABLE_RECORD * k
        local id = le32(tvb, at)
        local reg_type = u8(tvb, at + 4)
        if ended then
            if count_nonzero(tvb, at, TABLE_RECORD) > 0 then
                tree:add(tvb(at, TABLE_RECORD), string.format("Record %d after the end of the list", k + 1))
                    :add_proto_expert_info(e.odd, "Bytes after the end of the list are not zero")
            end
        elseif id == 0 then
            tree:add(tvb(at, TABLE_RECORD), string.format("Record %d: end of list", k + 1))
            ended = true
        elseif id == 0xFFFFFFFF and reg_type ~= 5 then
            tree:add(tvb(at, TABLE_RECORD), string.format("Record %d: the device holds no table", k + 1))
            info = "no table held (not configured)"
            ended = true
        else
            used = used + 1
            local model = model_of(id) or "unknown"
            local sub
            if reg_type == 5 then
                sub = tree:add(tvb(at, TABLE_RECORD),
                    string.format("Record %d: slot %d %s status descriptor", k + 1, u8(tvb, at + 5), model))
                sub:add(f.tbl_record, tvb(at, TABLE_RECORD), k + 1):set_generated()
                sub:add_le(f.slot_id, tvb(at, 4))
                add_model(sub, tvb(at, 4), id)
                sub:add(f.tbl_reg_type, tvb(at + 4, 1))
                sub:add(f.slot_index, tvb(at + 5, 1))
                sub:add(f.tbl_bytes_mask, tvb(at + 6, 2))
                sub:add(f.tbl_bits_mask, tvb(at + 8, 8))
            else
                local amount = u8(tvb, at + 7)
                local start = u8(tvb, at + 8)
                local type_name = REG_TYPE_NAMES[reg_type] or string.format("type %d", reg_type)
                local range
                if amount == 0 then
                    range = string.format("%s, no registers", type_name)
                else
                    range = string.format("%s %d-%d", type_name, start, start + amount - 1)
                end
                sub = tree:add(tvb(at, TABLE_RECORD),
                    string.format("Record %d: slot %d %s, %s", k + 1, u8(tvb, at + 10), model, range))
                sub:add(f.tbl_record, tvb(at, TABLE_RECORD), k + 1):set_generated()
                sub:add_le(f.slot_id, tvb(at, 4))
                add_model(sub, tvb(at, 4), id)
                local t = sub:add(f.tbl_reg_type, tvb(at + 4, 1))
                if reg_type > 5 then
                    t:add_proto_expert_info(e.range, "Register type above 5: the program's read fails here")
                end
                local temp = sub:add(f.tbl_temp, tvb(at + 5, 1))
                if u8(tvb, at + 5) > 2 then
                    temp:add_proto_expert_info(e.range,
                        "Temperature option above 2: the program's read fails here")
                end
                sub:add(f.tbl_bpc, tvb(at + 6, 1))
                sub:add(f.tbl_amount, tvb(at + 7, 1))
                sub:add(f.tbl_start, tvb(at + 8, 1))
                sub:add(f.tbl_channels, tvb(at + 9, 1))
                sub:add(f.slot_index, tvb(at + 10, 1))
                sub:add(f.tbl_range, tvb(at + 7, 2), range):set_generated()
                sub:add(f.reserved, tvb(at + 11, 5))
            end
        end
    end
    local size = TABLE_RECORD * TABLE_RECORDS
    if n < size then
        tree:add_proto_expert_info(e.short, string.format("The address table has %d bytes, not %d", n, size))
    elseif n > size then
        tree:add(f.extra, tvb(o + size, n - size))
        tree:add_proto_expert_info(e.long, string.format("The address table is %d bytes, this one %d", size, n))
    end
    return info or string.format("%d record(s)", used)
end

local FW_HEADER = 9

-- Returns the Info text and the page number (nil when the header is cut).
local function firmware_request(tvb, o, n, tree)
    if n < FW_HEADER then
        if n > 0 then tree:add(f.extra, tvb(o, n)) end
        tree:add_proto_expert_info(e.short,
            string.format("A firmware packet has a %d-byte header, this one %d bytes in all", FW_HEADER, n))
        return "packet cut short", nil
    end
    local data_len = le16(tvb, o)
    local page = le16(tvb, o + 5)
    local pages = le16(tvb, o + 7)
    local dl = tree:add_le(f.fw_data_len, tvb(o, 2))
    tree:add_le(f.fw_total_len, tvb(o + 2, 2))
    local ck = tree:add(f.fw_checksum, tvb(o + 4, 1))
    tree:add_le(f.fw_page, tvb(o + 5, 2)):append_text(string.format(" (%d of %d)", page + 1, pages))
    local pg = tree:add_le(f.fw_pages, tvb(o + 7, 2))
    local present = n - FW_HEADER
    if present > 0 then tree:add(f.fw_data, tvb(o + FW_HEADER, present)) end
    if present ~= data_len then
        dl:add_proto_expert_info(present < data_len and e.short or e.long,
            string.format("The data length says %d bytes, %d follow", data_len, present))
    else
        local sum = 0
        for i = 0, present - 1 do sum = (sum + u8(tvb, o + FW_HEADER + i)) % 256 end
        if sum ~= u8(tvb, o + 4) then
            ck:add_proto_expert_info(e.inconsistent,
                string.format("The image bytes add up to 0x%02x", sum))
        else
            ck:append_text(" [correct]")
        end
    end
    if page >= pages then
        pg:add_proto_expert_info(e.inconsistent, string.format("Page %d of %d pages", page, pages))
    end
    return string.format("page %d of %d, %d bytes", page, pages, data_len), page
end

local function firmware_reply(tvb, o, n, tree, link)
    if link and link.page then
        tree:add(f.fw_page, tvb(0, 0), link.page):set_generated()
    end
    local page_text = (link and link.page) and string.format("page %d ", link.page) or ""
    if n < 2 then
        if n > 0 then tree:add(f.extra, tvb(o, n)) end
        tree:add_proto_expert_info(e.short,
            string.format("A firmware reply has at least 2 bytes, this one %d", n))
        return page_text .. "reply cut short"
    end
    tree:add(tvb(o, 1), string.format("Byte 0: 0x%02x (not examined)", u8(tvb, o)))
    tree:add(f.fw_ack_byte, tvb(o + 1, 1))
    local ack = u8(tvb, o + 1) ~= 0
    local r = tree:add(f.fw_result, tvb(o + 1, 1), ack and "ACK" or "NACK")
    if n > 2 then tree:add(f.extra, tvb(o + 2, n - 2)) end
    if not ack then
        r:add_proto_expert_info(e.refused, "Firmware " .. page_text .. "refused (NACK)")
        return page_text .. "refused (NACK)"
    end
    return page_text .. "acknowledged (ACK)"
end

local function status_reply(tvb, o, n, tree)
    if n < 1 then
        tree:add_proto_expert_info(e.short, "The status reply is empty")
        return "empty"
    end
    local code = u8(tvb, o)
    local c = tree:add(f.status_code, tvb(o, 1))
    local name = STATUS_NAMES[code]
    if name then
        tree:add(f.status, tvb(o, 1), name)
    else
        c:add_proto_expert_info(e.range,
            string.format("Status code %d is above 5: the program takes initializing", code))
        name = string.format("unknown (%d)", code)
    end
    if n > 1 then tree:add(f.extra, tvb(o + 1, n - 1)):append_text(" (ignored)") end
    return name
end

local function exception_reply(tvb, o, n, tree, fc)
    if n < 1 then
        tree:add_proto_expert_info(e.short, "An exception reply carries its code")
        return "exception reply without its code"
    end
    local code = u8(tvb, o)
    tree:add(f.exception_code, tvb(o, 1))
    local name = exception_name(code)
    local item = tree:add(f.exception_name, tvb(o, 1), name)
    item:add_proto_expert_info(e.exception,
        string.format("%s refused: %s (%d)", FUNCTION_NAMES[fc] or string.format("0x%02x", fc), name, code))
    if n > 1 then
        tree:add(f.extra, tvb(o + 1, n - 1))
        tree:add_proto_expert_info(e.long, string.format("An exception reply has 1 byte, this one %d", n))
    end
    return string.format("exception %s (%d)", name, code)
end

-- ---- Modbus TCP ----------------------------------------------------------------------------------

local mbtcp = Dissector.get("mbtcp")

local function is_custom(fc)
    return fc == 0x49 or (fc >= 0x50 and fc <= 0x57)
end

local function is_request_direction(pinfo, fc)
    local port = tarvek.prefs.tcp_port
    if pinfo.dst_port == port and pinfo.src_port ~= port then return true end
    if pinfo.src_port == port and pinfo.dst_port ~= port then return false end
    if fc >= 0x80 then return false end
    return pinfo.dst_port < pinfo.src_port
end

local function pairing_key(pinfo, is_request, fc)
    local client, server
    if is_request then
        client = tostring(pinfo.src) .. ":" .. pinfo.src_port
        server = tostring(pinfo.dst) .. ":" .. pinfo.dst_port
    else
        client = tostring(pinfo.dst) .. ":" .. pinfo.dst_port
        server = tostring(pinfo.src) .. ":" .. pinfo.src_port
    end
    return "tcp " .. client .. ">" .. server .. " " .. fc
end

local function append_info(pinfo, text)
    local info = tostring(pinfo.cols.info)
    if info == "" then
        pinfo.cols.info:set(text)
    else
        pinfo.cols.info:append(" | " .. text)
    end
end

-- One custom-function frame of `size` bytes at `o`.
local function custom_frame(tvb, o, size, pinfo, tree, unit)
    local fc_byte = u8(tvb, o + 7)
    local fc = fc_byte % 0x80
    local exception = fc_byte >= 0x80
    local request = is_request_direction(pinfo, fc_byte)
    local name = FUNCTION_NAMES[fc]
    local root = tree:add(tarvek, tvb(o, size))
    root:append_text(string.format(", %s %s", name, exception and "exception reply" or
        (request and "request" or "reply")))
    root:add(f.tid, tvb(o, 2))
    root:add(f.pid, tvb(o + 2, 2))
    root:add(f.len, tvb(o + 4, 2))
    root:add(f.unit, tvb(o + 6, 1))
    root:add(f.func, tvb(o + 7, 1), fc)
    if exception then root:add(f.is_exception, tvb(o + 7, 1)) end
    root:add(f.kind, tvb(o + 7, 1), exception and "exception" or (request and "request" or "reply"))
        :set_generated()

    local po, pn = o + 8, size - 8
    local key = pairing_key(pinfo, request, fc)
    local text
    if request then
        local page
        if fc == 0x50 then
            text = system_block_payload(tvb, po, pn, root, true)
        elseif fc == 0x52 then
            text = io_block_payload(tvb, po, pn, root)
        elseif fc == 0x54 then
            text = table_payload(tvb, po, pn, root)
        elseif fc == 0x56 then
            text, page = firmware_request(tvb, po, pn, root)
        else
            text = read_request(tvb, po, pn, root)
        end
        note_request(pinfo, key, unit, page)
        show_reply_link(root, tvb, pinfo, unit)
    else
        local link = note_reply(pinfo, key, unit)
        show_request_link(root, tvb, link)
        if exception then
            text = exception_reply(tvb, po, pn, root, fc)
        elseif fc == 0x49 then
            text = slot_ids_reply(tvb, po, pn, root)
        elseif fc == 0x51 then
            text = system_block_payload(tvb, po, pn, root, false)
        elseif fc == 0x53 then
            text = io_block_payload(tvb, po, pn, root)
        elseif fc == 0x55 then
            text = table_payload(tvb, po, pn, root)
        elseif fc == 0x56 then
            text = firmware_reply(tvb, po, pn, root, link)
        elseif fc == 0x57 then
            text = status_reply(tvb, po, pn, root)
        else
            text = write_answer(tvb, po, pn, root)
        end
    end
    pinfo.cols.protocol:set("TARVEK")
    local head = string.format("%s %s", name, exception and "exception reply" or (request and "request" or "reply"))
    append_info(pinfo, (text ~= nil and text ~= "") and (head .. ": " .. text) or head)
end

local function bad_tail(tvb, o, pinfo, tree, expert_field, text)
    local root = tree:add(tarvek, tvb(o, tvb:len() - o))
    root:add_proto_expert_info(expert_field, text)
    pinfo.cols.protocol:set("TARVEK")
    append_info(pinfo, text)
end

-- The longest frame: a write of 1024 bytes (the client's limit) plus unit and function.
local MAX_LENGTH = 1026

local function dissect_tcp(tvb, pinfo, tree)
    local total = tvb:len()
    local o = 0
    local unit = 0
    pinfo.cols.info:clear()
    while o < total do
        local remaining = total - o
        if remaining < 8 then
            if pinfo.can_desegment > 0 then
                pinfo.desegment_offset = o
                pinfo.desegment_len = DESEGMENT_ONE_MORE_SEGMENT
                return total
            end
            bad_tail(tvb, o, pinfo, tree, e.short,
                string.format("%d byte(s) are not a whole Modbus TCP frame (at least 8)", remaining))
            return total
        end
        local pid = tvb(o + 2, 2):uint()
        local length = tvb(o + 4, 2):uint()
        if pid ~= 0 then
            bad_tail(tvb, o, pinfo, tree, e.inconsistent,
                string.format("Protocol identifier %d: not a Modbus TCP frame", pid))
            return total
        end
        if length < 2 then
            bad_tail(tvb, o, pinfo, tree, e.inconsistent,
                string.format("Length field %d: a frame holds at least the unit and the function", length))
            return total
        end
        if length > MAX_LENGTH then
            -- No frame of the coupler's is this long; waiting for it would swallow the stream.
            bad_tail(tvb, o, pinfo, tree, e.inconsistent,
                string.format("Length field %d: longer than any frame of the coupler (at most %d)", length,
                    MAX_LENGTH))
            return total
        end
        local size = length + 6
        if size > remaining then
            if pinfo.can_desegment > 0 then
                pinfo.desegment_offset = o
                pinfo.desegment_len = size - remaining
                return total
            end
            if is_custom(u8(tvb, o + 7) % 0x80) then
                -- Decode what is there, then say what is missing.
                local ok = pcall(custom_frame, tvb, o, remaining, pinfo, tree, unit)
                if not ok then tree:add_proto_expert_info(e.internal) end
            end
            bad_tail(tvb, o, pinfo, tree, e.short,
                string.format("The length field says %d bytes, %d present", size, remaining))
            return total
        end
        local fc = u8(tvb, o + 7) % 0x80
        if is_custom(fc) then
            local ok, err = pcall(custom_frame, tvb, o, size, pinfo, tree, unit)
            if not ok then
                tree:add(tarvek, tvb(o, size)):add_proto_expert_info(e.internal, "Decoding stopped: " .. tostring(err))
            end
        else
            -- Standard functions (and anything else) as Wireshark's Modbus/TCP dissector shows them.
            -- A frame it finds malformed is marked by it; that must not end this loop.
            local before = tostring(pinfo.cols.info)
            pcall(mbtcp.call, mbtcp, tvb(o, size):tvb(), pinfo, tree)
            local after = tostring(pinfo.cols.info)
            if before ~= "" and after:sub(1, #before) ~= before then
                pinfo.cols.info:set(before .. " | " .. after)
            end
        end
        o = o + size
        unit = unit + 1
    end
    return total
end

-- ---- UDP -----------------------------------------------------------------------------------------

local DISCOVERY_REQUEST = 11
local COMMAND = 12
local DISCOVERY_REPLY = 267

local udp_commands = {}  -- "address:port" of a command's sender -> { frame, time, command, unit }
local udp_links = {}     -- "frame" of an acknowledgement -> { frame, time, command }
local udp_acked = {}     -- "frame" of a command -> frame of its first acknowledgement
local last_discovery = nil
local last_initial = {}  -- MAC -> { frame, time }

local function udp_header(tvb, tree)
    tree:add(f.udp_header, tvb(0, 1))
    tree:add(f.udp_command, tvb(1, 1))
end

local function command_datagram(tvb, pinfo, tree, command)
    local n = tvb:len()
    udp_header(tvb, tree)
    local name = UDP_COMMAND_NAMES[command]
    if n < 8 then
        tree:add_proto_expert_info(e.short, string.format("%s of %d bytes, 12 expected", name, n))
        return name .. " cut short"
    end
    local mac = mac_text(tvb, 2)
    tree:add(f.udp_mac, tvb(2, 6))
    if n >= 9 then
        local c = tree:add(f.udp_count, tvb(8, 1))
        if u8(tvb, 8) ~= 1 then
            c:add_proto_expert_info(e.inconsistent, string.format("A command carries 1 payload byte, this says %d",
                u8(tvb, 8)))
        end
    end
    if n >= 11 then tree:add(f.reserved, tvb(9, 2)) end
    if n >= 12 then tree:add(f.udp_payload, tvb(11, 1)) end
    if n < COMMAND then
        tree:add_proto_expert_info(e.short, string.format("%s of %d bytes, 12 expected", name, n))
    elseif n > COMMAND then
        tree:add(f.extra, tvb(COMMAND, n - COMMAND))
        tree:add_proto_expert_info(e.long, string.format("%s of %d bytes, 12 expected", name, n))
    end
    if not pinfo.visited then
        udp_commands[tostring(pinfo.src) .. ":" .. pinfo.src_port] =
            { frame = pinfo.number, time = pinfo.abs_ts, command = command }
        if command == 0 then last_initial[mac] = { frame = pinfo.number, time = pinfo.abs_ts } end
    end
    local acked = udp_acked[pinfo.number]
    if acked then tree:add(f.reply_frame, tvb(0, 0), acked):set_generated() end
    return string.format("%s to %s", name, mac)
end

local function discovery_request(tvb, pinfo, tree)
    local n = tvb:len()
    udp_header(tvb, tree)
    if n >= 8 then
        local m = tree:add(f.udp_mac, tvb(2, 6))
        if all_equal(tvb, 2, 6, 0xFF) then m:append_text(" (every coupler)") end
    end
    if n >= 9 then tree:add(f.udp_count, tvb(8, 1)) end
    if n >= 11 then tree:add(f.reserved, tvb(9, 2)) end
    if n ~= DISCOVERY_REQUEST then
        if n > DISCOVERY_REQUEST then tree:add(f.extra, tvb(DISCOVERY_REQUEST, n - DISCOVERY_REQUEST)) end
        tree:add_proto_expert_info(n < DISCOVERY_REQUEST and e.short or e.long,
            string.format("A discovery request has 11 bytes, this one %d", n))
    elseif u8(tvb, 8) ~= 0 then
        tree:add_proto_expert_info(e.inconsistent, "A discovery request carries no payload, this says it does")
    end
    if not pinfo.visited then last_discovery = { frame = pinfo.number, time = pinfo.abs_ts } end
    return "Discovery request"
end

local function discovery_reply(tvb, pinfo, tree)
    -- The program reads any 267-byte datagram as a reply; the header bytes are not read.
    local head = tree:add(tvb(0, 11), "Header (not read by the program)")
    if u8(tvb, 0) == HEADER_BYTE then
        head:add(f.udp_header, tvb(0, 1))
        head:add(f.udp_command, tvb(1, 1))
        head:add(tvb(2, 6), "Sender MAC: " .. mac_text(tvb, 2))
    end
    if not pinfo.visited and last_discovery then
        udp_links[pinfo.number] = { frame = last_discovery.frame, time = pinfo.abs_ts - last_discovery.time }
    end
    local link = udp_links[pinfo.number]
    if link then
        tree:add(f.request_frame, tvb(0, 0), link.frame):set_generated()
        tree:add(f.time, tvb(0, 0), seconds_to_nstime(link.time)):set_generated()
    end
    tree:add(f.ip, tvb(11, 4))
    tree:add(f.subnet, tvb(15, 4))
    tree:add(f.gateway, tvb(19, 4))
    tree:add_le(f.port, tvb(23, 2))
    tree:add(f.dhcp, tvb(25, 1))
    local suffix = has_zero(tvb, 29, 33) and text_of(tvb, 29, 33, true) or ""
    local version = string.format("%d.%d.%d", u8(tvb, 26), u8(tvb, 27), u8(tvb, 28))
    if suffix ~= "" then version = version .. "-" .. suffix end
    local v = tree:add(f.version, tvb(26, 3), version)
    v:set_generated()
    v:add(f.version_major, tvb(26, 1))
    v:add(f.version_minor, tvb(27, 1))
    v:add(f.version_patch, tvb(28, 1))
    tree:add(f.prerelease, tvb(29, 33), suffix)
    local alias
    if u8(tvb, 62) == 0xFF then
        alias = "TARVEK"
        tree:add(f.alias, tvb(62, 32), alias):append_text(" (no alias set)")
    else
        alias = text_of(tvb, 62, 32, true)
        tree:add(f.alias, tvb(62, 32), alias)
    end
    tree:add(f.mac, tvb(94, 6))
    tree:add(f.udp_not_read, tvb(100, 90))
    local code = u8(tvb, 190)
    local c = tree:add(f.status_code, tvb(190, 1))
    local status = ""
    if code == 0 or code == 0xFF then
        c:append_text(" (no status reported)")
    elseif STATUS_NAMES[code] then
        tree:add(f.status, tvb(190, 1), STATUS_NAMES[code])
        status = ", " .. STATUS_NAMES[code]
    else
        c:add_proto_expert_info(e.range, string.format("Status code %d is above 5", code))
    end
    tree:add(f.udp_not_read, tvb(191, 76))
    return string.format("Discovery reply: %s %s, %s, version %s%s", ipv4_text(tvb, 11), alias, mac_text(tvb, 94),
        version, status)
end

local function restart_notice(tvb, pinfo, tree)
    local n = tvb:len()
    udp_header(tvb, tree)
    if n < 8 then
        tree:add_proto_expert_info(e.short,
            string.format("A restart notice has at least 8 bytes, this one %d: the program ignores it", n))
        return "Restart notice cut short"
    end
    local mac = mac_text(tvb, 2)
    tree:add(f.udp_mac, tvb(2, 6)):prepend_text("Coupler: ")
    if n > 8 then tree:add(f.udp_not_read, tvb(8, n - 8)) end
    if not pinfo.visited and last_initial[mac] then
        udp_links[pinfo.number] = { frame = last_initial[mac].frame, time = pinfo.abs_ts - last_initial[mac].time }
    end
    local link = udp_links[pinfo.number]
    if link then
        tree:add(f.request_frame, tvb(0, 0), link.frame):set_generated():prepend_text("Factory reset: ")
        tree:add(f.time, tvb(0, 0), seconds_to_nstime(link.time)):set_generated()
    end
    return "Restart notice from " .. mac
end

local ACK_MEANING = {
    [0] = function(code) -- factory reset, initial
        if code == 1 then return "accepted: the coupler waits to be restarted", true end
        return "refused", false
    end,
    [2] = function() return "received", true end,
    [5] = function(code) -- factory reset, final
        if code == 1 then return "factory reset done", true end
        if code == 0 then return "the coupler's waiting time for the final command ran out", false end
        return "failed", false
    end,
}

local function acknowledgement(tvb, pinfo, tree)
    local n = tvb:len()
    local sender = tostring(pinfo.dst) .. ":" .. pinfo.dst_port
    if not pinfo.visited then
        local cmd = udp_commands[sender]
        if cmd then
            udp_links[pinfo.number] = { frame = cmd.frame, time = pinfo.abs_ts - cmd.time, command = cmd.command }
            if not udp_acked[cmd.frame] then udp_acked[cmd.frame] = pinfo.number end
        end
    end
    local link = udp_links[pinfo.number]
    local what = link and UDP_COMMAND_NAMES[link.command] or "a command not in the capture"
    if link then
        tree:add(f.request_frame, tvb(0, 0), link.frame):set_generated()
        tree:add(f.time, tvb(0, 0), seconds_to_nstime(link.time)):set_generated()
        tree:add(f.udp_acked, tvb(0, 0), link.command):set_generated()
    end
    if n < 1 then
        tree:add_proto_expert_info(e.short, "An empty acknowledgement")
        return "Acknowledgement (empty)"
    end
    local code = u8(tvb, 0)
    tree:add(f.udp_result, tvb(0, 1))
    local meaning, good = "result " .. code, true
    if link and ACK_MEANING[link.command] then meaning, good = ACK_MEANING[link.command](code) end
    local r = tree:add(f.udp_result_text, tvb(0, 1), meaning)
    if not good then r:add_proto_expert_info(e.refused, what .. ": " .. meaning) end
    if n > 1 then tree:add(f.udp_not_read, tvb(1, n - 1)) end
    return string.format("Acknowledgement of %s: %s", what, meaning)
end

local function dissect_udp(tvb, pinfo, tree)
    local n = tvb:len()
    local root = tree:add(tarvek, tvb())
    local text
    if pinfo.dst_port ~= DEVICE_PORT and pinfo.src_port == DEVICE_PORT then
        text = acknowledgement(tvb, pinfo, root)
    elseif n == DISCOVERY_REPLY then
        text = discovery_reply(tvb, pinfo, root)
    elseif n < 2 then
        root:add_proto_expert_info(e.short, string.format("%d byte(s): no header and command", n))
        text = "Datagram cut short"
    elseif u8(tvb, 0) ~= HEADER_BYTE then
        root:add(f.udp_header, tvb(0, 1)):add_proto_expert_info(e.inconsistent,
            string.format("Header byte 0x%02x, 0x45 expected", u8(tvb, 0)))
        text = "Not a coupler datagram"
    else
        local command = u8(tvb, 1)
        if command == 1 then
            text = discovery_request(tvb, pinfo, root)
        elseif command == 4 then
            text = restart_notice(tvb, pinfo, root)
        elseif command == 0 or command == 2 or command == 5 then
            text = command_datagram(tvb, pinfo, root, command)
        else
            udp_header(tvb, root)
            root:add_proto_expert_info(e.range, string.format("Unknown command %d", command))
            text = string.format("Unknown command %d", command)
        end
    end
    root:append_text(", " .. text)
    pinfo.cols.protocol:set("TARVEK")
    pinfo.cols.info:set(text)
    return n
end

function tarvek.dissector(tvb, pinfo, tree)
    if pinfo.port_type == 3 then
        local ok, err = pcall(dissect_udp, tvb, pinfo, tree)
        if not ok then
            tree:add(tarvek, tvb()):add_proto_expert_info(e.internal, "Decoding stopped: " .. tostring(err))
        end
        return tvb:len()
    end
    return dissect_tcp(tvb, pinfo, tree)
end

-- ---- registration ---------------------------------------------------------------------------------

local tcp_table = DissectorTable.get("tcp.port")
local udp_table = DissectorTable.get("udp.port")
udp_table:add(COMMAND_PORT, tarvek)
udp_table:add(DEVICE_PORT, tarvek)

local registered_port = nil
local displaced = nil -- the dissector that held the port before (Modbus/TCP on 502)

local function register_tcp_port(port)
    if registered_port == port then return end
    if registered_port then
        tcp_table:remove(registered_port, tarvek)
        if displaced then tcp_table:add(registered_port, displaced) end
    end
    displaced = nil
    if port ~= 0 then
        displaced = tcp_table:get_dissector(port)
        tcp_table:add(port, tarvek)
    end
    registered_port = port
end

register_tcp_port(DEFAULT_TCP_PORT)
tcp_table:add_for_decode_as(tarvek)

function tarvek.prefs_changed()
    register_tcp_port(tarvek.prefs.tcp_port)
end

function tarvek.init()
    waiting, replies, requests = {}, {}, {}
    udp_commands, udp_links, udp_acked, last_initial = {}, {}, {}, {}
    last_discovery = nil
end
