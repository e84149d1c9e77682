#!/usr/bin/env python3
"""Writes the compiled-resource fixtures of the window layer tests.

Each fixture is a folder of raw data resources, one file per resource named
by its number: 10000.bin holds the text "TOTAL FIRST CHUNK", and the files
FIRST.bin, FIRST+1.bin, ... hold the stream's bytes, CHUNK bytes each.

Stream (big-endian): magic 0xDEADC0DE, version (2 bytes), index entry count
(2), index offset (4); then the resources; then the index, 12 bytes an entry
(id, type, 4 unused bytes, data offset), sorted by (type, id).
Usage: make_cres.py OUTPUT_FOLDER
"""
import os
import struct
import sys

MENU, DIALOG, WINDOW = 0, 1, 5


def u16(v):
    return struct.pack(">H", v & 0xFFFF)


def text(s):
    b = s.encode("latin-1")
    return u16(len(b)) + b


def attached(pairs):
    out = u16(len(pairs))
    for key, s in pairs:
        out += u16(key) + text(s)
    return out


def menu_level(items):
    """items: (id, mnemonic, flags, text, attached pairs, sub-items or None)"""
    out = u16(len(items))
    for ident, mnem, flags, label, pairs, sub in items:
        if sub is not None:
            flags |= 0x10
        out += u16(ident) + u16(mnem) + u16(flags) + text(label) + attached(pairs)
        if sub is not None:
            out += menu_level(sub)
    return out


def record(code, ident, x, y, w, h, value, flags, units, title, pairs, font=None):
    out = b"".join(u16(v) for v in (code, ident, x, y, w, h, value, flags, units))
    out += text(title) + attached(pairs)
    if code == 14:
        out += b"".join(u16(v) for v in font)
    return out


def definitions(records):
    return u16(len(records)) + b"".join(records)


def build(resources, version=3):
    """resources: list of (type, id, bytes or an index into earlier data)."""
    body = b""
    offsets = {}
    entries = []
    for rtype, ident, data in resources:
        if isinstance(data, bytes):
            key = data
            if key not in offsets:
                offsets[key] = 12 + len(body)
                body += data
            entries.append((rtype, ident, offsets[key]))
    entries.sort()
    index_offset = 12 + len(body)
    index = b"".join(u16(i) + u16(t) + b"\0\0\0\0" + struct.pack(">I", off) for t, i, off in entries)
    head = struct.pack(">IHHI", 0xDEADC0DE, version, len(entries), index_offset)
    return head + body + index


def write(folder, stream, first=20000, chunk=100):
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        if name.endswith(".bin"):
            os.remove(os.path.join(folder, name))
    with open(os.path.join(folder, "10000.bin"), "wb") as f:
        f.write(("%d %d %d" % (len(stream), first, chunk)).encode())
    for n, start in enumerate(range(0, len(stream), chunk)):
        with open(os.path.join(folder, "%d.bin" % (first + n)), "wb") as f:
            f.write(stream[start:start + chunk])


def good():
    file_menu = [
        (101, ord("O"), 0, "&Open", [(3, "open tip")], None),
        (102, 0, 1, "Close", [], None),
        (103, 0, 8, "", [], None),
        (104, 0, 6, "Auto", [], None),
    ]
    menu = menu_level([
        (100, ord("F"), 0, "&File", [(1, "file help")], file_menu),
        (200, ord("H"), 0, "&Help", [(3, "help tip")], None),
    ])
    dialog = definitions([
        record(4, 0, 10, 20, 200, 100, 0, 0x3, 2, "Options", [(3, "dialog tip")]),
        record(6, 7, 5, 6, 50, 14, 0, 0x1 | 0x1000, 3, "OK", [(3, "ok tip"), (4, "other")]),
        record(14, 9, 5, 30, 80, 12, 0, 0, 2, "Font", [], font=(3, 0x13, 12, 0x4001, 5, 6)),
        record(15, 11, 60, 30, 16, 16, 300, 0x2, 2, "", [(3, "icon tip")]),
    ])
    window = definitions([
        record(0, 0, 0, 0, 640, 480, 9001, 0x400 | 0x1, 0, "Main", [(2, "main tip")]),
        record(12, 3, 4, 4, 20, 1, 0, 0x100, 1, "Label", [(2, "label tip")]),
    ])
    filler = menu_level([(1, 0, 0, "Filler", [], None)])
    last = menu_level([(1, 0, 0, "Last", [], None)])
    resources = [(MENU, 1, menu), (DIALOG, 5, dialog), (WINDOW, 5, window)]
    # 300 index entries in all: two index pages of 256 and 44 entries.
    resources += [(MENU, i, filler) for i in range(1000, 1296)]
    resources.append((MENU, 1296, last))
    return build(resources)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "cres")
    write(os.path.join(out, "good"), good())
    write(os.path.join(out, "v2"), build([(MENU, 1, menu_level([(1, 0, 0, "x", [], None)]))], version=2))


if __name__ == "__main__":
    main()
