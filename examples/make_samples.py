#!/usr/bin/env python3
"""Writes the two sample v1 backup archives, sample-v1.tar and sample-v1.zip.

Needs only the standard library and the `cryptography` module (Debian:
python3-cryptography). Every key is derived from a fixed label and every
signature is deterministic (RSA PKCS#1 v1.5, ECDSA with RFC 6979 nonces), so
running the script again with the same --not-before date rewrites the same
bytes, and the committed samples only change when their content is meant to.

    python3 examples/make_samples.py [--out-dir DIR] [--not-before YYYY-MM-DD]
"""

import argparse
import base64
import datetime
import hashlib
import hmac
import io
import json
import os
import random
import tarfile
import zipfile

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, padding, rsa
from cryptography.hazmat.primitives.asymmetric.utils import encode_dss_signature
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

# The certificates' validity starts here and lasts about ten years, so the
# samples keep parsing as unexpired for a long while; pass --not-before to move
# the window when regenerating.
DEFAULT_NOT_BEFORE = "2026-12-01"
VALIDITY_DAYS = 3653

# Entry times inside both archives: fixed, so the archives are reproducible.
ENTRY_MTIME = 1764547200  # 2025-12-01T00:00:00Z
ZIP_DATE_TIME = (2025, 12, 1, 0, 0, 0)

CA_SERVER = "https://acme.example.org/directory"
STAGING_CA_SERVER = "https://acme-staging.example.org/directory"


# --- deterministic keys -----------------------------------------------------

def _is_probable_prime(n, rng):
    if n < 2:
        return False
    for small in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37):
        if n % small == 0:
            return n == small
    d, r = n - 1, 0
    while d % 2 == 0:
        d //= 2
        r += 1
    for _ in range(40):
        x = pow(rng.randrange(2, n - 2), d, n)
        if x in (1, n - 1):
            continue
        for _ in range(r - 1):
            x = pow(x, 2, n)
            if x == n - 1:
                break
        else:
            return False
    return True


def rsa_key(label, bits=2048):
    """An RSA key whose primes come from a PRNG seeded with the label."""
    rng = random.Random("rsa:" + label)
    e = 65537
    half = bits // 2

    def prime():
        while True:
            # Top two bits set so that p*q has exactly `bits` bits.
            cand = rng.getrandbits(half) | (3 << (half - 2)) | 1
            if (cand - 1) % e and _is_probable_prime(cand, rng):
                return cand

    p = prime()
    q = prime()
    while q == p:
        q = prime()
    if p < q:
        p, q = q, p
    d = pow(e, -1, (p - 1) * (q - 1))
    numbers = rsa.RSAPrivateNumbers(
        p=p, q=q, d=d,
        dmp1=rsa.rsa_crt_dmp1(d, p), dmq1=rsa.rsa_crt_dmq1(d, q),
        iqmp=rsa.rsa_crt_iqmp(p, q),
        public_numbers=rsa.RSAPublicNumbers(e, p * q))
    return numbers.private_key()


P256_P = 0xFFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF
P256_N = 0xFFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551
P256_G = (0x6B17D1F2E12C4247F8BCE6E563A440F277037D812DEB33A0F4A13945D898C296,
          0x4FE342E2FE1A7F9B8EE7EB4A7C0F9E162BCE33576B315ECECBB6406837BF51F5)


def ec_key(label):
    scalar = int.from_bytes(hashlib.sha256(b"ec:" + label.encode()).digest(), "big")
    return ec.derive_private_key(scalar % (P256_N - 1) + 1, ec.SECP256R1())


def _p256_add(a, b):
    if a is None:
        return b
    if b is None:
        return a
    if a[0] == b[0] and (a[1] + b[1]) % P256_P == 0:
        return None
    if a == b:
        lam = (3 * a[0] * a[0] - 3) * pow(2 * a[1], -1, P256_P)
    else:
        lam = (b[1] - a[1]) * pow(b[0] - a[0], -1, P256_P)
    lam %= P256_P
    x = (lam * lam - a[0] - b[0]) % P256_P
    return x, (lam * (a[0] - x) - a[1]) % P256_P


