#!/usr/bin/env python3
"""Builds large v1 backup archives for benchmarking acme-migrate.

    python3 bench/generate.py --certs N --accounts M --format tar|zip
                              [--seed S] [--out PATH] [--no-cache]

Certificate entries are drawn from a pool of a few hundred distinct, real
certificates (ECDSA P-256 and RSA 2048 keys, one to five names, some followed
by the intermediate that signed them). Making keys is by far the slowest part,
so the pool is made once and kept in the cache folder
${XDG_CACHE_HOME:-$HOME/.cache}/acme-migrate-bench/, and so are the account keys
and every archive built, keyed by its parameters. Entry documents are put
together by string formatting from pre-encoded pool pieces and streamed to the
container one by one, so a 100,000-certificate archive takes seconds, not
minutes.

Without --out the archive is built into the cache (when not there yet) and
its path is printed. With --out the cached archive is hard-linked (or copied)
to PATH; add --no-cache to write PATH directly and leave the cache alone.

Needs the standard library and the `cryptography` module (Debian:
python3-cryptography).
"""

import argparse
import base64
import concurrent.futures
import datetime
import json
import os
import random
import shutil
import sys
import tarfile
import tempfile
import time
import zipfile

# Bump when the layout of built archives changes, so stale cached archives are
# not picked up again.
GENERATOR_VERSION = 1
DEFAULT_POOL_SIZE = 300

CA_SERVER = "https://acme.example.org/directory"
ENTRY_MTIME = 1764547200  # 2025-12-01T00:00:00Z
ZIP_DATE_TIME = (2025, 12, 1, 0, 0, 0)

WORDS = ["www", "api", "mail", "shop", "cdn", "img", "static", "blog", "auth", "login",
         "app", "portal", "status", "docs", "dev", "git", "ci", "vpn", "m", "news", "media",
         "store", "pay", "admin", "metrics", "search", "files", "assets", "edge", "gw"]
TENANTS = ["alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india",
           "juliet", "kilo", "lima", "mike", "november", "oscar", "papa", "quebec", "romeo",
           "sierra", "tango", "uniform", "victor", "whiskey", "xray", "yankee", "zulu"]
ACCOUNT_WORDS = ["prod", "staging", "edge", "internal", "customers", "legacy", "eu-west",
                 "us-east", "partners", "platform", "shared", "team"]


def cache_root():
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "acme-migrate-bench")


def log(msg):
    print(msg, file=sys.stderr, flush=True)


def write_json_atomically(path, obj):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".tmp-")
    with os.fdopen(fd, "w") as out:
        json.dump(obj, out)
    os.replace(tmp, path)


# --- the pool: made with the cryptography module, once -----------------------

def _crypto():
    # Imported lazily: building from a cached pool needs no crypto at all.
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec, rsa
    from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID
    return x509, hashes, serialization, ec, rsa, ExtendedKeyUsageOID, NameOID


def _new_rsa_der(_):
    _, _, serialization, _, rsa, _, _ = _crypto()
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    return base64.b64encode(key.private_bytes(
        serialization.Encoding.DER, serialization.PrivateFormat.TraditionalOpenSSL,
        serialization.NoEncryption())).decode()


def _intermediate():
    x509, hashes, serialization, _, rsa, _, NameOID = _crypto()
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    name = x509.Name([x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Example Bench Authority"),
                      x509.NameAttribute(NameOID.COMMON_NAME, "Example Bench Intermediate CA")])
    now = datetime.datetime.utcnow().replace(microsecond=0)
    cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=90))
            .not_valid_after(now + datetime.timedelta(days=3650 + 365))
            .add_extension(x509.BasicConstraints(ca=True, path_length=0), critical=True)
            .sign(key, hashes.SHA256()))
    return (key.private_bytes(serialization.Encoding.PEM,
                              serialization.PrivateFormat.TraditionalOpenSSL,
                              serialization.NoEncryption()),
            cert.public_bytes(serialization.Encoding.PEM))


def _pool_cert(job):
    """One pool certificate; job = (names, kind, chained, pkcs8, age_days, ca_key, ca_pem)."""
    names, kind, chained, pkcs8, age_days, ca_key_pem, ca_pem = job
    x509, hashes, serialization, ec, rsa, ExtendedKeyUsageOID, NameOID = _crypto()
    if kind == "ec":
        key = ec.generate_private_key(ec.SECP256R1())
    else:
        key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, names[0])])
    if chained:
        signer = serialization.load_pem_private_key(ca_key_pem, None)
        issuer = x509.load_pem_x509_certificate(ca_pem).subject
    else:
        signer, issuer = key, subject
    start = datetime.datetime.utcnow().replace(microsecond=0) - datetime.timedelta(days=age_days)
    cert = (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(start).not_valid_after(start + datetime.timedelta(days=3650))
            .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
            .add_extension(x509.SubjectAlternativeName([x509.DNSName(n) for n in names]),
                           critical=False)
            .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]),
                           critical=False)
            .sign(signer, hashes.SHA256()))
    cert_pem = cert.public_bytes(serialization.Encoding.PEM) + (ca_pem if chained else b"")
    fmt = (serialization.PrivateFormat.PKCS8 if pkcs8
           else serialization.PrivateFormat.TraditionalOpenSSL)
    key_pem = key.private_bytes(serialization.Encoding.PEM, fmt, serialization.NoEncryption())
    return {"names": names, "kind": kind, "chained": chained,
            "cert": base64.b64encode(cert_pem).decode(),
            "key": base64.b64encode(key_pem).decode()}


