#!/usr/bin/python3
"""Writes the built-in sample device: a device root with documents, pictures, a storage card, Temp
and Windows. Usage: sample-device.py FOLDER (the folder is made anew)."""
import os
import shutil
import struct
import sys
import zlib


def png(width, height, pixel):
    """A truecolour PNG whose pixel(x, y) gives (r, g, b)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def write(root, path, data):
    full = os.path.join(root, *path.split("/"))
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def main():
    root = sys.argv[1]
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    write(root, "My Documents/Notes.txt", "Things to remember:\r\n- back up the storage card\r\n- call the office\r\n")
    write(root, "My Documents/Shopping list.txt", "milk\r\nbread\r\ntea\r\n")
    write(root, "My Documents/读我.txt", "这是一个示例设备。\r\n")
    write(root, "My Documents/Projects/plan.txt", "1. list the folders\r\n2. copy the files\r\n")
    write(root, "My Documents/Projects/budget.csv", "item,amount\r\nparts,120\r\nlabour,300\r\n")
    write(root, "My Documents/My Pictures/sunset.png",
          png(64, 48, lambda x, y: (255, 120 + y * 2, 40 + x)))
    write(root, "My Documents/My Pictures/sea.png", png(32, 32, lambda x, y: (10, 60 + x * 4, 160 + y * 2)))
    write(root, "My Documents/big.bin", bytes(range(256)) * 8192)
    os.makedirs(os.path.join(root, "My Documents", "Music"))
    write(root, "Storage Card/Backup/contacts.txt", "Alice 555-0100\r\nBob 555-0199\r\n")
    write(root, "Storage Card/card-readme.txt", "This folder is the storage card.\r\n")
    os.makedirs(os.path.join(root, "Temp"))
    write(root, "Windows/system.ini", "[device]\r\nname=Sample\r\n")
    write(root, "Windows/Start Menu/Programs/readme.txt", "Programs live here.\r\n")


if __name__ == "__main__":
    main()