def _p256_mul(k, point):
    acc = None
    while k:
        if k & 1:
            acc = _p256_add(acc, point)
        point = _p256_add(point, point)
        k >>= 1
    return acc


def _rfc6979_nonce(secret, digest):
    """The deterministic ECDSA nonce of RFC 6979 section 3.2 for SHA-256."""
    x = secret.to_bytes(32, "big")
    h = (int.from_bytes(digest, "big") % P256_N).to_bytes(32, "big")
    v, k = b"\x01" * 32, b"\x00" * 32
    k = hmac.new(k, v + b"\x00" + x + h, "sha256").digest()
    v = hmac.new(k, v, "sha256").digest()
    k = hmac.new(k, v + b"\x01" + x + h, "sha256").digest()
    v = hmac.new(k, v, "sha256").digest()
    while True:
        v = hmac.new(k, v, "sha256").digest()
        nonce = int.from_bytes(v, "big")
        if 1 <= nonce < P256_N:
            return nonce
        k = hmac.new(k, v + b"\x00", "sha256").digest()
        v = hmac.new(k, v, "sha256").digest()


def ecdsa_sign_deterministic(key, data):
    secret = key.private_numbers().private_value
    digest = hashlib.sha256(data).digest()
    z = int.from_bytes(digest, "big")
    nonce = _rfc6979_nonce(secret, digest)
    r = _p256_mul(nonce, P256_G)[0] % P256_N
    s = pow(nonce, -1, P256_N) * (z + r * secret) % P256_N
    signature = encode_dss_signature(r, s)
    key.public_key().verify(signature, data, ec.ECDSA(hashes.SHA256()))
    return signature


# --- certificates -------------------------------------------------------------

def _der_len(n):
    if n < 0x80:
        return bytes([n])
    raw = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(raw)]) + raw


def _der_tlv_end(der, pos):
    """Offset just past the TLV that starts at pos."""
    length = der[pos + 1]
    pos += 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(der[pos:pos + count], "big")
        pos += count
    return pos + length


def _resign_ecdsa(cert, key):
    """The library signs ECDSA with a random nonce; swap in a deterministic signature."""
    der = cert.public_bytes(serialization.Encoding.DER)
    assert _der_tlv_end(der, 0) == len(der)
    header_len = 2 + (der[1] & 0x7F if der[1] & 0x80 else 0)
    tbs_end = _der_tlv_end(der, header_len)
    alg_end = _der_tlv_end(der, tbs_end)
    tbs, alg = der[header_len:tbs_end], der[tbs_end:alg_end]
    assert tbs == cert.tbs_certificate_bytes
    signature = ecdsa_sign_deterministic(key, tbs)
    bit_string = b"\x03" + _der_len(len(signature) + 1) + b"\x00" + signature
    content = tbs + alg + bit_string
    return x509.load_der_x509_certificate(b"\x30" + _der_len(len(content)) + content)