def _pool_names(rng):
    tenant = "%s%d" % (rng.choice(TENANTS), rng.randrange(1000))
    zone = "%s.example.%s" % (tenant, rng.choice(["com", "org", "net"]))
    count = rng.choices([1, 2, 3, 4, 5], weights=[40, 30, 15, 10, 5])[0]
    if count == 1:
        return [rng.choice([zone, "www." + zone, "api." + zone])]
    return [zone] + ["%s.%s" % (w, zone) for w in rng.sample(WORDS, count - 1)]


def load_pool(size):
    path = os.path.join(cache_root(), "pool", "certs-%d.json" % size)
    if os.path.exists(path):
        with open(path) as src:
            return json.load(src)
    log("making a pool of %d certificates in %s (once)..." % (size, path))
    started = time.time()
    rng = random.Random()
    ca_key, ca_pem = _intermediate()
    jobs = []
    for _ in range(size):
        jobs.append((_pool_names(rng), "ec" if rng.random() < 0.55 else "rsa",
                     rng.random() < 0.25, rng.random() < 0.1, rng.randrange(0, 60),
                     ca_key, ca_pem))
    with concurrent.futures.ProcessPoolExecutor() as workers:
        certs = list(workers.map(_pool_cert, jobs, chunksize=8))
    pool = {"id": "%08x" % rng.getrandbits(32), "certs": certs}
    write_json_atomically(path, pool)
    log("pool ready in %.1f s" % (time.time() - started))
    return pool


def account_keys(count):
    """At least `count` RSA account keys (PKCS#1 DER in Base64), grown on demand."""
    path = os.path.join(cache_root(), "pool", "account-keys.json")
    keys = []
    if os.path.exists(path):
        with open(path) as src:
            keys = json.load(src)
    if len(keys) < count:
        log("making %d account keys (once)..." % (count - len(keys)))
        with concurrent.futures.ProcessPoolExecutor() as workers:
            keys += list(workers.map(_new_rsa_der, range(count - len(keys))))
        write_json_atomically(path, keys)
    return keys[:count]


# --- archives: plain string work, no crypto ----------------------------------

def base26(n):
    out = ""
    while True:
        out = chr(ord("a") + n % 26) + out
        n = n // 26 - 1
        if n < 0:
            return out


def base36(n, width):
    digits = "0123456789abcdefghijklmnopqrstuvwxyz"
    out = []
    for _ in range(width):
        n, r = divmod(n, 36)
        out.append(digits[r])
    return "".join(reversed(out))


def account_names(count, rng):
    names = []
    for i in range(count):
        word = ACCOUNT_WORDS[i % len(ACCOUNT_WORDS)]
        names.append(word if i < len(ACCOUNT_WORDS) else "%s-%s" % (word, base26(i)))
    rng.shuffle(names)
    return names


def config_json():
    static = {
        "EntryPoints": {"web": {"Address": ":80"}, "websecure": {"Address": ":443"}},
        "LogLevel": "INFO",
        "ACME": {
            "Email": "admin@example.com",
            "Storage": "acme/account",
            "CAServer": CA_SERVER,
            "EntryPoint": "websecure",
            "KeyType": "RSA4096",
            "OnHostRule": True,
            "ACMELogging": False,
            "DNSChallenge": {
                "Provider": "exampledns",
                "DelayBeforeCheck": 30000000000,
                "Resolvers": ["192.0.2.1:53", "198.51.100.53:53"],
                "DisablePropagationCheck": False,
            },
            "HTTPChallenge": {"EntryPoint": "web"},
        },
    }
    return json.dumps(static, indent=2).encode()


def account_json(name, index, key_b64):
    email = "ops+%s@example.com" % name
    return json.dumps({
        "Email": email,
        "Registration": {
            "body": {"status": "valid", "contact": ["mailto:" + email],
                     "termsOfServiceAgreed": True,
                     "orders": "https://acme.example.org/acme/orders/%d" % (50000 + index)},
            "uri": "https://acme.example.org/acme/acct/%d" % (50000 + index),
        },
        "PrivateKey": key_b64,
        "KeyType": "4096" if index % 3 else "P256",
        "Name": name,
        "CAServer": CA_SERVER,
        "Current": index == 0,
    }, separators=(",", ":")).encode()


def cert_prefixes(pool):
    """Each pool certificate's document up to the account name, pre-encoded."""
    out = []
    for c in pool["certs"]:
        domain = {"Main": c["names"][0], "SANs": c["names"][1:] or None}
        out.append(('{"Domain":%s,"Certificate":"%s","Key":"%s","AccountName":"' % (
            json.dumps(domain, separators=(",", ":")), c["cert"], c["key"])).encode())
    return out


