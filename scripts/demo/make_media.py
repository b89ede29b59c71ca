#!/usr/bin/env python3
"""Writes the demo station's media: a small ISO 9660 CD-ROM image holding
one text file, and an MBR disk image with one partition entry.

usage: make_media.py ISO_FILE IMG_FILE
"""
import struct
import sys
import time

SECTOR = 2048


def both16(n):
    return struct.pack("<H", n) + struct.pack(">H", n)


def both32(n):
    return struct.pack("<I", n) + struct.pack(">I", n)


def text(s, size):
    return s.encode("ascii").ljust(size, b" ")


def dir_record(extent, length, ident, is_dir, when):
    body = bytes([0]) + both32(extent) + both32(length) + when
    body += bytes([2 if is_dir else 0, 0, 0]) + both16(1) + bytes([len(ident)]) + ident
    record = bytes([len(body) + 1]) + body
    return record + (b"\0" if len(record) % 2 else b"")


def iso_image(readme):
    t = time.gmtime(0)
    short = bytes([t.tm_year - 1900, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0])
    long_date = b"1970010100000000\0"
    root, data, total = 20, 21, 22
    root_dir = dir_record(root, SECTOR, b"\0", True, short) + dir_record(root, SECTOR, b"\1", True, short)
    root_dir += dir_record(data, len(readme), b"README.TXT;1", False, short)
    path_l = bytes([1, 0]) + struct.pack("<I", root) + struct.pack("<H", 1) + b"\0\0"
    path_m = bytes([1, 0]) + struct.pack(">I", root) + struct.pack(">H", 1) + b"\0\0"

    pvd = bytes([1]) + b"CD001" + bytes([1, 0]) + text("", 32) + text("BATCHLINE_DEMO", 32) + bytes(8)
    pvd += both32(total) + bytes(32) + both16(1) + both16(1) + both16(SECTOR) + both32(len(path_l))
    pvd += struct.pack("<I", 18) + struct.pack("<I", 0) + struct.pack(">I", 19) + struct.pack(">I", 0)
    pvd += dir_record(root, SECTOR, b"\0", True, short)
    pvd += text("", 128) + text("BATCHLINE", 128) + text("BATCHLINE DEMO DATA", 128) + text("", 128)
    pvd += text("", 37) * 3 + long_date * 4 + bytes([1, 0])
    terminator = bytes([255]) + b"CD001" + bytes([1])

    sectors = [bytes(SECTOR)] * 16 + [pvd, terminator, path_l, path_m, root_dir, readme]
    return b"".join(s.ljust(SECTOR, b"\0") for s in sectors)


def mbr_image():
    mbr = bytearray(512)
    message = b"Batchline demo disk image\r\n"
    mbr[0:len(message)] = message
    # One primary partition: exFAT/NTFS type, from sector 2048, 60 MiB.
    entry = struct.pack("<B3sB3sII", 0x00, b"\x20\x21\x00", 0x07, b"\xfe\xff\xff", 2048, 60 * 2048)
    mbr[446:462] = entry
    mbr[510:512] = b"\x55\xaa"
    return bytes(mbr) + bytes(64 * 1024 - 512)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    readme = b"Batchline demo CD-ROM.\r\nBurned into the bridge's flash by the Burn CDROM step.\r\n"
    with open(sys.argv[1], "wb") as f:
        f.write(iso_image(readme))
    with open(sys.argv[2], "wb") as f:
        f.write(mbr_image())


main()