def make_cert(label, names, key, not_before, issuer_cert=None, issuer_key=None, is_ca=False):
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, names[0])])
    if is_ca:
        subject = x509.Name([
            x509.NameAttribute(NameOID.ORGANIZATION_NAME, "Example Sample Authority"),
            x509.NameAttribute(NameOID.COMMON_NAME, names[0])])
    serial = int.from_bytes(hashlib.sha256(b"serial:" + label.encode()).digest()[:16], "big") >> 1
    builder = (x509.CertificateBuilder()
               .subject_name(subject)
               .issuer_name(issuer_cert.subject if issuer_cert else subject)
               .public_key(key.public_key())
               .serial_number(serial)
               .not_valid_before(not_before)
               .not_valid_after(not_before + datetime.timedelta(days=VALIDITY_DAYS))
               .add_extension(x509.BasicConstraints(ca=is_ca, path_length=0 if is_ca else None),
                              critical=True))
    if is_ca:
        builder = builder.add_extension(x509.KeyUsage(
            digital_signature=True, content_commitment=False, key_encipherment=False,
            data_encipherment=False, key_agreement=False, key_cert_sign=True, crl_sign=True,
            encipher_only=False, decipher_only=False), critical=True)
    else:
        builder = (builder
                   .add_extension(x509.SubjectAlternativeName([x509.DNSName(n) for n in names]),
                                  critical=False)
                   .add_extension(x509.KeyUsage(
                       digital_signature=True, content_commitment=False,
                       key_encipherment=isinstance(key, rsa.RSAPrivateKey),
                       data_encipherment=False, key_agreement=False, key_cert_sign=False,
                       crl_sign=False, encipher_only=False, decipher_only=False), critical=True)
                   .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]),
                                  critical=False))
    signer = issuer_key or key
    cert = builder.sign(signer, hashes.SHA256())
    if isinstance(signer, ec.EllipticCurvePrivateKey):
        cert = _resign_ecdsa(cert, signer)
    return cert


def pem_cert(cert):
    return cert.public_bytes(serialization.Encoding.PEM)


def pem_key(key, pkcs8=False):
    fmt = serialization.PrivateFormat.PKCS8 if pkcs8 else serialization.PrivateFormat.TraditionalOpenSSL
    return key.private_bytes(serialization.Encoding.PEM, fmt, serialization.NoEncryption())


def b64(data):
    return base64.b64encode(data).decode("ascii")


# --- archive content ------------------------------------------------------------

# Per account: e-mail, key type, server, and its certificates as
# (identifier, names, key kind, chained, key in PKCS#8).
ACCOUNTS = [
    ("prod", "admin@example.com", "4096", CA_SERVER, [
        ("a1b2c3d4", ["www.example.com", "example.com"], "ec", False, False),
        ("e5f6a7b8", ["api.example.com"], "rsa", True, False),
        ("c9d0e1f2", ["shop.example.com", "cdn.example.com", "img.example.com"], "ec", False, True),
    ]),
    ("staging", "ops@example.org", "P256", STAGING_CA_SERVER, [
        ("stg01", ["staging.example.org", "www.staging.example.org"], "rsa", False, False),
        ("stg02", ["preview.example.org"], "ec", False, False),
    ]),
    ("legacy-ops", "legacy@example.net", "4096", CA_SERVER, [
        ("old2019", ["legacy.example.net"], "rsa", False, True),
        ("x7k9", ["mail.example.net", "smtp.example.net"], "ec", True, False),
    ]),
]


def config_json(kind):
    acme = {
        "Email": "admin@example.com",
        "Storage": "acme/account",
        "CAServer": CA_SERVER,
        "EntryPoint": "https",
        "KeyType": "RSA4096",
        "OnDemand": False,
        "OnHostRule": True,
        "ACMELogging": False,
        "OverrideCertificates": False,
        "Domains": [{"Main": "example.com", "SANs": ["www.example.com"]}],
    }
    if kind == "tar":
        acme["DNSChallenge"] = {
            "Provider": "exampledns",
            "DelayBeforeCheck": 30000000000,
            "Resolvers": ["192.0.2.1:53", "198.51.100.53:53"],
            "DisablePropagationCheck": True,
        }
        acme["HTTPChallenge"] = {"EntryPoint": "web"}
    else:
        acme["TLSChallenge"] = {}
    static = {
        "EntryPoints": {"web": {"Address": ":80"}, "https": {"Address": ":443"}},
        "LogLevel": "INFO",
        "ACME": acme,
        "Cluster": {"Store": {"Prefix": "backup"}},
    }
    return json.dumps(static, indent=2).encode()


