#!/bin/sh
# Regenerates the tar fixtures of this folder with real tools. Times, owners
# and order are pinned so that a rerun gives the same archives (sparse maps
# depend on the file system's block size; these were made on ext4).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

stamp='2020-01-02 03:04:05 UTC'
gnu_tar() {
  TZ=UTC tar --no-recursion --sort=name --owner=0 --group=0 --numeric-owner \
    --mtime="$stamp" "$@"
}

long_dir=$(printf 'd%.0s' $(seq 60))
long_base=$(printf 'e%.0s' $(seq 60)).txt
long_name=$(printf 'n%.0s' $(seq 120))
long_target=$(printf 't%.0s' $(seq 120))

mkdir -p tree/dir "tree/$long_dir"
printf 'hello, world\n' > tree/dir/hello.txt
printf 'split across prefix and name\n' > "tree/$long_dir/$long_base"
printf 'one long element\n' > "tree/dir/$long_name"
printf 'accented\n' > "tree/café.txt"
ln -s "$long_target" tree/longlink
ln -s hello.txt tree/dir/link

# Sparse files: the data fragments sit at known offsets inside holes.
truncate -s 102400 tree/sparse5
for i in 0 1 2 3 4; do
  printf "frag$i" | dd of=tree/sparse5 bs=1 seek=$((i * 20480 + 100)) \
    conv=notrunc status=none
done
truncate -s 40960 tree/sparse2
printf 'alpha' | dd of=tree/sparse2 bs=1 seek=100 conv=notrunc status=none
printf 'omega' | dd of=tree/sparse2 bs=1 seek=20580 conv=notrunc status=none
find tree -exec touch -h -d "$stamp" {} +

cd tree
gnu_tar --format=ustar -cf "$here/ustar.tar" dir dir/hello.txt dir/link \
  "$long_dir/$long_base"
gnu_tar --format=pax \
  --pax-option=delete=atime,delete=ctime,exthdr.name=%d/PaxHeaders/%f \
  -cf "$here/pax.tar" dir "dir/$long_name" café.txt longlink
gnu_tar --format=gnu -S -cf "$here/gnu.tar" dir "dir/$long_name" longlink sparse5
gnu_tar --format=oldgnu -cf "$here/oldgnu.tar" dir/hello.txt "dir/$long_name"
gnu_tar --format=v7 -cf "$here/v7.tar" dir/hello.txt dir/link
for version in 0.0 0.1 1.0; do
  gnu_tar --format=pax -S --sparse-version=$version \
    --pax-option=delete=atime,delete=ctime,exthdr.name=%d/PaxHeaders/%f \
    -cf "$here/sparse-$version.tar" sparse2
done
cd ..

# bsdtar takes its entries from an mtree description, so that no access or
# change time of the files above reaches the archive.
attrs='type=file mode=0644 uid=0 gid=0 uname=root gname=root time=1577934245.0'
cat > entries.mtree <<MTREE
#mtree
dir/hello.txt $attrs contents=tree/dir/hello.txt
dir/$long_name $attrs contents=tree/dir/$long_name
caf\\303\\251.txt $attrs contents=tree/caf\\303\\251.txt
MTREE
bsdtar --format=pax -cf "$here/bsdtar.tar" @entries.mtree

/usr/bin/python3 - "$here" <<'PY'
import io, sys, tarfile

here = sys.argv[1]

def add(tar, name, data=b"", **attrs):
    info = tarfile.TarInfo(name)
    info.size = len(data)
    info.mtime = 1577934245
    for key, value in attrs.items():
        setattr(info, key, value)
    tar.addfile(info, io.BytesIO(data) if data else None)

# A global header first, then a fractional mtime, a non-ASCII name and a
# hard link.
with tarfile.open(here + "/python-pax.tar", "w", format=tarfile.PAX_FORMAT,
                  pax_headers={"comment": "made for tests"}) as tar:
    add(tar, "ünïcode/name.txt", b"unicode\n")
    add(tar, "fraction.txt", b"fraction\n", pax_headers={"mtime": "1577934245.25"})
    add(tar, "hardlink", type=tarfile.LNKTYPE, linkname="fraction.txt")

# GNU tar names the headers of pax sparse files after its process id.
for version in ("0.1", "1.0"):
    path = here + "/sparse-" + version + ".tar"
    archive = bytearray(open(path, "rb").read())
    for at in range(0, len(archive), 512):
        block = archive[at:at + 512]
        if block.startswith(b"./GNUSparseFile.") and block[257:262] == b"ustar":
            block[0:100] = b"./GNUSparseFile.0/sparse2".ljust(100, b"\0")
            block[148:156] = b" " * 8
            block[148:156] = b"%06o\0 " % sum(block)
            archive[at:at + 512] = block
    open(path, "wb").write(bytes(archive))

ustar = open(here + "/ustar.tar", "rb").read()

# The first header with one checksum digit changed.
damaged = bytearray(ustar)
damaged[150] = ord("7") if damaged[150] != ord("7") else ord("6")
open(here + "/bad-checksum.tar", "wb").write(bytes(damaged))

# One entry, one zero block, then a block that is not zeros.
buf = io.BytesIO()
with tarfile.open(fileobj=buf, mode="w", format=tarfile.USTAR_FORMAT) as tar:
    add(tar, "first.txt", b"first\n")
entry = buf.getvalue()[:1024]
open(here + "/zero-then-garbage.tar", "wb").write(
    entry + bytes(512) + b"garbage".ljust(512, b"\x01"))

# Cut inside the data of the first entry.
open(here + "/truncated-data.tar", "wb").write(ustar[:1024 + 5])
PY
