#!/usr/bin/env python3
"""Writes a minimal PE file whose version resource carries a given file version.

    scripts/make-pe.py OUT MAJOR.MINOR.RELEASE.BUILD [--pe32plus] [--name TEXT] [--size N]

The image is what GetFileVersionInfo needs and no more: a DOS header, the PE
headers, one .rsrc section with one RT_VERSION resource (language 0x419)
holding VS_VERSION_INFO with its VS_FIXEDFILEINFO. --name adds a
StringFileInfo block with FileDescription, so the file says what it stands
for. --size pads the file with zero bytes after its section to exactly N
bytes, as a build of a known size (the standard-parts library's releases
are told apart by version and size). The demo machine profiles use these
files so that the version columns of the file inventories are filled; each
is well under a kilobyte or two unless padded.
"""

import argparse
import struct


def _align4(data: bytes) -> bytes:
    return data + b"\0" * (-len(data) % 4)


def _block(key: str, value: bytes, children: bytes, value_len: int, text: bool) -> bytes:
    """One version-resource block: wLength, wValueLength, wType, key, value, children."""
    head = struct.pack("<HHH", 0, value_len, 1 if text else 0)
    body = _align4(head + (key + "\0").encode("utf-16-le")) + _align4(value) + children
    return struct.pack("<H", len(body)) + body[2:]


def version_info(version, name):
    major, minor, release, build = version
    fixed = struct.pack(
        "<13I",
        0xFEEF04BD, 0x00010000,
        (major << 16) | minor, (release << 16) | build,
        (major << 16) | minor, (release << 16) | build,
        0x3F, 0, 0x40004, 1 if name.lower().endswith(".exe") else 2, 0, 0, 0)
    children = b""
    if name:
        text = "%d.%d.%d.%d" % version
        strings = b""
        for key, value in (("CompanyName", "Zelvant"), ("FileDescription", name),
                           ("FileVersion", text), ("ProductVersion", text)):
            encoded = (value + "\0").encode("utf-16-le")
            strings += _align4(_block(key, encoded, b"", len(value) + 1, True))
        table = _block("041904e3", b"", strings, 0, True)
        children += _align4(_block("StringFileInfo", b"", _align4(table), 0, True))
        var = _block("Translation", struct.pack("<HH", 0x419, 1251), b"", 4, False)
        children += _align4(_block("VarFileInfo", b"", _align4(var), 0, True))
    return _block("VS_VERSION_INFO", fixed, children, len(fixed), False)


def pe_image(version, pe32_plus, name):
    info = version_info(version, name)
    raw, rva = 0x200, 0x1000
    data_at = 0x58
    section = _align4(bytes(data_at) + info)
    section += bytes(-len(section) % 0x200)
    rsrc = bytearray(section)
    # Type directory -> name directory -> language directory -> data entry.
    struct.pack_into("<HH", rsrc, 12, 0, 1)
    struct.pack_into("<II", rsrc, 16, 16, 0x80000000 | 0x18)
    struct.pack_into("<HH", rsrc, 0x18 + 12, 0, 1)
    struct.pack_into("<II", rsrc, 0x18 + 16, 1, 0x80000000 | 0x30)
    struct.pack_into("<HH", rsrc, 0x30 + 12, 0, 1)
    struct.pack_into("<II", rsrc, 0x30 + 16, 0x419, 0x48)
    struct.pack_into("<II", rsrc, 0x48, rva + data_at, len(info))

    image = bytearray(raw)
    image[0:2] = b"MZ"
    pe = 0x40
    struct.pack_into("<I", image, 0x3C, pe)
    image[pe:pe + 4] = b"PE\0\0"
    coff = pe + 4
    optional_size = 240 if pe32_plus else 224
    struct.pack_into("<HH", image, coff, 0x8664 if pe32_plus else 0x014C, 1)
    struct.pack_into("<HH", image, coff + 16, optional_size, 0x0102)
    opt = coff + 20
    struct.pack_into("<H", image, opt, 0x20B if pe32_plus else 0x10B)
    count_at = opt + (108 if pe32_plus else 92)
    struct.pack_into("<I", image, count_at, 16)
    struct.pack_into("<II", image, count_at + 4 + 2 * 8, rva, len(rsrc))
    sec = opt + optional_size
    image[sec:sec + 5] = b".rsrc"
    struct.pack_into("<IIII", image, sec + 8, len(rsrc), rva, len(rsrc), raw)
    return bytes(image) + bytes(rsrc)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("version")
    parser.add_argument("--pe32plus", action="store_true")
    parser.add_argument("--name", default="")
    parser.add_argument("--size", type=int, default=0)
    args = parser.parse_args()
    version = tuple(int(part) for part in args.version.split("."))
    if len(version) != 4 or any(not 0 <= part <= 0xFFFF for part in version):
        parser.error("the version is four numbers 0..65535 separated by dots")
    image = pe_image(version, args.pe32plus, args.name)
    if args.size:
        if args.size < len(image):
            parser.error("the image takes %d bytes, more than --size" % len(image))
        image += bytes(args.size - len(image))
    with open(args.out, "wb") as out:
        out.write(image)


if __name__ == "__main__":
    main()