def entries(certs, accounts, seed, pool):
    """Yields (name, bytes or None for a directory) in archive order."""
    rng = random.Random(seed)
    names = account_names(accounts, rng)
    keys = account_keys(accounts)
    prefixes = cert_prefixes(pool)

    # A few accounts hold most certificates, as on real clusters.
    weights = [1.0 / (i + 1) ** 0.8 for i in range(accounts)]
    owner = rng.choices(range(accounts), weights=weights, k=certs)
    per_account = [[] for _ in range(accounts)]
    # Multiplying by a number prime to 36 permutes 0..36^8-1, so identifiers never repeat.
    offset = rng.randrange(36 ** 8)
    for i, a in enumerate(owner):
        per_account[a].append(base36((i * 2654435761 + offset) % 36 ** 8, 8))

    yield "version", b"1"
    yield "config.json", config_json()
    yield "cluster/nodes.json", json.dumps(
        {"Nodes": ["node-%d.example.net:7946" % i for i in range(1, 4)]}).encode()
    yield "acme/", None
    for index, name in enumerate(names):
        yield "acme/%s/" % name, None
        yield "acme/%s/account.json" % name, account_json(name, index, keys[index])
        if per_account[index]:
            yield "acme/%s/certificates/" % name, None
        tail = name.encode() + b'"}'
        for ident in per_account[index]:
            yield ("acme/%s/certificates/%s.json" % (name, ident),
                   prefixes[rng.randrange(len(prefixes))] + tail)


def write_tar(path, items):
    with open(path, "wb", buffering=1 << 20) as raw, \
            tarfile.open(fileobj=raw, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        for name, data in items:
            info = tarfile.TarInfo(name.rstrip("/") if data is None else name)
            info.mtime = ENTRY_MTIME
            info.uname = info.gname = "root"
            if data is None:
                info.type, info.mode = tarfile.DIRTYPE, 0o755
                tar.addfile(info)
            else:
                info.mode, info.size = 0o644, len(data)
                # addfile copies from a file object; a header + data + padding write is cheaper.
                tar.fileobj.write(info.tobuf(tar.format, tar.encoding, tar.errors))
                tar.fileobj.write(data)
                pad = -len(data) % tarfile.BLOCKSIZE
                if pad:
                    tar.fileobj.write(b"\0" * pad)
                tar.offset += tarfile.BLOCKSIZE + len(data) + pad


def write_zip(path, items):
    with open(path, "wb", buffering=1 << 20) as raw, zipfile.ZipFile(raw, "w") as zf:
        for name, data in items:
            info = zipfile.ZipInfo(name, ZIP_DATE_TIME)
            info.create_system = 3
            if data is None:
                info.external_attr = (0o40755 << 16) | 0x10
                zf.writestr(info, b"", compress_type=zipfile.ZIP_STORED)
            else:
                info.external_attr = 0o100644 << 16
                zf.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=6)


def build(path, args, pool):
    started = time.time()
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(os.path.abspath(path)), prefix=".tmp-",
                               suffix="." + args.format)
    os.close(fd)
    os.chmod(tmp, 0o644)
    try:
        writer = write_tar if args.format == "tar" else write_zip
        writer(tmp, entries(args.certs, args.accounts, args.seed, pool))
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise
    log("built %s (%d certificates, %d accounts, %.1f MB) in %.1f s" % (
        path, args.certs, args.accounts, os.path.getsize(path) / 1e6, time.time() - started))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--certs", type=int, required=True)
    parser.add_argument("--accounts", type=int, required=True)
    parser.add_argument("--format", choices=["tar", "zip"], required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", help="where to put the archive (default: print the cached path)")
    parser.add_argument("--no-cache", action="store_true",
                        help="write --out directly instead of going through the cache")
    parser.add_argument("--pool-size", type=int, default=DEFAULT_POOL_SIZE)
    args = parser.parse_args()
    if args.certs < 0 or args.accounts < 1 or args.pool_size < 1:
        parser.error("need --certs >= 0, --accounts >= 1 and --pool-size >= 1")
    if args.no_cache and not args.out:
        parser.error("--no-cache needs --out")

    pool = load_pool(args.pool_size)
    if args.no_cache:
        build(args.out, args, pool)
        print(os.path.abspath(args.out))
        return
    cached = os.path.join(cache_root(), "archives", "v1-%dc-%da-s%d-p%s-g%d.%s" % (
        args.certs, args.accounts, args.seed, pool["id"], GENERATOR_VERSION, args.format))
    if not os.path.exists(cached):
        build(cached, args, pool)
    if not args.out:
        print(cached)
        return
    out = os.path.abspath(args.out)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    if os.path.lexists(out):
        os.unlink(out)
    try:
        os.link(cached, out)
    except OSError:
        shutil.copyfile(cached, out)
    print(out)


if __name__ == "__main__":
    main()
