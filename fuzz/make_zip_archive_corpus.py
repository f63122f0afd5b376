#!/usr/bin/env python3
"""Writes the seed inputs of zip_archive_fuzzer into fuzz/corpus/zip_archive/.

Small archives from Python's zipfile and, when it is installed, Info-ZIP zip: stored and
deflated entries, extra fields, data descriptors (written to streams that cannot seek), an
unsupported method, an empty entry, and a few with a damaged header field.
"""
import io
import os
import shutil
import struct
import subprocess
import tempfile
import zipfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "zip_archive")

TEXT = b"".join(b"row %03d of a small text\n" % i for i in range(40))
FILES = [
    ("a.txt", TEXT),
    ("dir/b.txt", b"bee\n"),
    ("empty", b""),
    ("dir/sub/c.bin", bytes(range(256))),
]


class NonSeekable(io.RawIOBase):
    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def seekable(self):
        return False

    def write(self, b):
        self.data += b
        return len(b)


def python_zip(method, seekable=True, extra=False, methods=None):
    stream = io.BytesIO() if seekable else NonSeekable()
    with zipfile.ZipFile(stream, "w", method) as z:
        for i, (name, body) in enumerate(FILES):
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = methods[i % len(methods)] if methods else method
            if extra:
                info.extra = struct.pack("<HH", 0xCAFE, 4) + b"xyzw"
            z.writestr(info, body)
    return bytes(stream.getvalue() if seekable else stream.data)


def info_zip(args, src, stdin=None):
    result = subprocess.run(["zip", "-q"] + args, cwd=src, input=stdin,
                            stdout=subprocess.PIPE, check=True)
    return result.stdout


def set_local_field(data, offset, fmt, value):
    out = bytearray(data)
    struct.pack_into(fmt, out, offset, value)
    return bytes(out)


def main():
    if os.path.isdir(OUT):
        shutil.rmtree(OUT)
    os.makedirs(OUT)
    seeds = {
        "stored": python_zip(zipfile.ZIP_STORED),
        "deflated": python_zip(zipfile.ZIP_DEFLATED),
        "extra_fields": python_zip(zipfile.ZIP_DEFLATED, extra=True),
        "descriptor_python": python_zip(zipfile.ZIP_DEFLATED, seekable=False),
        "mixed_methods": python_zip(zipfile.ZIP_DEFLATED,
                                    methods=[zipfile.ZIP_DEFLATED, zipfile.ZIP_STORED,
                                             zipfile.ZIP_BZIP2]),
    }
    deflated = seeds["deflated"]
    # First entry: sizes at 18 and 22, CRC at 14.
    seeds["huge_size"] = set_local_field(deflated, 18, "<I", 0xFFFFFFF0)
    seeds["huge_uncompressed"] = set_local_field(deflated, 22, "<I", 0x7FFFFFFF)
    seeds["bad_crc"] = set_local_field(deflated, 14, "<I", 0)
    seeds["truncated"] = deflated[: len(deflated) // 2]

    if shutil.which("zip"):
        with tempfile.TemporaryDirectory() as src:
            for name, body in FILES:
                path = os.path.join(src, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(body)
            names = [name for name, _ in FILES]
            seeds["infozip_pipe"] = info_zip(["-", *names], src)
            seeds["infozip_stdin"] = info_zip(["-", "-"], src, stdin=TEXT)
            seeds["infozip_stored"] = info_zip(["-0", "-", *names], src)

    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
