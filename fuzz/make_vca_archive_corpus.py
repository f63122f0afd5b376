#!/usr/bin/env python3
"""Writes the seed inputs of vca_archive_fuzzer into fuzz/corpus/vca_archive/.

Each input is one selector byte (which test password the fuzzer uses: its value modulo the
number of passwords in VcaArchiveFuzzer.cpp) followed by a whole .vca archive image.
Run again after changing the fuzzer's password table.
"""
import os
import struct

# Must match kPasswords in VcaArchiveFuzzer.cpp (never the game's password).
PASSWORDS = [b"", b"k", b"fuzz-key-13ch"]
HEADER = 16


def scramble(data, position, password):
    if not password:
        return bytes(data)
    key = (position - HEADER) % len(password)
    out = bytearray(data)
    for i in range(len(out)):
        out[i] ^= password[key]
        key = (key + 1) % len(password)
    return bytes(out)


def directory(records):
    out = b""
    for name, offset, size in records:
        out += struct.pack("<H", len(name)) + name + struct.pack("<II", offset, size)
    return out


def archive(entries, password, directory_first=False, count=None):
    """entries: list of (name, bytes)."""
    if directory_first:
        # Directory right after the header, data after it.
        dir_size = sum(2 + len(n) + 8 for n, _ in entries)
        offset = HEADER + dir_size
        records, data = [], b""
        for name, body in entries:
            records.append((name, offset, len(body)))
            data += body
            offset += len(body)
        plain = directory(records) + data
        dir_offset = HEADER
    else:
        offset = HEADER
        records, data = [], b""
        for name, body in entries:
            records.append((name, offset, len(body)))
            data += body
            offset += len(body)
        plain = data + directory(records)
        dir_offset = offset
    header = b"VCA\0" + struct.pack("<II", dir_offset, len(entries) if count is None else count)
    header += b"\0\0\0\0"
    return header + scramble(plain, HEADER, password)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = os.path.join(here, "corpus", "vca_archive")
    os.makedirs(out_dir, exist_ok=True)
    files = [
        (b"a.txt", b"hello"),
        (b"images/B.png", bytes(range(40))),
        (b"empty", b""),
        (b"scenes/main.vscn", b"<Scene/>" * 3),
    ]
    seeds = {
        "empty_archive": (0, archive([], b"")),
        "plain": (0, archive(files, PASSWORDS[0])),
        "one_byte_key": (1, archive(files, PASSWORDS[1])),
        "long_key": (2, archive(files, PASSWORDS[2])),
        "directory_first": (2, archive(files, PASSWORDS[2], directory_first=True)),
        "count_too_large": (0, archive(files[:1], PASSWORDS[0], count=0x7FFFFFFF)),
        "no_magic": (0, b"ZIP\0" + bytes(12)),
    }
    for name, (selector, image) in seeds.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(bytes([selector]) + image)


if __name__ == "__main__":
    main()