def build_entries(not_before):
    """The archive's entries in order, as (name, bytes or None for a directory)."""
    ca_key = rsa_key("sample-ca")
    ca_cert = make_cert("sample-ca", ["Example Sample Intermediate CA"], ca_key, not_before, is_ca=True)
    entries = []
    settings = {"Nodes": ["node-1.example.com:7946", "node-2.example.com:7946"],
                "Leader": "node-1.example.com"}
    entries.append(("cluster/settings.json", json.dumps(settings, indent=2).encode()))
    entries.append(("acme/", None))
    for serial, (name, email, key_type, server, certs) in enumerate(ACCOUNTS, start=1):
        account_key = rsa_key("account:" + name)
        account = {
            "Email": email,
            "Registration": {
                "body": {
                    "status": "valid",
                    "contact": ["mailto:" + email],
                    "termsOfServiceAgreed": True,
                    "orders": "https://acme.example.org/acme/orders/%d" % (1000 + serial),
                },
                "uri": "https://acme.example.org/acme/acct/%d" % (1000 + serial),
            },
            "PrivateKey": b64(account_key.private_bytes(
                serialization.Encoding.DER, serialization.PrivateFormat.TraditionalOpenSSL,
                serialization.NoEncryption())),
            "KeyType": key_type,
            "Name": name,
            "CAServer": server,
            "Current": name == "prod",
        }
        entries.append(("acme/%s/account.json" % name, json.dumps(account, indent=2).encode()))
        for ident, names, kind, chained, pkcs8 in certs:
            label = "cert:%s/%s" % (name, ident)
            key = ec_key(label) if kind == "ec" else rsa_key(label)
            if chained:
                cert = make_cert(label, names, key, not_before, ca_cert, ca_key)
                cert_pem = pem_cert(cert) + pem_cert(ca_cert)
            else:
                cert_pem = pem_cert(make_cert(label, names, key, not_before))
            record = {
                "Domain": {"Main": names[0], "SANs": names[1:] or None},
                "Certificate": b64(cert_pem),
                "Key": b64(pem_key(key, pkcs8)),
                "AccountName": name,
            }
            entries.append(("acme/%s/certificates/%s.json" % (name, ident),
                            json.dumps(record, separators=(",", ":")).encode()))
    return entries


def write_tar(path, entries):
    with tarfile.open(path, "w", format=tarfile.USTAR_FORMAT) as tar:
        for name, data in entries:
            info = tarfile.TarInfo(name.rstrip("/") if data is None else name)
            info.mtime = ENTRY_MTIME
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            if data is None:
                info.type = tarfile.DIRTYPE
                info.mode = 0o755
                tar.addfile(info)
            else:
                info.mode = 0o644
                info.size = len(data)
                tar.addfile(info, io.BytesIO(data))


def write_zip(path, entries):
    with zipfile.ZipFile(path, "w") as zf:
        for name, data in entries:
            info = zipfile.ZipInfo(name, ZIP_DATE_TIME)
            info.create_system = 3
            if data is None:
                info.external_attr = (0o40755 << 16) | 0x10
                zf.writestr(info, b"", compress_type=zipfile.ZIP_STORED)
            else:
                info.external_attr = 0o100644 << 16
                zf.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=6)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out-dir", default=here)
    parser.add_argument("--not-before", default=DEFAULT_NOT_BEFORE,
                        help="start of the certificates' validity, YYYY-MM-DD (UTC)")
    args = parser.parse_args()
    not_before = datetime.datetime.strptime(args.not_before, "%Y-%m-%d")

    entries = build_entries(not_before)
    for kind, writer in (("tar", write_tar), ("zip", write_zip)):
        head = [("version", b"1"), ("config.json", config_json(kind))]
        path = os.path.join(args.out_dir, "sample-v1." + kind)
        writer(path, head + entries)
        print("wrote %s (%d bytes)" % (path, os.path.getsize(path)))


if __name__ == "__main__":
    main()
