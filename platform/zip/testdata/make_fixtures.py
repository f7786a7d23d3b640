#!/usr/bin/python3
"""Builds the zip fixtures of this folder.

The intact archives come from real tools (Info-ZIP zip, python zipfile,
bsdtar) and are only made when missing, because tools stamp times into
them. The damaged copies are always rebuilt from them, byte for byte the
same on every run.

Run from anywhere: /usr/bin/python3 make_fixtures.py
"""

import io
import os
import shutil
import struct
import subprocess
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXED_TIME = 1577836800  # 2020-01-01 00:00:00 UTC

LOREM = b"".join(
    b"Lorem ipsum dolor sit amet, consectetur adipiscing elit %d.\n" % i
    for i in range(40))
BINARY = bytes(range(256)) * 4


def write_tree(root):
    files = {
        "hello.txt": b"hello, world\n",
        "empty.txt": b"",
        "dir/lorem.txt": LOREM,
        "dir/binary.bin": BINARY,
    }
    os.makedirs(os.path.join(root, "dir"))
    for name, data in files.items():
        with open(os.path.join(root, name), "wb") as f:
            f.write(data)
    for name in list(files) + ["dir"]:
        os.utime(os.path.join(root, name), (FIXED_TIME, FIXED_TIME))


def run(args, cwd, stdin=None):
    env = dict(os.environ, TZ="UTC")
    subprocess.run(args, cwd=cwd, env=env, input=stdin, check=True,
                   stdout=subprocess.DEVNULL)


def make_info_zip(tmp):
    run(["zip", "-q", "-X", "-0", "info-stored.zip", "hello.txt",
         "empty.txt"], tmp)
    run(["zip", "-q", "-X", "-r", "-z", "info-deflated.zip", "dir",
         "hello.txt"], tmp, stdin=b"fixture comment\n")


def make_bsdtar_zip(tmp):
    run(["bsdtar", "--format", "zip", "--uid", "0", "--gid", "0",
         "--uname", "", "--gname", "", "-cf", "bsdtar.zip", "dir",
         "hello.txt"], tmp)


class Unseekable(io.RawIOBase):
    """A write-only stream, so zipfile writes data descriptors."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


def make_python_stream(tmp):
    out = Unseekable()
    with zipfile.ZipFile(out, "w") as zf:
        for name, method in (("streamed.txt", zipfile.ZIP_DEFLATED),
                             ("stored.bin", zipfile.ZIP_STORED)):
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = method
            with zf.open(info, "w") as entry:
                entry.write(LOREM if method == zipfile.ZIP_DEFLATED else BINARY)
    with open(os.path.join(tmp, "python-stream.zip"), "wb") as f:
        f.write(out.data)


def make_python_zip64(tmp):
    # Lowering the limit makes zipfile use every zip64 field (sizes and
    # offsets in the directory's extra fields, the zip64 end record) on a
    # small archive.
    saved = zipfile.ZIP64_LIMIT
    zipfile.ZIP64_LIMIT = 16
    try:
        with zipfile.ZipFile(os.path.join(tmp, "python-zip64.zip"), "w",
                             zipfile.ZIP_DEFLATED) as zf:
            for name, data in (("first.txt", LOREM), ("second.bin", BINARY),
                               ("third.txt", b"short\n")):
                info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
                info.compress_type = zipfile.ZIP_DEFLATED
                zf.writestr(info, data)
    finally:
        zipfile.ZIP64_LIMIT = saved


def make_python_directory_data(tmp):
    # A directory entry that carries data, stored and deflated: readers give
    # directories empty content whatever they hold.
    with zipfile.ZipFile(os.path.join(tmp, "python-directory-data.zip"),
                         "w") as zf:
        for name, method in (("stored-dir/", zipfile.ZIP_STORED),
                             ("deflated-dir/", zipfile.ZIP_DEFLATED)):
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = method
            zf.writestr(info, LOREM)
        zf.writestr(zipfile.ZipInfo("after.txt", date_time=(2020, 1, 1, 0, 0, 0)),
                    b"after\n")


ORIGINALS = {
    "info-stored.zip": make_info_zip,
    "info-deflated.zip": make_info_zip,
    "bsdtar.zip": make_bsdtar_zip,
    "python-stream.zip": make_python_stream,
    "python-zip64.zip": make_python_zip64,
    "python-directory-data.zip": make_python_directory_data,
}


def make_originals():
    missing = [n for n in ORIGINALS if not os.path.exists(os.path.join(HERE, n))]
    if not missing:
        return
    tmp = tempfile.mkdtemp()
    try:
        write_tree(tmp)
        for maker in {ORIGINALS[n] for n in missing}:
            maker(tmp)
        for name in missing:
            shutil.copy(os.path.join(tmp, name), os.path.join(HERE, name))
    finally:
        shutil.rmtree(tmp)


# --- structure of an intact archive, for patching ---------------------------

def end_record_offset(data):
    return data.rindex(b"PK\x05\x06")


def central_records(data):
    """Offsets of the directory records, and each record's name."""
    end = end_record_offset(data)
    count, size, offset = struct.unpack_from("<HII", data, end + 10)
    if offset == 0xFFFFFFFF:  # take the zip64 end record's offset
        (record64,) = struct.unpack_from("<Q", data, end - 20 + 8)
        (offset,) = struct.unpack_from("<Q", data, record64 + 48)
    records = {}
    at = offset
    while data[at:at + 4] == b"PK\x01\x02":
        name_len, extra_len, comment_len = struct.unpack_from("<HHH", data,
                                                              at + 28)
        records[data[at + 46:at + 46 + name_len].decode()] = at
        at += 46 + name_len + extra_len + comment_len
    return records


def local_header(data, name):
    (offset,) = struct.unpack_from("<I", data, central_records(data)[name] + 42)
    return offset


def data_start(data, name):
    at = local_header(data, name)
    name_len, extra_len = struct.unpack_from("<HH", data, at + 26)
    return at + 30 + name_len + extra_len


def patch(data, at, fmt, *values):
    out = bytearray(data)
    struct.pack_into(fmt, out, at, *values)
    return bytes(out)


def read(name):
    with open(os.path.join(HERE, name), "rb") as f:
        return f.read()


def damaged():
    stored = read("info-stored.zip")
    deflated = read("info-deflated.zip")
    stream = read("python-stream.zip")
    zip64 = read("python-zip64.zip")
    cd_stored = central_records(stored)
    cd_deflated = central_records(deflated)
    end_deflated = end_record_offset(deflated)
    comment_len = struct.unpack_from("<H", deflated, end_deflated + 20)[0]
    lorem_cd = cd_deflated["dir/lorem.txt"]
    hello_cd = cd_stored["hello.txt"]

    out = {}
    # Readers must go through the zip64 end record when the end record
    # holds all-ones values.
    end64 = end_record_offset(zip64)
    out["zip64-all-ones.zip"] = patch(zip64, end64 + 8, "<HHII", 0xFFFF,
                                      0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF)

    out["cut-end-record.zip"] = stored[:-5]
    out["cut-half.zip"] = deflated[:len(deflated) // 2]
    out["cut-comment.zip"] = deflated[:-3]
    out["comment-past-end.zip"] = patch(deflated, end_deflated + 20, "<H",
                                        comment_len + 10)
    end_stored = end_record_offset(stored)
    out["directory-outside.zip"] = patch(stored, end_stored + 12, "<I",
                                         end_stored + 1)
    first_cd = min(cd_stored.values())
    out["directory-no-signature.zip"] = patch(stored, first_cd, "<I",
                                              0x02014b00)
    last_cd = max(cd_stored.values())
    out["directory-cut.zip"] = patch(stored, last_cd + 28, "<H", 0xFFFF)
    out["impossible-count.zip"] = patch(b"PK\x05\x06" + bytes(18), 8, "<HH",
                                        0xFFFF, 0xFFFF)

    out["local-no-signature.zip"] = patch(stored, local_header(stored,
                                                               "hello.txt"),
                                          "<I", 0x04034b00)
    beyond = patch(stored, hello_cd + 42, "<I", len(stored) + 100)
    out["local-beyond.zip"] = patch(beyond, cd_stored["empty.txt"] + 42, "<I",
                                    len(stored) - 10)
    out["bad-method.zip"] = patch(deflated, lorem_cd + 10, "<H", 12)
    (crc,) = struct.unpack_from("<I", stored, hello_cd + 16)
    out["bad-crc.zip"] = patch(stored, hello_cd + 16, "<I", crc ^ 1)
    streamed_cd = central_records(stream)["streamed.txt"]
    (streamed_size,) = struct.unpack_from("<I", stream, streamed_cd + 20)
    descriptor = data_start(stream, "streamed.txt") + streamed_size
    assert stream[descriptor:descriptor + 4] == b"PK\x07\x08"
    (descriptor_crc,) = struct.unpack_from("<I", stream, descriptor + 4)
    out["bad-descriptor-crc.zip"] = patch(stream, descriptor + 4, "<I",
                                          descriptor_crc ^ 1)
    # A streamed entry whose content changed after it was written: the
    # directory and the data descriptor still agree with each other, only
    # the content itself tells.
    stored_bin = data_start(stream, "stored.bin")
    out["descriptor-content-changed.zip"] = patch(
        stream, stored_bin, "<B", stream[stored_bin] ^ 1)
    out["corrupt-deflate.zip"] = patch(deflated,
                                       data_start(deflated, "dir/lorem.txt"),
                                       "<B", 0xFF)
    # Sizes that disagree with the data: one byte more, one byte fewer, a
    # stored entry whose two sizes differ, a claim no deflate stream of that
    # length can back, and a stored entry running past the end.
    (lorem_size,) = struct.unpack_from("<I", deflated, lorem_cd + 24)
    wrong = patch(deflated, lorem_cd + 24, "<I", lorem_size + 1)
    binary_cd = cd_deflated["dir/binary.bin"]
    (binary_size,) = struct.unpack_from("<I", deflated, binary_cd + 24)
    wrong = patch(wrong, binary_cd + 24, "<I", binary_size - 1)
    hello_deflated_cd = cd_deflated["hello.txt"]
    out["wrong-size.zip"] = patch(wrong, hello_deflated_cd + 24, "<I",
                                  0xFFFFFF00)
    bsdtar = read("bsdtar.zip")
    out["huge-claim.zip"] = patch(bsdtar,
                                  central_records(bsdtar)["hello.txt"] + 24,
                                  "<I", 0xFFFFFF00)
    # The same through a zip64 extra field: far more than memory holds.
    first_cd = central_records(zip64)["first.txt"]
    out["huge-claim-zip64.zip"] = patch(zip64, first_cd + 46 + 9 + 4, "<Q",
                                        1 << 60)
    out["stored-past-end.zip"] = patch(stored, hello_cd + 20, "<II",
                                       0x7FFFFFF, 0x7FFFFFF)
    for name, data in out.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    make_originals()
    damaged()
